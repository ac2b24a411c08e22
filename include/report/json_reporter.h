#ifndef VARNEL_REPORT_JSON_REPORTER_H
#define VARNEL_REPORT_JSON_REPORTER_H

/* The JSON document. */

#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The document as a malloc'd text that the caller frees; null for a null
 * report or when the builder cannot be created. */
VARNEL_API char *render_json(const AnalysisReport *report);

/* Writes the document to stream (the format table's writer). 0, or -1 when
 * it cannot be rendered. */
VARNEL_API int json_write(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

/* Writes the document into path (created or truncated). Returns path itself
 * on success, null on any failure. */
VARNEL_API const char *save_json_report(const AnalysisReport *report, const char *path);

#ifdef __cplusplus
}
#endif

#endif
