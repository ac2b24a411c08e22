#ifndef VARNEL_REPORT_HTML_FULL_REPORTER_H
#define VARNEL_REPORT_HTML_FULL_REPORTER_H

/* The full HTML page, for big code bases: the summary, a chart of the
 * functions per class, the worst functions in a table that sorts and
 * filters, an index of the files, then every file section and function box
 * of the basic page with their explanations and dead-code findings, folded.
 * One self-contained file: its style sheet and its few lines of script are
 * inline, nothing is fetched. */

#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The number of rows of the table of worst functions at most. */
#define HTML_HOTSPOT_ROWS 100

/* Up to this many functions in the report, every file's functions show
 * unfolded. */
#define HTML_UNFOLDED_FUNCTIONS 100

/* Writes the page to stream (the format table's writer). With a minimum
 * severity in options, the table first shows the functions at or above it.
 * 0, or -1 for a null report or stream. */
VARNEL_API int html_full_write(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
