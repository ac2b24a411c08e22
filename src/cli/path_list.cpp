// Splitting a list of paths.
#include "cli/path_list.h"

namespace varnel::cli {

bool split_path_list(std::string_view text, bool nul_separated, std::vector<std::string> &paths, std::string &error) {
    char separator = nul_separated ? '\0' : '\n';
    // The NUL check comes before any entry is added, so a refused list leaves paths as it was.
    if (!nul_separated) {
        size_t nul = text.find('\0');
        if (nul != std::string_view::npos) {
            error = "a NUL byte at byte " + std::to_string(nul) + " (a NUL-separated list is read with --files-from0)";
            return false;
        }
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view entry = text.substr(start, end - start);
        // Only lines drop a trailing carriage return; in a NUL-separated list it stays part of the
        // path.
        if (!nul_separated && !entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
        if (!entry.empty()) paths.emplace_back(entry);
        // A trailing separator ends the loop with no empty entry: "a\r\n\nb" yields "a" and "b".
        start = end + 1;
    }
    return true;
}

}  // namespace varnel::cli
