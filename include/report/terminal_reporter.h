#ifndef VARNEL_REPORT_TERMINAL_REPORTER_H
#define VARNEL_REPORT_TERMINAL_REPORTER_H

/* The coloured terminal report. */

#include <stdbool.h>
#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the report to stream (the format table's writer). 0, or -1 for a
 * null report or stream. */
VARNEL_API int terminal_write(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

/* Writes the report to standard output, or into the file output_path
 * (created or truncated). Returns 0, or -1 when the file cannot be opened or
 * written; nothing is printed about it. A null report writes nothing and
 * returns 0. */
VARNEL_API int render_terminal(const AnalysisReport *report, bool verbose, const char *output_path);

#ifdef __cplusplus
}
#endif

#endif
