#ifndef VARNEL_REPORT_FORMATS_H
#define VARNEL_REPORT_FORMATS_H

/* The output formats by name. Each writes a whole report to a stream; the
 * caller opens and checks the stream and tells the user. */

#include <stdbool.h>
#include <stddef.h>
#include <stdio.h>

#include "report.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a writer may be asked for besides the report. */
/* The orders of the terminal report's functions. */
typedef enum ReportSort {
    REPORT_SORT_FILE = 0, /* the files and functions as analysed */
    REPORT_SORT_SEVERITY,
    REPORT_SORT_CLASS,
    REPORT_SORT_SIZE
} ReportSort;

typedef struct FormatOptions {
    bool verbose;
    /* Terminal report without colour codes. */
    bool plain;
    /* When filtered: only the functions of at least min_severity, and the
     * worst function named in the summary. */
    bool filtered;
    Severity min_severity;
    /* The class at which a function becomes a warning; COMPLEXITY_O_1
     * (zero) stands for the default, O(n^2). */
    ComplexityClass threshold;
    /* The class from which a function is critical; COMPLEXITY_O_1 (zero)
     * stands for the default, O(n^3). Give both thresholds of the Config
     * the report was rated with (format_options_thresholds does). */
    ComplexityClass critical_threshold;
    /* The report was made in precise mode: a function whose class is
     * Unknown is not rated by its class (format_options_thresholds sets it
     * from the Config). */
    bool precise;
    /* Where the SARIF log's relative paths start; null: the working
     * folder. */
    const char *source_root;
    /* With a baseline: how a function stands against it ("new",
     * "unchanged", "updated"), SARIF's baselineState; null without one. */
    const char *(*baseline_state)(const void *context, const FunctionReport *function);
    const void *baseline_context;
    /* The terminal report: the order of its functions (REPORT_SORT_FILE
     * keeps the report's), the number of worst functions listed after the
     * summary (0: none), and whether only the summary line is written. */
    ReportSort sort;
    int top;
    bool quiet;
    /* Where the report is written: the full HTML page's links to the
     * source files start from its folder. Null: the working folder. */
    const char *output_path;
} FormatOptions;

/* Sets the thresholds (and the mode) of options to those of config, or to
 * the defaults for a null config. */
VARNEL_API void format_options_thresholds(FormatOptions *options, const Config *config);

/* Writes report to stream. 0, or -1 when the report could not be rendered
 * (memory); write errors show in the stream's error state. */
typedef int (*ReportWriter)(const AnalysisReport *report, const FormatOptions *options, FILE *stream);

/* One format; every text is static. */
typedef struct ReportFormat {
    const char *name; /* "terminal", "html", "json" */
    OutputFormat format;
    ReportWriter write;
    const char *default_path;   /* the file written without an output path; null: standard output */
    const char *stdout_trailer; /* written after the report on standard output */
    const char *saved_notice;   /* printed with the path after a file is written; null: none */
    const char *failure;        /* why the file failed, with %s for its path */
} ReportFormat;

/* The number of formats, and the format at index (null outside). */
VARNEL_API size_t report_format_count(void);
VARNEL_API const ReportFormat *report_format_at(size_t index);

/* The format with this name, or of this enumerator; null when none. */
VARNEL_API const ReportFormat *report_format_find(const char *name);
VARNEL_API const ReportFormat *report_format_of(OutputFormat format);

#ifdef __cplusplus
}
#endif

#endif
