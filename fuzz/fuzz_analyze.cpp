// libFuzzer target: analyses C text under file names taken from the input,
// and writes the report in every format into memory.
// The first line of the input (up to 255 bytes) is the first file's name;
// the rest is the text. A form feed at a line's start begins another file
// (named after the first, numbered), so that calls cross files as in a
// program. A name of odd length runs precise mode; one that starts with
// 'm' also measures every function.
// The mutations work on C tokens (token_mutator.h) and, now and then, on
// bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/api.h"
#include "report/display.h"
#include "report/formats.h"
#include "report/report.h"
#include "token_mutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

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
    if (name.empty() || std::memchr(name.data(), '\0', name.size()) != nullptr) name = "fuzz.c";
    size_t skip = feed != nullptr ? name_length + 1 : 0;
    std::string text(bytes + skip, size - skip);
    // The files: the text cut at each form feed that starts a line.
    std::vector<std::string> texts;
    size_t start = 0;
    for (size_t at = 0; at <= text.size(); at++) {
        if (at == text.size() || (text[at] == '\f' && (at == 0 || text[at - 1] == '\n'))) {
            texts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < texts.size(); i++) names.push_back(i == 0 ? name : std::to_string(i) + "/" + name);
    std::vector<VarnelInput> inputs;
    for (size_t i = 0; i < texts.size(); i++) inputs.push_back(VarnelInput{names[i].c_str(), texts[i].c_str()});
    Config *config = config_create_default();
    if (config == nullptr) return 0;
    config->precise = name.size() % 2 == 1;
    config->metrics = name[0] == 'm';
    config->jobs = 1;
    AnalysisReport *report = varnel_analyze_inputs(inputs.data(), inputs.size(), config);
    config_free(config);
    if (report == nullptr) return 0;
    render_all(report);
    analysis_report_free(report);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned int seed) {
    varnel::fuzz::Random random(seed);
    std::string out = varnel::fuzz::mutate(std::string_view(reinterpret_cast<char *>(data), size), max_size, random,
                                           LLVMFuzzerMutate);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t *data1, size_t size1, const uint8_t *data2, size_t size2,
                                            uint8_t *out, size_t max_out_size, unsigned int seed) {
    varnel::fuzz::Random random(seed);
    std::string mixed =
        varnel::fuzz::cross_over(std::string_view(reinterpret_cast<const char *>(data1), size1),
                                 std::string_view(reinterpret_cast<const char *>(data2), size2), max_out_size, random);
    std::memcpy(out, mixed.data(), mixed.size());
    return mixed.size();
}
