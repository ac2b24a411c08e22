// What the code-review formats (SARIF, Code Quality) share: paths relative
// to a source root, and fingerprints that stay when lines move. Internal to
// the reporters.
#ifndef VARNEL_REPORT_LOCATIONS_H
#define VARNEL_REPORT_LOCATIONS_H

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "input/source_loader.h"
#include "report/formats.h"
#include "util/growth.h"
#include "util/paths.h"

namespace varnel {

// The working folder; "" when it cannot be told.
inline std::string working_folder() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// Where relative paths start: the options' source root or the working
// folder, absolute and without a trailing slash ("" for /).
inline std::string source_root_of(const FormatOptions *options) {
    std::string here = working_folder();
    std::string root = options != nullptr && options->source_root != nullptr ? options->source_root : "";
    if (root.empty()) root = here;
    if (root[0] != '/') root = here + "/" + root;
    return normal_path(root);
}

// path made absolute and plain; below root, relative to it (relative is
// then set).
inline std::string path_from_root(const char *path, const std::string &root, bool &relative) {
    std::string full = path != nullptr ? path : "";
    if (full.empty() || full[0] != '/') full = working_folder() + "/" + full;
    full = normal_path(full);
    relative = full.size() > root.size() && full.compare(0, root.size(), root) == 0 && full[root.size()] == '/';
    return relative ? full.substr(root.size() + 1) : full;
}

// A line of a file with its blanks taken out, so that indenting or moving
// it changes nothing; empty when the file cannot be read.
class SourceLines {
  public:
    explicit SourceLines(const char *path) : source_(path != nullptr ? source_load(path) : nullptr) {}
    std::string normal(int line) const {
        std::string out;
        if (!source_) return out;
        OwnedText text(source_get_line(source_.get(), line));
        for (const char *p = text ? text.get() : ""; *p != '\0'; p++) {
            if (*p != ' ' && *p != '\t' && *p != '\r') out += *p;
        }
        return out;
    }

  private:
    Owned<Source, source_free> source_;
};

inline uint64_t fnv1a(std::string_view text, uint64_t hash = 1469598103934665603ull) {
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Fingerprints from the rule, the function and the text of the finding's
// line; equal ones are told apart by their order ("hash:2").
class Fingerprints {
  public:
    std::string next(const char *rule, const char *function, const std::string &line) {
        uint64_t hash = fnv1a(rule != nullptr ? rule : "");
        hash = fnv1a(std::string_view("\0", 1), hash);
        hash = fnv1a(function != nullptr ? function : "", hash);
        hash = fnv1a(std::string_view("\0", 1), hash);
        hash = fnv1a(line, hash);
        char text[40];
        std::snprintf(text, sizeof text, "%016llx:%d", static_cast<unsigned long long>(hash), ++seen_[hash]);
        return text;
    }

  private:
    std::unordered_map<uint64_t, int> seen_;
};

}  // namespace varnel

#endif
