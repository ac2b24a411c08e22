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
#include <utility>
#include <vector>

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

// The lines of a file, read when first asked for: a line with its blanks
// taken out (so that indenting or moving it changes nothing), and where a
// construct starts on it. Empty (column 1) when the file cannot be read.
class SourceLines {
  public:
    explicit SourceLines(const char *path) : path_(path) {}
    std::string normal(int line) const {
        std::string out;
        std::string text = raw(line);
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\r') out += c;
        }
        return out;
    }
    // The 1-based column of the first whole-word token on line, else of
    // its first character that is no blank; 1 for an empty line.
    int column(int line, std::string_view token) const {
        std::string text = raw(line);
        auto word = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        };
        for (size_t at = token.empty() ? std::string::npos : text.find(token); at != std::string::npos;
             at = text.find(token, at + 1)) {
            bool starts = at == 0 || !word(text[at - 1]);
            bool ends = at + token.size() >= text.size() || !word(text[at + token.size()]);
            if (starts && ends) return static_cast<int>(at) + 1;
        }
        size_t first = text.find_first_not_of(" \t");
        return first == std::string::npos ? 1 : static_cast<int>(first) + 1;
    }

    // The text of line, without its line ending; the file is read and its
    // line starts found once. Empty outside the file.
    std::string raw(int line) const {
        if (!loaded_) {
            loaded_ = true;
            if (path_ != nullptr) source_.reset(source_load(path_));
            if (source_) {
                starts_.push_back(0);
                for (size_t i = 0; i < source_->length; i++) {
                    if (source_->text[i] == '\n') starts_.push_back(i + 1);
                }
            }
        }
        if (!source_ || line < 1 || static_cast<size_t>(line) > starts_.size()) return {};
        size_t start = starts_[static_cast<size_t>(line) - 1];
        size_t end =
            static_cast<size_t>(line) < starts_.size() ? starts_[static_cast<size_t>(line)] - 1 : source_->length;
        if (end > start && source_->text[end - 1] == '\r') end--;
        return std::string(source_->text + start, end > start ? end - start : 0);
    }

  private:
    const char *path_;
    mutable bool loaded_ = false;
    mutable Owned<Source, source_free> source_;
    mutable std::vector<size_t> starts_;
};

// Where on its line what a finding of rule names starts: the call an
// anti-pattern names, the loop a loop warning names, else the function's
// name for what is about the function (its class, its recursion), else
// the line's first character.
inline int construct_column(const SourceLines &lines, int line, std::string_view rule, const char *function,
                            const char *message) {
    constexpr std::pair<std::string_view, std::string_view> kCalls[] = {{"strcat_in_loop", "strcat"},
                                                                        {"realloc_in_loop", "realloc"},
                                                                        {"unsafe_gets", "gets"},
                                                                        {"strlen_in_loop_condition", "strlen"}};
    for (const auto &[id, call] : kCalls) {
        if (rule == id) return lines.column(line, call);
    }
    std::string_view text = message != nullptr ? message : "";
    if (text.substr(0, 13) == "Loop at line ") {
        for (std::string_view keyword : {"for", "while", "do"}) {
            int at = lines.column(line, keyword);
            if (at > 1 || lines.normal(line).substr(0, keyword.size()) == keyword) return at;
        }
    }
    if (rule == "unreachable" || rule == "data_structure") return lines.column(line, "");
    return lines.column(line, function != nullptr ? function : "");
}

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
