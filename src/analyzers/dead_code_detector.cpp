// Statements that follow a jump in the same block.
#include "analyzers/dead_code_detector.h"

#include <cstdlib>

#include "util/growth.h"

namespace {

constexpr const char *kUnreachableMessage = "Unreachable code after jump statement";
constexpr const char *kUnreachableSuggestion = "Remove unreachable code or restructure control flow.";

bool is_block(const VarnelNode *node) { return node != nullptr && node->type == NODE_BLOCK; }

void check_unreachable(const VarnelNode *block, DeadCodeAnalysis *analysis);

void check_if_branches(const VarnelNode *node, DeadCodeAnalysis *analysis) {
    if (is_block(node->if_stmt.then_branch)) check_unreachable(node->if_stmt.then_branch, analysis);
    if (is_block(node->if_stmt.else_branch)) check_unreachable(node->if_stmt.else_branch, analysis);
}

// Examines the blocks nested directly in one statement.
void check_nested(const VarnelNode *statement, DeadCodeAnalysis *analysis) {
    switch (statement->type) {
        case NODE_IF:
            check_if_branches(statement, analysis);
            break;
        case NODE_FOR:
            if (is_block(statement->for_stmt.body)) check_unreachable(statement->for_stmt.body, analysis);
            break;
        case NODE_WHILE:
        case NODE_DO_WHILE:
            if (is_block(statement->while_stmt.body)) check_unreachable(statement->while_stmt.body, analysis);
            break;
        case NODE_BLOCK:
            check_unreachable(statement, analysis);
            break;
        case NODE_SWITCH: {
            const VarnelNode *body = statement->pair.second;
            if (body == nullptr) break;
            if (body->type == NODE_BLOCK) {
                check_unreachable(body, analysis);
            } else if (body->type == NODE_CASE) {
                if (is_block(body->pair.second)) check_unreachable(body->pair.second, analysis);
            } else if (body->type == NODE_IF) {
                check_if_branches(body, analysis);
            }
            break;
        }
        default:
            break;
    }
}

void check_unreachable(const VarnelNode *block, DeadCodeAnalysis *analysis) {
    if (!is_block(block)) return;
    const VarnelNodeList &children = block->block.children;
    for (size_t i = 0; i < children.count; i++) {
        const VarnelNode *statement = children.items[i];
        if (statement == nullptr) continue;
        if (varnel_node_is_jump(statement->type)) {
            for (size_t j = i + 1; j < children.count; j++) {
                const VarnelNode *dead = children.items[j];
                if (dead == nullptr) continue;
                dead_code_analysis_add(analysis, "unreachable", dead->start_line, dead->end_line, "",
                                       kUnreachableMessage, kUnreachableSuggestion);
            }
            return;
        }
        check_nested(statement, analysis);
    }
}

}  // namespace

extern "C" {

DeadCodeAnalysis *dead_code_analysis_create(void) {
    return static_cast<DeadCodeAnalysis *>(std::calloc(1, sizeof(DeadCodeAnalysis)));
}

DeadCodeAnalysis *detect_dead_code(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    DeadCodeAnalysis *analysis = dead_code_analysis_create();
    if (analysis != nullptr) check_unreachable(node->function.body, analysis);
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
