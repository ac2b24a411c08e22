// The findings of a function, read in place from its analyzer records.
#include "report/findings.h"

#include <cstring>

namespace {

// Each count is zero when its analyzer record is missing. This keeps function_finding_count and
// finding_at agreeing on one layout.
size_t pattern_count(const FunctionReport *f) { return f->patterns != nullptr ? f->patterns->pattern_count : 0; }
size_t dead_count(const FunctionReport *f) { return f->dead_code != nullptr ? f->dead_code->finding_count : 0; }
size_t warning_count(const FunctionReport *f) {
    return f->complexity_result != nullptr ? f->complexity_result->warning_count : 0;
}
size_t ds_count(const FunctionReport *f) { return f->data_structures != nullptr ? f->data_structures->issue_count : 0; }

const char *text_or_empty(const char *text) { return text != nullptr ? text : ""; }

// A rule id not found in the rule table is treated as a warning.
Severity severity_of(const char *rule_id) {
    const RuleInfo *rule = varnel_rule_find(rule_id);
    return rule != nullptr ? rule->severity : SEVERITY_WARNING;
}

}  // namespace

extern "C" {

// Findings form one flat sequence: patterns, then dead code, then complexity warnings, then
// data-structure issues. For example, 2 patterns, 1 dead-code finding and 3 warnings give indices
// 0–1, 2, and 3–5.
size_t function_finding_count(const FunctionReport *function) {
    if (function == nullptr) return 0;
    return pattern_count(function) + dead_count(function) + warning_count(function) + ds_count(function);
}

namespace {

// Declared ahead so the exported function_finding_at can call it. It is defined further down,
// outside the extern "C" block.
int finding_at(const FunctionReport *function, size_t index, Finding *out);

}  // namespace

int function_finding_at(const FunctionReport *function, size_t index, Finding *out) {
    if (function == nullptr || out == nullptr) return -1;
    int status = finding_at(function, index, out);
    // Suppression uses index + 1 because index 0 stands for the function's own complexity line.
    // For example, finding 0 is checked at 1.
    if (status == 0) out->suppressed = function_suppressed(function, index + 1);
    return status;
}

}  // extern "C"

namespace {

int finding_at(const FunctionReport *function, size_t index, Finding *out) {
    if (index < pattern_count(function)) {
        const PatternMatch &match = function->patterns->patterns[index];
        *out = {text_or_empty(match.name),
                match.severity,
                match.start_line,
                match.end_line,
                text_or_empty(match.message),
                text_or_empty(match.suggestion),
                false};
        return 0;
    }
    // Subtracting each group's count turns the flat index into an index within the next group.
    // With 2 patterns and 1 dead-code finding, index 4 becomes 2, then 1, which is warnings[1].
    index -= pattern_count(function);
    if (index < dead_count(function)) {
        const DeadCodeFinding &finding = function->dead_code->findings[index];
        const char *rule = text_or_empty(finding.kind);
        *out = {rule,
                severity_of(rule),
                finding.start_line,
                finding.end_line,
                text_or_empty(finding.message),
                text_or_empty(finding.suggestion),
                false};
        return 0;
    }
    index -= dead_count(function);
    if (index < warning_count(function)) {
        const ComplexityResult *result = function->complexity_result;
        const char *warning = text_or_empty(result->warnings[index]);
        const char *rule = complexity_warning_rule(result, index);
        const char *suggestion = "";
        // A suggestion is given only to a memoizable warning of a function that has recursion
        // info.
        if (result->recursion_info != nullptr && std::strcmp(rule, VARNEL_RULE_MEMOIZABLE) == 0) {
            suggestion = text_or_empty(result->recursion_info->memoization_hint);
        }
        *out = {rule, severity_of(rule), function->start_line, function->end_line, warning, suggestion, false};
        return 0;
    }
    index -= warning_count(function);
    if (index < ds_count(function)) {
        // A data-structure issue: its first text says what, its second what
        // to do, its number is the line.
        const DsIssue &issue = function->data_structures->issues[index];
        *out = {VARNEL_RULE_DATA_STRUCTURE,
                severity_of(VARNEL_RULE_DATA_STRUCTURE),
                issue.number,
                issue.number,
                text_or_empty(issue.text1),
                text_or_empty(issue.text2),
                false};
        return 0;
    }
    // An index past all four groups returns -1 and leaves out as finding_at found it.
    return -1;
}

}  // namespace

extern "C" {

// Here index counts within the complexity warnings only. It is offset like finding_at: with 2
// patterns and 1 dead-code finding, warning 0 is checked at 2 + 1 + 0 + 1 = 4, the same as
// function_finding_at(function, 3).
bool function_warning_suppressed(const FunctionReport *function, size_t index) {
    return function != nullptr &&
           function_suppressed(function, pattern_count(function) + dead_count(function) + index + 1);
}

RuleFamily finding_family(const Finding *finding) {
    // A null finding, or a rule id absent from the table, gives the anti-pattern family.
    const RuleInfo *rule = finding != nullptr ? varnel_rule_find(finding->rule_id) : nullptr;
    return rule != nullptr ? rule->family : RULE_ANTI_PATTERN;
}

}  // extern "C"
