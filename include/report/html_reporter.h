#ifndef VARNEL_REPORT_HTML_REPORTER_H
#define VARNEL_REPORT_HTML_REPORTER_H

/* The self-contained HTML page. */

#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the page to stream (the format table's writer). 0, or -1 for a
 * null report or stream. */
VARNEL_API int html_write(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

/* Writes the page into path (created or truncated). Returns path itself on
 * success; null when the report or path is null or the file cannot be
 * written. */
VARNEL_API const char *save_html_report(const AnalysisReport *report, const char *path);

#ifdef __cplusplus
}
#endif

#endif
