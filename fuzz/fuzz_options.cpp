// libFuzzer target: parses the input as the arguments after "analyze"
// (split at NUL bytes), as the command line does.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words{"varnel", "analyze"};
    std::string word;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(word);
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    varnel::cli::Options options;
    varnel::cli::parse_options(static_cast<int>(words.size()), argv.data(), options);
    return 0;
}
