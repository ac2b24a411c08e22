// The JSON document, built in one string builder, or a file at a time.
#include "report/json_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>
#include <new>

#include "report/json_text.h"
#include "report/streamed.h"
#include "util/growth.h"
#include "util/string_builder.h"
#include "util/utf8.h"

namespace {

// Any severity other than critical or warning reads as "info". These words differ from the level
// words used by the compiler-style and SARIF outputs.
const char *severity_word(Severity severity) {
    if (severity == SEVERITY_CRITICAL) return "critical";
    if (severity == SEVERITY_WARNING) return "warning";
    return "info";
}

// Writes keys at the indent of a function's inner object. Each line ends in a comma because
// append_function always writes "severity" after these, so none of them is the object's last key.
void append_result(StringBuilder *sb, const ComplexityResult *result) {
    sb_appendf(sb, "          \"complexity\": \"%s\",\n", complexity_class_to_string(result->complexity));
    sb_appendf(sb, "          \"confidence\": %.2f,\n", result->confidence);
    // Only where a bound was derived: the bound and the recurrence behind it.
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
        // Commas go between explanations only. With three explanations, commas follow entries 0
        // and 1, and entry 2 ends with just a newline.
        if (i + 1 < result->explanation_count) sb_append(sb, ",");
        sb_append(sb, "\n");
    }
    sb_append(sb, "          ],\n");
    sb_append(sb, "          \"warnings\": [");
    // Warnings go on one line with ", " between them. No warnings gives "[]".
    for (size_t i = 0; i < result->warning_count; i++) {
        if (i > 0) sb_append(sb, ", ");
        varnel::escape_json(sb, result->warnings[i]);
    }
    sb_append(sb, "],\n");
}

// Each function is an object with a single key, the function's name, whose value holds the
// details; hence the closing "}}". The estimate's keys appear only when there is a result. Fields
// are written as key and text, and their label is not written.
void append_function(StringBuilder *sb, const FunctionReport *function) {
    sb_append(sb, "        {\n");
    varnel::escape_json(sb, function->name);
    sb_append(sb, ": {\n");
    sb_appendf(sb, "          \"lineno\": %d,\n", function->start_line);
    sb_appendf(sb, "          \"end_lineno\": %d,\n", function->end_line);
    sb_appendf(sb, "          \"line_count\": %d,\n", function->line_count);
    if (function->complexity_result != nullptr) append_result(sb, function->complexity_result);
    for (size_t i = 0; i < function->field_count; i++) {
        sb_append(sb, "          ");
        varnel::escape_json(sb, function->fields[i].key);
        sb_append(sb, ": ");
        varnel::escape_json(sb, function->fields[i].text);
        sb_append(sb, ",\n");
    }
    // Written last and without a comma, it closes the object that every earlier line leaves open
    // with a trailing comma.
    sb_appendf(sb, "          \"severity\": \"%s\"\n", severity_word(function->severity));
    sb_append(sb, "        }}");
}

// The document up to the opening of its list of files.
// A precise run says so (a baseline knows its mode); the default one keeps
// its document as it always was.
void append_summary(StringBuilder *sb, const AnalysisReport *report, const ReportTotals &totals, bool precise) {
    // The totals come from the caller. The streamed path can then pass totals gathered file by
    // file instead of walking a whole report. The "mode" key appears only in precise runs.
    sb_append(sb, "{\n");
    sb_append(sb, "  \"tool\": \"Varnel\",\n");
    sb_appendf(sb, "  \"version\": \"%s\",\n", report->version);
    if (precise) sb_append(sb, "  \"mode\": \"precise\",\n");
    sb_appendf(sb, "  \"timestamp\": \"%s\",\n", report->timestamp);
    sb_appendf(sb, "  \"analysis_duration_ms\": %.1f,\n", report->duration_ms);
    sb_appendf(sb, "  \"total_files\": %zu,\n", totals.file_count);
    sb_appendf(sb, "  \"total_functions\": %d,\n", totals.function_count);
    sb_appendf(sb, "  \"worst_complexity\": \"%s\",\n", complexity_class_to_string(totals.worst_complexity));
    sb_appendf(sb, "  \"total_issues\": %d,\n", totals.issue_count);
    sb_append(sb, "  \"files\": [\n");
}

// One entry of the list of files, without the separator after it.
void append_file(StringBuilder *sb, const FileReport *file) {
    // Uses the same single-key shape as a function: the file's path is the key and the details are
    // its value. A null path is written as the JSON literal null.
    sb_append(sb, "    {\n");
    varnel::escape_json(sb, file->path);
    sb_append(sb, ": {\n");
    sb_appendf(sb, "      \"line_count\": %d,\n", file->line_count);
    // Only a file not analysed whole: why.
    if (file->failure != nullptr) {
        sb_append(sb, "      \"failure\": ");
        varnel::escape_json(sb, file->failure);
        sb_append(sb, ",\n");
    }
    sb_append(sb, "      \"functions\": [\n");
    for (size_t i = 0; i < file->function_count; i++) {
        append_function(sb, file->functions[i]);
        if (i + 1 < file->function_count) sb_append(sb, ",");
        sb_append(sb, "\n");
    }
    sb_append(sb, "      ]\n    }}");
}

// The end of the list of files and of the document.
void append_end(StringBuilder *sb, size_t file_count) {
    // The last file entry ends without a newline, because append_file writes none, so it is added
    // here. With no files the list is just "[\n  ]".
    if (file_count > 0) sb_append(sb, "\n");
    sb_append(sb, "  ]\n}\n");
}

// The document a file at a time: the list of files in one section.
class JsonStream final : public varnel::StreamedWriter {
  public:
    // sb_ is null when sb_create fails. made() reports this, and new_json_stream refuses such a
    // stream.
    explicit JsonStream(bool precise) : sb_(sb_create()), precise_(precise) {}
    bool made() const { return sb_ != nullptr; }
    size_t section_count() const override { return 1; }
    bool add_file(const FileReport &file, const varnel::Sections &sections) override {
        // count_ is the number of files added so far. The separator goes before every file but the
        // first, which keeps trailing commas out of the list.
        if (count_++ > 0) sb_append(sb_.get(), ",\n");
        append_file(sb_.get(), &file);
        // Each file's text goes to section 0 as soon as it is built. The builder therefore holds
        // one file at a time, not the whole list.
        return varnel::flush_builder(sb_.get(), sections.at(0));
    }
    bool finish(const AnalysisReport &run, const ReportTotals &totals, const varnel::Sections &sections,
                std::FILE *out) override {
        // The summary can only be written now that the totals are known. It goes to out first,
        // then the files collected in section 0 are copied after it, then the end. Any other order
        // would put the list outside the document's object.
        append_summary(sb_.get(), &run, totals, precise_);
        if (!varnel::flush_builder(sb_.get(), out) || !sections.copy(0, out)) return false;
        append_end(sb_.get(), count_);
        return varnel::flush_builder(sb_.get(), out);
    }

  private:
    // Frees the builder on destruction and discards its text.
    varnel::Owned<StringBuilder, [](StringBuilder *sb) { sb_free(sb, nullptr); }> sb_;
    size_t count_ = 0;
    bool precise_;
};

}  // namespace

namespace varnel {

StreamedWriter *new_json_stream(const FormatOptions &options) {
    // nothrow new gives nullptr on allocation failure. The unique_ptr deletes a stream whose
    // builder could not be made, so the caller gets either a working stream or nullptr.
    std::unique_ptr<JsonStream> stream(new (std::nothrow) JsonStream(options.precise));
    return stream != nullptr && stream->made() ? stream.release() : nullptr;
}

}  // namespace varnel

extern "C" {

namespace {

// Builds the whole document in memory, with totals computed up front by walking the report.
// sb_free hands the text out through text, and the caller frees it with free, as json_write does.
char *render(const AnalysisReport *report, bool precise) {
    if (report == nullptr) return nullptr;
    StringBuilder *sb = sb_create();
    if (sb == nullptr) return nullptr;
    append_summary(sb, report, analysis_report_totals(report), precise);
    for (size_t f = 0; f < report->file_count; f++) {
        if (f > 0) sb_append(sb, ",\n");
        append_file(sb, report->files[f]);
    }
    append_end(sb, report->file_count);
    char *text = nullptr;
    sb_free(sb, &text);
    return text;
}

}  // namespace

// Always renders in default mode, so the document never carries "mode".
char *render_json(const AnalysisReport *report) { return render(report, false); }

int json_write(const AnalysisReport *report, const FormatOptions *options, std::FILE *stream) {
    if (stream == nullptr) return -1;
    // Null options mean default mode. A null report makes render return nullptr, so the result is
    // -1.
    char *text = render(report, options != nullptr && options->precise);
    if (text == nullptr) return -1;
    // The count fwrite returns is not checked. save_json_report catches write failures through
    // ferror instead.
    std::fwrite(text, 1, std::strlen(text), stream);
    std::free(text);
    return 0;
}

const char *save_json_report(const AnalysisReport *report, const char *path) {
    if (report == nullptr || path == nullptr) return nullptr;
    std::FILE *out = std::fopen(path, "w");
    if (out == nullptr) return nullptr;
    // Passes null options, so a saved file is always in default mode.
    bool failed = json_write(report, nullptr, out) != 0;
    if (std::ferror(out) != 0) failed = true;
    if (std::fclose(out) != 0) failed = true;
    return failed ? nullptr : path;
}

}  // extern "C"
