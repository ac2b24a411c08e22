// Recurrences of recursive functions and their solutions: the master
// theorem (all three cases), Akra-Bazzi for unequal splits, and the rules
// for subtractive recursion.
#ifndef VARNEL_ANALYZERS_RECURRENCE_H
#define VARNEL_ANALYZERS_RECURRENCE_H

#include <cstddef>
#include <cstdint>

#include "precise/bound.h"

namespace varnel {

// How one recursive call shrinks the measure n.
enum class Shrink : uint8_t {
    divide,     // to factor * n
    subtract,   // to n - factor
    partition,  // to k and n - k - 1 around a pivot (a pair of calls)
    euclid,     // to the remainder of a division (Euclid's algorithm)
};

// Calls of one kind: calls of them per invocation; per_choice when they
// stand in a loop over the remaining choices.
struct RecursiveBranch {
    Shrink shrink;
    double factor;
    double calls;
    bool per_choice;
};

struct Recurrence {
    static constexpr size_t kRoom = 8;
    RecursiveBranch branches[kRoom];
    uint8_t count = 0;
    // The work of one invocation outside its recursive calls.
    Bound work;
    // The size the recursion shrinks.
    uint16_t measure = 0;
};

struct RecurrenceSolution {
    Bound bound;
    // "T(n) = 2T(n/2) + O(n)", the measure written n.
    char equation[128];
    // "master theorem, case 2", "subtractive, one call".
    char method[96];
    // Whether the bound is an expected case (a partition).
    bool expected;
    // The worst case of an expected bound, as a class.
    ComplexityClass worst;
};

// Solves the recurrence; false when no rule applies (the solution is then
// unknown).
bool solve_recurrence(const Recurrence &recurrence, const SizeNames &names, RecurrenceSolution *solution);

}  // namespace varnel

#endif
