#ifndef VARNEL_REPORT_GCC_REPORTER_H
#define VARNEL_REPORT_GCC_REPORTER_H

/* Compiler-style lines, one per finding and per function at or above the
 * threshold: "path:line:1: warning: message [rule-id]" (error for
 * critical, note for info), the form editors and CI log parsers read. */

#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the lines of report to stream: a function's line when its class
 * reaches the threshold of options (error from O(n^3)), a line per finding.
 * Lines below warning are left out unless options ask for a lower minimum
 * severity. 0, or -1 for a null report or stream. */
VARNEL_API int gcc_write(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
