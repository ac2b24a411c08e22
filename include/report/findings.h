#ifndef VARNEL_REPORT_FINDINGS_H
#define VARNEL_REPORT_FINDINGS_H

/* Every finding of a function as one kind of item: anti-patterns, then
 * unreachable code, then the estimate's warnings (recursion without a base
 * case, memoizable recursion), then data-structure issues. A read-only view
 * over the function report: nothing is copied or allocated. */

#include <stddef.h>

#include "../analyzers/rules.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One finding. Every text is borrowed from the function report (or is
 * static) and lives as long as the report; suggestion is never null. */
typedef struct Finding {
    const char *rule_id;
    Severity severity;
    int start_line;
    int end_line;
    const char *message;
    const char *suggestion;
    /* An ignore comment of the source covers it. */
    bool suppressed;
} Finding;

/* Whether an ignore comment covers the estimate's warning index. */
VARNEL_API bool function_warning_suppressed(const FunctionReport *function, size_t index);

/* The number of findings of function (0 for null). */
VARNEL_API size_t function_finding_count(const FunctionReport *function);

/* The finding at index (0 .. count - 1), in the order above. Returns 0, or
 * -1 (and leaves *out alone) for a null argument or an index out of range. */
VARNEL_API int function_finding_at(const FunctionReport *function, size_t index, Finding *out);

/* The family of the finding's rule; an id outside the rule list counts as
 * an anti-pattern, as every anti-pattern names its own rule. */
VARNEL_API RuleFamily finding_family(const Finding *finding);

#ifdef __cplusplus
}
#endif

#endif
