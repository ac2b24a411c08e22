// libFuzzer target: a report whose every text comes from the input (file
// path, function names, explanations, suggestions, warnings, findings,
// fields, failure), written in every format. The JSON report must read
// back as a baseline with the same functions, and the other JSON formats
// must parse as JSON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/baseline.h"
#include "report/formats.h"
#include "report/report.h"

namespace {

// The input's texts, cut at each 0x1f byte; missing ones are empty.
struct Texts {
    std::vector<std::string> parts;
    const char *at(size_t i) const { return i < parts.size() ? parts[i].c_str() : ""; }
};

// Whether the text is UTF-8 with no control characters: such a name comes
// back from the JSON report as it went in.
bool plain_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size() || c < 0x20 || c == 0x7f) return false;
        for (size_t k = 1; k < length; k++) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        }
        if (length > 1) return false;  // (the writers may escape any non-ASCII text)
        i += length;
    }
    return true;
}

AnalysisReport *build(const Texts &t, int lines) {
    AnalysisReport *report = analysis_report_create();
    FileReport *file = file_report_create(t.at(0), lines);
    for (int k = 0; k < 2; k++) {
        const char *name = t.at(1 + static_cast<size_t>(k));
        FunctionReport *function = function_report_create(name, 1 + k, lines);
        ComplexityResult *result = complexity_result_create(name, 1 + k);
        result->complexity = static_cast<ComplexityClass>((lines + k) % 10);
        result->confidence = 0.5;
        complexity_result_add_explanation(result, "loop", COMPLEXITY_O_N, 1 + k, t.at(3), t.at(4));
        complexity_result_set_callee(result, t.at(5));
        function->complexity_result = result;
        function->patterns = pattern_analysis_create(name);
        pattern_analysis_add(function->patterns, t.at(6), PATTERN_STRCAT_IN_LOOP, SEVERITY_WARNING, 1, 1, t.at(7),
                             t.at(8), t.at(9));
        function_report_add_field(function, t.at(10), t.at(11), t.at(12));
        function->severity = static_cast<Severity>(lines % 3);
        file_report_add_function(file, function);
    }
    if (t.at(13)[0] != '\0') file_report_set_failure(file, t.at(13), false);
    analysis_report_add_file(report, file);
    return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    Texts texts;
    std::string part;
    for (size_t i = 1; i < size; i++) {
        if (data[i] == 0x1f) {
            texts.parts.push_back(part);
            part.clear();
        } else if (data[i] != '\0') {
            part.push_back(static_cast<char>(data[i]));
        }
    }
    texts.parts.push_back(part);
    AnalysisReport *report = build(texts, 1 + data[0] % 40);
    for (size_t i = 0; i < report_format_count(); i++) {
        const ReportFormat *format = report_format_at(i);
        char *buffer = nullptr;
        size_t length = 0;
        std::FILE *stream = open_memstream(&buffer, &length);
        if (stream == nullptr) break;
        FormatOptions options{(data[0] & 1) != 0,
                              (data[0] & 2) != 0,
                              false,
                              SEVERITY_INFO,
                              COMPLEXITY_O_1,
                              COMPLEXITY_O_1,
                              false,
                              nullptr,
                              nullptr,
                              nullptr,
                              REPORT_SORT_FILE,
                              0,
                              false,
                              nullptr};
        format->write(report, &options, stream);
        std::fclose(stream);
        std::string_view name = format->name;
        std::string_view out(buffer, length);
        std::vector<varnel::BaselineFunction> functions;
        bool precise = false;
        std::string error;
        if (name == "json") {
            if (!varnel::read_baseline(out, functions, precise, error)) std::abort();
            if (functions.size() != 2) std::abort();
            for (size_t k = 0; k < 2; k++) {
                if (plain_utf8(texts.at(1 + k)) && functions[k].name != texts.at(1 + k)) std::abort();
            }
        } else if (name == "sarif" || name == "codeclimate") {
            // JSON, though not a report the gate reads.
            if (varnel::read_baseline(out, functions, precise, error) ||
                error != "not a Varnel JSON report (no \"files\" list)") {
                std::abort();
            }
        }
        std::free(buffer);
    }
    analysis_report_free(report);
    return 0;
}
