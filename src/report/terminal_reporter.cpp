// The coloured terminal report: summary, files with their functions and
// findings, then the optimization suggestions.
#include "report/terminal_reporter.h"

#include <cstdio>

namespace {

constexpr const char *kReset = "\033[0m";
constexpr const char *kHeavyRule = "===============================================================";
constexpr const char *kLightRule = "---------------------------------------------------------------";

struct SeverityStyle {
    const char *colour;
    const char *label;
};

SeverityStyle style_of(Severity severity) {
    switch (severity) {
        case SEVERITY_INFO:
            return {"\033[32m", "INFO"};
        case SEVERITY_WARNING:
            return {"\033[33m", "WARNING"};
        case SEVERITY_CRITICAL:
            return {"\033[31m\033[1m", "CRITICAL"};
        default:
            return {kReset, "?"};
    }
}

void write_header(std::FILE *out, const AnalysisReport *report) {
    std::fprintf(out, "\033[1m\033[36m%s\033[0m\n", kHeavyRule);
    std::fprintf(out, "\033[1m  Varnel Analysis Report\033[0m (v%s)\n",
                 report->version != nullptr ? report->version : "0.1.0");
    std::fprintf(out, "\033[1m\033[36m%s\033[0m\n", kHeavyRule);
    std::fprintf(out, "  Files analyzed     : %d\n", static_cast<int>(report->file_count));
    std::fprintf(out, "  Functions analyzed : %d\n", analysis_total_functions(report));
    ComplexityClass worst = analysis_worst_complexity(report);
    std::fprintf(out, "  Worst complexity   : %s%s\033[0m\n",
                 static_cast<int>(worst) > 3 ? "\033[31m\033[1m" : "\033[32m", complexity_class_to_string(worst));
    std::fprintf(out, "  Total issues       : %d\n", analysis_total_issues(report));
    std::fprintf(out, "  Analysis time      : %.1f ms\n", report->duration_ms);
    std::fprintf(out, "\033[1m\033[36m%s\033[0m\n\n", kLightRule);
}

void write_function(std::FILE *out, const FunctionReport *function, bool verbose) {
    SeverityStyle style = style_of(function->severity);
    const ComplexityResult *result = function->complexity_result;
    std::fprintf(out, "  %s[%-8s]%s \033[1m%s\033[0m (L%d-%d) -> %s%s\033[0m\n", style.colour, style.label, kReset,
                 function->name, function->start_line, function->end_line, style.colour,
                 result != nullptr ? complexity_class_to_string(result->complexity) : "Unknown");
    if (verbose && result != nullptr) {
        for (size_t i = 0; i < result->explanation_count; i++) {
            std::fprintf(out, "    \033[2m- %s\033[0m -> %s\n",
                         complexity_class_to_string(result->explanations[i].complexity),
                         result->explanations[i].description);
        }
        for (size_t i = 0; i < result->warning_count; i++) {
            std::fprintf(out, "    \033[33m[!] Warning: %s\033[0m\n", result->warnings[i]);
        }
    }
    if (function->patterns != nullptr) {
        for (size_t i = 0; i < function->patterns->pattern_count; i++) {
            const PatternMatch &match = function->patterns->patterns[i];
            std::fprintf(out, "    \033[31m[!] Anti-Pattern: %s\033[0m (L%d): %s\n", match.name, match.start_line,
                         match.message);
            std::fprintf(out, "        Suggestion: %s\n", match.suggestion);
        }
    }
    if (function->dead_code != nullptr) {
        for (size_t i = 0; i < function->dead_code->finding_count; i++) {
            const DeadCodeFinding &finding = function->dead_code->findings[i];
            std::fprintf(out, "    \033[2m[dead code] %s\033[0m (L%d): %s\n", finding.kind, finding.start_line,
                         finding.message);
        }
    }
}

void write_suggestions(std::FILE *out, const AnalysisReport *report) {
    std::fprintf(out, "\033[1m\033[33mOptimization Suggestions:\033[0m\n");
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        for (size_t i = 0; i < file->function_count; i++) {
            const FunctionReport *function = file->functions[i];
            if (function->patterns != nullptr) {
                for (size_t p = 0; p < function->patterns->pattern_count; p++) {
                    const PatternMatch &match = function->patterns->patterns[p];
                    std::fprintf(out, "  \033[33m-\033[0m %s:%s (L%d): %s\n", file->path, function->name,
                                 match.start_line, match.suggestion);
                }
            }
            if (function->complexity_result != nullptr) {
                for (size_t w = 0; w < function->complexity_result->warning_count; w++) {
                    std::fprintf(out, "  \033[33m-\033[0m %s:%s: %s\n", file->path, function->name,
                                 function->complexity_result->warnings[w]);
                }
            }
        }
    }
    std::fprintf(out, "\n");
}

void write_report(std::FILE *out, const AnalysisReport *report, bool verbose) {
    write_header(out, report);
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        std::fprintf(out, "\033[1m\033[35m[File]\033[0m \033[1m%s\033[0m (%d lines)\n", file->path, file->line_count);
        for (size_t e = 0; e < file->error_count; e++) {
            std::fprintf(out, "  \033[31m[ERROR] %s\033[0m\n", file->errors[e]);
        }
        for (size_t i = 0; i < file->function_count; i++) write_function(out, file->functions[i], verbose);
        std::fprintf(out, "\n");
    }
    if (analysis_total_issues(report) > 0) write_suggestions(out, report);
}

}  // namespace

extern "C" {

int render_terminal(const AnalysisReport *report, bool verbose, const char *output_path) {
    if (report == nullptr) return 0;
    if (output_path == nullptr) {
        write_report(stdout, report, verbose);
        return 0;
    }
    std::FILE *out = std::fopen(output_path, "w");
    if (out == nullptr) {
        std::fprintf(stderr, "Error: Cannot write to %s\n", output_path);
        return -1;
    }
    write_report(out, report, verbose);
    // A failed write or close (a full disk) is a failed report too.
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    if (failed) {
        std::fprintf(stderr, "Error: Cannot write to %s\n", output_path);
        return -1;
    }
    return 0;
}

}  // extern "C"
