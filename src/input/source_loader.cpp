// Loading sources: whole files, in-memory texts and directory scans.
#include "input/source_loader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/growth.h"

namespace {

using varnel::Owned;

int count_lines(const char *text, size_t length) {
    int lines = 1;
    const char *end = text + length;
    for (const char *p = text; p < end; p++) {
        p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (p == nullptr) break;
        lines++;
    }
    return lines;
}

void close_file(std::FILE *file) { std::fclose(file); }
void close_dir(DIR *dir) { closedir(dir); }

using OwnedSource = Owned<Source, source_free>;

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
char *accepted_path(const char *dir, const char *name, const char *const *extensions,
                    size_t extension_count) {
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

}  // namespace

extern "C" {

Source *source_load(const char *path) {
    if (path == nullptr) return nullptr;
    // Only regular files: a FIFO without a writer would block the open.
    struct stat status {};
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    Owned<std::FILE, close_file> file(std::fopen(path, "rb"));
    if (!file) return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    OwnedSource source(static_cast<Source *>(std::calloc(1, sizeof(Source))));
    if (!source) return nullptr;
    source->path = varnel::copy_text(path);
    source->text = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
    if (source->path == nullptr || source->text == nullptr) return nullptr;
    size_t read = std::fread(source->text, 1, static_cast<size_t>(size), file.get());
    source->text[read] = '\0';
    source->length = read;
    source->line_count = count_lines(source->text, read);
    return source.release();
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

Source **source_scan_directory(const char *dir_path, const char *const *extensions,
                               size_t extension_count) {
    if (dir_path == nullptr) return nullptr;
    size_t count = 0;
    {
        Owned<DIR, close_dir> dir(opendir(dir_path));
        if (!dir) return nullptr;
        while (const dirent *entry = readdir(dir.get())) {
            char *joined = accepted_path(dir_path, entry->d_name, extensions, extension_count);
            if (joined != nullptr) count++;
            std::free(joined);
        }
    }
    Source **sources = static_cast<Source **>(std::calloc(count + 1, sizeof(Source *)));
    if (sources == nullptr) return nullptr;
    Owned<DIR, close_dir> dir(opendir(dir_path));
    if (!dir) {
        std::free(sources);
        return nullptr;
    }
    size_t held = 0;
    while (held < count) {
        const dirent *entry = readdir(dir.get());
        if (entry == nullptr) break;
        varnel::OwnedText joined(accepted_path(dir_path, entry->d_name, extensions, extension_count));
        if (!joined) continue;
        Source *source = source_load(joined.get());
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
