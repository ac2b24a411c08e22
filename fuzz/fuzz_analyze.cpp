// libFuzzer target: analyses arbitrary bytes as C text under a file name
// taken from the input, and writes the report in every format into memory.
// The first line of the input (up to 255 bytes) is the file name; the rest
// is the text. A name of odd length runs precise mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/api.h"
#include "report/display.h"
#include "report/formats.h"
#include "report/report.h"

namespace {

// Writes the report with every format into one memory stream.
void render_all(const AnalysisReport *report) {
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *stream = open_memstream(&buffer, &size);
    if (stream == nullptr) return;
    for (size_t i = 0; i < report_format_count(); i++) {
        const ReportFormat *format = report_format_at(i);
        FormatOptions options{true,  false,   false,   SEVERITY_INFO, COMPLEXITY_O_1,   COMPLEXITY_O_1,
                              false, nullptr, nullptr, nullptr,       REPORT_SORT_FILE, 0,
                              false, nullptr};
        format->write(report, &options, stream);
        for (size_t f = 0; f < report->file_count; f++) {
            if (report->files[f]->failure != nullptr) display_write(stream, report->files[f]->failure);
        }
    }
    std::fclose(stream);
    std::free(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *feed = std::memchr(bytes, '\n', size < 256 ? size : 256);
    size_t name_length = feed != nullptr ? static_cast<size_t>(static_cast<const char *>(feed) - bytes) : 0;
    std::string name(bytes, name_length);
    size_t skip = feed != nullptr ? name_length + 1 : 0;
    std::string text(bytes + skip, size - skip);
    Config *config = config_create_default();
    if (config == nullptr) return 0;
    config->precise = name.size() % 2 == 1;
    AnalysisReport *report = varnel_analyze_source(text.c_str(), name.empty() ? "fuzz.c" : name.c_str(), config);
    config_free(config);
    if (report == nullptr) return 0;
    render_all(report);
    analysis_report_free(report);
    return 0;
}
