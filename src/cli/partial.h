// Partial results: what one shard of a run writes (-f partial) and what
// the merge reads back, as lines of text (docs/sharding.md).
#ifndef VARNEL_CLI_PARTIAL_H
#define VARNEL_CLI_PARTIAL_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.h"

namespace varnel::cli {

// What must be the same in every part of one run: the version, the mode
// and the settings that change a file's analysis, the inputs as given,
// and the number of shards.
struct PartialRun {
    bool precise = false;
    int threshold = 0;
    int critical_threshold = 0;
    bool metrics = false;
    int max_ccn = 0;
    int max_cognitive = 0;
    int max_nloc = 0;
    int max_params = 0;
    // Folders were read with their subfolders.
    bool recursive = false;
    int shard_count = 1;
    // The inputs, each with whether it was a folder.
    std::vector<std::pair<std::string, bool>> inputs;
    // A path of a list could not be read (told when the shard ran).
    bool unreadable = false;
};

// One part as it is written: the run, the shard, the files and the
// binary files left out, each with its place.
class PartialWriter {
  public:
    PartialWriter(const PartialRun &run, int shard) : run_(run), shard_(shard) {}
    void add_file(size_t place, const FileReport &file, const uint8_t *summaries, size_t summary_size);
    void add_skipped(size_t place, const char *path);
    // False when a file could not be packed (memory ran out).
    bool whole() const { return whole_; }
    // The part's text; false when it could not be written.
    bool write(std::FILE *out) const;

  private:
    PartialRun run_;
    int shard_;
    std::vector<std::string> lines_;
    size_t files_ = 0;
    size_t skipped_ = 0;
    bool whole_ = true;
};

// Every part of one run, read and checked.
struct MergedParts {
    PartialRun run;
    // The files in the order of their places (the reports owned until
    // handed to the merge), and the binary files left out.
    std::vector<VarnelPart> files;
    std::vector<std::vector<uint8_t>> summaries;
    std::vector<std::string> skipped;
    ~MergedParts();
};

// Reads the parts at paths into merged: false, with why in error, when a
// part cannot be read, is not a whole part of this version, or when the
// parts are not those of one run with every shard once.
bool read_parts(const std::vector<const char *> &paths, MergedParts &merged, std::string &error);

}  // namespace varnel::cli

#endif
