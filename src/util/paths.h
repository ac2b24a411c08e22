// Paths taken apart by their text alone.
#ifndef VARNEL_UTIL_PATHS_H
#define VARNEL_UTIL_PATHS_H

#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// An absolute path with "." and empty parts dropped and ".." taken back,
// without a trailing slash ("" for the root); the file system is not asked.
inline std::string normal_path(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

// The path from folder to path (both as normal_path leaves them): ".."
// for each part of folder below what they share, then the rest of path.
inline std::string relative_path(std::string_view folder, std::string_view path) {
    auto parts = [](std::string_view p) {
        std::vector<std::string_view> out;
        while (!p.empty()) {
            size_t slash = p.find('/');
            if (slash != 0) out.push_back(p.substr(0, slash));
            p = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
        }
        return out;
    };
    std::vector<std::string_view> from = parts(folder);
    std::vector<std::string_view> to = parts(path);
    size_t shared = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) shared++;
    std::string out;
    for (size_t i = shared; i < from.size(); i++) out += "../";
    for (size_t i = shared; i < to.size(); i++) {
        if (i > shared) out += '/';
        out += to[i];
    }
    return out;
}

}  // namespace varnel

#endif
