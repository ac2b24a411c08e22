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
#include "macro_table.h"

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
 * start_line and ends on end_line of text (length bytes), its macros not
 * expanded. False when the definition is not found there. */
VARNEL_API bool function_metrics(const char *text, size_t length, int start_line, int end_line, const char *name,
                                 FunctionMetrics *out);

/* A text read once for the measures of all its functions: its tokens and,
 * with expand_macros, its macros (macro_table.h), over whose expansion
 * cognitive complexity is then counted; the other measures count the text
 * as written, as pmccabe does. The text is borrowed while the source
 * lives; path (null for none) is the file's, for its quoted includes.
 * Null for a null text or when memory runs out. */
typedef struct MetricsSource MetricsSource;
VARNEL_API MetricsSource *metrics_source_create(const char *text, size_t length, const char *path, bool expand_macros);
VARNEL_API void metrics_source_free(MetricsSource *source);

/* The measures of a function of the source, as function_metrics. */
VARNEL_API bool metrics_source_function(const MetricsSource *source, int start_line, int end_line, const char *name,
                                        FunctionMetrics *out);

#ifdef __cplusplus
}
#endif

#endif
