// Solving T(n) = sum of a_i T(shrink_i(n)) + f(n).
#include "precise/recurrence.h"

#include "util/utf8.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace varnel {

namespace {

// Tolerance for comparing call counts, factors and exponents held as doubles, so 1.9999995 calls
// counts as two.
constexpr double kEpsilon = 1e-6;

// Snaps a value to its nearest integer only when within 1e-9 of it: log(8)/log(2), computed as
// 2.9999999999, becomes 3, so the exponent can equal a power of the work exactly.
double rounded(double value) {
    double r = std::round(value);
    return std::fabs(value - r) < 1e-9 ? r : value;
}

// The work with the measure written n, as "O(...)".
void print_work(const Recurrence &r, const SizeNames &names, char *out, size_t size) {
    // The lambda captures nothing, so it reaches the caller's names and the measure through the
    // context pointer; every other size keeps its own name.
    struct Renamed {
        const SizeNames *names;
        uint16_t measure;
    } renamed{&names, r.measure};
    SizeNames with_n{[](const void *context, uint16_t at) {
                         const auto *self = static_cast<const Renamed *>(context);
                         return at == self->measure ? "n" : self->names->name(self->names->context, at);
                     },
                     &renamed};
    char text[96];
    // Zero work is printed as the constant bound, the same work solve_recurrence solves with.
    bound_print(r.work.is_zero() ? Bound::constant() : r.work, with_n, text, sizeof text);
    format_cut(out, size, "O(%s)", text);
}

// A count of one drops its coefficient: "T(n/2)" rather than "1T(n/2)".
void print_calls(char *out, size_t size, double calls, const char *argument) {
    if (std::fabs(calls - 1.0) < kEpsilon) {
        std::snprintf(out, size, "T(%s)", argument);
    } else {
        std::snprintf(out, size, "%gT(%s)", calls, argument);
    }
}

void print_equation(const Recurrence &r, const SizeNames &names, RecurrenceSolution *s) {
    char terms[96] = "";
    for (uint8_t i = 0; i < r.count; i++) {
        const RecursiveBranch &b = r.branches[i];
        char argument[32];
        if (b.shrink == Shrink::divide) {
            // Factor 0.5 gives inverse 2 and "n/2"; factor 2/3 gives inverse 1.5, so denominators
            // are tried: d = 3 makes 2, giving "2n/3"; a factor like 0.37 with no denominator up
            // to 12 prints as "0.37n".
            double inverse = 1.0 / b.factor;
            if (std::fabs(inverse - std::round(inverse)) < 1e-9) {
                std::snprintf(argument, sizeof argument, "n/%g", std::round(inverse));
            } else {
                // 2n/3 and the like.
                int denominator = 0;
                for (int d = 2; d <= 12 && denominator == 0; d++) {
                    double numerator = b.factor * d;
                    if (std::fabs(numerator - std::round(numerator)) < 1e-9) denominator = d;
                }
                if (denominator > 0) {
                    std::snprintf(argument, sizeof argument, "%gn/%d", std::round(b.factor * denominator), denominator);
                } else {
                    std::snprintf(argument, sizeof argument, "%.2fn", b.factor);
                }
            }
        } else if (b.shrink == Shrink::subtract) {
            std::snprintf(argument, sizeof argument, "n-%g", b.factor);
        } else if (b.shrink == Shrink::partition) {
            // Both sides of the pivot, or (selection) one of them.
            std::snprintf(argument, sizeof argument, b.calls < 2 - kEpsilon ? "k" : "k) + T(n-k-1");
        } else {
            std::snprintf(argument, sizeof argument, "n mod m");
        }
        char term[48];
        if (b.per_choice) {
            std::snprintf(term, sizeof term, "n T(%s)", argument);
        } else {
            // A partition's pair of calls is already written out in its argument, so no
            // coefficient is printed.
            print_calls(term, sizeof term, b.shrink == Shrink::partition ? 1.0 : b.calls, argument);
        }
        if (i > 0) append_cut(terms, sizeof terms, " + ");
        append_cut(terms, sizeof terms, term);
    }
    char work[80];
    print_work(r, names, work, sizeof work);
    std::snprintf(s->equation, sizeof s->equation, "T(n) = %s + %s", terms, work);
}

// T(n) = sum a_i T(b_i n) + g(n): the exponent p with sum a_i b_i^p = 1.
double akra_bazzi_exponent(const Recurrence &r) {
    // Each factor lies in (0, 1) by the time this runs, so the sum falls as p grows and bisection
    // applies: T(n/3) + T(2n/3) sums to 1 at p = 1.
    auto total = [&r](double p) {
        double sum = 0;
        for (uint8_t i = 0; i < r.count; i++) sum += r.branches[i].calls * std::pow(r.branches[i].factor, p);
        return sum;
    };
    double low = -8.0;
    double high = 16.0;
    // 200 halvings of a width of 24 narrow far past double precision; the midpoint is then
    // rounded.
    for (int i = 0; i < 200; i++) {
        double mid = (low + high) / 2;
        if (total(mid) > 1.0) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return rounded((low + high) / 2);
}

// n^p (1 + integral of g(u) / u^(p+1)) for each term of the work.
Bound divide_bound(const Recurrence &r, double p, int *master_case) {
    Bound result = Bound::zero();
    Bound work = r.work.is_zero() ? Bound::constant() : r.work;
    *master_case = 0;
    for (uint8_t i = 0; i < work.count; i++) {
        const Term &term = work.terms[i];
        Power power = term_power(term, r.measure);
        Bound rest;
        rest.count = 1;
        rest.terms[0] = term_without(term, r.measure);
        Bound own;
        int which = 0;
        // Case 1: a term below n^p gives n^p; case 2: a term of n^p log^k n gives n^p log^(k+1) n;
        // case 3: a larger term stands. The term's other sizes are multiplied back. For 2T(n/2) +
        // O(n), p = 1 equals the work's power: n log n, case 2.
        if (power.poly < p - kEpsilon) {
            own = Bound::of_size(r.measure, p, 0);
            which = 1;
        } else if (std::fabs(power.poly - p) < kEpsilon) {
            own = Bound::of_size(r.measure, p, static_cast<uint8_t>(power.log + 1));
            which = 2;
        } else {
            own = Bound::of_size(r.measure, power.poly, power.log);
            which = 3;
        }
        // With several terms of work, the case reported is the largest any term reached.
        if (which > *master_case) *master_case = which;
        result = bound_add(result, bound_multiply(own, rest));
    }
    return result;
}

}  // namespace

bool solve_recurrence(const Recurrence &r, const SizeNames &names, RecurrenceSolution *s) {
    *s = RecurrenceSolution{};
    // The bound stays unknown unless some rule below sets it.
    s->bound = Bound::of_unknown();
    s->worst = COMPLEXITY_UNKNOWN;
    if (r.count == 0) return false;
    print_equation(r, names, s);
    bool subtract = false;
    bool divide = false;
    bool partition = false;
    bool euclid = false;
    double subtract_calls = 0;
    bool per_choice = false;
    for (uint8_t i = 0; i < r.count; i++) {
        const RecursiveBranch &b = r.branches[i];
        if (b.shrink == Shrink::subtract) {
            subtract = true;
            subtract_calls += b.calls;
            per_choice = per_choice || b.per_choice;
        }
        if (b.shrink == Shrink::divide) {
            divide = true;
            // A dividing call per remaining choice matches no rule here.
            if (b.per_choice) return false;
        }
        if (b.shrink == Shrink::partition) partition = true;
        if (b.shrink == Shrink::euclid) euclid = true;
    }
    Bound work = r.work.is_zero() ? Bound::constant() : r.work;
    // Subtractive calls take precedence over every other kind: a call per choice gives n!, one
    // call in all gives n times the work (T(n-1) + O(n) is n^2), more gives an exponential.
    if (subtract) {
        if (per_choice) {
            Bound bound = Bound::constant();
            bound.terms[0].growth = Growth::factorial;
            bound.terms[0].growth_size = r.measure;
            s->bound = bound;
            std::snprintf(s->method, sizeof s->method, "a call per remaining choice");
        } else if (subtract_calls < 1.0 + kEpsilon) {
            s->bound = bound_multiply(Bound::of_size(r.measure), work);
            std::snprintf(s->method, sizeof s->method, "subtractive, one call");
        } else {
            Bound bound = Bound::constant();
            bound.terms[0].growth = Growth::exponential;
            // T(n-1) + T(n-2) sums to 2 calls, giving base 2; a fractional sum rounds up, and the
            // base is capped at 9.
            double base = std::ceil(subtract_calls - kEpsilon);
            bound.terms[0].base = static_cast<uint8_t>(base > 9 ? 9 : base);
            bound.terms[0].growth_size = r.measure;
            s->bound = bound;
            std::snprintf(s->method, sizeof s->method, "subtractive, %g calls", subtract_calls);
        }
        return true;
    }
    if (partition) {
        // Expected case: the pivot splits evenly, T(n) = 2T(n/2) + f(n);
        // a selection goes on into one side, T(n) = T(n/2) + f(n).
        bool selection = r.branches[0].calls < 2 - kEpsilon;
        Recurrence even = r;
        even.count = 1;
        even.branches[0] = RecursiveBranch{Shrink::divide, 0.5, selection ? 1.0 : 2.0, false};
        int which = 0;
        // Solved as an even split at p = 0 or 1: quicksort with O(n) work gives n log n expected
        // and n^2 worst, the worst being n times the work.
        s->bound = divide_bound(even, selection ? 0.0 : 1.0, &which);
        s->expected = true;
        s->worst = bound_class(bound_multiply(Bound::of_size(r.measure), work));
        std::snprintf(s->method, sizeof s->method, "%s, expected case; worst case %s",
                      selection ? "selection" : "partition", complexity_class_to_string(s->worst));
        return true;
    }
    // Euclid's steps take logarithmically many calls, each costing the work.
    if (euclid && !divide) {
        s->bound = bound_multiply(Bound::of_size(r.measure, 0.0, 1), work);
        std::snprintf(s->method, sizeof s->method, "Euclid's algorithm");
        return true;
    }
    bool equal = true;
    double a = 0;
    for (uint8_t i = 0; i < r.count; i++) {
        // Only dividing branches add to a and decide whether the factors are equal; the next loop
        // still rejects any branch, of any kind, whose factor is outside (0, 1).
        if (r.branches[i].shrink != Shrink::divide) continue;
        a += r.branches[i].calls;
        if (std::fabs(r.branches[i].factor - r.branches[0].factor) > kEpsilon) equal = false;
    }
    for (uint8_t i = 0; i < r.count; i++) {
        if (r.branches[i].factor <= 0 || r.branches[i].factor >= 1) return false;
    }
    // Equal factors give p = log a / log(1/b): 8T(n/2) gives 3. A total below one call makes the
    // log negative, so p is clipped to 0.
    double p = equal ? rounded(std::log(a) / std::log(1.0 / r.branches[0].factor)) : akra_bazzi_exponent(r);
    if (p < 0) p = 0;
    int which = 0;
    s->bound = divide_bound(r, p, &which);
    if (equal) {
        std::snprintf(s->method, sizeof s->method, "master theorem, case %d", which);
    } else {
        std::snprintf(s->method, sizeof s->method, "Akra-Bazzi, p = %.3g", p);
    }
    return true;
}

}  // namespace varnel
