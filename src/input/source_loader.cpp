// Loading sources: whole files, in-memory texts and directory scans.
#include "input/source_loader.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "util/growth.h"
#include "util/paths.h"

namespace {

using varnel::Owned;

// 1 plus the line feeds; -1 when that is beyond the range of a line number.
// Eight bytes at a time: the cost does not depend on how dense the line
// feeds are.
int count_lines(const char *text, size_t length) {
    constexpr uint64_t kFeeds = 0x0a0a0a0a0a0a0a0aull;
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    uint64_t lines = 1;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text + i, 8);
        uint64_t x = word ^ kFeeds;  // a zero byte where a line feed was
        uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        // One 0x80 per line feed: moved to 0x01 and summed into the top byte.
        lines += ((zero >> 7) * 0x0101010101010101ull) >> 56;
    }
    for (; i < length; i++) lines += text[i] == '\n' ? 1 : 0;
    return lines > static_cast<uint64_t>(INT_MAX) ? -1 : static_cast<int>(lines);
}

void close_dir(DIR *dir) { closedir(dir); }

// An open file descriptor, closed at the end of its scope.
struct Descriptor {
    int fd;
    ~Descriptor() { close(fd); }
};

// Why a file of this mode is not loaded: 0 for a regular file.
int not_regular_reason(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

using OwnedSource = Owned<Source, source_free>;

// One read, made again when a signal cut it short.
ssize_t read_some(int fd, char *into, size_t size) {
    ssize_t got = 0;
    do {
        got = ::read(fd, into, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

// A source whose text holds its read bytes: ended, measured, handed over.
Source *finish_text(OwnedSource &source, size_t read) {
    source->text[read] = '\0';
    source->length = read;
    source->line_count = count_lines(source->text, read);
    return source.release();
}

// "dir/name" as a malloc'd text, however long.
char *join_path(const char *dir, const char *name) {
    size_t dir_length = std::strlen(dir);
    size_t name_length = std::strlen(name);
    char *joined = static_cast<char *>(std::malloc(dir_length + name_length + 2));
    if (joined == nullptr) return nullptr;
    std::memcpy(joined, dir, dir_length);
    joined[dir_length] = '/';
    std::memcpy(joined + dir_length + 1, name, name_length + 1);
    return joined;
}

bool suffix_accepted(const char *name, const char *const *extensions, size_t extension_count) {
    const char *dot = std::strrchr(name, '.');
    if (dot == nullptr || extensions == nullptr) return false;
    for (size_t i = 0; i < extension_count; i++) {
        if (varnel::text_equals(dot, extensions[i])) return true;
    }
    return false;
}

// The joined path of an accepted entry, or null when the entry is not
// accepted (or memory ran out).
char *accepted_path(const char *dir, const char *name, const char *const *extensions, size_t extension_count) {
    if (!suffix_accepted(name, extensions, extension_count)) return nullptr;
    char *joined = join_path(dir, name);
    if (joined == nullptr) return nullptr;
    struct stat status {};
    if (stat(joined, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::free(joined);
        return nullptr;
    }
    return joined;
}

// The state of one walk down a tree: the folders seen (by device and
// inode, against loops through bind mounts), the files found.
struct TreeWalk {
    const char *const *extensions;
    size_t extension_count;
    const char *const *exclude_dirs;
    size_t exclude_dir_count;
    const char *const *globs;
    size_t glob_count;
    struct Seen {
        dev_t dev;
        ino_t ino;
    };
    Seen *seen = nullptr;
    size_t seen_count = 0;
    size_t seen_capacity = 0;
    char **paths = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    SourceUnread *unread = nullptr;
    size_t unread_count = 0;
    size_t unread_capacity = 0;
    bool failed = false;

    ~TreeWalk() { std::free(seen); }

    // Notes a path that could not be read; the path is copied.
    void note(const char *path, int error) {
        char *copy = varnel::copy_text(path);
        if (copy == nullptr ||
            !varnel::append_grow(unread, unread_count, unread_capacity, size_t{4}, SourceUnread{copy, error})) {
            std::free(copy);
            failed = true;
        }
    }

    // Whether the folder was seen before; notes it when not.
    bool seen_before(const struct stat &status) {
        for (size_t i = 0; i < seen_count; i++) {
            if (seen[i].dev == status.st_dev && seen[i].ino == status.st_ino) return true;
        }
        if (!varnel::append_grow(seen, seen_count, seen_capacity, size_t{16}, Seen{status.st_dev, status.st_ino})) {
            failed = true;
            return true;
        }
        return false;
    }

    bool excluded(const char *relative, const char *name, const char *full, bool folder) const {
        if (folder) {
            for (size_t i = 0; i < exclude_dir_count; i++) {
                if (exclude_dirs[i] != nullptr && std::strcmp(exclude_dirs[i], name) == 0) return true;
            }
        }
        for (size_t i = 0; i < glob_count; i++) {
            if (globs[i] != nullptr && source_glob_excludes(globs[i], relative, name, full)) return true;
        }
        return false;
    }

    void add(char *path) {
        if (!varnel::append_grow(paths, count, capacity, size_t{16}, path)) {
            std::free(path);
            failed = true;
        }
    }

    void walk(const char *dir, const char *relative, int depth) {
        if (failed) return;
        if (depth > SOURCE_MAX_DEPTH) {
            note(dir, SOURCE_TOO_DEEP);
            return;
        }
        // The names first, sorted, so that which of two ways to one folder
        // or file is taken does not depend on the file system's order.
        char **names = nullptr;
        size_t name_count = 0;
        size_t name_capacity = 0;
        {
            Owned<DIR, close_dir> handle(opendir(dir));
            if (!handle) {
                note(dir, errno != 0 ? errno : EIO);
                return;
            }
            for (;;) {
                errno = 0;
                const dirent *entry = readdir(handle.get());
                if (entry == nullptr) {
                    // A listing cut short is a folder not read whole.
                    if (errno != 0) note(dir, errno);
                    break;
                }
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
                char *copy = varnel::copy_text(entry->d_name);
                if (copy == nullptr || !varnel::append_grow(names, name_count, name_capacity, size_t{16}, copy)) {
                    std::free(copy);
                    failed = true;
                    break;
                }
            }
        }
        std::sort(names, names + name_count, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
        for (size_t i = 0; i < name_count && !failed; i++) visit(dir, relative, names[i], depth);
        for (size_t i = 0; i < name_count; i++) std::free(names[i]);
        std::free(names);
    }

    void visit(const char *dir, const char *relative, const char *name, int depth) {
        varnel::OwnedText full(join_path(dir, name));
        varnel::OwnedText rel(relative[0] != '\0' ? join_path(relative, name) : varnel::copy_text(name));
        if (!full || !rel) {
            failed = true;
            return;
        }
        struct stat status {};
        if (lstat(full.get(), &status) != 0) {
            // Gone since the listing is no fault; too long a path is one.
            if (errno != ENOENT) note(full.get(), errno);
            return;
        }
        // A link leads out of the tree or to what the walk reaches anyway.
        if (S_ISLNK(status.st_mode)) return;
        if (S_ISDIR(status.st_mode)) {
            if (excluded(rel.get(), name, full.get(), true) || seen_before(status)) return;
            walk(full.get(), rel.get(), depth + 1);
        } else if (S_ISREG(status.st_mode) && suffix_accepted(name, extensions, extension_count) &&
                   !excluded(rel.get(), name, full.get(), false)) {
            add(full.release());
        }
    }
};

}  // namespace

extern "C" {

bool source_glob_excludes(const char *glob, const char *relative, const char *name, const char *full) {
    if (glob == nullptr) return false;
    std::string pattern = glob;
    while (pattern.size() > 2 && pattern.compare(0, 2, "./") == 0) pattern.erase(0, 2);
    while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
    if (pattern.empty()) return false;
    if (pattern[0] == '/') {
        if (full == nullptr) return false;
        std::string absolute = full;
        if (absolute.empty() || absolute[0] != '/') {
            char cwd[4096];
            absolute = std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : "") + "/" + absolute;
        }
        return fnmatch(varnel::normal_path(pattern).c_str(), varnel::normal_path(absolute).c_str(), 0) == 0;
    }
    return (relative != nullptr && fnmatch(pattern.c_str(), relative, 0) == 0) ||
           (name != nullptr && fnmatch(pattern.c_str(), name, 0) == 0);
}

Source *source_load(const char *path) { return source_load_checked(path, nullptr); }

Source *source_load_checked(const char *path, int *error) {
    int ignored = 0;
    int &reason = error != nullptr ? *error : ignored;
    reason = 0;
    if (path == nullptr) {
        reason = EINVAL;
        return nullptr;
    }
    // Only regular files. The open does not wait for a FIFO's writer, and
    // the checks are made on what was opened.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (fd < 0) {
        reason = errno;
        // A name that is there but is no regular file is told as such.
        if (stat(path, &status) == 0) {
            if (int other = not_regular_reason(status.st_mode)) reason = other;
        }
        return nullptr;
    }
    Descriptor descriptor{fd};
    if (fstat(fd, &status) != 0) {
        reason = errno;
        return nullptr;
    }
    if (int other = not_regular_reason(status.st_mode)) {
        reason = other;
        return nullptr;
    }
    if (status.st_size < 0 || static_cast<uintmax_t>(status.st_size) >= SIZE_MAX) {
        reason = EFBIG;
        return nullptr;
    }
    auto size = static_cast<size_t>(status.st_size);
    OwnedSource source(static_cast<Source *>(std::calloc(1, sizeof(Source))));
    if (!source) {
        reason = ENOMEM;
        return nullptr;
    }
    source->path = varnel::copy_text(path);
    source->text = static_cast<char *>(std::malloc(size + 1));
    if (source->path == nullptr || source->text == nullptr) {
        reason = ENOMEM;
        return nullptr;
    }
    // What the file held when it was opened: a file growing meanwhile is
    // read up to that size.
    size_t read = 0;
    while (read < size) {
        ssize_t got = read_some(fd, source->text + read, size - read);
        if (got < 0) {
            reason = EIO;
            return nullptr;
        }
        if (got == 0) break;
        read += static_cast<size_t>(got);
    }
    return finish_text(source, read);
}

Source *source_from_string(const char *text, const char *name) {
    if (text == nullptr) return nullptr;
    OwnedSource source(static_cast<Source *>(std::calloc(1, sizeof(Source))));
    if (!source) return nullptr;
    size_t length = std::strlen(text);
    source->path = varnel::copy_text(name != nullptr ? name : "<string>");
    source->text = varnel::copy_bytes(text, length);
    if (source->path == nullptr || source->text == nullptr) return nullptr;
    source->length = length;
    source->line_count = count_lines(source->text, length);
    return source.release();
}

Source *source_read_descriptor(int fd, const char *name, int *error) {
    int ignored = 0;
    int &reason = error != nullptr ? *error : ignored;
    reason = 0;
    OwnedSource source(static_cast<Source *>(std::calloc(1, sizeof(Source))));
    if (!source || (source->path = varnel::copy_text(name != nullptr ? name : "<stdin>")) == nullptr) {
        reason = ENOMEM;
        return nullptr;
    }
    size_t capacity = 0;
    size_t read = 0;
    for (;;) {
        // One byte is always kept free for the closing NUL.
        if (capacity - read < 2) {
            size_t grown = capacity < 65536 ? 65536 : capacity + capacity / 2;
            if (grown < capacity) {
                reason = ENOMEM;
                return nullptr;
            }
            auto *text = static_cast<char *>(std::realloc(source->text, grown));
            if (text == nullptr) {
                reason = ENOMEM;
                return nullptr;
            }
            source->text = text;
            capacity = grown;
        }
        ssize_t got = read_some(fd, source->text + read, capacity - read - 1);
        if (got < 0) {
            reason = errno != 0 ? errno : EIO;
            return nullptr;
        }
        if (got == 0) break;
        read += static_cast<size_t>(got);
    }
    return finish_text(source, read);
}

Source source_borrowed(const char *text, const char *name) {
    // The fields are writable in the record; a borrowed source is only read.
    Source source{};
    source.path = const_cast<char *>(name != nullptr ? name : "<string>");
    source.text = const_cast<char *>(text != nullptr ? text : "");
    source.length = std::strlen(source.text);
    source.line_count = count_lines(source.text, source.length);
    return source;
}

void source_free(Source *source) {
    if (source == nullptr) return;
    std::free(source->path);
    std::free(source->text);
    std::free(source);
}

char *source_get_line(const Source *source, int line) {
    if (source == nullptr || source->text == nullptr || line <= 0 || line > source->line_count) {
        return nullptr;
    }
    const char *p = source->text;
    for (int current = 1; current < line; p++) {
        if (*p == '\0') return nullptr;
        if (*p == '\n') current++;
    }
    if (*p == '\0') return nullptr;
    size_t length = 0;
    while (p[length] != '\n' && p[length] != '\0') length++;
    if (length > 0 && p[length - 1] == '\r') length--;
    return varnel::copy_bytes(p, length);
}

char **source_list_directory(const char *dir_path, const char *const *extensions, size_t extension_count) {
    if (dir_path == nullptr) return nullptr;
    Owned<DIR, close_dir> dir(opendir(dir_path));
    if (!dir) return nullptr;
    char **paths = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    auto release = [&] {
        for (size_t i = 0; i < count; i++) std::free(paths[i]);
        std::free(paths);
    };
    while (const dirent *entry = readdir(dir.get())) {
        char *joined = accepted_path(dir_path, entry->d_name, extensions, extension_count);
        if (joined == nullptr) continue;
        if (!varnel::append_grow(paths, count, capacity, size_t{16}, joined)) {
            std::free(joined);
            release();
            return nullptr;
        }
    }
    // The null entry; an empty listing still gets an array.
    if (!varnel::append_grow(paths, count, capacity, size_t{16}, static_cast<char *>(nullptr))) {
        release();
        return nullptr;
    }
    // Byte order of the names, so that every file system gives the same
    // report (all paths share the directory prefix).
    std::sort(paths, paths + count - 1, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    return paths;
}

char **source_list_tree(const char *dir_path, const char *const *extensions, size_t extension_count,
                        const char *const *exclude_dirs, size_t exclude_dir_count, const char *const *globs,
                        size_t glob_count) {
    SourceUnread *unread = nullptr;
    size_t unread_count = 0;
    char **paths = source_list_tree_noting(dir_path, extensions, extension_count, exclude_dirs, exclude_dir_count,
                                           globs, glob_count, &unread, &unread_count);
    source_unread_free(unread, unread_count);
    return paths;
}

char **source_list_tree_noting(const char *dir_path, const char *const *extensions, size_t extension_count,
                               const char *const *exclude_dirs, size_t exclude_dir_count, const char *const *globs,
                               size_t glob_count, SourceUnread **unread, size_t *unread_count) {
    if (unread == nullptr || unread_count == nullptr) return nullptr;
    *unread = nullptr;
    *unread_count = 0;
    if (dir_path == nullptr) return nullptr;
    TreeWalk tree{extensions, extension_count, exclude_dirs, exclude_dir_count, globs, glob_count};
    auto release = [&] {
        for (size_t i = 0; i < tree.count; i++) std::free(tree.paths[i]);
        std::free(tree.paths);
        tree.paths = nullptr;
        tree.count = 0;
    };
    struct stat status {};
    int error = 0;
    if (stat(dir_path, &status) != 0) {
        error = errno;
    } else if (!S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
    }
    if (error != 0) {
        tree.note(dir_path, error);
    } else {
        tree.seen_before(status);
        tree.walk(dir_path, "", 0);
        if (!tree.failed) tree.add(nullptr);
        if (tree.failed) release();
    }
    if (tree.paths != nullptr) {
        // Byte order of the whole paths: the same order on every file system.
        std::sort(tree.paths, tree.paths + tree.count - 1,
                  [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    }
    std::sort(tree.unread, tree.unread + tree.unread_count,
              [](const SourceUnread &a, const SourceUnread &b) { return std::strcmp(a.path, b.path) < 0; });
    *unread = tree.unread;
    *unread_count = tree.unread_count;
    return tree.paths;
}

void source_unread_free(SourceUnread *unread, size_t count) {
    if (unread == nullptr) return;
    for (size_t i = 0; i < count; i++) std::free(unread[i].path);
    std::free(unread);
}

void source_list_free(char **paths) {
    if (paths == nullptr) return;
    for (char **p = paths; *p != nullptr; p++) std::free(*p);
    std::free(paths);
}

Source **source_scan_directory(const char *dir_path, const char *const *extensions, size_t extension_count) {
    Owned<char *, source_list_free> paths(source_list_directory(dir_path, extensions, extension_count));
    if (!paths) return nullptr;
    size_t count = 0;
    while (paths.get()[count] != nullptr) count++;
    Source **sources = static_cast<Source **>(std::calloc(count + 1, sizeof(Source *)));
    if (sources == nullptr) return nullptr;
    size_t held = 0;
    for (size_t i = 0; i < count; i++) {
        Source *source = source_load(paths.get()[i]);
        if (source != nullptr) sources[held++] = source;
    }
    sources[held] = nullptr;
    return sources;
}

void source_scan_free(Source **sources) {
    if (sources == nullptr) return;
    for (Source **p = sources; *p != nullptr; p++) source_free(*p);
    std::free(sources);
}

}  // extern "C"
