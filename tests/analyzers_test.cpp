// The analyzers, each from C source: loops and their iteration shapes,
// recursion, the estimate, the call graph pass, anti-patterns, dead code
// and the data-structure record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzers/complexity_estimator.h"
#include "analyzers/data_structure_analyzer.h"
#include "analyzers/dead_code_detector.h"
#include "analyzers/loop_detector.h"
#include "analyzers/pattern_matcher.h"
#include "analyzers/recursion_detector.h"
#include "modes/file_analysis.h"
#include "model/config.h"
#include "report/report.h"
#include "syntax/ts_parser.h"
#include "test_support.h"
#include "util/growth.h"

namespace {

// A parsed text and its first function definition.
class Parsed {
  public:
    // Parses the text and keeps the first top-level child that is a function definition. function_
    // stays null when parsing fails or the text has no definition.
    explicit Parsed(const std::string &text) : root_(ts_parse_c(text.c_str())) {
        for (size_t i = 0; root_ != nullptr && i < root_->block.children.count; i++) {
            if (root_->block.children.items[i]->type == NODE_FUNCTION_DEF) {
                function_ = root_->block.children.items[i];
                break;
            }
        }
    }
    // Frees the whole tree, which function_ and any node handed out point into. Copying is deleted
    // below so the tree is freed only once.
    ~Parsed() { varnel_node_free(root_); }
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    VarnelNode *function() const { return function_; }
    // The first loop statement of the function body.
    const VarnelNode *first_loop() const {
        // The loop records are freed when loops leaves scope; only the node pointer is returned,
        // or null when there is no loop.
        varnel::Owned<LoopAnalysis, loop_analysis_free> loops(detect_loops(function_));
        const VarnelNode *node = loops.get() != nullptr && loops->loop_count > 0 ? loops->loops[0]->node : nullptr;
        return node;
    }

  private:
    VarnelNode *root_;
    VarnelNode *function_ = nullptr;
};

std::string in_function(const std::string &body) { return "void f(int n) {\n" + body + "\n}\n"; }

// ---- Loop records ----------------------------------------------------------

struct LoopCase {
    // One row of kLoopCases: the body, then the expected fields of the first control variable,
    // then the class estimate_loop_iterations should give.
    const char *body;
    const char *name;
    bool has_constant;
    long long constant;
    bool has_variable;
    const char *bound_name;
    bool halving;
    bool doubling;
    ComplexityClass iterations;
};

// clang-format off
const LoopCase kLoopCases[] = {
    {"for (i = 0; i < 100; i++) s++;", "i", true, 100, false, nullptr, false, false, COMPLEXITY_O_1},
    {"for (i = 0; i < 1000000000; i++) s++;", "i", true, 1000000000, false, nullptr, false, false, COMPLEXITY_O_1},
    {"for (int k = 0; 10 > k; k++) s++;", "k", false, 0, true, "k", false, false, COMPLEXITY_O_N},
    {"for (int i = 0; i < n; i++) s++;", "i", false, 0, true, "n", false, false, COMPLEXITY_O_N},
    {"for (i = 0; i < n - 1; i++) s++;", "i", false, 0, true, nullptr, false, false, COMPLEXITY_O_N},
    {"for (i = 1; i < n; i *= 2) s++;", "i", false, 0, true, "n", false, true, COMPLEXITY_O_LOG_N},
    {"for (i = n; i > 0; i /= 2) s++;", "i", true, 0, false, nullptr, true, false, COMPLEXITY_O_LOG_N},
    {"for (i = n; i > 0; i >>= 1) s++;", "i", true, 0, false, nullptr, true, false, COMPLEXITY_O_LOG_N},
    {"for (;;) s++;", "i", false, 0, true, nullptr, false, false, COMPLEXITY_O_N},
    {"for (j = 0; ok(j); j++) s++;", "j", false, 0, true, nullptr, false, false, COMPLEXITY_O_N},
    {"while (x) s++;", "n", false, 0, true, nullptr, false, false, COMPLEXITY_O_N},
    {"while (count > 0) count = count / 2;", "count", false, 0, true, nullptr, true, false, COMPLEXITY_O_LOG_N},
    {"while (lo <= hi) { mid = (lo + hi) / 2; if (a[mid] < x) lo = mid + 1; else hi = mid - 1; }", "lo", false, 0,
     true, nullptr, true, false, COMPLEXITY_O_LOG_N},
    {"do { k = k * 3; } while (k < n);", "k", false, 0, true, nullptr, false, true, COMPLEXITY_O_LOG_N},
};
// clang-format on

TEST(LoopDetector, ControlVariableBoundAndIterations) {
    // Each body must give exactly one loop with one control variable. Per the rows, a constant
    // bound gives O(1) even at 1000000000. Halving or doubling gives O(log n) even when a constant
    // bound is also set, as in the i /= 2 rows with bound 0.
    for (const LoopCase &c : kLoopCases) {
        Parsed parsed(in_function(c.body));
        varnel::Owned<LoopAnalysis, loop_analysis_free> loops(detect_loops(parsed.function()));
        ASSERT_NE(loops.get(), nullptr);
        ASSERT_EQ(loops->loop_count, 1u) << c.body;
        const LoopDetail *loop = loops->loops[0];
        ASSERT_EQ(loop->variable_count, 1u);
        const LoopVariable &v = loop->variables[0];
        EXPECT_STREQ(v.name, c.name) << c.body;
        EXPECT_EQ(v.line, 2);
        EXPECT_EQ(v.has_constant_bound, c.has_constant) << c.body;
        EXPECT_EQ(v.constant_bound, c.constant) << c.body;
        EXPECT_EQ(v.has_variable_bound, c.has_variable) << c.body;
        // A null expected bound name is checked as a null pointer rather than as text.
        if (c.bound_name == nullptr) {
            EXPECT_EQ(v.bound_name, nullptr) << c.body;
        } else {
            EXPECT_STREQ(v.bound_name, c.bound_name) << c.body;
        }
        EXPECT_EQ(v.is_halving, c.halving) << c.body;
        EXPECT_EQ(v.is_doubling, c.doubling) << c.body;
        EXPECT_EQ(estimate_loop_iterations(loop), c.iterations) << c.body;
    }
}

TEST(LoopDetector, NestingParentsAndOrder) {
    Parsed parsed(
        in_function("for (int i = 0; i < n; i++)\n"
                    "  for (int j = 0; j < n; j++) s++;\n"
                    "while (x) { }\n"
                    "if (c) { } else { do { for (;;) { } while (y) { } } while (z); }"));
    varnel::Owned<LoopAnalysis, loop_analysis_free> loops(detect_loops(parsed.function()));
    ASSERT_NE(loops.get(), nullptr);
    EXPECT_STREQ(loops->function_name, "f");
    ASSERT_EQ(loops->loop_count, 6u);
    EXPECT_EQ(loops->total_loops, 6);
    EXPECT_EQ(loops->max_depth, 2);
    const LoopKind kinds[] = {LOOP_FOR, LOOP_FOR, LOOP_WHILE, LOOP_DO_WHILE, LOOP_FOR, LOOP_WHILE};
    const int levels[] = {1, 2, 1, 1, 2, 2};
    const int lines[] = {2, 3, 4, 5, 5, 5};
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(loops->loops[i]->kind, kinds[i]) << i;
        EXPECT_EQ(loops->loops[i]->nesting_level, levels[i]) << i;
        EXPECT_EQ(loops->loops[i]->start_line, lines[i]) << i;
    }
    const LoopDetail *outer = loops->loops[0];
    // The outer for's end_line is 3, the line where its inner loop ends.
    EXPECT_EQ(outer->end_line, 3);
    ASSERT_EQ(outer->child_count, 1u);
    EXPECT_EQ(outer->children[0], loops->loops[1]);
    EXPECT_EQ(loops->loops[1]->parent, outer);
    EXPECT_EQ(loops->loops[2]->parent, nullptr);
    // The do-while sits inside if/else yet has no parent, since only loops act as parents. Its
    // second child is the same record as the sixth entry of the flat list.
    const LoopDetail *inside_else = loops->loops[3];
    EXPECT_EQ(inside_else->parent, nullptr);
    ASSERT_EQ(inside_else->child_count, 2u);
    EXPECT_EQ(inside_else->children[1], loops->loops[5]);

    // A function with no loops still gives a record, with zero counts; only a null function gives
    // null.
    Parsed empty(in_function("return;"));
    varnel::Owned<LoopAnalysis, loop_analysis_free> none(detect_loops(empty.function()));
    EXPECT_EQ(none->loop_count, 0u);
    EXPECT_EQ(none->max_depth, 0);
    EXPECT_EQ(detect_loops(nullptr), nullptr);
}

TEST(LoopDetector, GrowsPastSixtyFourLevels) {
    // Builds one hundred directly nested while loops, deeper than sixty-four. It expects all of
    // them recorded, with depth 100 and each loop parented to the one before.
    std::string body;
    for (int i = 0; i < 100; i++) body += "while (x) ";
    Parsed parsed(in_function(body + "{ }"));
    varnel::Owned<LoopAnalysis, loop_analysis_free> loops(detect_loops(parsed.function()));
    ASSERT_EQ(loops->loop_count, 100u);
    EXPECT_EQ(loops->max_depth, 100);
    EXPECT_EQ(loops->loops[99]->parent, loops->loops[98]);
}

TEST(LoopDetector, LoopWithoutBodyIsRecorded) {
    // The while under the switch case is neither counted nor made a child. Only the for is
    // recorded, and it notes no expensive calls.
    Parsed parsed(in_function("for (;;) switch (x) { case 1: while (y) { } }"));
    varnel::Owned<LoopAnalysis, loop_analysis_free> loops(detect_loops(parsed.function()));
    ASSERT_EQ(loops->loop_count, 1u);
    EXPECT_EQ(loops->loops[0]->child_count, 0u);
    EXPECT_FALSE(loops->loops[0]->has_expensive_calls);
}

TEST(LoopDetector, RecordBuilders) {
    // A fresh detail starts at nesting level 1 with end_line equal to its start line. Adding a
    // child sets the child's level to the parent's plus one and gives the parent a children array
    // of 4.
    varnel::Owned<LoopDetail, loop_detail_free> parent(loop_detail_create(LOOP_WHILE, 4));
    LoopDetail *child = loop_detail_create(LOOP_FOR, 5);
    EXPECT_EQ(parent->nesting_level, 1);
    EXPECT_EQ(parent->end_line, 4);
    EXPECT_EQ(loop_detail_add_child(parent.get(), nullptr), -1);
    EXPECT_EQ(loop_detail_add_child(parent.get(), child), 0);
    EXPECT_EQ(child->nesting_level, 2);
    EXPECT_EQ(parent->child_capacity, 4u);
    // A null detail is rejected, but a null variable name is stored as null. A null detail and one
    // with no variables both estimate O(n), and both free functions accept null.
    EXPECT_EQ(loop_detail_add_variable(nullptr, "x", 1), -1);
    EXPECT_EQ(loop_detail_add_variable(child, nullptr, 5), 0);
    EXPECT_EQ(child->variables[0].name, nullptr);
    EXPECT_EQ(estimate_loop_iterations(nullptr), COMPLEXITY_O_N);
    EXPECT_EQ(estimate_loop_iterations(child), COMPLEXITY_O_N);
    loop_analysis_free(nullptr);
    loop_detail_free(nullptr);
}

// ---- Iteration shapes ------------------------------------------------------

struct ShapeCase {
    // Expected results of the two iteration checks for the first loop in a body. Both may be true
    // at once, as in the low = mid * 3 row.
    const char *loop;
    bool halving;
    bool doubling;
};

// clang-format off
const ShapeCase kShapes[] = {
    {"while (n > 1) { n = n / 2; }", true, false},
    {"while (n > 0) n /= 10;", true, false},
    {"while (x) { x = a / b; }", true, false},
    {"while (x) x = x >> 1;", true, false},
    {"while (i < n) { i = i * 2; }", false, true},
    {"while (i < n) i <<= 1;", false, true},
    {"for (i = 0; i < n; i++) { total += a[i]; }", false, false},
    {"for (i = 0; i < n; i++) { area = w * h; }", false, true},
    {"for (i = 0; i < n; i++) { int half = n / 2; }", false, false},
    {"for (i = 0; i < n; i = i / 2) { }", true, false},
    {"while (lo <= hi) { int mid = lo + (hi - lo) / 2; if (a[mid] == x) return mid; if (a[mid] < x) lo = mid + 1; "
     "else hi = mid - 1; }",
     true, false},
    {"for (i = 0; i < n; i++) { if (a[i] < x) lo = i + 1; }", false, false},
    {"while (x) { low = mid; }", true, false},
    {"while (x) { low = mid * 3; }", true, true},
    {"while (x) { low = mid + k; }", false, false},
    {"while (x) { right = 1 + m; }", true, false},
    {"while (x) { backend = pos; }", true, false},
    {"while (x) { mid = lo + hi >> 1; }", true, false},
    {"while (x) { mid = lo + hi; }", false, false},
    {"while (x) { q = mid; }", false, false},
    {"while (x) { if (key == arr[m]) break; }", true, false},
    {"while (x) { if (a[i] == key) break; }", false, false},
    {"while (x) { if (c) { } else { n >>= 1; } }", true, false},
    {"while (x) { for (;;) { n = n / 2; } }", false, false},
    {"while (x) { f(n / 2); return n / 2; }", false, false},
};
// clang-format on

TEST(IterationShapes, HalvingDoublingAndBinarySearch) {
    // The checks run on the loop node itself. Per the rows, a division or shift counts in the
    // loop's own body, its else branch or its update, but not inside a nested loop, a call
    // argument or a return.
    for (const ShapeCase &c : kShapes) {
        Parsed parsed(in_function(c.loop));
        const VarnelNode *loop = parsed.first_loop();
        ASSERT_NE(loop, nullptr) << c.loop;
        EXPECT_EQ(check_halving_pattern(loop), c.halving) << c.loop;
        EXPECT_EQ(check_doubling_pattern(loop), c.doubling) << c.loop;
    }
    EXPECT_FALSE(check_halving_pattern(nullptr));
    EXPECT_FALSE(check_doubling_pattern(nullptr));
    // A block statement, not a loop, is rejected just like null.
    Parsed block(in_function("n = n / 2;"));
    EXPECT_FALSE(check_halving_pattern(block.function()->function.body));
}

// Expected expensive-call notes for each loop, in the order the loops come out.
struct CallNoteCase {
    const char *body;
    std::vector<std::vector<std::string>> notes;  // per loop, in pre-order
};

// clang-format off
const CallNoteCase kCallNotes[] = {
    {"for (i = 0; i < n; i++) { memset(buf, 0, n); }", {{"memset() at line 2"}}},
    {"for (i = 0; i < n; i++) { len = strlen(s); }", {{}}},
    {"for (i = 0; i < n; i++) { strcat(a, b); }", {{}}},
    {"for (i = 0; i < n; i++)\n  for (j = 0; j < n; j++)\n    strcpy(a, b);",
     {{"strcpy() at line 4"}, {"strcpy() at line 4"}}},
    {"while (x) { if (c) f(strchr(s, 'a')); else { memcmp(a, b, n); } }",
     {{"strchr() at line 2", "memcmp() at line 2"}}},
    {"while (x) { return strlen(s); }", {{}}},
    // An enclosing loop takes its inner loops' calls in place, in order,
    // also from a loop in a branch and from a loop inside a loop.
    {"while (x) {\n  strlen(a);\n  for (;;) { memset(b, 0, n); while (y) strcpy(c, d); }\n  strchr(e, 1);\n"
     "  if (z) do { memcmp(f, g, n); } while (w);\n}",
     {{"strlen() at line 3", "memset() at line 4", "strcpy() at line 4", "strchr() at line 5", "memcmp() at line 6"},
      {"memset() at line 4", "strcpy() at line 4"},
      {"strcpy() at line 4"},
      {"memcmp() at line 6"}}},
};
// clang-format on

TEST(IterationShapes, LinearCallsInLoopBodies) {
    // Per the last row, an outer loop repeats its inner loops' notes in place, while each inner
    // loop keeps only its own. has_expensive_calls must agree with whether any note exists.
    for (const CallNoteCase &c : kCallNotes) {
        Parsed parsed(in_function(c.body));
        varnel::Owned<LoopAnalysis, loop_analysis_free> loops(detect_loops(parsed.function()));
        ASSERT_EQ(loops->loop_count, c.notes.size()) << c.body;
        for (size_t i = 0; i < c.notes.size(); i++) {
            const LoopDetail *loop = loops->loops[i];
            // Copies the C array of note strings, so one comparison checks both order and text.
            std::vector<std::string> notes(loop->expensive_calls, loop->expensive_calls + loop->expensive_call_count);
            EXPECT_EQ(notes, c.notes[i]) << c.body;
            EXPECT_EQ(loop->has_expensive_calls, !c.notes[i].empty()) << c.body;
        }
    }
}

// ---- Recursion -------------------------------------------------------------

TEST(RecursionDetector, FactorialFibonacciAndBinarySearch) {
    Parsed fact("int fact(int n) {\n  if (n <= 1) return 1;\n  return n * fact(n - 1);\n}\n");
    varnel::Owned<RecursionInfo, recursion_info_free> info(detect_recursion(fact.function()));
    ASSERT_NE(info.get(), nullptr);
    EXPECT_TRUE(info->is_recursive);
    EXPECT_EQ(info->recursive_call_count, 1);
    ASSERT_EQ(info->recursion_line_count, 1u);
    EXPECT_EQ(info->recursion_lines[0], 1);
    EXPECT_EQ(info->end_line, 4);
    EXPECT_TRUE(info->has_base_case);
    ASSERT_EQ(info->base_case_count, 1u);
    EXPECT_EQ(info->base_case_lines[0], 2);
    EXPECT_FALSE(info->is_tail_recursive);
    EXPECT_STREQ(info->depth_pattern, "linear");
    EXPECT_FALSE(info->is_memoizable);
    EXPECT_EQ(info->memoization_hint, nullptr);

    // Two calls on smaller arguments make the depth exponential and mark overlapping subproblems,
    // which sets the memoization hint.
    Parsed fib("int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }");
    info.reset(detect_recursion(fib.function()));
    EXPECT_EQ(info->recursive_call_count, 2);
    EXPECT_STREQ(info->depth_pattern, "exponential");
    EXPECT_TRUE(info->is_memoizable);
    EXPECT_TRUE(info->has_overlapping_subproblems);
    EXPECT_STREQ(info->memoization_hint,
                 "Function has multiple recursive calls with overlapping subproblems. Memoization can reduce "
                 "exponential to polynomial complexity.");
    EXPECT_TRUE(info->has_base_case);
    EXPECT_FALSE(info->halves_input);

    // Dividing by 2 in the mid line makes the depth logarithmic even with two calls, and the
    // function is not memoizable.
    Parsed search(
        "int search(int *a, int lo, int hi, int x) {\n"
        "  if (lo > hi) return -1;\n"
        "  int mid = (lo + hi) / 2;\n"
        "  if (a[mid] < x) { return search(a, mid + 1, hi, x); }\n"
        "  return search(a, lo, mid - 1, x);\n"
        "}\n");
    info.reset(detect_recursion(search.function()));
    EXPECT_EQ(info->recursive_call_count, 2);
    EXPECT_STREQ(info->depth_pattern, "logarithmic");
    EXPECT_TRUE(info->halves_input);
    EXPECT_FALSE(info->is_memoizable);
    ASSERT_EQ(info->tail_call_count, 1u);
    EXPECT_EQ(info->tail_call_lines[0], 5);
    // The first if has a free then branch; the second has none free.
    ASSERT_EQ(info->base_case_count, 1u);
    EXPECT_EQ(info->base_case_lines[0], 2);
}

// Expected recursion record for one complete function text.
struct RecursionCase {
    const char *code;
    bool recursive;
    int calls;
    const char *depth;
    size_t base_cases;
    size_t tail_calls;
};

// clang-format off
const RecursionCase kRecursionCases[] = {
    {"int f(int n) { return n + 1; }", false, 0, "linear", 0, 0},
    {"int f(int n) { int a = f(n - 1); return a; }", false, 0, "linear", 0, 0},
    {"int f(int n) { if (f(n - 1) > 0) return 1; return 0; }", false, 0, "linear", 0, 0},
    {"int f(int n) { r = f(n - 1); return r; }", false, 0, "linear", 0, 0},
    {"int f(int n) { f(f(n - 1)); }", true, 2, "exponential", 0, 0},
    {"int f(int n) { return f(n >> 1); }", true, 1, "linear", 0, 1},
    {"int f(int n) { return f(n / 2); }", true, 1, "linear", 0, 1},
    {"int f(int n, int k) { x = n / k; return f(x); }", true, 1, "linear", 0, 1},
    {"int f(int n) { x = n / 3; return f(x); }", true, 1, "linear", 0, 1},
    {"int f(int n) { x = n / 2.0; return f(x); }", true, 1, "logarithmic", 0, 1},
    {"int f(int n) { if (n) { x = y / 2; } return f(n - 1) + f(n - 2); }", true, 2, "logarithmic", 1, 0},
    {"int f(int n) { while (n) { x = y / 2; } return f(n - 1) + f(n - 2); }", true, 2, "logarithmic", 0, 0},
    {"int f(int n) { if (n) return 1; else return 2; return f(n); }", true, 1, "linear", 2, 1},
    {"int f(int n) { for (;;) { if (n) return 0; f(n); } }", true, 1, "linear", 0, 0},
    {"int f(int n) { if (n) { return f(n - 1); } return 0; }", true, 1, "linear", 0, 0},
    {"int f(int n) { return f(n - 1) + f(n - 2) + f(n - 3); }", true, 3, "exponential", 0, 0},
};
// clang-format on

TEST(RecursionDetector, CountsBaseCasesTailCallsAndDepth) {
    // halves_input, has_base_case and is_tail_recursive are checked as following from the depth
    // text and the two counts. Per the rows, self-calls inside a declaration, an if condition or
    // an assignment are not counted, and a call nested in its own argument counts twice. A
    // separate statement dividing by 2 or 2.0 makes the depth logarithmic even over two calls,
    // while n / 2 or n >> 1 inside the call's argument does not.
    for (const RecursionCase &c : kRecursionCases) {
        Parsed parsed(c.code);
        varnel::Owned<RecursionInfo, recursion_info_free> info(detect_recursion(parsed.function()));
        ASSERT_NE(info.get(), nullptr) << c.code;
        EXPECT_EQ(info->is_recursive, c.recursive) << c.code;
        EXPECT_EQ(info->recursive_call_count, c.calls) << c.code;
        EXPECT_STREQ(info->depth_pattern, c.depth) << c.code;
        EXPECT_EQ(info->halves_input, std::string(c.depth) == "logarithmic") << c.code;
        EXPECT_EQ(info->base_case_count, c.base_cases) << c.code;
        EXPECT_EQ(info->has_base_case, c.base_cases > 0) << c.code;
        EXPECT_EQ(info->tail_call_count, c.tail_calls) << c.code;
        EXPECT_EQ(info->is_tail_recursive, c.tail_calls > 0) << c.code;
    }
    // A body node in place of a definition gives null, as does null itself.
    Parsed parsed("int f(void) { return 0; }");
    EXPECT_EQ(detect_recursion(parsed.function()->function.body), nullptr);
    EXPECT_EQ(detect_recursion(nullptr), nullptr);
}

// ---- Estimates -------------------------------------------------------------

struct Explanation {
    // One explanation held as plain values, so vectors of them compare with a single EXPECT_EQ.
    std::string source;
    ComplexityClass complexity;
    int line;
    std::string description;
};

bool operator==(const Explanation &a, const Explanation &b) {
    return a.source == b.source && a.complexity == b.complexity && a.line == b.line && a.description == b.description;
}

// Prints the class by name so a mismatch report is readable.
std::ostream &operator<<(std::ostream &out, const Explanation &e) {
    return out << '(' << e.source << ", " << complexity_class_to_string(e.complexity) << ", " << e.line << ", \""
               << e.description << "\")";
}

// Expected estimate for one function: its class, its confidence, explanations in order, warnings
// in order and the one bottleneck line.
struct EstimateCase {
    const char *code;
    ComplexityClass complexity;
    double confidence;
    std::vector<Explanation> explanations;
    std::vector<std::string> warnings;
    int bottleneck_line;  // 0: none
};

// clang-format off
const std::string kHint =
    "Function has multiple recursive calls with overlapping subproblems. Memoization can reduce exponential to "
    "polynomial complexity.";
// clang-format on

// clang-format off
const EstimateCase kEstimates[] = {
    {"void f(void) { }", COMPLEXITY_O_1, 0.95, {}, {}, 0},
    {"int f(int *a, int n) {\n  int s = 0;\n  for (i = 0; i < n; i++) s += a[i];\n  return s;\n}",
     COMPLEXITY_O_N, 0.85, {{"loop", COMPLEXITY_O_N, 3, "For loop at line 3 -> O(n) iterations"}}, {}, 3},
    {"void f(int n) {\n for (int i = 0; i < n; i++)\n  for (int j = 0; j < n; j++) s++;\n}", COMPLEXITY_O_N_SQUARED,
     0.85, {{"loop", COMPLEXITY_O_N_SQUARED, 2, "For loop at line 2 -> O(n^2) iterations"}}, {}, 2},
    {"void f(int n) {\n for (int i = 0; i < n; i++)\n  for (int j = 0; j < n; j++)\n   for (int k = 0; k < n; "
     "k++) s++;\n}",
     COMPLEXITY_O_N_CUBED, 0.75, {{"loop", COMPLEXITY_O_N_CUBED, 2, "For loop at line 2 -> O(n^3) iterations"}}, {},
     2},
    {"void f(int n) {\n while (x) s++;\n for (i = n; i > 0; i /= 2) s++;\n}", COMPLEXITY_O_N, 0.85,
     {{"loop", COMPLEXITY_O_N, 2, "While loop at line 2 -> O(n) iterations"},
      {"loop", COMPLEXITY_O_LOG_N, 3, "For loop at line 3 -> O(log n) iterations"}},
     {},
     2},
    {"void f(int n) {\n do { n = n / 2; while (m > 1) m >>= 1; } while (n);\n}", COMPLEXITY_O_N, 0.85,
     {{"loop", COMPLEXITY_O_N, 2, "Do-while loop at line 2 -> O(n) iterations"}}, {}, 2},
    {"void f(int n) {\n for (i = 0; i < n; i++) {\n  strcpy(dst, src);\n }\n}", COMPLEXITY_O_N_SQUARED, 0.85,
     {{"loop", COMPLEXITY_O_N_SQUARED, 2, "For loop at line 2 -> O(n^2) iterations"},
      {"call", COMPLEXITY_O_N, 3, "Call to 'strcpy' has O(n) complexity"}},
     {},
     2},
    {"void f(int n) {\n for (i = 0; i < n; i++) {\n  if (bsearch(k, a, n, 4, cmp)) s++;\n }\n}",
     COMPLEXITY_O_N_LOG_N, 0.85,
     {{"loop", COMPLEXITY_O_N_LOG_N, 2, "For loop at line 2 -> O(n log n) iterations"},
      {"call", COMPLEXITY_O_LOG_N, 3, "Call to 'bsearch' has O(log n) complexity"}},
     {},
     2},
    {"void f(int x) {\n printf(\"%d\\n\", x);\n}", COMPLEXITY_O_N, 0.95,
     {{"call", COMPLEXITY_O_N, 2, "Call to 'printf' has O(n) complexity"}}, {}, 2},
    {"void f(int x) {\n x = abs(x);\n y = toupper(sqrt(x));\n}", COMPLEXITY_O_1, 0.95,
     {{"call", COMPLEXITY_O_1, 2, "Call to 'abs' has O(1) complexity"},
      {"call", COMPLEXITY_O_1, 3, "Call to 'toupper' has O(1) complexity"},
      {"call", COMPLEXITY_O_1, 3, "Call to 'sqrt' has O(1) complexity"}},
     {},
     2},
    {"void f(int n) {\n qsort(a, n, 4, cmp);\n p = malloc(n);\n free(p);\n int k = strlen(s);\n}", COMPLEXITY_O_1,
     0.95, {}, {}, 0},
    {"void f(int n) {\n heapsort(a, n);\n ops->strlen(s);\n}", COMPLEXITY_O_N_LOG_N, 0.95,
     {{"call", COMPLEXITY_O_N_LOG_N, 2, "Call to 'heapsort' has O(n log n) complexity"}}, {}, 2},
    {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }", COMPLEXITY_O_2_N, 0.7,
     {{"recursion", COMPLEXITY_O_2_N, 1, "Recursive function with 2 branch(es), exponential depth (memoizable)"}},
     {"Function 'fib' at line 1: " + kHint},
     1},
    {"int fact(int n) {\n  if (n <= 1) return 1;\n  return n * fact(n - 1);\n}", COMPLEXITY_O_N, 0.7,
     {{"recursion", COMPLEXITY_O_N, 1, "Recursive function with 1 branch(es), linear depth"}}, {}, 1},
    {"int s(int *a, int lo, int hi) {\n if (lo > hi) return -1;\n int mid = (lo + hi) / 2;\n return s(a, lo, mid - "
     "1);\n}",
     COMPLEXITY_O_LOG_N, 0.8,
     {{"recursion", COMPLEXITY_O_LOG_N, 1, "Recursive function with 1 branch(es), logarithmic depth"}}, {}, 1},
    {"int f(int n) { return f(n - 1); }", COMPLEXITY_O_N, 0.5,
     {{"recursion", COMPLEXITY_O_N, 1, "Recursive function with 1 branch(es), linear depth"}},
     {"Function 'f' at line 1: No clear base case detected."},
     1},
    {"int g(int n) { return g(n - 1) + g(n - 2); }", COMPLEXITY_O_2_N, 0.5,
     {{"recursion", COMPLEXITY_O_2_N, 1, "Recursive function with 2 branch(es), exponential depth (memoizable)"}},
     {"Function 'g' at line 1: No clear base case detected.", "Function 'g' at line 1: " + kHint},
     1},
    {"int f(int n) {\n if (n == 0) return 0;\n for (i = 0; i < n; i++) s++;\n return f(n - 1);\n}", COMPLEXITY_O_N,
     0.7,
     {{"loop", COMPLEXITY_O_N, 3, "For loop at line 3 -> O(n) iterations"},
      {"recursion", COMPLEXITY_O_N, 1, "Recursive function with 1 branch(es), linear depth"}},
     {},
     3},
};
// clang-format on

TEST(ComplexityEstimator, ClassConfidenceExplanationsWarnings) {
    // Per the rows, loops give confidence 0.85 up to O(n^2) and 0.75 at O(n^3). Recursion gives
    // 0.7, or 0.8 when logarithmic and 0.5 without a base case. A loop calling strcpy rises to
    // O(n^2), and one calling bsearch rises to O(n log n).
    for (const EstimateCase &c : kEstimates) {
        Parsed parsed(c.code);
        varnel::Owned<ComplexityResult, complexity_result_free> result(estimate_complexity(parsed.function()));
        ASSERT_NE(result.get(), nullptr) << c.code;
        EXPECT_EQ(result->complexity, c.complexity) << c.code;
        // Confidence is a double, so it is compared within a few units in the last place.
        EXPECT_DOUBLE_EQ(result->confidence, c.confidence) << c.code;
        std::vector<Explanation> explanations;
        for (size_t i = 0; i < result->explanation_count; i++) {
            const ComplexityExplanation &e = result->explanations[i];
            explanations.push_back({e.source, e.complexity, e.line, e.description});
            // A recursion explanation carries the memoization hint as its suggestion when the
            // recursion record has one, and an empty string otherwise. Every other explanation has
            // an empty, non-null suggestion.
            if (explanations.back().source == "recursion") {
                EXPECT_EQ(std::string(e.suggestion), result->recursion_info->memoization_hint != nullptr ? kHint : "");
            } else {
                EXPECT_STREQ(e.suggestion, "");
            }
        }
        EXPECT_EQ(explanations, c.explanations) << c.code;
        std::vector<std::string> warnings(result->warnings, result->warnings + result->warning_count);
        EXPECT_EQ(warnings, c.warnings) << c.code;
        if (c.bottleneck_line == 0) {
            EXPECT_EQ(result->bottleneck_line_count, 0u) << c.code;
            EXPECT_EQ(result->bottleneck, nullptr) << c.code;
        } else {
            ASSERT_EQ(result->bottleneck_line_count, 1u) << c.code;
            EXPECT_EQ(result->bottleneck_lines[0], c.bottleneck_line) << c.code;
        }
    }
}

TEST(ComplexityEstimator, CutsLongTextsAndKnowsTheTables) {
    // A 300-character name pushes the warning past 255 characters, and the stored text is its
    // first 255. Since the name is ASCII, that cut splits no character.
    std::string name(300, 'q');
    Parsed parsed("int " + name + "(int n) { return " + name + "(n - 1); }");
    varnel::Owned<ComplexityResult, complexity_result_free> result(estimate_complexity(parsed.function()));
    ASSERT_EQ(result->warning_count, 1u);
    EXPECT_EQ(std::string(result->warnings[0]),
              ("Function '" + name + "' at line 1: No clear base case detected.").substr(0, 255));
    // The known-function table: null and memcmp are Unknown there, though memcmp still counts as
    // an expensive call inside loops.
    EXPECT_EQ(get_known_function_complexity(nullptr), COMPLEXITY_UNKNOWN);
    EXPECT_EQ(get_known_function_complexity("mergesort"), COMPLEXITY_O_N_LOG_N);
    EXPECT_EQ(get_known_function_complexity("atol"), COMPLEXITY_O_N);
    EXPECT_EQ(get_known_function_complexity("isxdigit"), COMPLEXITY_O_1);
    EXPECT_EQ(get_known_function_complexity("memcmp"), COMPLEXITY_UNKNOWN);
    EXPECT_EQ(estimate_complexity(nullptr), nullptr);
    EXPECT_EQ(estimate_complexity(parsed.function()->function.body), nullptr);
    // A new result starts at O(1) with confidence 1.0, and a null suggestion is stored as an empty
    // string.
    varnel::Owned<ComplexityResult, complexity_result_free> made(complexity_result_create("x", 3));
    EXPECT_EQ(made->complexity, COMPLEXITY_O_1);
    EXPECT_DOUBLE_EQ(made->confidence, 1.0);
    complexity_result_add_explanation(made.get(), "call", COMPLEXITY_O_N, 3, "d", nullptr);
    ASSERT_EQ(made->explanation_count, 1u);
    EXPECT_STREQ(made->explanations[0].suggestion, "");
}

// ---- Call graph ------------------------------------------------------------

const FunctionReport *function_named(const AnalysisReport *report, const std::string &name) {
    // Looks only in the first file and returns the first function with the given name, or null.
    const FileReport *file = report->files[0];
    for (size_t i = 0; i < file->function_count; i++) {
        if (name == file->functions[i]->name) return file->functions[i];
    }
    return nullptr;
}

// The explanation descriptions of a function, in order.
std::vector<std::string> descriptions(const FunctionReport *function) {
    std::vector<std::string> out;
    const ComplexityResult *r = function->complexity_result;
    for (size_t i = 0; i < r->explanation_count; i++) out.emplace_back(r->explanations[i].description);
    return out;
}

TEST(CallGraph, MergeSortBecomesNLogN) {
    // sort halves its range and calls itself twice, so its own estimate is logarithmic recursion;
    // merge runs one O(n) loop.
    varnel::Owned<AnalysisReport, analysis_report_free> owned_report(
        testing_support::analyze_text("void merge(int *a, int lo, int mid, int hi) {\n"
                                      "  for (int i = lo; i < hi; i++) { t[i] = a[i]; }\n"
                                      "}\n"
                                      "void sort(int *a, int lo, int hi) {\n"
                                      "  if (hi - lo < 2) return;\n"
                                      "  int mid = (lo + hi) / 2;\n"
                                      "  sort(a, lo, mid);\n"
                                      "  sort(a, mid, hi);\n"
                                      "  merge(a, lo, mid, hi);\n"
                                      "}\n"));
    const AnalysisReport *report = owned_report.get();
    const FunctionReport *sort = function_named(report, "sort");
    ASSERT_NE(sort, nullptr);
    const ComplexityResult *result = sort->complexity_result;
    EXPECT_EQ(result->complexity, COMPLEXITY_O_N_LOG_N);
    ASSERT_EQ(result->explanation_count, 2u);
    const ComplexityExplanation &added = result->explanations[1];
    EXPECT_STREQ(added.source, "call_graph");
    EXPECT_EQ(added.complexity, COMPLEXITY_O_N_LOG_N);
    EXPECT_EQ(added.line, 4);
    EXPECT_STREQ(added.description, "Master Theorem applied: O(log n) recursion depth * O(n) helper work = O(n log n)");
    EXPECT_STREQ(added.suggestion, "");
    // The bottleneck and confidence stay as the estimator left them.
    EXPECT_STREQ(result->bottleneck, "Recursive function with 2 branch(es), logarithmic depth");
    EXPECT_DOUBLE_EQ(result->confidence, 0.8);
    // The helper itself is left at its own O(n).
    EXPECT_EQ(function_named(report, "merge")->complexity_result->complexity, COMPLEXITY_O_N);
}

// A text, the function to check, its final class and every explanation description in order.
struct CallGraphCase {
    const char *code;
    const char *function;
    ComplexityClass complexity;
    std::vector<std::string> descriptions;
};

// clang-format off
const CallGraphCase kCallGraph[] = {
    // O(n) recursion times an O(n) helper.
    {"void h(int n) { while (x) s++; }\n"
     "int r(int n) { if (n == 0) return 0; h(n); return r(n - 1); }\n",
     "r",
     COMPLEXITY_O_N_SQUARED,
     {"Recursive function with 1 branch(es), linear depth",
      "Master Theorem applied: O(n) recursion depth * O(n) helper work = O(n^2)"}},
    // A helper reached through an argument, a condition and a declaration.
    {"int h(int n) { while (x) s++; return 0; }\n"
     "int r(int n) { if (g(h(n)) > 0) return 0; return r(n - 1); }\n",
     "r",
     COMPLEXITY_O_N_SQUARED,
     {"Recursive function with 1 branch(es), linear depth",
      "Master Theorem applied: O(n) recursion depth * O(n) helper work = O(n^2)"}},
    // Only O(1) helpers, or library calls: nothing changes.
    {"int h(int n) { return n; }\nint r(int n) { if (n == 0) return 0; h(n); qsort(a); return r(n - 1); }\n",
     "r",
     COMPLEXITY_O_N,
     {"Recursive function with 1 branch(es), linear depth"}},
    // A non-recursive caller is never changed.
    {"void h(int n) { while (x) s++; }\nvoid c(int n) { h(n); }\n", "c", COMPLEXITY_O_1, {}},
    // An unknown helper weighs nothing, even beside a known one.
    {"void u(int n) { while (x) s++; }\nvoid h(int n) { while (x) s++; }\n"
     "int r(int n) { if (n == 0) return 0; h(n); u(n); return r(n - 1); }\n",
     "r",
     COMPLEXITY_O_N_SQUARED,
     {"Recursive function with 1 branch(es), linear depth",
      "Master Theorem applied: O(n) recursion depth * O(n) helper work = O(n^2)"}},
    // O(n!) never rises further.
    {"void h(int n) { while (x) s++; }\nint r(int n) { if (n == 0) return 0; h(n); return r(n - 1) + r(n - 2); }\n",
     "r",
     COMPLEXITY_O_N_FACTORIAL,
     {"Recursive function with 2 branch(es), exponential depth (memoizable)",
      "Master Theorem applied: O(2^n) recursion depth * O(n) helper work = O(n!)"}},
};
// clang-format on

TEST(CallGraph, MultipliesByTheWorstHelper) {
    // Each text goes through the full file analysis, so the call-graph pass runs after the
    // estimates. Per the rows, the recursive class is multiplied by the helper's, while library
    // calls such as qsort or O(1) helpers change nothing.
    for (const CallGraphCase &c : kCallGraph) {
        varnel::Owned<AnalysisReport, analysis_report_free> report(testing_support::analyze_text(c.code));
        const FunctionReport *function = function_named(report.get(), c.function);
        ASSERT_NE(function, nullptr) << c.code;
        EXPECT_EQ(function->complexity_result->complexity, c.complexity) << c.code;
        EXPECT_EQ(descriptions(function), c.descriptions) << c.code;
    }
}

// Reruns the pass after setting classes by hand, since no source yields an
// Unknown class.
TEST(CallGraph, UnknownHelperAndUnknownFunctionsStay) {
    const std::string text =
        "void h(int n) { }\n"
        "void k(int n) { while (x) s++; }\n"
        "int r(int n) { if (n == 0) return 0; h(n); k(n); return r(n - 1); }\n";
    varnel::Owned<AnalysisReport, analysis_report_free> report(testing_support::analyze_text(text));
    // A second parse of the same text gives the root that the pass walks again. functions[0] and
    // functions[2] are h and r, in source order.
    varnel::Owned<VarnelNode, varnel_node_free> root(ts_parse_c(text.c_str()));
    FileReport *file = report->files[0];
    ComplexityResult *h = file->functions[0]->complexity_result;
    ComplexityResult *r = file->functions[2]->complexity_result;
    ASSERT_EQ(r->complexity, COMPLEXITY_O_N_SQUARED);
    // An Unknown helper makes the running maximum Unknown, which weighs
    // nothing: the known O(n) helper is then ignored too.
    r->complexity = COMPLEXITY_O_N;
    h->complexity = COMPLEXITY_UNKNOWN;
    // The saved count shows that no explanation is appended when nothing changes.
    size_t explanations = r->explanation_count;
    varnel::resolve_file_call_graph(file, root.get());
    EXPECT_EQ(r->complexity, COMPLEXITY_O_N);
    EXPECT_EQ(r->explanation_count, explanations);
    // A function whose class is Unknown never changes.
    h->complexity = COMPLEXITY_O_N;
    r->complexity = COMPLEXITY_UNKNOWN;
    varnel::resolve_file_call_graph(file, root.get());
    EXPECT_EQ(r->complexity, COMPLEXITY_UNKNOWN);
    EXPECT_EQ(r->explanation_count, explanations);
    // Null and unfit roots leave everything alone.
    r->complexity = COMPLEXITY_O_N;
    varnel::resolve_file_call_graph(file, nullptr);
    // items[0] is h's definition node rather than the file root.
    varnel::resolve_file_call_graph(file, root->block.children.items[0]);
    EXPECT_EQ(r->complexity, COMPLEXITY_O_N);
}

TEST(CallGraph, FirstDefinitionOfANameIsWalked) {
    // Two definitions of r. Only the first, which calls no helper, is walked, so both stay O(n)
    // even though the second calls h.
    varnel::Owned<AnalysisReport, analysis_report_free> owned_report(
        testing_support::analyze_text("void h(int n) { while (x) s++; }\n"
                                      "int r(int n) { if (n == 0) return 0; return r(n - 1); }\n"
                                      "int r(int n) { if (n == 0) return 0; h(n); return r(n - 1); }\n"));
    const AnalysisReport *report = owned_report.get();
    const FileReport *file = report->files[0];
    ASSERT_EQ(file->function_count, 3u);
    EXPECT_EQ(file->functions[1]->complexity_result->complexity, COMPLEXITY_O_N);
    EXPECT_EQ(file->functions[2]->complexity_result->complexity, COMPLEXITY_O_N);
}

TEST(CallGraph, RaisedFunctionsAreRatedFromTheirFinalClass) {
    // r's O(n) recursion times quad's O(n^2) gives O(n^3). The severity must follow that final
    // class, critical, while quad's O(n^2) rates only a warning.
    varnel::Owned<AnalysisReport, analysis_report_free> owned_report(testing_support::analyze_text(
        "void quad(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) s++; }\n"
        "int r(int n) { if (n == 0) return 0; quad(n); return r(n - 1); }\n"));
    const AnalysisReport *report = owned_report.get();
    const FunctionReport *r = function_named(report, "r");
    EXPECT_EQ(r->complexity_result->complexity, COMPLEXITY_O_N_CUBED);
    EXPECT_EQ(r->severity, SEVERITY_CRITICAL);
    EXPECT_EQ(function_named(report, "quad")->severity, SEVERITY_WARNING);
}

// ---- Anti-patterns ---------------------------------------------------------

struct Finding {
    // One finding held as plain values for comparing in a vector; severity prints as its number.
    std::string name;
    Severity severity;
    int line;
};

bool operator==(const Finding &a, const Finding &b) {
    return a.name == b.name && a.severity == b.severity && a.line == b.line;
}

std::ostream &operator<<(std::ostream &out, const Finding &f) {
    return out << '(' << f.name << ", " << f.severity << ", " << f.line << ')';
}

// A body, its findings in order, and the expected critical and warning tallies.
struct PatternCase {
    const char *body;
    std::vector<Finding> findings;
    int critical;
    int warning;
};

// clang-format off
const PatternCase kPatterns[] = {
    {"strcat(buf, s);", {}, 0, 0},
    {"while (x) {\n strcat(buf, s);\n}", {{"strcat_in_loop", SEVERITY_CRITICAL, 3}}, 1, 0},
    {"for (i = 0; i < n; i++)\n realloc(p, n);", {{"realloc_in_loop", SEVERITY_WARNING, 3}}, 0, 1},
    {"for (i = 0; i < n; i++) { p = realloc(p, n); char *q = realloc(p, n); }", {}, 0, 0},
    {"gets(line);", {{"unsafe_gets", SEVERITY_CRITICAL, 2}}, 1, 0},
    {"while (x) { while (y) gets(line); }", {{"unsafe_gets", SEVERITY_CRITICAL, 2}}, 1, 0},
    {"if (gets(line) != NULL) x();", {}, 0, 0},
    {"for (i = 0; strlen(s) > i; i++) { }", {{"strlen_in_loop_condition", SEVERITY_CRITICAL, 2}}, 1, 0},
    {"for (i = 0; i < strlen(s); i++) { }\nwhile (i < strlen(s)) i++;", {}, 0, 0},
    {"while (x) printf(\"%s\\n\", strcat(a, b));", {{"strcat_in_loop", SEVERITY_CRITICAL, 2}}, 1, 0},
    {"while (x) strncat(a, b, 3);", {}, 0, 0},
    {"do {\n if (c) { strcat(a, b); }\n} while (x);", {{"strcat_in_loop", SEVERITY_CRITICAL, 3}}, 1, 0},
    {"for (;;)\n for (;;)\n  strcat(a, b);", {{"strcat_in_loop", SEVERITY_CRITICAL, 4}}, 1, 0},
    {"switch (x) { case 1: while (y) strcat(a, b); }", {}, 0, 0},
    {"for (i = 0; strlen(s) > i; i++) {\n strcat(a, b);\n realloc(p, 2);\n}\ngets(z);",
     {{"strlen_in_loop_condition", SEVERITY_CRITICAL, 2},
      {"strcat_in_loop", SEVERITY_CRITICAL, 3},
      {"realloc_in_loop", SEVERITY_WARNING, 4},
      {"unsafe_gets", SEVERITY_CRITICAL, 6}},
     3,
     1},
};
// clang-format on

TEST(PatternMatcher, FindsTheFourAntiPatterns) {
    // Per the rows, strcat is flagged only inside a loop and not under a switch, and nested loops
    // report it once at its own line. realloc is flagged only as a bare statement, gets only as a
    // statement (once even under two loops), and strlen in a condition only when it stands left of
    // >.
    for (const PatternCase &c : kPatterns) {
        Parsed parsed(in_function(c.body));
        varnel::Owned<PatternAnalysis, pattern_analysis_free> analysis(detect_patterns(parsed.function()));
        ASSERT_NE(analysis.get(), nullptr) << c.body;
        EXPECT_STREQ(analysis->function_name, "f");
        std::vector<Finding> findings;
        for (size_t i = 0; i < analysis->pattern_count; i++) {
            const PatternMatch &m = analysis->patterns[i];
            findings.push_back({m.name, m.severity, m.start_line});
        }
        EXPECT_EQ(findings, c.findings) << c.body;
        // The tallies count severities: the last row has three critical findings and one warning.
        EXPECT_EQ(analysis->critical_count, c.critical) << c.body;
        EXPECT_EQ(analysis->warning_count, c.warning) << c.body;
    }
}

TEST(PatternMatcher, FindingTextsAndRecord) {
    Parsed parsed(in_function("for (i = 0; strlen(s) > i; i++) {\n}\nwhile (x) realloc(p, 1);"));
    varnel::Owned<PatternAnalysis, pattern_analysis_free> analysis(detect_patterns(parsed.function()));
    ASSERT_EQ(analysis->pattern_count, 2u);
    const PatternMatch &strlen_match = analysis->patterns[0];
    EXPECT_EQ(strlen_match.pattern, PATTERN_STRLEN_IN_LOOP_CONDITION);
    // end_line is where the loop closes, not where strlen appears.
    EXPECT_EQ(strlen_match.end_line, 3);
    EXPECT_STREQ(strlen_match.message, "strlen() in for-loop condition - O(n^2) total");
    EXPECT_STREQ(strlen_match.suggestion, "Cache strlen result in a variable before the loop.");
    EXPECT_STREQ(strlen_match.improvement, "O(n^2) -> O(n)");
    const PatternMatch &realloc_match = analysis->patterns[1];
    EXPECT_EQ(realloc_match.pattern, PATTERN_REALLOC_IN_LOOP);
    EXPECT_STREQ(realloc_match.message, "realloc() inside loop - may cause O(n^2) memory operations");
    EXPECT_STREQ(realloc_match.suggestion, "Pre-allocate memory before the loop, or use a growth strategy.");
    // An INFO finding raises pattern_count but neither severity tally.
    EXPECT_EQ(pattern_analysis_add(analysis.get(), "x", PATTERN_UNSAFE_GETS, SEVERITY_INFO, 1, 1, "m", "s", "i"), 0);
    EXPECT_EQ(analysis->pattern_count, 3u);
    EXPECT_EQ(analysis->critical_count, 1);
    EXPECT_EQ(analysis->warning_count, 1);
    EXPECT_EQ(pattern_analysis_add(nullptr, "x", PATTERN_UNSAFE_GETS, SEVERITY_INFO, 1, 1, "m", "s", "i"), -1);
    // A body node or null gives null, but a definition with a name and no body gives an empty
    // record.
    EXPECT_EQ(detect_patterns(parsed.function()->function.body), nullptr);
    EXPECT_EQ(detect_patterns(nullptr), nullptr);
    Parsed prototype_only("int f(void);");
    // A definition node built by hand with a name and no body.
    VarnelNode bodiless{};
    bodiless.type = NODE_FUNCTION_DEF;
    bodiless.function.name = const_cast<char *>("g");
    varnel::Owned<PatternAnalysis, pattern_analysis_free> empty(detect_patterns(&bodiless));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->pattern_count, 0u);
}

// ---- Dead code -------------------------------------------------------------

struct DeadCase {
    // A body, then the start and end lines of each unreachable finding, in order.
    const char *body;
    std::vector<std::pair<int, int>> lines;
};

// clang-format off
const DeadCase kDead[] = {
    {"return x;", {}},
    {"return 1;\na();\nb = 2;", {{3, 3}, {4, 4}}},
    {"return;\na();\nreturn;\nb();", {{3, 3}, {4, 4}, {5, 5}}},
    {"while (x) { break; i++; }", {{2, 2}}},
    {"for (;;) { if (c) { continue; x(); } }", {{2, 2}}},
    {"if (c) return; x();", {}},
    {"if (a) { } else if (b) { return; dead(); }", {}},
    {"if (a) { } else { return; dead(); }", {{2, 2}}},
    {"return;\nwhile (1) {\n break;\n x();\n}", {{3, 6}}},
    {"return;\n;", {{3, 3}}},
    {"return;\nint late = 0;", {{3, 3}}},
    {"switch (x) { case 1: return; y(); }", {}},
    {"{ break; a(); }\nreturn;\nb();", {{2, 2}, {4, 4}}},
    {"do { continue; x(); } while (y);", {{2, 2}}},
    // A label makes what follows it reachable; checking goes on after it.
    {"p = get();\nif (!p) goto fail;\nreturn 0;\nfail:\nrelease(p);\nreturn -1;", {}},
    {"return;\na();\nl: b();\nreturn;\nc();", {{3, 3}, {6, 6}}},
    {"return;\nl:\nm:\nx();", {}},
    {"while (x) { break; a(); again: b(); continue; c(); }", {{2, 2}, {2, 2}}},
};
// clang-format on

TEST(DeadCodeDetector, StatementsAfterAJump) {
    // Per the rows, each statement after a return, break or continue in the same block is reported
    // on its own, empty statements and declarations included. A whole loop after a jump is one
    // finding spanning its lines, with nothing inside it reported. Nothing is reported inside
    // switch cases or else-if branches, though a plain else is checked, and a label makes what
    // follows it reachable.
    for (const DeadCase &c : kDead) {
        Parsed parsed(in_function(c.body));
        varnel::Owned<DeadCodeAnalysis, dead_code_analysis_free> analysis(detect_dead_code(parsed.function()));
        ASSERT_NE(analysis.get(), nullptr) << c.body;
        std::vector<std::pair<int, int>> lines;
        for (size_t i = 0; i < analysis->finding_count; i++) {
            const DeadCodeFinding &finding = analysis->findings[i];
            lines.emplace_back(finding.start_line, finding.end_line);
            // Every finding carries the same kind, an empty variable and fixed texts.
            EXPECT_STREQ(finding.kind, "unreachable");
            EXPECT_STREQ(finding.variable, "");
            EXPECT_STREQ(finding.message, "Unreachable code after jump statement");
            EXPECT_STREQ(finding.suggestion, "Remove unreachable code or restructure control flow.");
        }
        EXPECT_EQ(lines, c.lines) << c.body;
        EXPECT_EQ(analysis->unreachable_count, static_cast<int>(c.lines.size())) << c.body;
    }
}

TEST(DeadCodeDetector, RecordCountsKinds) {
    // Counts follow the kind string: unused_variable raises its own tally, while a kind such as
    // shadowed raises neither. The first add gives 8 slots, and a null variable stays null.
    varnel::Owned<DeadCodeAnalysis, dead_code_analysis_free> analysis(dead_code_analysis_create());
    EXPECT_EQ(dead_code_analysis_add(analysis.get(), "unused_variable", 1, 1, "x", "m", "s"), 0);
    EXPECT_EQ(dead_code_analysis_add(analysis.get(), "shadowed", 2, 2, nullptr, "m", "s"), 0);
    EXPECT_EQ(analysis->finding_count, 2u);
    EXPECT_EQ(analysis->finding_capacity, 8u);
    EXPECT_EQ(analysis->unused_variable_count, 1);
    EXPECT_EQ(analysis->unreachable_count, 0);
    EXPECT_EQ(analysis->findings[1].variable, nullptr);
    EXPECT_EQ(dead_code_analysis_add(nullptr, "unreachable", 1, 1, "", "m", "s"), -1);
    dead_code_analysis_free(nullptr);
    Parsed parsed(in_function("return;"));
    // A body node gives null, while a definition with no body gives an empty record.
    EXPECT_EQ(detect_dead_code(parsed.function()->function.body), nullptr);
    VarnelNode bodiless{};
    bodiless.type = NODE_FUNCTION_DEF;
    varnel::Owned<DeadCodeAnalysis, dead_code_analysis_free> empty(detect_dead_code(&bodiless));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->finding_count, 0u);
}

// ---- Data-structure record -------------------------------------------------

TEST(DataStructures, EmptyRecordAndGrowth) {
    // A function with nothing to report gives a named record with no issue array. Nine adds grow
    // the capacity to 16, and each issue keeps the number it was given.
    Parsed parsed("int main(void) { return 0; }");
    varnel::Owned<DsAnalysis, ds_analysis_free> analysis(detect_data_structure_issues(parsed.function()));
    ASSERT_NE(analysis.get(), nullptr);
    EXPECT_STREQ(analysis->function_name, "main");
    EXPECT_EQ(analysis->issue_count, 0u);
    EXPECT_EQ(analysis->issues, nullptr);
    for (int i = 0; i < 9; i++) EXPECT_EQ(ds_analysis_add(analysis.get(), "a", "b", "c", i, "d", "e", "f"), 0);
    EXPECT_EQ(analysis->issue_count, 9u);
    EXPECT_EQ(analysis->issue_capacity, 16u);
    EXPECT_EQ(analysis->issues[8].number, 8);
    EXPECT_EQ(ds_analysis_add(nullptr, "a", "b", "c", 0, "d", "e", "f"), -1);
    ds_analysis_free(nullptr);
    EXPECT_EQ(detect_data_structure_issues(nullptr), nullptr);
    EXPECT_EQ(detect_data_structure_issues(parsed.function()->function.body), nullptr);
}

}  // namespace

// ---- Precise mode ----------------------------------------------------------

namespace {

// What a full analysis reports for f; self_calls is the recursive call count from the recursion
// record.
struct FindingsOf {
    std::vector<std::string> patterns;  // rule ids in order
    std::vector<int> dead_lines;        // start lines of unreachable statements
    int self_calls;
};

// The same body, analysed with precise set and with it unset.
struct PreciseCase {
    const char *body;  // of "int f(int n, char *s, char **p)", one statement a line from line 2
    FindingsOf precise;
    FindingsOf plain;
};

// clang-format off
const PreciseCase kPreciseCases[] = {
    {"while (gets(s)) n++;", {{"unsafe_gets"}, {}, 0}, {{}, {}, 0}},
    {"for (int i = 0; i < n; i++) {\nchar *t = strcat(s, p[i]);\n*p = realloc(*p, n);\n}",
     {{"strcat_in_loop", "realloc_in_loop"}, {}, 0}, {{}, {}, 0}},
    {"for (int i = 0; i < strlen(s); i++) n++;", {{"strlen_in_loop_condition"}, {}, 0}, {{}, {}, 0}},
    {"while (n < strlen(s)) n++;", {{"strlen_in_loop_condition"}, {}, 0}, {{}, {}, 0}},
    {"for (int i = 0; i < n; i++)\nfor (int j = 0; j < n; j++)\nwhile (n)\nstrcat(s, s);",
     {{"strcat_in_loop"}, {}, 0}, {{"strcat_in_loop"}, {}, 0}},
    {"switch (n) {\ncase 1:\nreturn 1;\nn++;\ncase 2:\nbreak;\n}\nreturn 0;", {{}, {5}, 0}, {{}, {}, 0}},
    {"switch (n) {\nn--;\ncase 1:\nn++;\n}\nreturn 0;", {{}, {3}, 0}, {{}, {}, 0}},
    {"goto done;\nn++;\ndone:\nreturn n;", {{}, {3}, 0}, {{}, {}, 0}},
    {"for (;;) {\nn++;\n}\nreturn n;", {{}, {5}, 0}, {{}, {}, 0}},
    {"for (;;) {\nif (n) break;\n}\nreturn n;", {{}, {}, 0}, {{}, {}, 0}},
    {"while (1) {\nfor (;;) break;\n}\nreturn n;", {{}, {5}, 0}, {{}, {}, 0}},
    {"int r = f(n - 1, s, p) + f(n - 2, s, p);\nreturn r;", {{}, {}, 2}, {{}, {}, 0}},
    {"if (f(n - 1, s, p) > 0) return 1;\nreturn n ? f(n - 1, s, p) : 0;", {{}, {}, 2}, {{}, {}, 0}},
};
// clang-format on

FindingsOf findings(const std::string &body, bool precise) {
    // Default configuration except for precise; the analysis runs under the name t.c.
    varnel::Owned<Config, config_free> config(config_create_default());
    config->precise = precise;
    std::string code = "int f(int n, char *s, char **p) {\n" + body + "\n}\n";
    varnel::Owned<AnalysisReport, analysis_report_free> report(
        varnel_analyze_source(code.c_str(), "t.c", config.get()));
    FindingsOf result{};
    const FunctionReport *function = testing_support::first_function(report.get());
    // With no function, every finding list stays empty and self_calls stays 0.
    if (function == nullptr) return result;
    for (size_t i = 0; i < function->patterns->pattern_count; i++)
        result.patterns.push_back(function->patterns->patterns[i].name);
    for (size_t i = 0; i < function->dead_code->finding_count; i++) {
        result.dead_lines.push_back(function->dead_code->findings[i].start_line);
    }
    // Reads the recursion record through the complexity result, which this assumes is present.
    result.self_calls = function->complexity_result->recursion_info->recursive_call_count;
    return result;
}

}  // namespace

// Per the rows, precise mode finds what default mode misses: strcat or realloc inside a
// declaration or assignment, strlen to the right of <, gets in a condition, self-calls within a
// declaration or condition, and code after return inside a case or before the first case label. It
// also finds code skipped by a goto and code after a loop with no way out, including one whose
// only break leaves an inner loop. Default mode still finds strcat under three nested loops.
TEST(PreciseMode, FindingsSeeTheWholeFunction) {
    for (const PreciseCase &c : kPreciseCases) {
        for (bool precise : {true, false}) {
            FindingsOf got = findings(c.body, precise);
            const FindingsOf &want = precise ? c.precise : c.plain;
            const char *mode = precise ? "precise: " : "default: ";
            EXPECT_EQ(got.patterns, want.patterns) << mode << c.body;
            EXPECT_EQ(got.dead_lines, want.dead_lines) << mode << c.body;
            EXPECT_EQ(got.self_calls, want.self_calls) << mode << c.body;
        }
    }
}

// In precise mode each definition of a name (one per preprocessor branch)
// is raised by the helpers its own body calls.
TEST(PreciseMode, EachDefinitionHasItsOwnCallGraph) {
    const std::string code =
        "void h(int n) { for (int i = 0; i < n; i++) s++; }\n"
        "#ifdef FAST\n"
        "int r(int n) { if (n == 0) return 0; return r(n - 1); }\n"
        "#else\n"
        "int r(int n) { if (n == 0) return 0; h(n); return r(n - 1); }\n"
        "#endif\n";
    varnel::Owned<Config, config_free> config(config_create_default());
    config->precise = true;
    varnel::Owned<AnalysisReport, analysis_report_free> report(
        varnel_analyze_source(code.c_str(), "t.c", config.get()));
    ASSERT_EQ(report->files[0]->function_count, 3u);
    const FunctionReport *fast = report->files[0]->functions[1];
    const FunctionReport *slow = report->files[0]->functions[2];
    EXPECT_EQ(fast->start_line, 3);
    EXPECT_EQ(fast->complexity_result->complexity, COMPLEXITY_O_N);
    EXPECT_EQ(slow->start_line, 5);
    EXPECT_EQ(slow->complexity_result->complexity, COMPLEXITY_O_N_SQUARED);
}
