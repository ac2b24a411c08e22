#ifndef VARNEL_REPORT_TERMINAL_REPORTER_H
#define VARNEL_REPORT_TERMINAL_REPORTER_H

/* The coloured terminal report. */

#include <stdbool.h>

#include "report.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the report to standard output, or into the file output_path
 * (created or truncated). Returns 0, or -1 when the file cannot be opened
 * (after writing "Error: Cannot write to <path>" to standard error). A null
 * report writes nothing and returns 0. */
int render_terminal(const AnalysisReport *report, bool verbose, const char *output_path);

#ifdef __cplusplus
}
#endif

#endif
