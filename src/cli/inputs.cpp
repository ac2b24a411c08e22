// What each folder named on the command line gave the run.
#include "cli/inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/options.h"

namespace varnel::cli {

namespace {

// The subfolders of path (links to folders included): what a run without
// -r does not enter.
size_t subfolders(const std::string &path) {
    // A folder that cannot be opened counts as having no subfolders, so no note or count is given
    // for it.
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) return 0;
    size_t count = 0;
    while (const dirent *entry = readdir(dir)) {
        // "." and ".." are folders too and would add two to every count.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        std::string full = path + "/" + entry->d_name;
        struct stat status {};
        // stat follows links, so a link to a folder counts, while a broken link fails stat and
        // does not.
        if (stat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) count++;
    }
    closedir(dir);
    return count;
}

std::string plural(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void InputTally::add_folder(const char *path) { folders_.push_back(Folder{path, 0}); }

void InputTally::count(const char *path) {
    if (path == nullptr) return;
    std::string_view file = path;
    for (Folder &folder : folders_) {
        std::string_view prefix = folder.path;
        // A '/' must follow the prefix so "src" does not claim "src2/a.c". A prefix already ending
        // in '/', as "src/" for "src/a.c", matches as it is. A file counts for every input folder
        // it lies under.
        if (file.size() > prefix.size() && file.substr(0, prefix.size()) == prefix &&
            (file[prefix.size()] == '/' || prefix.back() == '/')) {
            folder.files++;
        }
    }
}

void InputTally::tell(bool recursive, bool quiet) const {
    for (const Folder &folder : folders_) {
        // Subfolders are only listed when -r is off; with -r nothing was left out.
        size_t left_out = recursive ? 0 : subfolders(folder.path);
        std::string name = shown(folder.path.c_str());
        if (folder.files == 0) {
            // Without -r and with two subfolders, the hint reads " (2 subfolders not entered;
            // subfolders are read with -r)".
            std::string entered = left_out > 0 ? plural(left_out, "subfolder", "subfolders") + " not entered; " : "";
            std::string hint = recursive ? "" : " (" + entered + "subfolders are read with -r)";
            std::fprintf(stderr, "Warning: no .c or .h files in '%s'%s\n", name.c_str(), hint.c_str());
        } else if (left_out > 0 && !quiet) {
            std::fprintf(stderr, "Note: %s of '%s' not entered (subfolders are read with -r)\n",
                         plural(left_out, "subfolder", "subfolders").c_str(), name.c_str());
        }
    }
}

}  // namespace varnel::cli
