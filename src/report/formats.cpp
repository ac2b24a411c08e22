// The table of output formats: a format is its writer's file and one row
// here.
#include "report/formats.h"

#include <cstring>
#include <iterator>

#include "report/codeclimate_reporter.h"
#include "report/gcc_reporter.h"
#include "report/html_full_reporter.h"
#include "report/html_reporter.h"
#include "report/json_reporter.h"
#include "report/sarif_reporter.h"
#include "report/streamed.h"
#include "report/terminal_reporter.h"

namespace {

// One format: what the interface shows of it, and its streamed writer (null
// for a format written whole only).
struct FormatRow {
    // This member is what the lookups hand out, by address. new_stream can therefore recognise its
    // own rows.
    ReportFormat format;
    // Null for the two HTML formats, which are written whole only.
    varnel::StreamedWriter *(*stream)(const FormatOptions &options);
};

// Row order is the order report_format_at walks. A lookup by name or by value returns the first
// matching row.
constexpr FormatRow kFormats[] = {
    {{"terminal", OUTPUT_TERMINAL, terminal_write, nullptr, "", nullptr, "Error: Cannot write to %s\n"},
     varnel::new_terminal_stream},
    {{"html", OUTPUT_HTML, html_write, "varnel_report.html", "", "HTML report saved to: %s\n",
      "Error: Failed to save HTML report\n"},
     nullptr},
    {{"html-full", OUTPUT_HTML_FULL, html_full_write, "varnel_report.html", "", "HTML report saved to: %s\n",
      "Error: Failed to save HTML report\n"},
     nullptr},
    {{"json", OUTPUT_JSON, json_write, nullptr, "\n", "JSON report saved to: %s\n",
      "Error: Failed to save JSON report\n"},
     varnel::new_json_stream},
    {{"gcc", OUTPUT_GCC, gcc_write, nullptr, "", nullptr, "Error: Cannot write to %s\n"}, varnel::new_gcc_stream},
    {{"sarif", OUTPUT_SARIF, sarif_write, nullptr, "", "SARIF log saved to: %s\n", "Error: Failed to save SARIF log\n"},
     varnel::new_sarif_stream},
    {{"codeclimate", OUTPUT_CODECLIMATE, codeclimate_write, nullptr, "", "Code Quality report saved to: %s\n",
      "Error: Failed to save Code Quality report\n"},
     varnel::new_codeclimate_stream},
};

}  // namespace

namespace varnel {

StreamedWriter *new_stream(const ReportFormat *format, const FormatOptions &options) {
    for (const FormatRow &row : kFormats) {
        // A row matches either by its address or by its OutputFormat value, so a copied
        // ReportFormat still finds its row.
        if (&row.format == format || (format != nullptr && row.format.format == format->format)) {
            // Null both for a format with no streamed writer and when its factory fails.
            return row.stream != nullptr ? row.stream(options) : nullptr;
        }
    }
    return nullptr;
}

}  // namespace varnel

extern "C" {

// Seven rows, counted from the array itself, so adding a row needs no other change.
size_t report_format_count(void) { return std::size(kFormats); }

const ReportFormat *report_format_at(size_t index) {
    return index < std::size(kFormats) ? &kFormats[index].format : nullptr;
}

// Names are matched exactly and case-sensitively.
const ReportFormat *report_format_find(const char *name) {
    if (name == nullptr) return nullptr;
    for (const FormatRow &row : kFormats) {
        if (std::strcmp(row.format.name, name) == 0) return &row.format;
    }
    return nullptr;
}

const ReportFormat *report_format_of(OutputFormat value) {
    for (const FormatRow &row : kFormats) {
        if (row.format.format == value) return &row.format;
    }
    return nullptr;
}

}  // extern "C"

extern "C" void format_options_thresholds(FormatOptions *options, const Config *config) {
    if (options == nullptr) return;
    // Without a configuration: zero, which the writers read as the default.
    options->threshold = config != nullptr ? config->threshold : COMPLEXITY_O_1;
    options->critical_threshold = config != nullptr ? config->critical_threshold : COMPLEXITY_O_1;
    // Without a configuration, precise is false.
    options->precise = config != nullptr && config->precise;
}
