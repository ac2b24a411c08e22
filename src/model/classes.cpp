// Class names, ranks and the class arithmetic.
#include "model/classes.h"

#include <array>

#include "util/growth.h"

namespace {

constexpr std::array<const char *, 10> kClassNames = {"O(1)",   "O(log n)", "O(n)",   "O(n log n)", "O(n^2)",
                                                      "O(n^3)", "O(n^k)",   "O(2^n)", "O(n!)",      "Unknown"};

// Weights stand for exponents of n; 100 and 200 for exponential and
// factorial growth. Unknown weighs nothing.
constexpr std::array<double, 10> kWeights = {0, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 100.0, 200.0, 0};

// Maps a summed weight back to a class by the first threshold it does not exceed. For example,
// O(n) with O(n log n) sums to 1.0 + 1.5 = 2.5, which passes 2.0 and stops at 3.0, giving O(n^3).
// Two O(log n) sum to 1.0, giving O(n).
ComplexityClass class_of_weight(double sum) {
    if (sum <= 0) return COMPLEXITY_O_1;
    if (sum <= 0.5) return COMPLEXITY_O_LOG_N;
    if (sum <= 1.0) return COMPLEXITY_O_N;
    if (sum <= 1.5) return COMPLEXITY_O_N_LOG_N;
    if (sum <= 2.0) return COMPLEXITY_O_N_SQUARED;
    if (sum <= 3.0) return COMPLEXITY_O_N_CUBED;
    if (sum <= 4.0) return COMPLEXITY_O_N_K;
    if (sum <= 100.0) return COMPLEXITY_O_2_N;
    return COMPLEXITY_O_N_FACTORIAL;
}

double weight_of(ComplexityClass c) {
    auto value = static_cast<int>(c);
    // Only indices 1 to 8 carry weight. O(1), Unknown and values outside the table all weigh 0, so
    // summing never raises a class for them.
    return value >= 1 && value <= 8 ? kWeights[static_cast<size_t>(value)] : 0.0;
}

}  // namespace

extern "C" {

const char *complexity_class_to_string(ComplexityClass c) {
    auto value = static_cast<int>(c);
    return value >= 0 && value <= 9 ? kClassNames[static_cast<size_t>(value)] : "?";
}

int complexity_class_rank(ComplexityClass c) {
    auto value = static_cast<int>(c);
    // Out-of-range values rank with the last index, whose name is "Unknown", so they compare as
    // the highest class.
    return value >= 0 && value <= 9 ? value : 9;
}

int complexity_class_compare(ComplexityClass a, ComplexityClass b) {
    int ra = complexity_class_rank(a);
    int rb = complexity_class_rank(b);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

ComplexityClass combine_complexities(ComplexityClass a, ComplexityClass b, const char *strategy) {
    // With "max", the higher rank wins and a tie gives a. Any other strategy sums weights: O(n^2)
    // with O(2^n) gives 2 + 100 = 102, which is above 100, so the result is O(n!). Unknown with
    // O(n) gives 0 + 1 = 1, which is O(n).
    if (varnel::text_equals(strategy, "max")) return complexity_class_rank(a) < complexity_class_rank(b) ? b : a;
    return class_of_weight(weight_of(a) + weight_of(b));
}

}  // extern "C"
