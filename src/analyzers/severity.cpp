// The severity rule.
#include "analyzers/severity.h"

extern "C" Severity rate_function(const ComplexityResult *result, const PatternAnalysis *patterns,
                                  const Config *config) {
    if (result == nullptr) return SEVERITY_INFO;
    ComplexityClass cls = result->complexity;
    ComplexityClass threshold = config != nullptr ? config->threshold : COMPLEXITY_O_N_SQUARED;
    ComplexityClass critical = config != nullptr ? config->critical_threshold : COMPLEXITY_O_N_CUBED;
    if (complexity_class_compare(cls, critical) >= 0) return SEVERITY_CRITICAL;
    // A critical anti-pattern is critical whatever the class.
    if (patterns != nullptr && patterns->critical_count > 0) return SEVERITY_CRITICAL;
    if (complexity_class_compare(cls, threshold) >= 0) return SEVERITY_WARNING;
    if (patterns != nullptr && patterns->warning_count > 0) return SEVERITY_WARNING;
    if (result->warning_count != 0) return SEVERITY_WARNING;
    return SEVERITY_INFO;
}
