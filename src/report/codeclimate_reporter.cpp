// The Code Quality report, built in one string builder, or a file at a time.
#include "report/codeclimate_reporter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "analyzers/rules.h"
#include "report/findings.h"
#include "report/json_text.h"
#include "report/levels.h"
#include "report/locations.h"
#include "report/streamed.h"
#include "util/growth.h"
#include "util/string_builder.h"

namespace {

// Code Quality's severities: info, minor, major, critical, blocker.
const char *quality_severity(Severity severity) {
    // Only three of Code Quality's five severities are produced. Critical maps to "critical",
    // warning maps to "major", and every other level maps to "info", so "minor" and "blocker"
    // never appear.
    return severity == SEVERITY_CRITICAL ? "critical" : severity == SEVERITY_WARNING ? "major" : "info";
}

// Collects the JSON array's elements into sb across every file of a report. first decides whether
// the next element needs a leading comma. root makes paths relative. The single fingerprints
// object is shared by all issues, so the order of add calls is the order it sees.
struct Issues {
    StringBuilder *sb;
    std::string root;
    varnel::Fingerprints fingerprints;
    bool first = true;

    void add(const char *check, Severity severity, const char *description, const FileReport *file,
             const FunctionReport *function, int line, const varnel::SourceLines &lines) {
        // Only the first element goes without a comma, so the array stays valid JSON for any
        // number of issues, including none.
        sb_append(sb, first ? "\n  {" : ",\n  {");
        first = false;
        sb_append(sb, "\"description\": ");
        varnel::escape_json(sb, description);
        sb_append(sb, ", \"check_name\": ");
        varnel::escape_json(sb, check);
        // The fingerprint is built from the check, the function's name and the normalised text of
        // the line, not from the line number. next is called once per issue, in report order.
        std::string fingerprint = fingerprints.next(check, function->name, lines.normal(line));
        sb_append(sb, ", \"fingerprint\": ");
        varnel::escape_json(sb, fingerprint.c_str());
        sb_appendf(sb, ", \"severity\": \"%s\", \"location\": {\"path\": ", quality_severity(severity));
        bool relative = false;
        std::string path = varnel::path_from_root(file->path, root, relative);
        varnel::escape_json(sb, path.c_str());
        // A line of zero or below is reported as 1. For example, a finding with start_line 0 gets
        // "begin": 1.
        sb_appendf(sb, ", \"lines\": {\"begin\": %d}}}", line > 0 ? line : 1);
    }
};

void append_file(Issues &issues, const FileReport *file, const varnel::Thresholds &thresholds) {
    // Source lines are opened only when the file has functions. A file without functions can only
    // yield the failure issue below.
    varnel::SourceLines lines(file->function_count > 0 ? file->path : nullptr);
    // A file not analysed whole is an issue of its own, at its first line.
    if (file->failure != nullptr) {
        // kWhole is a value-initialised FunctionReport used as the "function" of the whole-file
        // issue, so add can still read function->name for the fingerprint.
        static const FunctionReport kWhole{};
        issues.add("error", SEVERITY_CRITICAL, file->failure, file, &kWhole, 1, lines);
    }
    for (size_t f = 0; f < file->function_count; f++) {
        const FunctionReport *function = file->functions[f];
        const ComplexityResult *result = function->complexity_result;
        ComplexityClass c = result != nullptr ? result->complexity : COMPLEXITY_UNKNOWN;
        Severity level = thresholds.rate(c);
        // Only a class rated above info gives an issue. Suppression index 0 is the function's own
        // class line, and findings start at 1.
        if (level != SEVERITY_INFO && !function_suppressed(function, 0)) {
            varnel::OwnedText message(varnel::format_text("'%s' is %s", function->name != nullptr ? function->name : "",
                                                          complexity_class_to_string(c)));
            // If format_text yields nothing, the description falls back to the bare class name.
            issues.add(VARNEL_RULE_COMPLEXITY, level, message ? message.get() : complexity_class_to_string(c), file,
                       function, function->start_line, lines);
        }
        for (size_t i = 0, count = function_finding_count(function); i < count; i++) {
            Finding finding{};
            // Findings that cannot be read or are suppressed are skipped, so gaps never break the
            // comma logic in add.
            if (function_finding_at(function, i, &finding) != 0 || finding.suppressed) continue;
            issues.add(finding.rule_id, finding.severity, finding.message, file, function, finding.start_line, lines);
        }
    }
}

// With no issues added, the output is "[]\n". Otherwise the closing bracket goes on its own line
// after the last element.
void append_end(StringBuilder *sb, const Issues &issues) { sb_append(sb, issues.first ? "]\n" : "\n]\n"); }

void free_builder(StringBuilder *sb) { sb_free(sb, nullptr); }

// The streamed form works one file at a time. add_file appends that file's issues and flushes them
// to section 0. finish then writes "[", the section, and the closing bracket to out. issues_ lives
// across files, so commas stay correct across the whole array.
class CodeClimateStream final : public varnel::StreamedWriter {
  public:
    explicit CodeClimateStream(const FormatOptions &options)
        : sb_(sb_create()), thresholds_(varnel::options_thresholds(&options)) {
        // issues_ is initialised with a null builder, so the builder pointer is set here after sb_
        // exists. sb_ is declared first and so is built first.
        issues_.sb = sb_.get();
        issues_.root = varnel::source_root_of(&options);
    }
    // made is false when sb_create failed. new_codeclimate_stream checks it before handing the
    // stream out.
    bool made() const { return sb_ != nullptr; }
    size_t section_count() const override { return 1; }
    bool add_file(const FileReport &file, const varnel::Sections &sections) override {
        append_file(issues_, &file, thresholds_);
        // Flushing after each file keeps the builder down to one file's issues. The section
        // collects them all.
        return varnel::flush_builder(sb_.get(), sections.at(0));
    }
    bool finish(const AnalysisReport &, const ReportTotals &, const varnel::Sections &sections,
                std::FILE *out) override {
        // The opening bracket must reach out before the section's copied elements, so it is
        // flushed on its own first.
        sb_append(sb_.get(), "[");
        if (!varnel::flush_builder(sb_.get(), out) || !sections.copy(0, out)) return false;
        // issues_.first is still true only if no file added an issue, which gives the empty-array
        // form.
        append_end(sb_.get(), issues_);
        return varnel::flush_builder(sb_.get(), out);
    }

  private:
    varnel::Owned<StringBuilder, free_builder> sb_;
    varnel::Thresholds thresholds_;
    Issues issues_{nullptr, {}, {}, true};
};

}  // namespace

namespace varnel {

StreamedWriter *new_codeclimate_stream(const FormatOptions &options) {
    std::unique_ptr<CodeClimateStream> stream(new (std::nothrow) CodeClimateStream(options));
    // Returns null when allocation fails or the builder could not be made. In the second case the
    // unique_ptr deletes the half-built stream.
    return stream != nullptr && stream->made() ? stream.release() : nullptr;
}

}  // namespace varnel

extern "C" {

// Builds the whole array in memory, then writes it in one go. Returns -1 for a null report or
// stream, a failed builder, or a null result from sb_to_string.
int codeclimate_write(const AnalysisReport *report, const FormatOptions *options, std::FILE *stream) {
    if (report == nullptr || stream == nullptr) return -1;
    varnel::Thresholds thresholds = varnel::options_thresholds(options);
    varnel::Owned<StringBuilder, free_builder> sb(sb_create());
    if (!sb) return -1;
    // Each call gets its own Fingerprints, so fingerprints from separate calls never depend on
    // each other.
    Issues issues{sb.get(), varnel::source_root_of(options), {}, true};
    sb_append(sb.get(), "[");
    for (size_t f = 0; f < report->file_count; f++) append_file(issues, report->files[f], thresholds);
    append_end(sb.get(), issues);
    const char *text = sb_to_string(sb.get());
    if (text == nullptr) return -1;
    std::fwrite(text, 1, std::strlen(text), stream);
    return 0;
}

}  // extern "C"
