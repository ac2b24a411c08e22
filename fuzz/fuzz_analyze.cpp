// libFuzzer target: analyses arbitrary bytes as C text and renders the
// report in all three formats.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/api.h"
#include "report/html_reporter.h"
#include "report/json_reporter.h"
#include "report/report.h"
#include "report/terminal_reporter.h"

namespace {

// One scratch file per fuzzing process for the file-writing reporters.
const std::string &scratch_path() {
    static const std::string path = [] {
        char pattern[] = "/tmp/varnel-fuzz-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    AnalysisReport *report = varnel_analyze_source(text.c_str(), "fuzz.c", nullptr);
    if (report == nullptr) return 0;
    const std::string &path = scratch_path();
    render_terminal(report, true, path.c_str());
    char *json = render_json(report);
    std::free(json);
    save_html_report(report, path.c_str());
    analysis_report_free(report);
    return 0;
}
