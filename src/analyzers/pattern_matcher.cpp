// The four anti-patterns: strcat and realloc inside loops, strlen in a
// for-loop condition, and gets anywhere.
#include "analyzers/pattern_matcher.h"

#include <cstdlib>

#include "util/growth.h"

namespace {

using varnel::text_equals;

struct PatternText {
    const char *name;
    PatternType pattern;
    Severity severity;
    const char *message;
    const char *suggestion;
    const char *improvement;
};

constexpr PatternText kStrcatInLoop = {"strcat_in_loop", PATTERN_STRCAT_IN_LOOP, SEVERITY_CRITICAL,
                                       "strcat() inside loop - O(n^2) string concatenation",
                                       "Use a string buffer or snprintf to build strings efficiently.",
                                       "O(n^2) -> O(n)"};
constexpr PatternText kReallocInLoop = {"realloc_in_loop", PATTERN_REALLOC_IN_LOOP, SEVERITY_WARNING,
                                        "realloc() inside loop - may cause O(n^2) memory operations",
                                        "Pre-allocate memory before the loop, or use a growth strategy.",
                                        "O(n^2) -> O(n)"};
constexpr PatternText kStrlenInCondition = {"strlen_in_loop_condition", PATTERN_STRLEN_IN_LOOP_CONDITION,
                                            SEVERITY_CRITICAL, "strlen() in for-loop condition - O(n^2) total",
                                            "Cache strlen result in a variable before the loop.",
                                            "O(n^2) -> O(n)"};
constexpr PatternText kUnsafeGets = {"unsafe_gets", PATTERN_UNSAFE_GETS, SEVERITY_CRITICAL,
                                     "Unsafe gets() call - buffer overflow risk",
                                     "Use fgets() with a size limit instead.", "Security fix"};

void add(PatternAnalysis *analysis, const PatternText &text, const VarnelNode *node) {
    pattern_analysis_add(analysis, text.name, text.pattern, text.severity, node->start_line, node->end_line,
                         text.message, text.suggestion, text.improvement);
}

void walk_patterns(const VarnelNode *node, PatternAnalysis *analysis, int loop_depth) {
    while (node != nullptr) {
        switch (node->type) {
            case NODE_CALL: {
                const char *name = node->call.name;
                if (name != nullptr) {
                    if (text_equals(name, "strcat") && loop_depth > 0) {
                        add(analysis, kStrcatInLoop, node);
                    } else if (text_equals(name, "realloc") && loop_depth > 0) {
                        add(analysis, kReallocInLoop, node);
                    } else if (text_equals(name, "gets")) {
                        add(analysis, kUnsafeGets, node);
                    }
                }
                for (size_t i = 0; i < node->call.args.count; i++) {
                    walk_patterns(node->call.args.items[i], analysis, loop_depth);
                }
                return;
            }
            case NODE_FOR: {
                const VarnelNode *condition = node->for_stmt.condition;
                if (condition != nullptr && condition->type == NODE_BINARY_OP && condition->binary.left != nullptr &&
                    condition->binary.left->type == NODE_CALL && text_equals(condition->binary.left->call.name, "strlen")) {
                    add(analysis, kStrlenInCondition, node);
                }
                node = node->for_stmt.body;
                loop_depth++;
                continue;
            }
            case NODE_WHILE:
            case NODE_DO_WHILE:
                node = node->while_stmt.body;
                loop_depth++;
                continue;
            case NODE_BLOCK:
                for (size_t i = 0; i < node->block.children.count; i++) {
                    walk_patterns(node->block.children.items[i], analysis, loop_depth);
                }
                return;
            case NODE_IF:
                walk_patterns(node->if_stmt.then_branch, analysis, loop_depth);
                node = node->if_stmt.else_branch;
                continue;
            case NODE_EXPR_STMT:
                node = node->expr_stmt.expr;
                continue;
            default:
                return;
        }
    }
}

}  // namespace

extern "C" {

PatternAnalysis *pattern_analysis_create(const char *function_name) { return varnel::create_named<PatternAnalysis>(function_name); }

PatternAnalysis *detect_patterns(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    PatternAnalysis *analysis = pattern_analysis_create(node->function.name);
    if (analysis != nullptr) walk_patterns(node->function.body, analysis, 0);
    return analysis;
}

int pattern_analysis_add(PatternAnalysis *analysis, const char *name, PatternType pattern, Severity severity,
                         int start_line, int end_line, const char *message, const char *suggestion,
                         const char *improvement) {
    if (analysis == nullptr) return -1;
    PatternMatch match{varnel::copy_text(name), pattern,   severity, start_line,
                       end_line,                varnel::copy_text(message), varnel::copy_text(suggestion),
                       varnel::copy_text(improvement)};
    if (!varnel::append_grow(analysis->patterns, analysis->pattern_count, analysis->pattern_capacity, size_t{8},
                             match)) {
        std::free(match.name);
        std::free(match.message);
        std::free(match.suggestion);
        std::free(match.improvement);
        return -1;
    }
    if (severity == SEVERITY_CRITICAL) analysis->critical_count++;
    if (severity == SEVERITY_WARNING) analysis->warning_count++;
    return 0;
}

void pattern_analysis_free(PatternAnalysis *analysis) {
    if (analysis == nullptr) return;
    for (size_t i = 0; i < analysis->pattern_count; i++) {
        std::free(analysis->patterns[i].name);
        std::free(analysis->patterns[i].message);
        std::free(analysis->patterns[i].suggestion);
        std::free(analysis->patterns[i].improvement);
    }
    std::free(analysis->patterns);
    std::free(analysis->function_name);
    std::free(analysis);
}

}  // extern "C"
