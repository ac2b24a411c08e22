#ifndef VARNEL_REPORT_REPORT_STREAM_H
#define VARNEL_REPORT_REPORT_STREAM_H

/* A report written while the run goes on, so that a run need not keep its
 * files in memory: each file's part of the report is written as soon as the
 * file is done, into unnamed temporary files, and the summary, which comes
 * first, with those parts once the run is over. The text is the one the
 * format's writer gives for the whole report. */

#include <stdio.h>

#include "formats.h"
#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ReportStream ReportStream;

/* A new stream writing format with a copy of options. Null when the format
 * is only written whole (the HTML pages), when a temporary file cannot be
 * made, or when memory runs out. */
VARNEL_API ReportStream *report_stream_create(const ReportFormat *format, const FormatOptions *options);

/* Writes the parts of file and counts it in the totals; file stays the
 * caller's. 0, or -1 when memory ran out or a temporary file could not take
 * the text. */
VARNEL_API int report_stream_add_file(ReportStream *stream, const FileReport *file);

/* Writes out what the temporary files still hold in their buffers. 0 when
 * every part added so far is kept, -1 when one could not be written (a full
 * disk); the stream can then not be finished. */
VARNEL_API int report_stream_check(ReportStream *stream);

/* The totals of the files added so far. */
VARNEL_API const ReportTotals *report_stream_totals(const ReportStream *stream);

/* Writes the whole report to out: the summary of run (its timestamp,
 * version and duration; its files are not read) with the totals, and every
 * file's parts. 0, or -1 when memory ran out or a part could not be read
 * back; write errors show in the error state of out. */
VARNEL_API int report_stream_finish(ReportStream *stream, const AnalysisReport *run, FILE *out);

/* Releases the stream and its temporary files; null is ignored. */
VARNEL_API void report_stream_free(ReportStream *stream);

#ifdef __cplusplus
}
#endif

#endif
