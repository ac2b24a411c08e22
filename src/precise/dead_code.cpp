// Unreachable code that knows goto, labels, switch cases and loops that
// never exit.
#include "precise/precise.h"

#include "analyzers/dead_code_parts.h"
#include "syntax/walk.h"

namespace {

using varnel::Slot;
using varnel::Step;

void check_statements(const VarnelNodeList &list, DeadCodeAnalysis *analysis, bool starts_unreachable);

// Where a break that leaves a loop can stand: not inside a nested loop or
// switch, whose own break it would be.
constexpr varnel::WalkTable kOwnBreaks = varnel::make_walk({
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_CASE, {Slot::second}},
    {NODE_EXPR_STMT, {Slot::expr}},
});

bool is_nonzero_literal(const VarnelNode *node) {
    return node != nullptr && node->type == NODE_INT_LITERAL && node->int_literal.value != 0;
}

// A loop that never exits: no condition, or a constant true one, and no
// break or goto that could leave it.
bool never_exits(const VarnelNode *loop) {
    const VarnelNode *condition = nullptr;
    if (loop->type == NODE_FOR) {
        condition = loop->for_stmt.condition;
        if (condition != nullptr && !is_nonzero_literal(condition)) return false;
    } else if (loop->type == NODE_WHILE || loop->type == NODE_DO_WHILE) {
        if (!is_nonzero_literal(loop->while_stmt.condition)) return false;
    } else {
        return false;
    }
    const VarnelNode *body = varnel::loop_body(loop);
    bool breaks =
        walk(kOwnBreaks, body, [](const VarnelNode *at) { return at->type == NODE_BREAK ? Step::stop : Step::enter; });
    bool jumps = walk(varnel::kEveryChild, body,
                      [](const VarnelNode *at) { return at->type == NODE_GOTO ? Step::stop : Step::enter; });
    return !breaks && !jumps;
}

// The statement lists below one statement: branches, loop bodies, switch
// bodies (unreachable until their first case) and the blocks of cases.
constexpr varnel::WalkTable kStatementLists = varnel::make_walk({
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_FOR, {Slot::body}},
    {NODE_WHILE, {Slot::body}},
    {NODE_DO_WHILE, {Slot::body}},
    {NODE_SWITCH, {Slot::second}},
    {NODE_CASE, {Slot::second}},
});

void check_inside(const VarnelNode *statement, DeadCodeAnalysis *analysis) {
    walk(kStatementLists, statement, [analysis](const VarnelNode *node) {
        const VarnelNode *list = node->type == NODE_SWITCH ? node->pair.second : node;
        if (list == nullptr || list->type != NODE_BLOCK) return Step::enter;
        check_statements(list->block.children, analysis, node->type == NODE_SWITCH);
        return Step::skip;
    });
}

// Statements after a jump, or after a loop that never exits, are
// unreachable up to the next label or case label.
void check_statements(const VarnelNodeList &list, DeadCodeAnalysis *analysis, bool starts_unreachable) {
    bool unreachable = starts_unreachable;
    for (size_t i = 0; i < list.count; i++) {
        const VarnelNode *statement = list.items[i];
        if (statement == nullptr) continue;
        if (statement->type == NODE_LABEL || statement->type == NODE_CASE) unreachable = false;
        if (unreachable) {
            varnel::add_unreachable(analysis, statement);
            continue;
        }
        check_inside(statement, analysis);
        if (varnel_node_is_jump(statement->type) || never_exits(statement)) unreachable = true;
    }
}

}  // namespace

namespace varnel {

DeadCodeAnalysis *detect_dead_code_precise(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    DeadCodeAnalysis *analysis = dead_code_analysis_create();
    const VarnelNode *body = node->function.body;
    if (analysis != nullptr && body != nullptr && body->type == NODE_BLOCK) {
        check_statements(body->block.children, analysis, false);
    }
    return analysis;
}

}  // namespace varnel
