// Statements that follow a jump in the same block.
#include "analyzers/dead_code_detector.h"

#include <cstdlib>

#include "analyzers/precise.h"
#include "syntax/walk.h"
#include "util/growth.h"

namespace {

using varnel::kinds;
using varnel::Slot;
using varnel::Step;

constexpr const char *kUnreachableMessage = "Unreachable code after jump statement";
constexpr const char *kUnreachableSuggestion = "Remove unreachable code or restructure control flow.";

// Which nested blocks are checked: the branches of an if and the bodies of
// loops only where they are blocks themselves; a switch's body when it is a
// block, a case or an if.
constexpr varnel::WalkTable kNestedBlocks = varnel::make_walk({
    {NODE_IF, {Slot::then_branch, Slot::else_branch}, kinds({NODE_BLOCK})},
    {NODE_FOR, {Slot::body}, kinds({NODE_BLOCK})},
    {NODE_WHILE, {Slot::body}, kinds({NODE_BLOCK})},
    {NODE_DO_WHILE, {Slot::body}, kinds({NODE_BLOCK})},
    {NODE_SWITCH, {Slot::second}, kinds({NODE_BLOCK, NODE_CASE, NODE_IF})},
    {NODE_CASE, {Slot::second}, kinds({NODE_BLOCK})},
});

void check_unreachable(const VarnelNode *block, DeadCodeAnalysis *analysis);

// At a block, the jump rule; at the statements the table lists, their
// nested blocks.
Step check_nested(const VarnelNode *node, DeadCodeAnalysis *analysis) {
    if (node->type != NODE_BLOCK) return Step::enter;
    check_unreachable(node, analysis);
    return Step::skip;
}

// Every statement after a jump is unreachable up to the next label, where
// checking goes on; statements that can run have their nested blocks
// checked before the next one.
void check_unreachable(const VarnelNode *block, DeadCodeAnalysis *analysis) {
    const VarnelNodeList &children = block->block.children;
    bool after_jump = false;
    for (size_t i = 0; i < children.count; i++) {
        const VarnelNode *statement = children.items[i];
        if (statement == nullptr) continue;
        if (statement->type == NODE_LABEL) {
            after_jump = false;
        } else if (after_jump) {
            dead_code_analysis_add(analysis, "unreachable", statement->start_line, statement->end_line, "",
                                   kUnreachableMessage, kUnreachableSuggestion);
        } else if (varnel_node_is_jump(statement->type)) {
            after_jump = true;
        } else {
            varnel::walk(kNestedBlocks, statement,
                         [analysis](const VarnelNode *node) { return check_nested(node, analysis); });
        }
    }
}

// ---- Precise mode ---------------------------------------------------------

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
    bool breaks = walk(kOwnBreaks, body, [](const VarnelNode *at) { return at->type == NODE_BREAK ? Step::stop : Step::enter; });
    bool jumps = walk(varnel::kEveryChild, body, [](const VarnelNode *at) { return at->type == NODE_GOTO ? Step::stop : Step::enter; });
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
            dead_code_analysis_add(analysis, "unreachable", statement->start_line, statement->end_line, "",
                                   kUnreachableMessage, kUnreachableSuggestion);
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

extern "C" {

DeadCodeAnalysis *dead_code_analysis_create(void) { return varnel::new_zeroed<DeadCodeAnalysis>(); }

DeadCodeAnalysis *detect_dead_code(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    DeadCodeAnalysis *analysis = dead_code_analysis_create();
    const VarnelNode *body = node->function.body;
    if (analysis != nullptr && body != nullptr && body->type == NODE_BLOCK) check_unreachable(body, analysis);
    return analysis;
}

int dead_code_analysis_add(DeadCodeAnalysis *analysis, const char *kind, int start_line, int end_line,
                           const char *variable, const char *message, const char *suggestion) {
    if (analysis == nullptr) return -1;
    DeadCodeFinding finding{varnel::copy_text(kind), start_line, end_line, varnel::copy_text(variable),
                            varnel::copy_text(message), varnel::copy_text(suggestion)};
    if (!varnel::append_grow(analysis->findings, analysis->finding_count, analysis->finding_capacity, size_t{8},
                             finding)) {
        std::free(finding.kind);
        std::free(finding.variable);
        std::free(finding.message);
        std::free(finding.suggestion);
        return -1;
    }
    if (varnel::text_equals(kind, "unreachable")) {
        analysis->unreachable_count++;
    } else if (varnel::text_equals(kind, "unused_variable")) {
        analysis->unused_variable_count++;
    }
    return 0;
}

void dead_code_analysis_free(DeadCodeAnalysis *analysis) {
    if (analysis == nullptr) return;
    for (size_t i = 0; i < analysis->finding_count; i++) {
        std::free(analysis->findings[i].kind);
        std::free(analysis->findings[i].variable);
        std::free(analysis->findings[i].message);
        std::free(analysis->findings[i].suggestion);
    }
    std::free(analysis->findings);
    std::free(analysis);
}

}  // extern "C"
