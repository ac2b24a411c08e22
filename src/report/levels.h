// What the compiler-style and SARIF outputs share: the level word of a
// severity, and the severity a function's class alone earns.
#ifndef VARNEL_REPORT_LEVELS_H
#define VARNEL_REPORT_LEVELS_H

#include "report/formats.h"

namespace varnel {

// "error", "warning" or "note".
inline const char *severity_level(Severity severity) {
    if (severity == SEVERITY_CRITICAL) return "error";
    if (severity == SEVERITY_WARNING) return "warning";
    return "note";
}

// The threshold the options ask for; O(n^2) for none.
inline ComplexityClass options_threshold(const FormatOptions *options) {
    return options != nullptr && options->threshold != COMPLEXITY_O_1 ? options->threshold : COMPLEXITY_O_N_SQUARED;
}

// Critical from O(n^3), warning from the threshold, info below it.
inline Severity class_severity(ComplexityClass c, ComplexityClass threshold) {
    if (complexity_class_compare(c, COMPLEXITY_O_N_CUBED) >= 0) return SEVERITY_CRITICAL;
    return complexity_class_compare(c, threshold) >= 0 ? SEVERITY_WARNING : SEVERITY_INFO;
}

}  // namespace varnel

#endif
