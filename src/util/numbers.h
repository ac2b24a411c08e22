// The few floating-point functions the cost model uses, written here so
// that the program needs no maths library: loading one costs the command
// line about half a megabyte of memory, more than most runs use besides
// the parse. Each gives the library function's result for the arguments
// the cost model passes (rounding and the larger or smaller of two values
// exactly, logarithms and powers to within a few units in the last place).
#ifndef VARNEL_UTIL_NUMBERS_H
#define VARNEL_UTIL_NUMBERS_H

#include <cstdint>
#include <cstring>
#include <limits>

namespace varnel {

// |x| (no call: a bit operation).
constexpr double magnitude(double x) { return __builtin_fabs(x); }

// x rounded to the nearest whole number, halfway cases away from zero, as
// round() does.
inline double round_half_away(double x) {
    if (!(magnitude(x) < 4503599627370496.0)) return x;  // 2^52 and more are whole; NaN stays
    auto whole = static_cast<double>(static_cast<int64_t>(x));
    double rest = x - whole;  // exact
    if (rest >= 0.5) {
        whole += 1.0;
    } else if (rest <= -0.5) {
        whole -= 1.0;
    }
    return __builtin_copysign(whole, x);
}

// The larger and the smaller of two values; a NaN gives way to the other,
// as fmax() and fmin() do.
constexpr double larger(double a, double b) { return a != a ? b : b != b ? a : a > b ? a : b; }
constexpr double smaller(double a, double b) { return a != a ? b : b != b ? a : a < b ? a : b; }

// 2^exponent, for exponents whose power is a normal number; zero or
// infinity beyond them.
inline double power_of_two(int exponent) {
    if (exponent < -1022) return 0.0;
    if (exponent > 1023) return std::numeric_limits<double>::infinity();
    uint64_t bits = static_cast<uint64_t>(exponent + 1023) << 52;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The natural logarithm of x.
inline double natural_log(double x) {
    if (x != x || x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity()) return x;
    constexpr double kLn2High = 6.93147180369123816490e-01;  // the upper bits of ln 2
    constexpr double kLn2Low = 1.90821492927058770002e-10;   // the rest
    int exponent = 0;
    if (x < 2.2250738585072014e-308) {  // subnormal: scaled into the normal range
        x *= 18014398509481984.0;       // 2^54
        exponent = -54;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    exponent += static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double m = 0;
    std::memcpy(&m, &bits, sizeof m);  // x = m 2^exponent, m in [1, 2)
    if (m > 1.4142135623730951) {
        m *= 0.5;
        exponent++;
    }
    // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), |s| < 0.172.
    double s = (m - 1.0) / (m + 1.0);
    double s2 = s * s;
    double series = 0;
    for (int k = 12; k >= 1; k--) series = series * s2 + 1.0 / (2 * k + 1);
    double log_m = 2.0 * s + 2.0 * s * s2 * series;
    return exponent * kLn2High + (log_m + exponent * kLn2Low);
}

// e^y.
inline double natural_exp(double y) {
    if (y != y) return y;
    if (y > 709.782712893384) return std::numeric_limits<double>::infinity();
    if (y < -745.1332191019412) return 0.0;
    constexpr double kLn2High = 6.93147180369123816490e-01;
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    double k = round_half_away(y * 1.4426950408889634);  // y / ln 2
    double r = (y - k * kLn2High) - k * kLn2Low;           // |r| <= ln 2 / 2
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 17; n++) {
        term *= r / n;
        sum += term;
    }
    auto whole = static_cast<int>(k);
    // Scaled in two steps so that results near the ends of the range stay
    // within it.
    int half = whole / 2;
    return sum * power_of_two(half) * power_of_two(whole - half);
}

// base^exponent for a positive base.
inline double positive_power(double base, double exponent) {
    if (exponent == 0) return 1.0;
    if (base == 1.0) return 1.0;
    return natural_exp(exponent * natural_log(base));
}

}  // namespace varnel

#endif
