// Compiler-style lines: "path:line:column: level: message [rule-id]", the
// column where the construct the line names starts.
#include "report/gcc_reporter.h"

#include <cstdio>
#include <new>

#include "report/display.h"
#include "report/findings.h"
#include "report/levels.h"
#include "report/locations.h"
#include "report/streamed.h"

namespace {

using varnel::severity_level;

// The start of a line: where, and how bad.
void begin(std::FILE *out, const FileReport *file, int line, int column, Severity severity) {
    // The path goes through display_write, so control bytes in it are escaped and cannot split or
    // forge a line.
    display_write(out, file->path);
    std::fprintf(out, ":%d:%d: %s: ", line > 0 ? line : 1, column > 0 ? column : 1, severity_level(severity));
}

void write_function(std::FILE *out, const FileReport *file, const FunctionReport *function, Severity least,
                    const varnel::Thresholds &thresholds, const varnel::SourceLines &lines) {
    const ComplexityResult *result = function->complexity_result;
    // The function's own line: its class against the threshold.
    Severity by_class = thresholds.rate(result != nullptr ? result->complexity : COMPLEXITY_UNKNOWN);
    // The class line is written only when its rating is at or above least and suppression index 0
    // is not set.
    if (by_class >= least && !function_suppressed(function, 0)) {
        begin(out, file, function->start_line,
              varnel::construct_column(lines, function->start_line, VARNEL_RULE_COMPLEXITY, function->name, nullptr),
              by_class);
        std::fputc('\'', out);
        display_write(out, function->name);
        // A function with no result prints "Unknown". The bound and confidence follow only when a
        // bound exists.
        std::fprintf(out, "' is %s", result != nullptr ? complexity_class_to_string(result->complexity) : "Unknown");
        if (result != nullptr && result->bound != nullptr) {
            std::fputs(" (bound ", out);
            display_write(out, result->bound);
            std::fprintf(out, ", confidence %.2f)", result->confidence);
        }
        // Fields are appended inside one pair of parentheses, closed after the last. Two fields
        // give " (a x, b y)".
        for (size_t i = 0; i < function->field_count; i++) {
            std::fputs(i == 0 ? " (" : ", ", out);
            display_write(out, function->fields[i].label);
            std::fputc(' ', out);
            display_write(out, function->fields[i].text);
            if (i + 1 == function->field_count) std::fputc(')', out);
        }
        // The rule id is joined to the literal at compile time, so VARNEL_RULE_COMPLEXITY must
        // expand to a string literal.
        std::fputs(" [" VARNEL_RULE_COMPLEXITY "]\n", out);
    }
    for (size_t i = 0, count = function_finding_count(function); i < count; i++) {
        Finding finding{};
        // Findings use the same least filter as the class line, plus their own suppression flag.
        if (function_finding_at(function, i, &finding) != 0 || finding.severity < least || finding.suppressed) continue;
        begin(out, file, finding.start_line,
              varnel::construct_column(lines, finding.start_line, finding.rule_id, function->name, finding.message),
              finding.severity);
        display_write(out, finding.message);
        std::fputs(" [", out);
        display_write(out, finding.rule_id);
        std::fputs("]\n", out);
    }
}

void write_file(std::FILE *out, const FileReport *file, Severity least, const varnel::Thresholds &thresholds) {
    // File errors are written first, at 1:1 and critical, whatever least is.
    for (size_t e = 0; e < file->error_count; e++) {
        begin(out, file, 1, 1, SEVERITY_CRITICAL);
        display_write(out, file->errors[e]);
        std::fputs(" [error]\n", out);
    }
    // The source lines are loaded once per file and shared by every function's column lookups.
    varnel::SourceLines lines(file->path);
    for (size_t i = 0; i < file->function_count; i++) {
        write_function(out, file, file->functions[i], least, thresholds, lines);
    }
}

Severity least_severity(const FormatOptions *options) {
    // Without a filter, info lines are hidden and warning is the least shown.
    return options != nullptr && options->filtered ? options->min_severity : SEVERITY_WARNING;
}

// The lines a file at a time, into one section.
class GccStream final : public varnel::StreamedWriter {
  public:
    // Writes each file's lines straight into section 0. finish then only copies the section, since
    // the format has no header or footer.
    explicit GccStream(const FormatOptions &options)
        : least_(least_severity(&options)), thresholds_(varnel::options_thresholds(&options)) {}
    size_t section_count() const override { return 1; }
    bool add_file(const FileReport &file, const varnel::Sections &sections) override {
        write_file(sections.at(0), &file, least_, thresholds_);
        return true;
    }
    bool finish(const AnalysisReport &, const ReportTotals &, const varnel::Sections &sections,
                std::FILE *out) override {
        return sections.copy(0, out);
    }

  private:
    Severity least_;
    varnel::Thresholds thresholds_;
};

}  // namespace

namespace varnel {

// Returns null when allocation fails.
StreamedWriter *new_gcc_stream(const FormatOptions &options) { return new (std::nothrow) GccStream(options); }

}  // namespace varnel

extern "C" {

// Writes directly to stream, with no buffering. -1 is returned only for a null report or stream.
int gcc_write(const AnalysisReport *report, const FormatOptions *options, std::FILE *stream) {
    if (report == nullptr || stream == nullptr) return -1;
    Severity least = least_severity(options);
    varnel::Thresholds thresholds = varnel::options_thresholds(options);
    for (size_t f = 0; f < report->file_count; f++) write_file(stream, report->files[f], least, thresholds);
    return 0;
}

}  // extern "C"
