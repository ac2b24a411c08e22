// libFuzzer target: the input as one or more parts of a sharded run (a
// 0x1f byte begins the next part), read as the merge reads them; parts that
// are read are merged and the report written, as the merge command does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/partial.h"
#include "core/api.h"
#include "report/formats.h"
#include "report/report.h"

// Cuts the input into pieces and writes each piece to its own memfd, so read_parts opens it
// through a /proc/self/fd path like an ordinary file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<int> descriptors;
    std::vector<std::string> names;
    size_t at = 0;
    // The input is cut at each 0x1f byte and pieces after the eighth are dropped. Because at may
    // equal the size, "a\x1fb" gives "a" and "b", "a\x1f" gives "a" and an empty piece, and an
    // empty input gives one empty piece.
    while (at <= text.size() && descriptors.size() < 8) {
        size_t end = text.find('\x1f', at);
        if (end == std::string::npos) end = text.size();
        int fd = memfd_create("part", 0);
        if (fd < 0) break;
        std::string piece = text.substr(at, end - at);
        // A short write aborts the run, so every part that is read holds exactly its piece.
        if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) std::abort();
        descriptors.push_back(fd);
        // The path resolves only while fd is open, and the descriptors are closed only after
        // reading and merging.
        names.push_back("/proc/self/fd/" + std::to_string(fd));
        at = end + 1;
    }
    std::vector<const char *> paths;
    // paths point into names, which must not grow after this point.
    for (const std::string &name : names) paths.push_back(name.c_str());
    varnel::cli::MergedParts merged;
    std::string error;
    if (varnel::cli::read_parts(paths, merged, error)) {
        // The parts' files must come back in strictly increasing place order; an equal or lower
        // place aborts.
        for (size_t i = 1; i < merged.files.size(); i++) {
            if (merged.files[i - 1].place >= merged.files[i].place) std::abort();
        }
        Config *config = config_create_default();
        if (config != nullptr) {
            // The merge runs in the mode recorded in the parts.
            config->precise = merged.run.precise;
            std::vector<const char *> skipped;
            // skipped points into merged.skipped, which lives until the function returns.
            for (const std::string &path : merged.skipped) skipped.push_back(path.c_str());
            AnalysisReport *report =
                varnel_merge(merged.files.data(), merged.files.size(), skipped.data(), skipped.size(), config);
            if (report != nullptr) {
                char *buffer = nullptr;
                size_t length = 0;
                std::FILE *out = open_memstream(&buffer, &length);
                FormatOptions options{true,  false,   false,   SEVERITY_INFO, COMPLEXITY_O_1,   COMPLEXITY_O_1,
                                      false, nullptr, nullptr, nullptr,       REPORT_SORT_FILE, 0,
                                      false, nullptr};
                if (out != nullptr) {
                    // Only the JSON writer runs on the merged report, and its output is thrown
                    // away.
                    report_format_of(OUTPUT_JSON)->write(report, &options, out);
                    std::fclose(out);
                }
                std::free(buffer);
                analysis_report_free(report);
            }
            config_free(config);
        }
    } else if (error.empty()) {
        std::abort();
    }
    for (int fd : descriptors) close(fd);
    return 0;
}
