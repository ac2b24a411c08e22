// The arithmetic of symbolic bounds and their classes.
#include "precise/bound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace varnel {

namespace {

// Tolerance for comparing fractional exponents, such as 0.5 for a square root.
constexpr double kEpsilon = 1e-6;

bool near(double a, double b) { return std::fabs(a - b) < kEpsilon; }

// Total polynomial exponent over all sizes. For example, n^2 * m^0.5 gives 2.5.
double degree(const Term &term) {
    double sum = 0;
    for (uint8_t i = 0; i < term.count; i++) sum += term.powers[i].poly;
    return sum;
}

int logs(const Term &term) {
    int sum = 0;
    for (uint8_t i = 0; i < term.count; i++) sum += term.powers[i].log;
    return sum;
}

// Whether a grows at least as fast as b in every size.
bool dominates(const Term &a, const Term &b) {
    // A faster growth kind wins outright, whatever the powers. Two non-polynomial terms also need
    // the same growth size and a base at least as large.
    if (a.growth != b.growth) return a.growth > b.growth;
    if (a.growth != Growth::polynomial && (a.growth_size != b.growth_size || a.base < b.base)) return false;
    // Each power of b must be met on the same size by a's power: a higher exponent, or an equal
    // one with at least as many logs. Powers found only in a do not matter. For example, n^2
    // dominates n log n, but n does not.
    for (uint8_t i = 0; i < b.count; i++) {
        Power pa = term_power(a, b.powers[i].size);
        const Power &pb = b.powers[i];
        if (pa.poly < pb.poly - kEpsilon) return false;
        if (near(pa.poly, pb.poly) && pa.log < pb.log) return false;
    }
    return true;
}

// A rough weight for keeping the largest terms when room runs out.
double weight(const Term &term) {
    // Factorial outweighs any exponential, and an exponential outweighs any polynomial. Each log
    // adds 0.01, so n^2 log n weighs 2.01.
    if (term.growth == Growth::factorial) return 1e9;
    if (term.growth == Growth::exponential) return 1e6 * term.base;
    return degree(term) + 0.01 * logs(term);
}

void add_term(Bound &bound, const Term &term) {
    for (uint8_t i = 0; i < bound.count; i++) {
        // A term that an existing term dominates is dropped. Because dominates holds for equal
        // terms, duplicates are dropped here too.
        if (dominates(bound.terms[i], term)) return;
    }
    uint8_t kept = 0;
    for (uint8_t i = 0; i < bound.count; i++) {
        // Removes the terms the new one dominates, compacting them in place.
        if (!dominates(term, bound.terms[i])) bound.terms[kept++] = bound.terms[i];
    }
    bound.count = kept;
    if (bound.count < Bound::kRoom) {
        bound.terms[bound.count++] = term;
        return;
    }
    // When there is no room, the lightest stored term is replaced only if the new term weighs
    // more. Otherwise the new term is lost.
    uint8_t smallest = 0;
    for (uint8_t i = 1; i < bound.count; i++) {
        if (weight(bound.terms[i]) < weight(bound.terms[smallest])) smallest = i;
    }
    if (weight(term) > weight(bound.terms[smallest])) bound.terms[smallest] = term;
}

Term multiply_terms(const Term &a, const Term &b) {
    Term result = a;
    for (uint8_t i = 0; i < b.count; i++) {
        const Power &p = b.powers[i];
        bool merged = false;
        for (uint8_t j = 0; j < result.count; j++) {
            // Powers on the same size add their exponents and logs. A new size is appended only
            // while the term has room, and is otherwise dropped.
            if (result.powers[j].size == p.size) {
                result.powers[j].poly += p.poly;
                result.powers[j].log = static_cast<uint8_t>(result.powers[j].log + p.log);
                merged = true;
                break;
            }
        }
        if (!merged && result.count < Term::kRoom) result.powers[result.count++] = p;
    }
    // The faster growth kind is taken with its base and size. Two exponentials on the same size
    // multiply their bases, capped at 9: 2^n * 3^n gives 6^n, and 3^n * 4^n gives 12, so the
    // result is 9^n. On different sizes, a's exponential is kept.
    if (b.growth > result.growth) {
        result.growth = b.growth;
        result.base = b.base;
        result.growth_size = b.growth_size;
    } else if (b.growth == Growth::exponential && result.growth == Growth::exponential &&
               b.growth_size == result.growth_size) {
        int base = result.base * b.base;
        result.base = static_cast<uint8_t>(base > 9 ? 9 : base);
    }
    return result;
}

void print_power(char *out, size_t size, const char *name, const Power &p) {
    constexpr size_t kPart = 64;
    if (near(p.poly, 1.0) && p.log == 0) {
        // The usual power, the size itself: the name as the general case
        // gives it (cut to a part's room), without formatting it twice.
        if (size == 0) return;
        // The name is cut to 63 bytes, the same limit the general case applies through a part
        // buffer.
        size_t length = strnlen(name, kPart - 1);
        if (length > size - 1) length = size - 1;
        std::memcpy(out, name, length);
        out[length] = '\0';
        return;
    }
    char poly[kPart] = "";
    // The exponent 1 prints the bare name, 0.5 prints sqrt, and a whole number prints as n^3. Any
    // other positive exponent prints with two decimals, for example n^1.50. A zero exponent prints
    // nothing, so a term with only logs prints just the log part.
    if (near(p.poly, 1.0)) {
        std::snprintf(poly, sizeof poly, "%s", name);
    } else if (near(p.poly, 0.5)) {
        std::snprintf(poly, sizeof poly, "sqrt(%s)", name);
    } else if (near(p.poly, std::round(p.poly)) && p.poly > kEpsilon) {
        std::snprintf(poly, sizeof poly, "%s^%d", name, static_cast<int>(std::round(p.poly)));
    } else if (p.poly > kEpsilon) {
        std::snprintf(poly, sizeof poly, "%s^%.2f", name, p.poly);
    }
    char log[kPart] = "";
    if (p.log == 1) {
        std::snprintf(log, sizeof log, "log %s", name);
    } else if (p.log > 1) {
        std::snprintf(log, sizeof log, "log^%d %s", p.log, name);
    }
    // The parts are joined with a space only when both exist. For example, exponent 1 with two
    // logs prints "n log^2 n".
    std::snprintf(out, size, "%s%s%s", poly, poly[0] != '\0' && log[0] != '\0' ? " " : "", log);
}

// Appends text to buffer (of size bytes, used bytes taken), cut to fit.
void append(char *buffer, size_t size, size_t &used, const char *text) {
    size_t length = std::strlen(text);
    // Once the buffer is full, nothing more is written, and the terminating zero already in place
    // is kept.
    if (used + 1 >= size) return;
    if (length > size - used - 1) length = size - used - 1;
    std::memcpy(buffer + used, text, length);
    used += length;
    buffer[used] = '\0';
}

void print_term(const Term &term, const SizeNames &names, char *buffer, size_t size, size_t &used) {
    bool first = true;
    // Powers in the order of their sizes.
    Power sorted[Term::kRoom];
    // An insertion sort by size index, so each term lists its sizes in a fixed order whatever
    // order its powers were stored in.
    uint8_t count = term.count;
    std::memcpy(sorted, term.powers, count * sizeof(Power));
    for (uint8_t i = 1; i < count; i++) {
        for (uint8_t j = i; j > 0 && sorted[j].size < sorted[j - 1].size; j--) {
            Power swap = sorted[j];
            sorted[j] = sorted[j - 1];
            sorted[j - 1] = swap;
        }
    }
    for (uint8_t i = 0; i < count; i++) {
        char part[160];
        print_power(part, sizeof part, names.name(names.context, sorted[i].size), sorted[i]);
        // A power with neither an exponent nor logs prints nothing, and no "*" is added for it.
        if (part[0] == '\0') continue;
        if (!first) append(buffer, size, used, "*");
        append(buffer, size, used, part);
        first = false;
    }
    if (term.growth != Growth::polynomial) {
        char part[96];
        const char *name = names.name(names.context, term.growth_size);
        if (term.growth == Growth::exponential) {
            // An exponential prints as base^size, such as 2^n, and a factorial prints as n!.
            std::snprintf(part, sizeof part, "%d^%s", term.base, name);
        } else {
            std::snprintf(part, sizeof part, "%s!", name);
        }
        if (!first) append(buffer, size, used, "*");
        append(buffer, size, used, part);
        first = false;
    }
    // A term with nothing to print stands for the constant 1.
    if (first) append(buffer, size, used, "1");
}

}  // namespace

Bound Bound::constant() {
    Bound bound;
    // One term with no powers, which is what is_constant looks for.
    bound.terms[0] = Term{};
    bound.count = 1;
    return bound;
}

// An unknown bound carries no terms, and every sum or product with it stays unknown.
Bound Bound::of_unknown() {
    Bound bound;
    bound.unknown = true;
    return bound;
}

Bound Bound::of_size(uint16_t size, double poly, uint8_t log) {
    Bound bound = constant();
    // A zero exponent without logs leaves the constant term unchanged.
    if (poly > kEpsilon || log > 0) {
        bound.terms[0].powers[0] = Power{size, poly, log};
        bound.terms[0].count = 1;
    }
    return bound;
}

bool Bound::is_constant() const {
    // A bound with no terms, or with only empty polynomial terms, counts as constant.
    if (unknown) return false;
    for (uint8_t i = 0; i < count; i++) {
        if (terms[i].count > 0 || terms[i].growth != Growth::polynomial) return false;
    }
    return true;
}

Power term_power(const Term &term, uint16_t size) {
    for (uint8_t i = 0; i < term.count; i++) {
        if (term.powers[i].size == size) return term.powers[i];
    }
    // A size the term does not mention has exponent 0 and no logs.
    return Power{size, 0.0, 0};
}

Term term_without(const Term &term, uint16_t size) {
    Term result = term;
    result.count = 0;
    for (uint8_t i = 0; i < term.count; i++) {
        if (term.powers[i].size != size) result.powers[result.count++] = term.powers[i];
    }
    return result;
}

Bound bound_add(const Bound &a, const Bound &b) {
    Bound result = a;
    result.unknown = a.unknown || b.unknown;
    for (uint8_t i = 0; i < b.count; i++) add_term(result, b.terms[i]);
    return result;
}

Bound bound_multiply(const Bound &a, const Bound &b) {
    Bound result;
    result.unknown = a.unknown || b.unknown;
    for (uint8_t i = 0; i < a.count; i++) {
        // Every term of a is multiplied by every term of b, and add_term prunes the products. For
        // example, (n + m) * n gives n^2 and n*m, and neither product dominates the other.
        for (uint8_t j = 0; j < b.count; j++) add_term(result, multiply_terms(a.terms[i], b.terms[j]));
    }
    return result;
}

ComplexityClass term_class(const Term &term) {
    if (term.growth == Growth::factorial) return COMPLEXITY_O_N_FACTORIAL;
    if (term.growth == Growth::exponential) return COMPLEXITY_O_2_N;
    double d = degree(term);
    int l = logs(term);
    bool whole = near(d, std::round(d));
    // With exponent 0, any logs give O(log n). A fractional exponent below 1, such as sqrt, counts
    // as O(n).
    if (d < kEpsilon) return l == 0 ? COMPLEXITY_O_1 : COMPLEXITY_O_LOG_N;
    if (d < 1.0 - kEpsilon) return COMPLEXITY_O_N;
    if (!whole) return COMPLEXITY_O_N_K;
    int k = static_cast<int>(std::round(d));
    // A class with extra logs moves up one step. For example, n^2 log n rates as O(n^3), and n^3
    // log n rates as O(n^k).
    if (k == 1) return l == 0 ? COMPLEXITY_O_N : COMPLEXITY_O_N_LOG_N;
    if (k == 2) return l == 0 ? COMPLEXITY_O_N_SQUARED : COMPLEXITY_O_N_CUBED;
    if (k == 3) return l == 0 ? COMPLEXITY_O_N_CUBED : COMPLEXITY_O_N_K;
    return COMPLEXITY_O_N_K;
}

ComplexityClass bound_class(const Bound &bound) {
    if (bound.unknown) return COMPLEXITY_UNKNOWN;
    // The result is the highest-ranked class among the terms. A bound with no terms rates as O(1).
    ComplexityClass worst = COMPLEXITY_O_1;
    for (uint8_t i = 0; i < bound.count; i++) {
        ComplexityClass c = term_class(bound.terms[i]);
        if (complexity_class_rank(c) > complexity_class_rank(worst)) worst = c;
    }
    return worst;
}

void bound_print(const Bound &bound, const SizeNames &names, char *buffer, size_t size) {
    // A zero-sized buffer is left untouched, because it has no room even for the terminator.
    if (size == 0) return;
    buffer[0] = '\0';
    size_t used = 0;
    if (bound.unknown) {
        append(buffer, size, used, "unknown");
        return;
    }
    if (bound.count == 0) {
        append(buffer, size, used, "1");
        return;
    }
    // The largest terms first.
    uint8_t order[Bound::kRoom];
    // The terms are ordered by weight, heaviest first, using an insertion sort. Equal weights keep
    // their stored order.
    for (uint8_t i = 0; i < bound.count; i++) order[i] = i;
    for (uint8_t i = 1; i < bound.count; i++) {
        for (uint8_t j = i; j > 0 && weight(bound.terms[order[j]]) > weight(bound.terms[order[j - 1]]); j--) {
            uint8_t swap = order[j];
            order[j] = order[j - 1];
            order[j - 1] = swap;
        }
    }
    for (uint8_t i = 0; i < bound.count; i++) {
        if (i > 0) append(buffer, size, used, " + ");
        print_term(bound.terms[order[i]], names, buffer, size, used);
    }
}

}  // namespace varnel
