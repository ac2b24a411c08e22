// Symbolic cost bounds: sums of products of sizes, each raised to a power
// and a power of its logarithm, or growing exponentially or factorially.
// Sizes are numbered by the function that owns the bound; the numbers mean
// nothing outside it. Every value is plain data with fixed room: adding to
// a full record keeps its largest parts.
#ifndef VARNEL_ANALYZERS_BOUND_H
#define VARNEL_ANALYZERS_BOUND_H

#include <cstddef>
#include <cstdint>

#include "model/classes.h"

namespace varnel {

// size^poly * log^log(size).
struct Power {
    uint16_t size;
    double poly;
    uint8_t log;
};

enum class Growth : uint8_t { polynomial, exponential, factorial };

// A product of powers of distinct sizes; exponential growth is base^size,
// factorial growth size!.
struct Term {
    static constexpr size_t kRoom = 4;
    Power powers[kRoom];
    uint8_t count;
    Growth growth;
    uint8_t base;
    uint16_t growth_size;
};

// A sum of terms where no term dominates another. No term at all is zero
// work; a term without powers is constant work.
struct Bound {
    static constexpr size_t kRoom = 6;
    // Only the first count terms are set: a new bound and a copy touch no
    // more than those.
    Term terms[kRoom];
    uint8_t count;
    bool unknown;

    Bound() : count(0), unknown(false) {}
    Bound(const Bound &other) : count(other.count), unknown(other.unknown) { copy_terms(other); }
    Bound &operator=(const Bound &other) {
        count = other.count;
        unknown = other.unknown;
        copy_terms(other);
        return *this;
    }

    static Bound zero() { return Bound{}; }
    static Bound constant();
    static Bound of_unknown();
    // size^poly log^log.
    static Bound of_size(uint16_t size, double poly = 1.0, uint8_t log = 0);
    bool is_zero() const { return count == 0 && !unknown; }
    // Whether every term is constant (zero included).
    bool is_constant() const;

  private:
    void copy_terms(const Bound &other) {
        for (uint8_t i = 0; i < count; i++) terms[i] = other.terms[i];
    }
};

Bound bound_add(const Bound &a, const Bound &b);
Bound bound_multiply(const Bound &a, const Bound &b);
// The exponent of size in the term (poly, log); 0 when absent.
Power term_power(const Term &term, uint16_t size);
// The term without the power of size.
Term term_without(const Term &term, uint16_t size);

// The class a bound falls in, every size counted as n.
ComplexityClass bound_class(const Bound &bound);
ComplexityClass term_class(const Term &term);

// The names of a function's sizes, for printing; a name made of several
// parts comes in parentheses.
struct SizeNames {
    const char *(*name)(const void *context, uint16_t size);
    const void *context;
};

// Prints the bound ("n^2 log n", "n*m", "2^n") into buffer, cut to fit.
void bound_print(const Bound &bound, const SizeNames &names, char *buffer, size_t size);

}  // namespace varnel

#endif
