// The severity rule.
#include "analyzers/severity.h"

#include "analyzers/rules.h"

// A compare result of 0 or more means "at or above". With a warning threshold of O(n^2) and a
// critical one of O(n^3), O(n^2) rates warning, O(n^3) rates critical, and O(n) rates info.
extern "C" Severity rate_class(ComplexityClass cls, ComplexityClass warning_threshold,
                               ComplexityClass critical_threshold) {
    if (complexity_class_compare(cls, critical_threshold) >= 0) return SEVERITY_CRITICAL;
    return complexity_class_compare(cls, warning_threshold) >= 0 ? SEVERITY_WARNING : SEVERITY_INFO;
}

extern "C" Severity rate_function(const ComplexityResult *result, const PatternAnalysis *patterns,
                                  const Config *config) {
    if (result == nullptr) return SEVERITY_INFO;
    ComplexityClass cls = result->complexity;
    // With no config, the thresholds default to O(n^2) for a warning and O(n^3) for critical.
    ComplexityClass threshold = config != nullptr ? config->threshold : COMPLEXITY_O_N_SQUARED;
    ComplexityClass critical = config != nullptr ? config->critical_threshold : COMPLEXITY_O_N_CUBED;
    bool precise = config != nullptr && config->precise;
    // In precise mode an Unknown class rates info by class, since the unbounded-loop finding
    // reports it.
    Severity by_class = precise && cls == COMPLEXITY_UNKNOWN ? SEVERITY_INFO : rate_class(cls, threshold, critical);
    if (by_class == SEVERITY_CRITICAL) return SEVERITY_CRITICAL;
    // A critical anti-pattern is critical whatever the class.
    if (patterns != nullptr && patterns->critical_count > 0) return SEVERITY_CRITICAL;
    if (by_class == SEVERITY_WARNING) return SEVERITY_WARNING;
    if (patterns != nullptr && patterns->warning_count > 0) return SEVERITY_WARNING;
    // Outside precise mode, any warning gives a warning. In precise mode, a warning is passed over
    // only when its rule is registered as info. For example, a function whose only warning is an
    // unbounded loop stays info.
    for (size_t i = 0; i < result->warning_count; i++) {
        const RuleInfo *rule = precise ? varnel_rule_find(complexity_warning_rule(result, i)) : nullptr;
        if (rule == nullptr || rule->severity != SEVERITY_INFO) return SEVERITY_WARNING;
    }
    return SEVERITY_INFO;
}
