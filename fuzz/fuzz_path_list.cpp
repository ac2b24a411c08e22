// libFuzzer target: splits the input as a list of paths, both ways, and
// checks what the split promises: no empty path, no separator inside one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/path_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    for (bool nul : {false, true}) {
        std::vector<std::string> paths;
        std::string error;
        bool split = varnel::cli::split_path_list(text, nul, paths, error);
        if (!split && (nul || text.find('\0') == std::string_view::npos || error.empty())) std::abort();
        for (const std::string &path : paths) {
            if (path.empty() || path.find(nul ? '\0' : '\n') != std::string::npos) std::abort();
        }
    }
    return 0;
}
