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
#include "report/findings.h"
#include "report/formats.h"
#include "report/gcc_reporter.h"
#include "report/html_full_reporter.h"
#include "report/html_reporter.h"
#include "report/json_reporter.h"
#include "report/report.h"
#include "report/sarif_reporter.h"
#include "report/terminal_reporter.h"
#include "syntax/ast.h"
#include "syntax/ts_parser.h"
#include "util/hashmap.h"
#include "util/string_builder.h"
#include "util/vector.h"

#define CHECK(condition)                                            \
    do {                                                            \
        if (!(condition)) {                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            return 1;                                               \
        }                                                           \
    } while (0)

int main(void) {
    const char *text =
        "int fib(int n) {\n"
        "    if (n < 2) return n;\n"
        "    return fib(n - 1) + fib(n - 2);\n"
        "}\n";
    AnalysisReport *report = varnel_analyze_source(text, NULL, NULL);
    CHECK(report != NULL);
    CHECK(report->file_count == 1);
    CHECK(strcmp(report->files[0]->path, "<string>") == 0);
    CHECK(report->files[0]->line_count == 5);
    FunctionReport *function = report->files[0]->functions[0];
    CHECK(strcmp(function->name, "fib") == 0);
    CHECK(function->start_line == 1 && function->end_line == 4);
    CHECK(function->complexity_result->complexity == COMPLEXITY_O_2_N);
    CHECK(function->severity == SEVERITY_CRITICAL);
    CHECK(strcmp(complexity_class_to_string(analysis_worst_complexity(report)), "O(2^n)") == 0);
    CHECK(function_finding_count(function) == 1);
    Finding finding;
    CHECK(function_finding_at(function, 0, &finding) == 0 && strcmp(finding.rule_id, VARNEL_RULE_MEMOIZABLE) == 0);
    CHECK(report_format_find("json") != NULL && strcmp(varnel_version(), report->version) == 0);
    char *json = render_json(report);
    CHECK(json != NULL && strstr(json, "\"fib\": {") != NULL);
    free(json);
    analysis_report_free(report);
    return 0;
}
