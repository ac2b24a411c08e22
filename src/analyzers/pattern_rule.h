// The anti-pattern rules: one file each (rule_<id>.cpp), one row each in
// VARNEL_PATTERN_RULES. The matcher tries them at every node its walk
// reaches, in the order of the rows.
#ifndef VARNEL_ANALYZERS_PATTERN_RULE_H
#define VARNEL_ANALYZERS_PATTERN_RULE_H

#include "analyzers/pattern_matcher.h"
#include "syntax/ast.h"

namespace varnel {

struct PatternRule {
    const char *id;  // the rule id, also the finding's name
    PatternType pattern;
    Severity severity;
    const char *message;
    const char *suggestion;
    const char *improvement;
    const char *description;  // what the rule finds and why it matters
    NodeType at;              // the kind of node the rule looks at: a call or a loop
    // Whether the rule matches node, found inside loop_depth loop bodies.
    bool (*matches)(const VarnelNode *node, int loop_depth);
};

// Whether rule matches node found inside loop_depth loop bodies.
using RuleTest = bool (*)(const PatternRule &rule, const VarnelNode *node, int loop_depth);

// The matcher's own test: the rule's kind of node and its matches.
bool matches_at_its_kind(const PatternRule &rule, const VarnelNode *node, int loop_depth);

// Records the finding of the first rule, in the table's order, that test
// says matches node. Only calls with a name and loops are tried.
void apply_rules(PatternAnalysis *analysis, const VarnelNode *node, int loop_depth, RuleTest test);

}  // namespace varnel

// The rules in the order they are tried; a call gives at most one finding.
#define VARNEL_PATTERN_RULES(X) X(strcat_in_loop) X(realloc_in_loop) X(unsafe_gets) X(strlen_in_loop_condition)

#define VARNEL_DECLARE_PATTERN_RULE(id) extern const PatternRule id##_rule;
namespace varnel {
VARNEL_PATTERN_RULES(VARNEL_DECLARE_PATTERN_RULE)
}
#undef VARNEL_DECLARE_PATTERN_RULE

namespace varnel {
// The rules in order; count receives their number.
const PatternRule *const *pattern_rules(size_t *count);
}  // namespace varnel

#endif
