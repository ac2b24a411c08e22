// The result cache: one entry a file, written whole and renamed into place.
//
// An entry is a header (a magic text, the key's digest, the sizes of the
// two parts, whether the report ended its run), the packed file report, the summaries, and a 64-bit check of
// all that came before; anything else is damaged. The check finds damage,
// not intent (whoever can write the folder can write any entry), so it is
// a fast hash rather than a digest.
#include "core/result_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/version.h"
#include "report/report_pack.h"
#include "util/growth.h"
#include "util/blake2b.h"
#include "util/sha256.h"

namespace varnel {

namespace {

constexpr char kMagic[16] = {'V', 'A', 'R', 'N', 'E', 'L', ' ', 'R', 'E', 'S', 'U', 'L', 'T', 'S', '3', '\n'};
// The header is the 16 magic bytes, the 32-byte key digest, then three 8-byte values (report size,
// summary size, fatal flag): 16 + 32 + 24 = 72 bytes, so find reads the sizes at offsets 48 and 56
// and the flag at 64.
constexpr size_t kHeader = sizeof kMagic + 32 + 8 + 8 + 8;
constexpr size_t kTrailer = 8;
constexpr const char *kSuffix = ".vr";
// Used when the configuration's cache_max_size is zero: 2^30 bytes, 1 GiB.
constexpr uint64_t kDefaultMaxSize = uint64_t{1} << 30;

// Writes value lowest byte first whatever the host order, so 0x0102 becomes 02 01 00 00 00 00 00
// 00; false when the buffer cannot grow.
bool put_u64(ByteBuffer &out, uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return out.append(bytes, 8);
}

// Reads back what put_u64 wrote; the caller must know that 8 bytes are there at at.
uint64_t get_u64(const uint8_t *at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; i--) value = (value << 8) | at[i];
    return value;
}

// Makes folder and the folders above it; true when it is there.
bool make_folder(const std::string &folder) {
    struct stat status {};
    // A path that exists counts only when it is a folder; a plain file of that name fails.
    if (stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
    size_t slash = folder.find_last_of('/');
    // The parent is made first, so that mkdir finds it; slash > 0 stops before the root of an
    // absolute path.
    if (slash != std::string::npos && slash > 0 && !make_folder(folder.substr(0, slash))) return false;
    // EEXIST counts as success, since another run may make the folder between the stat and the
    // mkdir.
    return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// The whole of a file, or false.
bool read_whole(const std::string &path, ByteBuffer &bytes) {
    // With O_NOFOLLOW an entry that is a symbolic link fails to open and is treated as missing.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat status {};
    bool read_all =
        fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && bytes.room(static_cast<size_t>(status.st_size));
    if (read_all) {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t got = 0;
        // read may return less than asked, so it loops; EINTR is retried, and 0 (the file shrank)
        // ends with false.
        while (read_all && got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            read_all = n > 0;
            if (n > 0) got += static_cast<size_t>(n);
        }
    }
    close(fd);
    return read_all;
}

// The check of an entry: MurmurHash64A (Appleby) over its bytes.
uint64_t check_of(const uint8_t *bytes, size_t size) {
    constexpr uint64_t kMultiplier = 0xc6a4a7935bd1e995ull;
    constexpr int kShift = 47;
    uint64_t h = 0x9747b28c ^ (size * kMultiplier);
    // The bytes in whole 8-byte words: for 75 bytes, 72 go through the loop and 3 are left as the
    // tail.
    size_t whole = size - size % 8;
    for (size_t at = 0; at < whole; at += 8) {
        uint64_t k = 0;
        // memcpy avoids an unaligned load; the word is taken in host byte order.
        std::memcpy(&k, bytes + at, 8);
        k *= kMultiplier;
        k ^= k >> kShift;
        k *= kMultiplier;
        h ^= k;
        h *= kMultiplier;
    }
    uint64_t tail = 0;
    // Gathers the leftover bytes with the last one highest: a, b, c give c<<16 | b<<8 | a.
    for (size_t i = size % 8; i > 0; i--) tail = (tail << 8) | bytes[whole + i - 1];
    if (size % 8 != 0) {
        h ^= tail;
        h *= kMultiplier;
    }
    h ^= h >> kShift;
    h *= kMultiplier;
    h ^= h >> kShift;
    return h;
}

}  // namespace

ResultCache::ResultCache(const Config &config, int nesting_bound) : config_(config), nesting_bound_(nesting_bound) {
    // With no folder, ready_ stays false and every method returns at once.
    if (config.cache_dir == nullptr || config.cache_dir[0] == '\0') return;
    folder_ = config.cache_dir;
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    // Entries are read, made, renamed and listed, so the folder needs read, write and search
    // access.
    ready_ = make_folder(folder_) && access(folder_.c_str(), R_OK | W_OK | X_OK) == 0;
    // errno may be zero here, when the path is an existing non-folder; EIO's text is given then.
    if (!ready_) note("The cache folder '" + folder_ + "' cannot be used: " + std::strerror(errno != 0 ? errno : EIO));
}

void ResultCache::start_key(Blake2b &digest, const char *path) const {
    // Every setting a file's report depends on, in one line of text.
    char settings[256];
    // The sizes of FileReport and FunctionReport are part of the key, so a build with another
    // layout never reads these entries.
    std::snprintf(settings, sizeof settings,
                  "varnel results 3\n%s records=%zu,%zu\nprecise=%d metrics=%d threshold=%d critical=%d limit=%d "
                  "dead=%d patterns=%d structures=%d check=%d verbose=%d ccn=%d cognitive=%d nloc=%d params=%d "
                  "nesting=%d\n",
                  varnel_version(), sizeof(FileReport), sizeof(FunctionReport), config_.precise, config_.metrics,
                  static_cast<int>(config_.threshold), static_cast<int>(config_.critical_threshold),
                  config_.reserved_limit, config_.enable_dead_code, config_.enable_patterns,
                  config_.enable_data_structures, config_.reserved_check, config_.verbose, config_.max_ccn,
                  config_.max_cognitive, config_.max_nloc, config_.max_params, nesting_bound_);
    blake2b_init(&digest, sizeof(CacheKey::digest));
    blake2b_add(&digest, settings, std::strlen(settings));
    if (path == nullptr) path = "";
    // The path's NUL is hashed too, so path "a" with text "bc" keys apart from path "ab" with text
    // "c".
    blake2b_add(&digest, path, std::strlen(path) + 1);
}

CacheKey ResultCache::key_of(const Source &source) const {
    Blake2b digest;
    start_key(digest, source.path);
    blake2b_add(&digest, source.text, static_cast<size_t>(source.length));
    CacheKey key{};
    blake2b_finish(&digest, key.digest);
    return key;
}

bool ResultCache::key_of_file(const char *path, CacheKey &key) const {
    // O_NONBLOCK keeps the open of a pipe from waiting; fstat then rejects anything not regular.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status {};
    bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    Blake2b digest;
    start_key(digest, path);
    // What the file held when it was opened, as a load reads it.
    auto remaining = static_cast<uint64_t>(regular ? status.st_size : 0);
    uint8_t block[16384];
    while (regular && remaining > 0) {
        ssize_t got = read(fd, block, remaining < sizeof block ? static_cast<size_t>(remaining) : sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        blake2b_add(&digest, block, static_cast<size_t>(got));
        remaining -= static_cast<uint64_t>(got);
    }
    close(fd);
    // A partial read never gives a key, so a half-hashed file cannot match an entry.
    if (!regular || remaining > 0) return false;
    blake2b_finish(&digest, key.digest);
    return true;
}

std::string ResultCache::path_of(const CacheKey &key) const {
    char hex[65];
    // The name is 64 hex characters of the key's digest; hex holds them and the terminating NUL.
    sha256_hex(key.digest, hex);
    return folder_ + "/" + hex + kSuffix;
}

void ResultCache::note(const std::string &text) const {
    if (config_.note == nullptr) return;
    // Keeps the note callback from running on two threads at once.
    std::lock_guard<std::mutex> guard(note_lock_);
    config_.note(config_.note_context, text.c_str());
}

bool ResultCache::find(const CacheKey &key, CacheHit &hit, bool packed) const {
    if (!ready_) return false;
    std::string path = path_of(key);
    ByteBuffer bytes;
    if (!read_whole(path, bytes)) return false;
    bool sound = bytes.size() >= kHeader + kTrailer && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
    uint64_t report_size = sound ? get_u64(bytes.data() + sizeof kMagic + 32) : 0;
    uint64_t summary_size = sound ? get_u64(bytes.data() + sizeof kMagic + 40) : 0;
    // Each size is bounded by the file size before they are added, so the sum cannot overflow;
    // e.g. 72 + 100 + 20 + 8 must equal exactly 200.
    sound = sound && report_size <= bytes.size() && summary_size <= bytes.size() &&
            kHeader + report_size + summary_size + kTrailer == bytes.size();
    if (sound)
        sound = check_of(bytes.data(), bytes.size() - kTrailer) == get_u64(bytes.data() + bytes.size() - kTrailer);
    // The digest in the header must match the key the file name came from.
    if (sound && std::memcmp(bytes.data() + sizeof kMagic, key.digest, 32) != 0) {
        // Sound, but made for another key: a file renamed by hand.
        sound = false;
    }
    // The report unpacked, or (sound by its check and key, made by a
    // build of this layout) kept as its bytes.
    FileReport *file = sound && !packed ? file_report_unpack(bytes.data() + kHeader, report_size) : nullptr;
    // With packed the report is not unpacked, so its bytes are vouched for by the check and the
    // key alone.
    if (!sound || (!packed && file == nullptr)) {
        note("The cache entry '" + path + "' is damaged; its file is analysed anew");
        // The damaged entry is removed so that the next keep writes it again.
        unlink(path.c_str());
        return false;
    }
    // Cleared first, so that summaries from an earlier use of hit are not kept.
    hit.summaries.clear();
    if (!hit.summaries.append(bytes.data() + kHeader + report_size, summary_size)) {
        file_report_free(file);
        return false;
    }
    if (packed) {
        // An empty report still gets a 1-byte block, so null here means only that memory ran out.
        hit.packed = static_cast<uint8_t *>(std::malloc(report_size > 0 ? report_size : 1));
        if (hit.packed == nullptr) return false;
        std::memcpy(hit.packed, bytes.data() + kHeader, report_size);
        hit.packed_size = report_size;
        // Without packed, fatal is read from the unpacked report instead.
        hit.fatal = get_u64(bytes.data() + sizeof kMagic + 48) != 0;
    }
    hit.file = file;
    // Its last use, for trimming the oldest.
    utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    return true;
}

void ResultCache::keep(const CacheKey &key, const FileReport &file, const uint8_t *summaries,
                       size_t summary_size) const {
    if (!ready_) return;
    uint8_t *packed = nullptr;
    size_t packed_size = 0;
    // A report that cannot be packed leaves the cache as it was.
    if (file_report_pack(&file, &packed, &packed_size) != 0) return;
    ByteBuffer bytes;
    bool made = bytes.append(kMagic, sizeof kMagic) && bytes.append(key.digest, 32) && put_u64(bytes, packed_size) &&
                put_u64(bytes, summary_size) && put_u64(bytes, file.fatal ? 1 : 0) &&
                bytes.append(packed, packed_size) && bytes.append(summaries, summary_size);
    std::free(packed);
    // The check goes over everything appended so far and is appended last.
    if (!made || !put_u64(bytes, check_of(bytes.data(), bytes.size()))) return;
    // The temporary name starts with a dot and lacks the suffix, so find and trim never see it;
    // mkstemp fills in the X's.
    std::string temporary = folder_ + "/.entry.XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return;
    bool written = true;
    for (size_t at = 0; written && at < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (n > 0) at += static_cast<size_t>(n);
    }
    // mkstemp creates the file readable by its owner only; this lets group and others read it.
    fchmod(fd, 0644);
    // close is checked as well, since a write error may show only when the file is closed.
    written = close(fd) == 0 && written;
    // rename within one folder replaces the entry in one step, so readers see the old entry or the
    // whole new one; on any failure the temporary file is removed.
    if (!written || rename(temporary.c_str(), path_of(key).c_str()) != 0) unlink(temporary.c_str());
}

void ResultCache::trim() const {
    if (!ready_) return;
    struct Entry {
        std::string path;
        struct timespec used;
        uint64_t size;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    DIR *folder = opendir(folder_.c_str());
    if (folder == nullptr) return;
    while (const dirent *entry = readdir(folder)) {
        std::string name = entry->d_name;
        // Only names longer than and ending in the suffix are entries.
        if (name.size() <= std::strlen(kSuffix) || name.compare(name.size() - 3, 3, kSuffix) != 0) continue;
        std::string path = folder_ + "/" + name;
        struct stat status {};
        // lstat skips links and anything not a regular file.
        if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        entries.push_back(Entry{path, status.st_mtim, static_cast<uint64_t>(status.st_size)});
        total += static_cast<uint64_t>(status.st_size);
    }
    closedir(folder);
    uint64_t most = config_.cache_max_size != 0 ? config_.cache_max_size : kDefaultMaxSize;
    if (total <= most) return;
    // Least recently used first; ties go by path so that the order is fixed.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.used.tv_sec != b.used.tv_sec) return a.used.tv_sec < b.used.tv_sec;
        if (a.used.tv_nsec != b.used.tv_nsec) return a.used.tv_nsec < b.used.tv_nsec;
        return a.path < b.path;
    });
    for (const Entry &entry : entries) {
        if (total <= most) break;
        // Only a removed entry lowers the total, so the loop may end with the folder still above
        // the limit.
        if (unlink(entry.path.c_str()) == 0) total -= entry.size;
    }
}

}  // namespace varnel
