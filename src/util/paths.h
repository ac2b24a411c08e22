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

}  // namespace varnel

#endif
