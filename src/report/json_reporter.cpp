// The JSON document, built in one string builder.
#include "report/json_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/json_text.h"
#include "util/string_builder.h"
#include "util/utf8.h"

namespace {


const char *severity_word(Severity severity) {
    if (severity == SEVERITY_CRITICAL) return "critical";
    if (severity == SEVERITY_WARNING) return "warning";
    return "info";
}

void append_result(StringBuilder *sb, const ComplexityResult *result) {
    sb_appendf(sb, "          \"complexity\": \"%s\",\n", complexity_class_to_string(result->complexity));
    sb_appendf(sb, "          \"confidence\": %.2f,\n", result->confidence);
    // Precise mode only: the derived bound and the recurrence behind it.
    if (result->bound != nullptr) {
        sb_append(sb, "          \"bound\": ");
        varnel::escape_json(sb, result->bound);
        sb_append(sb, ",\n");
    }
    if (result->recurrence != nullptr) {
        sb_append(sb, "          \"recurrence\": ");
        varnel::escape_json(sb, result->recurrence);
        sb_append(sb, ",\n");
    }
    sb_append(sb, "          \"explanations\": [\n");
    for (size_t i = 0; i < result->explanation_count; i++) {
        const ComplexityExplanation &explanation = result->explanations[i];
        sb_append(sb, "            {\n");
        sb_appendf(sb, "              \"source\": \"%s\",\n", explanation.source);
        sb_appendf(sb, "              \"complexity\": \"%s\",\n", complexity_class_to_string(explanation.complexity));
        sb_appendf(sb, "              \"lineno\": %d,\n", explanation.line);
        sb_append(sb, "              \"description\": ");
        varnel::escape_json(sb, explanation.description);
        sb_append(sb, "\n            }");
        if (i + 1 < result->explanation_count) sb_append(sb, ",");
        sb_append(sb, "\n");
    }
    sb_append(sb, "          ],\n");
    sb_append(sb, "          \"warnings\": [");
    for (size_t i = 0; i < result->warning_count; i++) {
        if (i > 0) sb_append(sb, ", ");
        varnel::escape_json(sb, result->warnings[i]);
    }
    sb_append(sb, "],\n");
}

void append_function(StringBuilder *sb, const FunctionReport *function) {
    sb_append(sb, "        {\n");
    varnel::escape_json(sb, function->name);
    sb_append(sb, ": {\n");
    sb_appendf(sb, "          \"lineno\": %d,\n", function->start_line);
    sb_appendf(sb, "          \"end_lineno\": %d,\n", function->end_line);
    sb_appendf(sb, "          \"line_count\": %d,\n", function->line_count);
    if (function->complexity_result != nullptr) append_result(sb, function->complexity_result);
    sb_appendf(sb, "          \"severity\": \"%s\"\n", severity_word(function->severity));
    sb_append(sb, "        }}");
}

}  // namespace

extern "C" {

char *render_json(const AnalysisReport *report) {
    if (report == nullptr) return nullptr;
    StringBuilder *sb = sb_create();
    if (sb == nullptr) return nullptr;
    sb_append(sb, "{\n");
    sb_append(sb, "  \"tool\": \"Varnel\",\n");
    sb_appendf(sb, "  \"version\": \"%s\",\n", report->version);
    sb_appendf(sb, "  \"timestamp\": \"%s\",\n", report->timestamp);
    sb_appendf(sb, "  \"analysis_duration_ms\": %.1f,\n", report->duration_ms);
    sb_appendf(sb, "  \"total_files\": %zu,\n", report->file_count);
    sb_appendf(sb, "  \"total_functions\": %d,\n", analysis_total_functions(report));
    sb_appendf(sb, "  \"worst_complexity\": \"%s\",\n", complexity_class_to_string(analysis_worst_complexity(report)));
    sb_appendf(sb, "  \"total_issues\": %d,\n", analysis_total_issues(report));
    sb_append(sb, "  \"files\": [\n");
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        sb_append(sb, "    {\n");
        varnel::escape_json(sb, file->path);
        sb_append(sb, ": {\n");
        sb_appendf(sb, "      \"line_count\": %d,\n", file->line_count);
        sb_append(sb, "      \"functions\": [\n");
        for (size_t i = 0; i < file->function_count; i++) {
            append_function(sb, file->functions[i]);
            if (i + 1 < file->function_count) sb_append(sb, ",");
            sb_append(sb, "\n");
        }
        sb_append(sb, "      ]\n    }}");
        if (f + 1 < report->file_count) sb_append(sb, ",");
        sb_append(sb, "\n");
    }
    sb_append(sb, "  ]\n}\n");
    char *text = nullptr;
    sb_free(sb, &text);
    return text;
}

int json_write(const AnalysisReport *report, const FormatOptions *, std::FILE *stream) {
    if (stream == nullptr) return -1;
    char *text = render_json(report);
    if (text == nullptr) return -1;
    std::fwrite(text, 1, std::strlen(text), stream);
    std::free(text);
    return 0;
}

const char *save_json_report(const AnalysisReport *report, const char *path) {
    if (report == nullptr || path == nullptr) return nullptr;
    std::FILE *out = std::fopen(path, "w");
    if (out == nullptr) return nullptr;
    bool failed = json_write(report, nullptr, out) != 0;
    if (std::ferror(out) != 0) failed = true;
    if (std::fclose(out) != 0) failed = true;
    return failed ? nullptr : path;
}

}  // extern "C"
