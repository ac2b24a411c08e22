/* A C program that embeds the analyzer, built against an installed copy. */
#include <stdio.h>

#include "core/api.h"
#include "report/report.h"

int main(void) {
    AnalysisReport *report =
        varnel_analyze_source("int f(int n) { int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n", "f.c", NULL);
    if (report == NULL || report->file_count != 1 || report->files[0]->function_count != 1) return 1;
    printf("%s\n", complexity_class_to_string(report->files[0]->functions[0]->complexity_result->complexity));
    analysis_report_free(report);
    return 0;
}
