#ifndef VARNEL_REPORT_SARIF_REPORTER_H
#define VARNEL_REPORT_SARIF_REPORTER_H

/* A SARIF 2.1.0 log: one run whose tool driver lists every rule id, a
 * result per finding and per function whose class reaches the threshold,
 * with physical locations (paths relative to the working folder as URIs). */

#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the log of report to stream; 0, or -1 for a null report or stream
 * or exhausted memory. */
VARNEL_API int sarif_write(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
