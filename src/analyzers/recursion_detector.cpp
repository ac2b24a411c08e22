// Direct recursion: self-call sites, base cases, tail calls, depth pattern.
#include "analyzers/recursion_detector.h"

#include <cstdlib>

#include "analyzers/recursion_parts.h"
#include "syntax/walk.h"
#include "util/growth.h"

namespace {

using varnel::make_walk;
using varnel::Slot;
using varnel::Step;
using varnel::text_equals;
using varnel::walk;
using varnel::WalkTable;

constexpr const char *kMemoizationHint = RECURSION_MEMOIZATION_HINT;

// Where self-calls are counted: call arguments, statements, both branches
// of an if (not its condition), loop bodies (not their headers), return
// values, expression statements and both sides of a binary operation.
constexpr WalkTable kCountWalk = make_walk({
    {NODE_CALL, {Slot::args}},
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_FOR, {Slot::body}},
    {NODE_WHILE, {Slot::body}},
    {NODE_DO_WHILE, {Slot::body}},
    {NODE_RETURN, {Slot::value}},
    {NODE_EXPR_STMT, {Slot::expr}},
    {NODE_BINARY_OP, {Slot::left, Slot::right}},
});

using varnel::add_line;
using varnel::count_recursive_calls;
using varnel::has_division_by_constant;
using varnel::set_depth;

// Where base cases are looked for: the if statements of the body's blocks
// and of their branches, not inside loops.
constexpr WalkTable kBaseCaseWalk = make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
});

// Each if reached through the body's blocks and branches is tested. A branch with no self-call, as
// counted with kCountWalk, marks a base case at the if's line. Ifs inside loops are not reached.
void check_base_cases(const VarnelNode *node, const char *name, RecursionInfo *info) {
    walk(kBaseCaseWalk, node, [&](const VarnelNode *at) {
        if (at->type != NODE_IF) return Step::enter;
        for (const VarnelNode *branch : {at->if_stmt.then_branch, at->if_stmt.else_branch}) {
            if (branch != nullptr && count_recursive_calls(branch, name, kCountWalk) <= 0) {
                info->has_base_case = true;
                add_line(info->base_case_lines, info->base_case_count, at->start_line);
            }
        }
        return Step::enter;
    });
}

// Tail calls are looked for in the returns of the body's own blocks.
constexpr WalkTable kTailWalk = make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
});

// Where a halving division is looked for; calls and conditions are not
// entered.
constexpr WalkTable kDivisionWalk = make_walk({
    {NODE_BINARY_OP, {Slot::left, Slot::right}},
    {NODE_VARIABLE_DECL, {Slot::init}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_FOR, {Slot::body}},
    {NODE_WHILE, {Slot::body}},
    {NODE_DO_WHILE, {Slot::body}},
    {NODE_RETURN, {Slot::value}},
    {NODE_EXPR_STMT, {Slot::expr}},
    {NODE_ASSIGNMENT, {Slot::right}},
});

// The second depth pass tests every node it reaches for a halving
// division.
constexpr WalkTable kDepthWalk = make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_CALL, {Slot::args}},
    {NODE_BLOCK, {Slot::children}},
});

// Each node reached through ifs, blocks and call arguments is searched with kDivisionWalk. The
// first halving division sets "logarithmic" and stops the walk. This runs after classify_depth and
// can replace the depth it chose.
void analyze_depth_pattern(const VarnelNode *node, RecursionInfo *info) {
    walk(kDepthWalk, node, [&](const VarnelNode *at) {
        if (at->type == NODE_FUNCTION_DEF) return Step::enter;  // the definition itself is not tested
        if (info->is_recursive && has_division_by_constant(at, kDivisionWalk)) {
            set_depth(info, "logarithmic");
            info->halves_input = true;
            return Step::stop;
        }
        return Step::enter;
    });
}

}  // namespace

extern "C" {

// If copying "linear" fails, the partly built record is freed and null is returned. Callers
// therefore get either a complete record or null.
RecursionInfo *recursion_info_create(const char *function_name, int line) {
    auto *info = varnel::create_named<RecursionInfo>(function_name);
    if (info == nullptr) return nullptr;
    info->depth_pattern = varnel::copy_text("linear");
    info->start_line = line;
    info->end_line = line;
    if (info->depth_pattern == nullptr) {
        recursion_info_free(info);
        return nullptr;
    }
    return info;
}

void recursion_info_free(RecursionInfo *info) {
    if (info == nullptr) return;
    std::free(info->function_name);
    std::free(info->recursion_lines);
    std::free(info->base_case_lines);
    std::free(info->tail_call_lines);
    std::free(info->memoization_hint);
    std::free(info->depth_pattern);
    std::free(info);
}

}  // extern "C"

namespace varnel {

// Every call whose name equals name is counted, wherever the table lets the walk go. With
// kCountWalk this leaves out calls in if conditions and loop headers.
int count_recursive_calls(const VarnelNode *node, const char *name, const WalkTable &table) {
    int count = 0;
    walk(table, node, [&](const VarnelNode *at) {
        if (at->type == NODE_CALL && text_equals(at->call.name, name)) count++;
        return Step::enter;
    });
    return count;
}

void add_line(int *&lines, size_t &count, int line) { append_one(lines, count, line); }

// Only a return whose value is itself a call of name counts. "return f(n) + 1;" is a binary
// operation, so it does not.
void check_tail_recursion(const VarnelNode *node, const char *name, RecursionInfo *info, const WalkTable &table) {
    walk(table, node, [&](const VarnelNode *at) {
        if (at->type == NODE_RETURN) {
            const VarnelNode *value = at->return_stmt.value;
            if (value != nullptr && value->type == NODE_CALL && text_equals(value->call.name, name)) {
                info->is_tail_recursive = true;
                add_line(info->tail_call_lines, info->tail_call_count, at->start_line);
            }
        }
        return Step::enter;
    });
}

// Worked cases: "n / 2" stops the walk and gives true. "n / 3" skips its operands. "x / (n / 2)"
// skips too, because its right operand is no literal, so the inner halving is never seen and the
// result is false.
bool has_division_by_constant(const VarnelNode *node, const WalkTable &table) {
    return walk(table, node, [](const VarnelNode *at) {
        if (at->type != NODE_BINARY_OP || !text_equals(at->binary.op, "/")) return Step::enter;
        // A division decides its own subtree: neither operand is searched.
        const VarnelNode *right = at->binary.right;
        bool halves = right != nullptr && right->type == NODE_INT_LITERAL && right->int_literal.value == 2;
        return halves ? Step::stop : Step::skip;
    });
}

// The new text is copied before the old one is freed. If copying fails, the record keeps its
// previous pattern.
void set_depth(RecursionInfo *info, const char *pattern) {
    char *copy = copy_text(pattern);
    if (copy == nullptr) return;
    std::free(info->depth_pattern);
    info->depth_pattern = copy;
}

// With count 0 or below, the record only gets its lines and is not recursive. Otherwise
// recursion_lines holds the definition's start line. If that allocation fails, the record stays
// recursive with no lines listed.
RecursionInfo *recursion_of(const VarnelNode *node, int count) {
    RecursionInfo *info = recursion_info_create(node->function.name, node->start_line);
    if (info == nullptr) return nullptr;
    info->end_line = node->end_line;
    if (count <= 0) return info;
    info->is_recursive = true;
    info->recursion_lines = static_cast<int *>(std::malloc(sizeof(int)));
    if (info->recursion_lines != nullptr) {
        info->recursion_lines[0] = info->start_line;
        info->recursion_line_count = 1;
    }
    info->recursive_call_count = count;
    return info;
}

// With no halving, the depth stays "linear" only when there is exactly one self-call site. For
// example, "return f(n-1) + f(n-2);" has two sites, so it is classed "exponential" and memoizable
// and gets the hint.
void classify_depth(RecursionInfo *info, bool halves) {
    if (halves) {
        set_depth(info, "logarithmic");
    } else if (info->recursive_call_count != 1) {
        set_depth(info, "exponential");
        info->is_memoizable = true;
        info->has_overlapping_subproblems = true;
        info->memoization_hint = copy_text(kMemoizationHint);
    }
}

}  // namespace varnel

// The order matters. The self-call count decides whether the later passes run at all.
// classify_depth looks for a halving division anywhere in the body. analyze_depth_pattern then
// searches from the definition and may set "logarithmic" afterwards.
extern "C" RecursionInfo *detect_recursion(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    const char *name = node->function.name;
    RecursionInfo *info = varnel::recursion_of(node, count_recursive_calls(node, name, kCountWalk));
    if (info == nullptr || !info->is_recursive) return info;
    check_base_cases(node, name, info);
    varnel::check_tail_recursion(node, name, info, kTailWalk);
    varnel::classify_depth(
        info, node->function.body != nullptr && has_division_by_constant(node->function.body, kDivisionWalk));
    analyze_depth_pattern(node, info);
    return info;
}
