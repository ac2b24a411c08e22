// Statements that follow a jump in the same block.
#include "analyzers/dead_code_detector.h"

#include <cstdlib>

#include "analyzers/dead_code_parts.h"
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

}  // namespace

namespace varnel {

void add_unreachable(DeadCodeAnalysis *analysis, const VarnelNode *statement) {
    dead_code_analysis_add(analysis, "unreachable", statement->start_line, statement->end_line, "", kUnreachableMessage,
                           kUnreachableSuggestion);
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
    DeadCodeFinding finding{
        varnel::copy_text(kind),      start_line, end_line, varnel::copy_text(variable), varnel::copy_text(message),
        varnel::copy_text(suggestion)};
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
