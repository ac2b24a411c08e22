#ifndef VARNEL_ANALYZERS_METRICS_H
#define VARNEL_ANALYZERS_METRICS_H

/* The measures of a function that other tools report, counted from its
 * source text as they count them: McCabe's cyclomatic complexity (the
 * traditional figure: 1 plus each if, for, while, case, &&, || and ?),
 * the lines with code (blank, comment-only and preprocessor lines left
 * out), tokens,
 * parameters, the deepest nesting of control statements, and cognitive
 * complexity (SonarSource's definition: each if, else, loop, switch, ?:
 * and goto, the control ones plus their nesting, and each sequence of like
 * logical operators). */

#include <stdbool.h>
#include <stddef.h>

#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FunctionMetrics {
    int cyclomatic;
    int nloc;
    int tokens;
    int parameters;
    int max_nesting;
    int cognitive;
} FunctionMetrics;

/* The measures of the function named name whose definition starts on
 * start_line and ends on end_line of text (length bytes). False when the
 * definition is not found there. */
VARNEL_API bool function_metrics(const char *text, size_t length, int start_line, int end_line, const char *name,
                                 FunctionMetrics *out);

#ifdef __cplusplus
}
#endif

#endif
