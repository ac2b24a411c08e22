/* A C program that embeds the analyzer, built against an installed copy.
 * It defines names of the library's own utilities itself: the installed
 * library exports its interface alone, so they cannot clash. */
#include <stdio.h>
#include <string.h>

#include <varnel/core/api.h>
#include <varnel/report/report.h>

int sb_append(const char *text) { return (int)strlen(text); }
int vector_push(int value) { return value + 1; }
int hashmap_put(int key) { return key * 2; }
int source_load(void) { return 3; }
int ts_parse_c(void) { return 4; }
int ts_parser_new(void) { return 5; }

int main(void) {
    AnalysisReport *report =
        varnel_analyze_source("int f(int n) { int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n", "f.c", NULL);
    if (report == NULL || report->file_count != 1 || report->files[0]->function_count != 1) return 1;
    if (sb_append("ab") + vector_push(1) + hashmap_put(1) + source_load() + ts_parse_c() + ts_parser_new() != 18) {
        return 1;
    }
    printf("%s\n", complexity_class_to_string(report->files[0]->functions[0]->complexity_result->complexity));
    analysis_report_free(report);
    return 0;
}
