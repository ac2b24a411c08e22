#ifndef VARNEL_INPUT_SOURCE_LOADER_H
#define VARNEL_INPUT_SOURCE_LOADER_H

/* Loading C texts: one file, an in-memory text, or the matching files of a
 * directory. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One loaded text. path and text are owned; text holds length content bytes
 * followed by one NUL byte. line_count is 1 plus the number of line feeds,
 * or -1 when that is more than a line number can hold (INT_MAX). */
typedef struct Source {
    char *path;
    char *text;
    uint64_t length;
    int line_count;
} Source;

/* Loads a regular file whole; null when the path is null, is not a regular
 * file, cannot be read, or memory runs out. The caller owns the result. */
Source *source_load(const char *path);

/* A source over a text and name the caller keeps alive: neither is copied,
 * and the result must not be passed to source_free. */
Source source_borrowed(const char *text, const char *name);

/* As source_load; on failure *error (when given) receives the reason as an
 * errno value (EISDIR for a directory, EINVAL for other kinds of file,
 * ENOMEM when memory runs out), and 0 on success. */
Source *source_load_checked(const char *path, int *error);

/* Everything that can be read from an open descriptor (a pipe, a
 * terminal, standard input) up to its end, under the given name. Null on
 * failure, with the reason in *error (when given) as an errno value
 * (ENOMEM when memory runs out). The text grows in place, so reading takes
 * about as much memory as it holds. The caller owns the result. */
Source *source_read_descriptor(int fd, const char *name, int *error);

/* Wraps a copy of a NUL-terminated text; the path is name or "<string>".
 * Null for a null text or when memory runs out. */
Source *source_from_string(const char *text, const char *name);

/* Releases path, text and record; null is ignored. */
void source_free(Source *source);

/* A malloc'd copy of line n (1-based) without its line ending, or null. */
char *source_get_line(const Source *source, int line);

/* The joined paths ("dir/name") of the regular files of the directory (one
 * level deep) whose name ends in one of the suffixes, sorted by name in byte
 * order. A null-terminated array owned by the caller (source_list_free), or
 * null when the directory cannot be read or memory runs out. */
char **source_list_directory(const char *dir_path, const char *const *extensions, size_t extension_count);

/* Every regular file below dir_path, subfolders included, whose name ends
 * in one of the suffixes: folders named in exclude_dirs are skipped, and so
 * is every entry whose path relative to dir_path (or whose name) matches
 * one of the globs (fnmatch). Symbolic links below dir_path are not
 * followed (they lead out of the tree, into a loop, or to what the walk
 * reaches anyway), and no folder is entered twice. Sorted by
 * path in byte order. A null-terminated array owned by the caller
 * (source_list_free), or null when dir_path is not a readable directory or
 * memory runs out. */
char **source_list_tree(const char *dir_path, const char *const *extensions, size_t extension_count,
                        const char *const *exclude_dirs, size_t exclude_dir_count, const char *const *globs,
                        size_t glob_count);

/* A path below a walked tree that could not be read, and why: an errno
 * value, or SOURCE_TOO_DEEP for a folder nested deeper than
 * SOURCE_MAX_DEPTH levels below the tree's root. */
typedef struct SourceUnread {
    char *path;
    int error;
} SourceUnread;

enum { SOURCE_MAX_DEPTH = 256, SOURCE_TOO_DEEP = -1 };

/* As source_list_tree, and every folder or entry that could not be read
 * (listed, or its kind told) is noted in *unread, an array of *unread_count
 * records sorted by path, owned by the caller (source_unread_free). When
 * dir_path itself cannot be read, the result is null and it is the one
 * record. */
char **source_list_tree_noting(const char *dir_path, const char *const *extensions, size_t extension_count,
                               const char *const *exclude_dirs, size_t exclude_dir_count, const char *const *globs,
                               size_t glob_count, SourceUnread **unread, size_t *unread_count);

/* Releases the records and their paths; null is ignored. */
void source_unread_free(SourceUnread *unread, size_t count);

/* Whether an exclude glob leaves out the entry whose path relative to the
 * analysed folder is relative, whose name is name and whose path as listed
 * is full: the glob matches (fnmatch) the relative path or the name, or,
 * for an absolute glob, the absolute path. A leading "./" and trailing
 * slashes of the glob are not part of it ("./t", "t/" and "t" are alike). */
bool source_glob_excludes(const char *glob, const char *relative, const char *name, const char *full);

/* Releases every path of a listing, then the array; null is ignored. */
void source_list_free(char **paths);

/* Loads every file that source_list_directory lists, in its order; files
 * that cannot be loaded are left out. Returns a null-terminated array owned
 * by the caller (source_scan_free), or null when the directory cannot be
 * read. */
Source **source_scan_directory(const char *dir_path, const char *const *extensions, size_t extension_count);

/* Releases every source of a scan result, then the array; null is ignored. */
void source_scan_free(Source **sources);

#ifdef __cplusplus
}
#endif

#endif
