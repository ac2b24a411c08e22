/* A C program embedding the analyzer through every public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "analyzers/complexity_estimator.h"
#include "analyzers/data_structure_analyzer.h"
#include "analyzers/dead_code_detector.h"
#include "analyzers/loop_detector.h"
#include "analyzers/pattern_matcher.h"
#include "analyzers/recursion_detector.h"
#include "analyzers/rules.h"
#include "analyzers/severity.h"
#include "core/api.h"
#include "input/source_loader.h"
#include "model/classes.h"
#include "model/config.h"
#include "model/version.h"
#include "precise/complete_tree.h"
#include "report/findings.h"
#include "report/formats.h"
#include "report/gcc_reporter.h"
#include "report/html_full_reporter.h"
#include "report/html_reporter.h"
#include "report/json_reporter.h"
#include "report/report.h"
#include "report/report_pack.h"
#include "report/report_stream.h"
#include "report/sarif_reporter.h"
#include "report/terminal_reporter.h"
#include "syntax/ast.h"
#include "syntax/ts_parser.h"
#include "util/hashmap.h"
#include "util/string_builder.h"
#include "util/vector.h"

/* CHECK prints the failed expression with its file and line on standard error, then returns 1 from
   the enclosing function. It therefore works only inside main, where that 1 becomes the failing
   exit status; the do/while(0) wrapper keeps it one statement after an if. */
#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            return 1;                                                               \
        }                                                                           \
    } while (0)

/* Writes each file into the stream as the run hands it over. */
static int into_stream(void *context, FileReport *file) {
    /* The callback owns each FileReport it is given and frees it whether or not the stream took
       it. It returns 1 only when report_stream_add_file returned 0. */
    int written = report_stream_add_file((ReportStream *)context, file) == 0;
    file_report_free(file);
    return written;
}

int main(void) {
    const char *text =
        "int fib(int n) {\n"
        "    if (n < 2) return n;\n"
        "    return fib(n - 1) + fib(n - 2);\n"
        "}\n";
    /* The text holds four newline-ended lines, yet line_count is expected to be 5, so the count
       includes the empty line after the final newline. */
    AnalysisReport *report = varnel_analyze_source(text, NULL, NULL);
    CHECK(report != NULL);
    CHECK(report->file_count == 1);
    CHECK(strcmp(report->files[0]->path, "<string>") == 0);
    CHECK(report->files[0]->line_count == 5);
    FunctionReport *function = report->files[0]->functions[0];
    CHECK(strcmp(function->name, "fib") == 0);
    CHECK(function->start_line == 1 && function->end_line == 4);
    /* Two calls to itself per invocation give the exponential class, and the function is rated
       critical for it. */
    CHECK(function->complexity_result->complexity == COMPLEXITY_O_2_N);
    CHECK(function->severity == SEVERITY_CRITICAL);
    CHECK(strcmp(complexity_class_to_string(analysis_worst_complexity(report)), "O(2^n)") == 0);
    CHECK(function_finding_count(function) == 1);
    Finding finding;
    /* function_finding_at fills the caller's Finding by index and is expected to return 0; the one
       finding carries the memoizable rule id. */
    CHECK(function_finding_at(function, 0, &finding) == 0 && strcmp(finding.rule_id, VARNEL_RULE_MEMOIZABLE) == 0);
    CHECK(report_format_find("json") != NULL && strcmp(varnel_version(), report->version) == 0);
    /* render_json hands back heap text that the caller frees; the search expects the function's
       name as an object key. */
    char *json = render_json(report);
    CHECK(json != NULL && strstr(json, "\"fib\": {") != NULL);
    free(json);
    analysis_report_free(report);

    /* The same text written a file at a time. */
    VarnelInput input = {"fib.c", text};
    /* A positional initialiser that depends on FormatOptions' field order, so adding or reordering
       fields there means changing this list to match. */
    FormatOptions options = {false, true, false, SEVERITY_INFO, COMPLEXITY_O_1,   COMPLEXITY_O_1,
                             false, NULL, NULL,  NULL,          REPORT_SORT_FILE, 0,
                             false, NULL};
    ReportStream *stream = report_stream_create(report_format_find("gcc"), &options);
    CHECK(stream != NULL);
    /* Because into_stream frees every file it is handed, the run comes back with file_count 0,
       while the stream's own totals still count fib as critical. */
    AnalysisReport *run = varnel_analyze_inputs_each(&input, 1, NULL, into_stream, stream);
    CHECK(run != NULL && run->file_count == 0);
    CHECK(report_stream_totals(stream)->critical_count == 1);
    char *lines = NULL;
    size_t size = 0;
    /* open_memstream grows its buffer as it is written; lines and size are read only after fclose
       has flushed it. */
    FILE *out = open_memstream(&lines, &size);
    CHECK(out != NULL && report_stream_finish(stream, run, out) == 0);
    fclose(out);
    /* Comparing the strstr result with lines requires the output to begin with this line, not
       merely contain it. */
    CHECK(strstr(lines, "fib.c:1:1: error: 'fib' is O(2^n)") == lines);
    free(lines);
    report_stream_free(stream);
    analysis_report_free(run);
    return 0;
}
