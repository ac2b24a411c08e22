// What each folder named on the command line gave the run: so that a run
// that found nothing, or left subfolders out, says so.
#ifndef VARNEL_CLI_INPUTS_H
#define VARNEL_CLI_INPUTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace varnel::cli {

class InputTally {
  public:
    // A folder among the inputs.
    void add_folder(const char *path);
    // A file the run analysed (or tried to), by its path in the report.
    void count(const char *path);
    // Warns, on standard error, of each folder that gave no file (and how
    // many subfolders a run without -r did not enter), and notes the
    // subfolders left out of folders that gave some.
    // Quiet, only the warnings.
    void tell(bool recursive, bool quiet = false) const;

  private:
    struct Folder {
        std::string path;
        size_t files = 0;
    };
    std::vector<Folder> folders_;
};

}  // namespace varnel::cli

#endif
