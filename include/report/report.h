#ifndef VARNEL_REPORT_REPORT_H
#define VARNEL_REPORT_REPORT_H

/* The result tree of a run (files, functions, findings) and the summary
 * totals. Ownership is strictly downward. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "../analyzers/complexity_estimator.h"
#include "../analyzers/data_structure_analyzer.h"
#include "../analyzers/dead_code_detector.h"
#include "../analyzers/pattern_matcher.h"
#include "../model/classes.h"
#include "../model/config.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One function; it owns its name and its four analyzer results. */
/* A measure or fact of a function beyond its estimate and findings, which
 * every report shows: key names it in JSON and SARIF, label in the
 * terminal, HTML and compiler-style reports; text is its value. All three
 * are owned. */
typedef struct FunctionField {
    char *key;
    char *label;
    char *text;
} FunctionField;

typedef struct FunctionReport {
    char *name;
    int start_line;
    int end_line;
    int line_count;
    ComplexityResult *complexity_result;
    PatternAnalysis *patterns;
    DsAnalysis *data_structures;
    Severity severity;
    DeadCodeAnalysis *dead_code;
    /* The fields, in the order they were added; every writer shows them. */
    FunctionField *fields;
    size_t field_count;
    /* What an ignore comment of the source covers (null when nothing):
     * entry 0 the rating by class, entry i + 1 the finding i of
     * function_finding_at. */
    bool *suppressed;
    size_t suppressed_count;
} FunctionReport;

/* One analysed file; it owns its path, function reports and error texts. */
typedef struct FileReport {
    char *path;
    int line_count;
    FunctionReport **functions;
    size_t function_count;
    size_t function_capacity;
    char **errors;
    size_t error_count;
    /* Why the file was not analysed whole (it could not be read, memory ran
     * out, it is too large), as the user is told it; owned, null when it
     * was. The same problem is among errors. */
    char *failure;
    /* The failure ended the run: no later file was analysed. */
    bool fatal;
    /* Function definitions the default mode does not see (inside
     * preprocessor branches, extern "C" blocks or error regions). */
    size_t hidden_functions;
    /* The lines of ignore comments that covered nothing. */
    int *unused_ignores;
    size_t unused_ignore_count;
} FileReport;

/* One run; it owns its file reports and texts. */
typedef struct AnalysisReport {
    FileReport **files;
    size_t file_count;
    size_t file_capacity;
    char *timestamp;
    double duration_ms;
    char *version;
    /* The files of folder listings that were left out as binary (a NUL
     * byte in their first block): their paths, owned. */
    char **skipped;
    size_t skipped_count;
} AnalysisReport;

/* The summary totals of a run, counted a file at a time. */
typedef struct ReportTotals {
    size_t file_count;
    int function_count;
    int issue_count;
    int critical_count;
    ComplexityClass worst_complexity;
    /* Ratings and findings an ignore comment covers. */
    int suppressed_count;
} ReportTotals;

/* Adds the counts of file to totals; a zero-filled record is the start. */
VARNEL_API void report_totals_add_file(ReportTotals *totals, const FileReport *file);

/* The totals of every file of report. */
VARNEL_API ReportTotals analysis_report_totals(const AnalysisReport *report);

/* A new empty report stamped with the local time and the version. */
VARNEL_API AnalysisReport *analysis_report_create(void);

/* Releases the report and everything below it; null is ignored. */
VARNEL_API void analysis_report_free(AnalysisReport *report);

/* Takes over file on success (0); -1 leaves file with the caller. */
VARNEL_API int analysis_report_add_file(AnalysisReport *report, FileReport *file);

/* A new file report with a copy of the path. */
VARNEL_API FileReport *file_report_create(const char *path, int line_count);

/* Releases the file report and everything it owns; null is ignored. */
VARNEL_API void file_report_free(FileReport *file);

/* Takes over function on success (0); -1 leaves it with the caller. */
VARNEL_API int file_report_add_function(FileReport *file, FunctionReport *function);

/* Appends a copy of message. 0, or -1. */
VARNEL_API int file_report_add_error(FileReport *file, const char *message);

/* Records why the file was not analysed whole (a copy of message) and
 * whether that ended the run. 0, or -1 for a null argument or exhausted
 * memory. */
VARNEL_API int file_report_set_failure(FileReport *file, const char *message, bool fatal);

/* The number of files that were not analysed whole. */
VARNEL_API int analysis_failed_files(const AnalysisReport *report);

/* A new function report with a copy of the (non-null) name and severity
 * info. */
VARNEL_API FunctionReport *function_report_create(const char *name, int start_line, int end_line);

/* Appends a field with copies of key, label and text. 0, or -1 for a null
 * argument or exhausted memory. */
VARNEL_API int function_report_add_field(FunctionReport *function, const char *key, const char *label,
                                         const char *text);

/* Releases the function report and its analyzer results; null is ignored. */
VARNEL_API void function_report_free(FunctionReport *function);

/* Rates a function against the configuration's thresholds and findings
 * (rate_function in analyzers/severity.h). */
VARNEL_API Severity determine_severity(const FunctionReport *function, const Config *config);

/* The severity the exit status counts: determine_severity's, with what an
 * ignore comment covers left out. */
VARNEL_API Severity function_gate_severity(const FunctionReport *function, const Config *config);

/* Whether entry index of function's suppressed flags is set (0: the rating
 * by class, i + 1: finding i). */
VARNEL_API bool function_suppressed(const FunctionReport *function, size_t index);

/* How many of function's ratings and findings an ignore comment covers. */
VARNEL_API size_t function_suppressed_count(const FunctionReport *function);

/* The worst class of any function of the report (O(1) when none). */
VARNEL_API ComplexityClass analysis_worst_complexity(const AnalysisReport *report);

/* The function's anti-pattern findings, estimator warnings and dead-code
 * findings (0 for null). */
VARNEL_API int function_issue_count(const FunctionReport *function);

/* Anti-pattern findings, estimator warnings and dead-code findings, summed. */
VARNEL_API int analysis_total_issues(const AnalysisReport *report);

/* The number of function reports. */
VARNEL_API int analysis_total_functions(const AnalysisReport *report);

/* The number of functions rated SEVERITY_CRITICAL. */
VARNEL_API int analysis_critical_functions(const AnalysisReport *report);

#ifdef __cplusplus
}
#endif

#endif
