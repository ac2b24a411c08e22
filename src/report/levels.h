// What the compiler-style and SARIF outputs share: the level word of a
// severity, and the thresholds a function's class is rated against.
#ifndef VARNEL_REPORT_LEVELS_H
#define VARNEL_REPORT_LEVELS_H

#include "analyzers/severity.h"
#include "report/formats.h"

namespace varnel {

// "error", "warning" or "note".
inline const char *severity_level(Severity severity) {
    if (severity == SEVERITY_CRITICAL) return "error";
    if (severity == SEVERITY_WARNING) return "warning";
    return "note";
}

// The thresholds a report was rated with, as the options give them.
struct Thresholds {
    ComplexityClass warning;
    ComplexityClass critical;
    // Precise mode rates derived classes only: Unknown earns nothing.
    bool precise = false;

    // The severity class c alone earns.
    Severity rate(ComplexityClass c) const {
        return precise && c == COMPLEXITY_UNKNOWN ? SEVERITY_INFO : rate_class(c, warning, critical);
    }
};

// O(n^2) and O(n^3) where the options give none.
inline Thresholds options_thresholds(const FormatOptions *options) {
    Thresholds t{COMPLEXITY_O_N_SQUARED, COMPLEXITY_O_N_CUBED, false};
    if (options == nullptr) return t;
    if (options->threshold != COMPLEXITY_O_1) t.warning = options->threshold;
    if (options->critical_threshold != COMPLEXITY_O_1) t.critical = options->critical_threshold;
    t.precise = options->precise;
    return t;
}

}  // namespace varnel

#endif
