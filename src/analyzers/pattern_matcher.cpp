// The four anti-patterns: strcat and realloc inside loops, strlen in a
// for-loop condition, and gets anywhere.
#include "analyzers/pattern_matcher.h"

#include <cstdlib>
#include <iterator>

#include "analyzers/pattern_rule.h"
#include "syntax/walk.h"

#include "util/growth.h"

namespace {

using varnel::PatternRule;
using varnel::Slot;
using varnel::Step;

// Each row of VARNEL_PATTERN_RULES expands to "&varnel::<id>_rule,", so kRules holds the rule
// objects in the rows' order: strcat_in_loop, realloc_in_loop, unsafe_gets, then
// strlen_in_loop_condition.
#define VARNEL_RULE_ADDRESS(id) &varnel::id##_rule,
constexpr const PatternRule *kRules[] = {VARNEL_PATTERN_RULES(VARNEL_RULE_ADDRESS)};
#undef VARNEL_RULE_ADDRESS

// Where anti-patterns are looked for: call arguments, statements, both
// branches of an if and loop bodies (one loop deeper); not conditions,
// declarations, returns or operators.
constexpr varnel::WalkTable kPatternWalk = varnel::make_walk({
    {NODE_CALL, {Slot::args}},
    {NODE_FOR, {Slot::body}},
    {NODE_WHILE, {Slot::body}},
    {NODE_DO_WHILE, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_EXPR_STMT, {Slot::expr}},
});

// Visits every node that kPatternWalk reaches and tests it against the rules, with loop_depth as
// the number of loop bodies around it.
struct PatternVisitor {
    PatternAnalysis *analysis;
    int loop_depth;

    // A loop is itself tested at the outer depth. Its children are then walked with depth plus
    // one, and skip is returned so the outer walk does not reach them again at the old depth.
    // Example: in "for (...) strcat(d, s);" the for node is tested at depth 0 and the strcat call
    // at depth 1, which lets strcat_in_loop match.
    Step operator()(const VarnelNode *node) const {
        varnel::apply_rules(analysis, node, loop_depth, varnel::matches_at_its_kind);
        if (!varnel_node_is_loop(node->type)) return Step::enter;
        PatternVisitor inner{analysis, loop_depth + 1};
        varnel::walk_children(kPatternWalk, node, inner);
        return Step::skip;
    }
};

}  // namespace

namespace varnel {

// The kind check comes first, so a rule's matches only reads the node fields of its own kind:
// call.name for a call, for_stmt.condition for a for loop.
bool matches_at_its_kind(const PatternRule &rule, const VarnelNode *node, int loop_depth) {
    return rule.at == node->type && rule.matches(node, loop_depth);
}

void apply_rules(PatternAnalysis *analysis, const VarnelNode *node, int loop_depth, RuleTest test) {
    // Nameless calls are dropped because every call rule compares call.name. While and do-while
    // loops pass this filter, but no rule's "at" is their kind, so they record nothing.
    if (node->type != NODE_CALL && !varnel_node_is_loop(node->type)) return;
    if (node->type == NODE_CALL && node->call.name == nullptr) return;
    // Only the first matching rule is recorded. Since strcat_in_loop comes first, a call gives at
    // most one finding.
    for (const PatternRule *rule : kRules) {
        if (!test(*rule, node, loop_depth)) continue;
        pattern_analysis_add(analysis, rule->id, rule->pattern, rule->severity, node->start_line, node->end_line,
                             rule->message, rule->suggestion, rule->improvement);
        return;
    }
}

// count receives the number of rows in VARNEL_PATTERN_RULES.
const PatternRule *const *pattern_rules(size_t *count) {
    *count = std::size(kRules);
    return kRules;
}

}  // namespace varnel

extern "C" {

PatternAnalysis *pattern_analysis_create(const char *function_name) {
    return varnel::create_named<PatternAnalysis>(function_name);
}

// Returns null for a null node, a node that is not a function definition, or a failed create. The
// walk starts at the body with depth 0, so only loops inside this function raise the depth.
PatternAnalysis *detect_patterns(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    PatternAnalysis *analysis = pattern_analysis_create(node->function.name);
    if (analysis != nullptr) varnel::walk(kPatternWalk, node->function.body, PatternVisitor{analysis, 0});
    return analysis;
}

int pattern_analysis_add(PatternAnalysis *analysis, const char *name, PatternType pattern, Severity severity,
                         int start_line, int end_line, const char *message, const char *suggestion,
                         const char *improvement) {
    if (analysis == nullptr) return -1;
    // The texts are copied, so the record owns them whatever happens to the rule's strings.
    PatternMatch match{varnel::copy_text(name),
                       pattern,
                       severity,
                       start_line,
                       end_line,
                       varnel::copy_text(message),
                       varnel::copy_text(suggestion),
                       varnel::copy_text(improvement)};
    // When growth fails, the four copies are released and -1 is returned. Nothing is stored and
    // neither count changes.
    if (!varnel::append_grow(analysis->patterns, analysis->pattern_count, analysis->pattern_capacity, size_t{8},
                             match)) {
        std::free(match.name);
        std::free(match.message);
        std::free(match.suggestion);
        std::free(match.improvement);
        return -1;
    }
    // The counts change only after a successful append, so they always agree with the stored
    // matches. Info findings raise neither count.
    if (severity == SEVERITY_CRITICAL) analysis->critical_count++;
    if (severity == SEVERITY_WARNING) analysis->warning_count++;
    return 0;
}

// Frees each match's four texts, then the array, the name and the record. A null record is
// ignored.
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
