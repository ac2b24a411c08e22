// The lists of paths the command line reads (--files-from, --files-from0).
#ifndef VARNEL_CLI_PATH_LIST_H
#define VARNEL_CLI_PATH_LIST_H

#include <string>
#include <string_view>
#include <vector>

namespace varnel::cli {

// The paths of a list: one a line (a carriage return before the line feed
// dropped), or, when nul_separated, each ended by a NUL byte; empty
// entries are skipped. A NUL byte in a list of lines is refused (false,
// with the reason in error): such a list was meant for --files-from0, and
// reading it as lines would cut its paths short.
bool split_path_list(std::string_view text, bool nul_separated, std::vector<std::string> &paths, std::string &error);

}  // namespace varnel::cli

#endif
