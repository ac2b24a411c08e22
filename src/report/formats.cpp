// The table of output formats.
#include "report/formats.h"

#include <cstring>
#include <iterator>

#include "report/gcc_reporter.h"
#include "report/html_full_reporter.h"
#include "report/html_reporter.h"
#include "report/json_reporter.h"
#include "report/sarif_reporter.h"
#include "report/terminal_reporter.h"

namespace {

constexpr ReportFormat kFormats[] = {
    {"terminal", OUTPUT_TERMINAL, terminal_write, nullptr, "", nullptr, "Error: Cannot write to %s\n"},
    {"html", OUTPUT_HTML, html_write, "varnel_report.html", "", "HTML report saved to: %s\n",
     "Error: Failed to save HTML report\n"},
    {"html-full", OUTPUT_HTML_FULL, html_full_write, "varnel_report.html", "", "HTML report saved to: %s\n",
     "Error: Failed to save HTML report\n"},
    {"json", OUTPUT_JSON, json_write, nullptr, "\n", "JSON report saved to: %s\n",
     "Error: Failed to save JSON report\n"},
    {"gcc", OUTPUT_GCC, gcc_write, nullptr, "", nullptr, "Error: Cannot write to %s\n"},
    {"sarif", OUTPUT_SARIF, sarif_write, nullptr, "", "SARIF log saved to: %s\n", "Error: Failed to save SARIF log\n"},
};

}  // namespace

extern "C" {

size_t report_format_count(void) { return std::size(kFormats); }

const ReportFormat *report_format_at(size_t index) { return index < std::size(kFormats) ? &kFormats[index] : nullptr; }

const ReportFormat *report_format_find(const char *name) {
    if (name == nullptr) return nullptr;
    for (const ReportFormat &format : kFormats) {
        if (std::strcmp(format.name, name) == 0) return &format;
    }
    return nullptr;
}

const ReportFormat *report_format_of(OutputFormat value) {
    for (const ReportFormat &format : kFormats) {
        if (format.format == value) return &format;
    }
    return nullptr;
}

}  // extern "C"

extern "C" void format_options_thresholds(FormatOptions *options, const Config *config) {
    if (options == nullptr) return;
    options->threshold = config != nullptr ? config->threshold : COMPLEXITY_O_N_SQUARED;
    options->critical_threshold = config != nullptr ? config->critical_threshold : COMPLEXITY_O_N_CUBED;
}
