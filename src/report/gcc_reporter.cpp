// Compiler-style lines: "path:line:1: level: message [rule-id]".
#include "report/gcc_reporter.h"

#include <cstdio>

#include "report/display.h"
#include "report/findings.h"
#include "report/levels.h"

namespace {

using varnel::severity_level;

// The start of a line: where, and how bad.
void begin(std::FILE *out, const FileReport *file, int line, Severity severity) {
    display_write(out, file->path);
    std::fprintf(out, ":%d:1: %s: ", line > 0 ? line : 1, severity_level(severity));
}

void write_function(std::FILE *out, const FileReport *file, const FunctionReport *function, Severity least,
                    ComplexityClass threshold) {
    const ComplexityResult *result = function->complexity_result;
    // The function's own line: its class against the threshold.
    Severity by_class = varnel::class_severity(result != nullptr ? result->complexity : COMPLEXITY_UNKNOWN, threshold);
    if (by_class >= least) {
        begin(out, file, function->start_line, by_class);
        std::fputc('\'', out);
        display_write(out, function->name);
        std::fprintf(out, "' is %s", result != nullptr ? complexity_class_to_string(result->complexity) : "Unknown");
        if (result != nullptr && result->bound != nullptr) {
            std::fputs(" (bound ", out);
            display_write(out, result->bound);
            std::fprintf(out, ", confidence %.2f)", result->confidence);
        }
        std::fputs(" [" VARNEL_RULE_COMPLEXITY "]\n", out);
    }
    for (size_t i = 0, count = function_finding_count(function); i < count; i++) {
        Finding finding{};
        if (function_finding_at(function, i, &finding) != 0 || finding.severity < least) continue;
        begin(out, file, finding.start_line, finding.severity);
        display_write(out, finding.message);
        std::fputs(" [", out);
        display_write(out, finding.rule_id);
        std::fputs("]\n", out);
    }
}

}  // namespace

extern "C" {

int gcc_write(const AnalysisReport *report, const FormatOptions *options, std::FILE *stream) {
    if (report == nullptr || stream == nullptr) return -1;
    Severity least = options != nullptr && options->filtered ? options->min_severity : SEVERITY_WARNING;
    ComplexityClass threshold = varnel::options_threshold(options);
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        for (size_t e = 0; e < file->error_count; e++) {
            begin(stream, file, 1, SEVERITY_CRITICAL);
            display_write(stream, file->errors[e]);
            std::fputs(" [error]\n", stream);
        }
        for (size_t i = 0; i < file->function_count; i++) write_function(stream, file, file->functions[i], least, threshold);
    }
    return 0;
}

}  // extern "C"
