#ifndef VARNEL_ANALYZERS_SEVERITY_H
#define VARNEL_ANALYZERS_SEVERITY_H

/* How grave a function is, from its estimate and its anti-patterns. */

#include "../model/classes.h"
#include "../model/config.h"
#include "complexity_estimator.h"
#include "pattern_matcher.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The first rule that applies decides: a class at or above the critical
 * threshold, or a critical anti-pattern, is critical; a class at or above
 * the warning threshold, a warning anti-pattern, or an estimate with
 * warnings is a warning; anything else is info. A null result is info;
 * patterns may be null; a null config means the default thresholds. In
 * precise mode only derived classes are rated: Unknown is info, and so are
 * the findings of loops with no bound shown. */
VARNEL_API Severity rate_function(const ComplexityResult *result, const PatternAnalysis *patterns,
                                  const Config *config);

/* The severity a class alone earns: critical at or above
 * critical_threshold, a warning at or above warning_threshold, info below.
 * rate_function rates a function's class by it, and so does every writer
 * that rates a function's class on its own line. */
VARNEL_API Severity rate_class(ComplexityClass cls, ComplexityClass warning_threshold,
                               ComplexityClass critical_threshold);

#ifdef __cplusplus
}
#endif

#endif
