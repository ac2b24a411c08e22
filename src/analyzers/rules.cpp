// The rule list: the anti-pattern rules in their order, then the rules of
// the other analyzers.
#include "analyzers/rules.h"

#include <array>
#include <cstring>
#include <iterator>

#include "analyzers/pattern_rule.h"

namespace {

// These rows follow the anti-pattern rules in the rule list, in this order.
constexpr RuleInfo kOtherRules[] = {
    {VARNEL_RULE_UNREACHABLE, RULE_DEAD_CODE, SEVERITY_WARNING, "Unreachable code after jump statement",
     "A statement that follows a return, break, continue or goto in the same block, with no label between, can "
     "never run."},
    {VARNEL_RULE_NO_BASE_CASE, RULE_RECURSION, SEVERITY_WARNING, "Recursion without a clear base case",
     "A recursive function none of whose if statements has a branch free of self-calls may never stop "
     "recursing."},
    {VARNEL_RULE_MEMOIZABLE, RULE_RECURSION, SEVERITY_WARNING, "Recursion with overlapping subproblems",
     "Several self-calls without halving the input recompute the same subproblems; memoization can reduce "
     "exponential to polynomial time."},
    {VARNEL_RULE_ESTIMATE_WARNING, RULE_ESTIMATE, SEVERITY_WARNING, "Estimate warning",
     "The complexity estimate rests on an assumption that the message names."},
    {VARNEL_RULE_DATA_STRUCTURE, RULE_DATA_STRUCTURE, SEVERITY_INFO, "Data-structure issue",
     "A finding about the use of a data structure."},
    {VARNEL_RULE_COMPLEXITY, RULE_ESTIMATE, SEVERITY_WARNING, "Function at or above the complexity threshold",
     "The estimated class of the function reaches the configured threshold (O(n^3) and above are critical)."},
};

// The rules of precise mode's own findings.
constexpr RuleInfo kPreciseRules[] = {
    {VARNEL_RULE_UNBOUNDED_LOOP, RULE_ESTIMATE, SEVERITY_INFO, "Loop with no bound shown",
     "Precise mode could not show that any exit of the loop is reached; the message names the loop and the "
     "variable whose progress it could not show, and the function's class is Unknown."},
};

// The rules of the metric thresholds.
constexpr RuleInfo kMetricRules[] = {
    {VARNEL_RULE_MAX_CCN, RULE_METRIC, SEVERITY_WARNING, "Cyclomatic complexity above the limit",
     "The function's cyclomatic complexity (McCabe's traditional figure) is above --max-ccn."},
    {VARNEL_RULE_MAX_COGNITIVE, RULE_METRIC, SEVERITY_WARNING, "Cognitive complexity above the limit",
     "The function's cognitive complexity (SonarSource's definition) is above --max-cognitive."},
    {VARNEL_RULE_MAX_NLOC, RULE_METRIC, SEVERITY_WARNING, "More lines of code than the limit",
     "The function has more lines of code (blank and comment-only lines left out) than --max-nloc."},
    {VARNEL_RULE_MAX_PARAMS, RULE_METRIC, SEVERITY_WARNING, "More parameters than the limit",
     "The function takes more parameters than --max-params."},
};

// Room for every rule the tables list.
#define VARNEL_COUNT_RULE(id) +1
// Each pattern row expands to "+1", giving 0 +1 +1 +1 +1 + 6 = 10. The precise and metric rules
// are not counted because they stay in their own tables.
constexpr size_t kRuleCount = 0 VARNEL_PATTERN_RULES(VARNEL_COUNT_RULE) + std::size(kOtherRules);
#undef VARNEL_COUNT_RULE

// The rules in list order, in a fixed array sized for all of them; count is the number of slots
// filled.
struct RuleList {
    std::array<RuleInfo, kRuleCount> items{};
    size_t count = 0;
};

const RuleList &rule_list() {
    // Built once, on the first call. Anti-pattern rows take the rule's id, severity, message as
    // title and description, under RULE_ANTI_PATTERN. The other rules are then copied after them.
    static const RuleList list = [] {
        RuleList built;
        size_t patterns = 0;
        const varnel::PatternRule *const *rules = varnel::pattern_rules(&patterns);
        for (size_t i = 0; i < patterns; i++) {
            built.items[built.count++] = {rules[i]->id, RULE_ANTI_PATTERN, rules[i]->severity, rules[i]->message,
                                          rules[i]->description};
        }
        for (const RuleInfo &rule : kOtherRules) built.items[built.count++] = rule;
        return built;
    }();
    return list;
}

}  // namespace

extern "C" {

// Counts the anti-pattern rules and the other analyzers' rules, but not the precise or metric
// ones.
size_t varnel_rule_count(void) { return rule_list().count; }

const RuleInfo *varnel_rule_at(size_t index) {
    const RuleList &list = rule_list();
    // Returns null for an index at or past the count.
    return index < list.count ? &list.items[index] : nullptr;
}

// The search runs through the list first, then the precise rules, then the metric rules, and
// returns the first id that matches. A null or unknown id gives null.
const RuleInfo *varnel_rule_find(const char *id) {
    if (id == nullptr) return nullptr;
    const RuleList &list = rule_list();
    for (size_t i = 0; i < list.count; i++) {
        if (std::strcmp(list.items[i].id, id) == 0) return &list.items[i];
    }
    for (const RuleInfo &rule : kPreciseRules) {
        if (std::strcmp(rule.id, id) == 0) return &rule;
    }
    for (const RuleInfo &rule : kMetricRules) {
        if (std::strcmp(rule.id, id) == 0) return &rule;
    }
    return nullptr;
}

size_t varnel_metric_rule_count(void) { return std::size(kMetricRules); }

// Returns null past the last metric rule.
const RuleInfo *varnel_metric_rule_at(size_t index) {
    return index < std::size(kMetricRules) ? &kMetricRules[index] : nullptr;
}

size_t varnel_precise_rule_count(void) { return std::size(kPreciseRules); }

// Returns null past the last precise rule.
const RuleInfo *varnel_precise_rule_at(size_t index) {
    return index < std::size(kPreciseRules) ? &kPreciseRules[index] : nullptr;
}

}  // extern "C"
