// Direct recursion: self-call sites, base cases, tail calls, depth pattern.
#include "analyzers/recursion_detector.h"

#include <cstdlib>

#include "analyzers/precise.h"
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

// Where each step of the detector looks.
struct Tables {
    const WalkTable &count;
    const WalkTable &base_cases;
    const WalkTable &tail_calls;
    const WalkTable &division;
    const WalkTable &depth;
    bool precise;
};

int count_recursive_calls(const VarnelNode *node, const char *name, const WalkTable &table = kCountWalk) {
    int count = 0;
    walk(table, node, [&](const VarnelNode *at) {
        if (at->type == NODE_CALL && text_equals(at->call.name, name)) count++;
        return Step::enter;
    });
    return count;
}

void add_line(int *&lines, size_t &count, int line) { varnel::append_one(lines, count, line); }

// Where base cases are looked for: the if statements of the body's blocks
// and of their branches, not inside loops.
constexpr WalkTable kBaseCaseWalk = make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
});

void check_base_cases(const VarnelNode *node, const char *name, RecursionInfo *info, const Tables &tables) {
    walk(tables.base_cases, node, [&](const VarnelNode *at) {
        if (at->type != NODE_IF) return Step::enter;
        // A preprocessor alternative (no condition) decides nothing at run
        // time.
        if (tables.precise && at->if_stmt.condition == nullptr) return Step::enter;
        for (const VarnelNode *branch : {at->if_stmt.then_branch, at->if_stmt.else_branch}) {
            if (branch != nullptr && count_recursive_calls(branch, name, tables.count) <= 0) {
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

void check_tail_recursion(const VarnelNode *node, const char *name, RecursionInfo *info, const Tables &tables) {
    walk(tables.tail_calls, node, [&](const VarnelNode *at) {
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

bool has_division_by_constant(const VarnelNode *node, const WalkTable &table = kDivisionWalk) {
    return walk(table, node, [](const VarnelNode *at) {
        if (at->type != NODE_BINARY_OP || !text_equals(at->binary.op, "/")) return Step::enter;
        // A division decides its own subtree: neither operand is searched.
        const VarnelNode *right = at->binary.right;
        bool halves = right != nullptr && right->type == NODE_INT_LITERAL && right->int_literal.value == 2;
        return halves ? Step::stop : Step::skip;
    });
}

// The second depth pass tests every node it reaches for a halving
// division.
constexpr WalkTable kDepthWalk = make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_CALL, {Slot::args}},
    {NODE_BLOCK, {Slot::children}},
});

void set_depth(RecursionInfo *info, const char *pattern);

void analyze_depth_pattern(const VarnelNode *node, RecursionInfo *info, const Tables &tables) {
    walk(tables.depth, node, [&](const VarnelNode *at) {
        if (at->type == NODE_FUNCTION_DEF) return Step::enter;  // the definition itself is not tested
        if (info->is_recursive && has_division_by_constant(at, tables.division)) {
            set_depth(info, "logarithmic");
            info->halves_input = true;
            return Step::stop;
        }
        return Step::enter;
    });
}

void set_depth(RecursionInfo *info, const char *pattern) {
    char *copy = varnel::copy_text(pattern);
    if (copy == nullptr) return;
    std::free(info->depth_pattern);
    info->depth_pattern = copy;
}

constexpr Tables kDefaultTables{kCountWalk, kBaseCaseWalk, kTailWalk, kDivisionWalk, kDepthWalk, false};

// Precise mode: the statements of every statement list, outside loops.
constexpr WalkTable kPreciseStatements = make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_SWITCH, {Slot::second}},
    {NODE_CASE, {Slot::second}},
});

// Tail calls may stand in any return of the body, loops included.
constexpr WalkTable kPreciseReturns = make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_SWITCH, {Slot::second}},
    {NODE_CASE, {Slot::second}},
    {NODE_FOR, {Slot::body}},
    {NODE_WHILE, {Slot::body}},
    {NODE_DO_WHILE, {Slot::body}},
});

constexpr Tables kPreciseTables{varnel::kEveryChild, kPreciseStatements, kPreciseReturns, varnel::kEveryChild,
                                kPreciseStatements, true};

// sites, when given, are those of the body: every call a walk of every
// child meets is one, which is how precise mode counts the self-calls.
RecursionInfo *detect_with(const VarnelNode *node, const Tables &tables, const varnel::SiteList *sites = nullptr);

}  // namespace

extern "C" {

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

RecursionInfo *detect_recursion(const VarnelNode *node) { return detect_with(node, kDefaultTables); }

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

namespace {

RecursionInfo *detect_with(const VarnelNode *node, const Tables &tables, const varnel::SiteList *sites) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    const char *name = node->function.name;
    RecursionInfo *info = recursion_info_create(name, node->start_line);
    if (info == nullptr) return nullptr;
    info->end_line = node->end_line;
    int count = 0;
    if (sites != nullptr) {
        for (size_t i = 0; i < sites->count; i++) {
            const VarnelNode *site = sites->items[i].node;
            if (site->type == NODE_CALL && text_equals(site->call.name, name)) count++;
        }
    } else {
        count = count_recursive_calls(node, name, tables.count);
    }
    if (count <= 0) return info;
    info->is_recursive = true;
    info->recursion_lines = static_cast<int *>(std::malloc(sizeof(int)));
    if (info->recursion_lines != nullptr) {
        info->recursion_lines[0] = info->start_line;
        info->recursion_line_count = 1;
    }
    info->recursive_call_count = count;
    check_base_cases(node, name, info, tables);
    check_tail_recursion(node, name, info, tables);
    bool halves = node->function.body != nullptr && has_division_by_constant(node->function.body, tables.division);
    if (halves) {
        set_depth(info, "logarithmic");
    } else if (count != 1) {
        set_depth(info, "exponential");
        info->is_memoizable = true;
        info->has_overlapping_subproblems = true;
        info->memoization_hint = varnel::copy_text(kMemoizationHint);
    }
    if (!tables.precise) {
        analyze_depth_pattern(node, info, tables);
    } else if (halves) {
        // The depth pass of precise mode tests the body first, and searches
        // every child as the test above did: it would stop right there.
        set_depth(info, "logarithmic");
        info->halves_input = true;
    }
    return info;
}

}  // namespace

namespace varnel {

RecursionInfo *detect_recursion_precise(const VarnelNode *node, const SiteList *sites) {
    return detect_with(node, kPreciseTables, sites);
}

}  // namespace varnel
