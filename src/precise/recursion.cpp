// Self-calls wherever they stand (initial values, conditions, arguments,
// ?:); base cases in the if statements of every statement list outside
// loops; tail calls in every return; halving anywhere, call arguments
// included.
#include "precise/precise.h"

#include "analyzers/recursion_parts.h"
#include "syntax/walk.h"
#include "util/growth.h"

namespace {

using varnel::kEveryChild;
using varnel::Slot;
using varnel::Step;

// The statements of every statement list, outside loops.
constexpr varnel::WalkTable kStatements = varnel::make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_SWITCH, {Slot::second}},
    {NODE_CASE, {Slot::second}},
});

// Tail calls may stand in any return of the body, loops included.
constexpr varnel::WalkTable kReturns = varnel::make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_SWITCH, {Slot::second}},
    {NODE_CASE, {Slot::second}},
    {NODE_FOR, {Slot::body}},
    {NODE_WHILE, {Slot::body}},
    {NODE_DO_WHILE, {Slot::body}},
});

// A base case is a branch of an if free of self-calls. A preprocessor
// alternative (an if without condition) decides nothing at run time.
void check_base_cases(const VarnelNode *node, const char *name, RecursionInfo *info) {
    varnel::walk(kStatements, node, [&](const VarnelNode *at) {
        if (at->type != NODE_IF || at->if_stmt.condition == nullptr) return Step::enter;
        for (const VarnelNode *branch : {at->if_stmt.then_branch, at->if_stmt.else_branch}) {
            if (branch == nullptr || varnel::count_recursive_calls(branch, name, kEveryChild) > 0) continue;
            info->has_base_case = true;
            varnel::add_line(info->base_case_lines, info->base_case_count, at->start_line);
        }
        return Step::enter;
    });
}

}  // namespace

namespace varnel {

RecursionInfo *detect_recursion_precise(const VarnelNode *node, const SiteList *sites) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    const char *name = node->function.name;
    // Every call a walk of every child meets is a site.
    int count = 0;
    if (sites != nullptr) {
        for (size_t i = 0; i < sites->count; i++) {
            const VarnelNode *site = sites->items[i].node;
            if (site->type == NODE_CALL && text_equals(site->call.name, name)) count++;
        }
    } else {
        count = count_recursive_calls(node, name, kEveryChild);
    }
    RecursionInfo *info = recursion_of(node, count);
    if (info == nullptr || !info->is_recursive) return info;
    check_base_cases(node, name, info);
    check_tail_recursion(node, name, info, kReturns);
    bool halves = node->function.body != nullptr && has_division_by_constant(node->function.body, kEveryChild);
    classify_depth(info, halves);
    if (halves) {
        // The depth pass tests the body first, and searches every child as
        // the test above did: it would stop right there.
        set_depth(info, "logarithmic");
        info->halves_input = true;
    }
    return info;
}

}  // namespace varnel
