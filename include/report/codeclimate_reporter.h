#ifndef VARNEL_REPORT_CODECLIMATE_REPORTER_H
#define VARNEL_REPORT_CODECLIMATE_REPORTER_H

/* A Code Quality report as GitLab reads it (the Code Climate issue format):
 * a JSON array with an entry per finding and per function whose class
 * reaches the threshold: description, check_name, fingerprint, severity,
 * location.path (relative to the source root) and location.lines.begin.
 * What an ignore comment covers is left out. */

#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the report to stream; 0, or -1 for a null report or stream or
 * exhausted memory. */
VARNEL_API int codeclimate_write(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
