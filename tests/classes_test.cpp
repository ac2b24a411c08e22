// The class vocabulary: names, ranks, comparison and the two combine rules.
#include <gtest/gtest.h>

#include "analyzers/complexity_estimator.h"
#include "core/api.h"

namespace {

const auto O1 = COMPLEXITY_O_1;
const auto LOG = COMPLEXITY_O_LOG_N;
const auto N = COMPLEXITY_O_N;
const auto NLOG = COMPLEXITY_O_N_LOG_N;
const auto N2 = COMPLEXITY_O_N_SQUARED;
const auto N3 = COMPLEXITY_O_N_CUBED;
const auto NK = COMPLEXITY_O_N_K;
const auto EXP = COMPLEXITY_O_2_N;
const auto FACT = COMPLEXITY_O_N_FACTORIAL;
// UNK has the highest rank, 9, so it compares above every other class.
const auto UNK = COMPLEXITY_UNKNOWN;

// Casts any int to the enum, including out-of-range values such as -1 and 12, to probe how the
// functions treat them.
ComplexityClass raw(int value) { return static_cast<ComplexityClass>(value); }

TEST(ComplexityClasses, NamesAndRanks) {
    const char *names[] = {"O(1)",   "O(log n)", "O(n)",   "O(n log n)", "O(n^2)",
                           "O(n^3)", "O(n^k)",   "O(2^n)", "O(n!)",      "Unknown"};
    // Values 0 through 9 map one to one onto these names and onto ranks equal to the value, so
    // rank order is declaration order.
    for (int value = 0; value <= 9; value++) {
        EXPECT_STREQ(complexity_class_to_string(raw(value)), names[value]);
        EXPECT_EQ(complexity_class_rank(raw(value)), value);
    }
    // Values outside 0..9 print as "?" but rank 9, like Unknown, so comparison treats them as
    // equal to Unknown.
    EXPECT_STREQ(complexity_class_to_string(raw(10)), "?");
    EXPECT_STREQ(complexity_class_to_string(raw(-1)), "?");
    EXPECT_EQ(complexity_class_rank(raw(12)), 9);
    EXPECT_EQ(complexity_class_rank(raw(-1)), 9);
    EXPECT_EQ(complexity_class_compare(raw(12), UNK), 0);
    EXPECT_EQ(complexity_class_compare(UNK, FACT), 1);
    EXPECT_EQ(complexity_class_compare(N, N2), -1);
}

struct Combination {
    ComplexityClass a;
    ComplexityClass b;
    const char *strategy;
    ComplexityClass expected;
};

// Under "max" the higher rank wins and a tie returns the first argument as passed, so raw(12)
// survives against Unknown. Any other strategy text, "" and "MAX" included, multiplies. Under
// multiply, Unknown and out-of-range values act as O(1): UNK with N gives N, and UNK with UNK
// gives O(1). O(n!) with O(n!) stays O(n!).
const Combination kCombinations[] = {
    {N, UNK, "max", UNK},
    {N2, N2, "max", N2},
    {raw(12), UNK, "max", raw(12)},  // the first argument wins a tie, unchanged
    {UNK, raw(12), "max", UNK},
    {LOG, N, "max", N},
    {N, N, "multiply", N2},
    {LOG, LOG, "multiply", N},
    {LOG, N, "multiply", NLOG},
    {NLOG, N, "multiply", N3},
    {N2, N2, "multiply", NK},
    {N3, N2, "multiply", EXP},
    {N3, N, "multiply", NK},
    {EXP, O1, "multiply", EXP},
    {EXP, LOG, "multiply", FACT},
    {FACT, FACT, "multiply", FACT},
    {O1, O1, "multiply", O1},
    {UNK, N, "multiply", N},
    {UNK, UNK, "multiply", O1},
    {raw(-3), N2, "multiply", N2},
    {N, N, "", N2},
    {N, N, "MAX", N2},
};

TEST(ComplexityClasses, CombineTable) {
    for (const Combination &c : kCombinations) {
        // The message names both classes and the strategy so that a failing row can be found.
        EXPECT_EQ(combine_complexities(c.a, c.b, c.strategy), c.expected)
            << complexity_class_to_string(c.a) << ' ' << c.strategy << ' ' << complexity_class_to_string(c.b);
    }
}

}  // namespace
