// The results of each file kept between runs, in a folder: one entry a
// file, named by the digest of what decides the file's analysis (its
// contents, its path, the version, the mode and the settings that change
// it). An entry holds the packed file report and, in precise mode, the
// file's summaries for the whole program; never the source text. Entries
// are written whole and renamed into place, so runs may share the folder;
// one that is damaged or was made for another key is noted and made anew.
#ifndef VARNEL_CORE_RESULT_CACHE_H
#define VARNEL_CORE_RESULT_CACHE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "input/source_loader.h"
#include "model/config.h"
#include "report/report.h"
#include "util/blake2b.h"
#include "util/bytes.h"

namespace varnel {

// The digest that names a file's entry (BLAKE2b-256).
struct CacheKey {
    uint8_t digest[32];
};

// What an entry gives back: the file report as the analysis left it, and
// the bytes of its summaries (empty outside precise mode).
struct CacheHit {
    FileReport *file = nullptr;
    // With find's packed: the report's packed bytes instead (malloc'd;
    // whoever takes them sets this to null), and whether that report
    // ended its run.
    uint8_t *packed = nullptr;
    size_t packed_size = 0;
    bool fatal = false;
    ByteBuffer summaries;
    CacheHit() = default;
    CacheHit(const CacheHit &) = delete;
    CacheHit &operator=(const CacheHit &) = delete;
    ~CacheHit() { std::free(packed); }
};

class ResultCache {
  public:
    // A cache in config's folder (made when missing); ready() tells
    // whether it can be used.
    ResultCache(const Config &config, int nesting_bound);
    ResultCache(const ResultCache &) = delete;
    ResultCache &operator=(const ResultCache &) = delete;

    bool ready() const { return ready_; }

    // The key of source analysed with this run's settings.
    CacheKey key_of(const Source &source) const;
    // The key of the regular file at path, read a block at a time (as
    // key_of gives it for the file loaded whole); false when it cannot be
    // read.
    bool key_of_file(const char *path, CacheKey &key) const;

    // The entry of key, when there is a sound one; a damaged or foreign
    // one is noted (through the configuration's note) and removed. False
    // also when memory runs out. With packed, the report is handed over as
    // the bytes it was kept in (for reports that are held packed anyway).
    bool find(const CacheKey &key, CacheHit &hit, bool packed = false) const;

    // Keeps file (not taken over) and its summaries as the entry of key;
    // quietly nothing when the entry cannot be written.
    void keep(const CacheKey &key, const FileReport &file, const uint8_t *summaries, size_t summary_size) const;

    // Drops the oldest entries (by last use) until the folder holds at
    // most the configured size.
    void trim() const;

  private:
    // Starts a key with the settings and the path.
    void start_key(Blake2b &digest, const char *path) const;
    std::string path_of(const CacheKey &key) const;
    void note(const std::string &text) const;

    const Config &config_;
    int nesting_bound_;
    std::string folder_;
    bool ready_ = false;
    // The notes of several threads come one at a time.
    mutable std::mutex note_lock_;
};

}  // namespace varnel

#endif
