#ifndef VARNEL_MODEL_CONFIG_H
#define VARNEL_MODEL_CONFIG_H

/* The settings of one analysis run. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "classes.h"
#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct FileReport;

// clang-format off
typedef VARNEL_ENUM(OutputFormat) {
    OUTPUT_TERMINAL = 0,
    OUTPUT_HTML = 1,
    OUTPUT_JSON = 2,
    OUTPUT_GCC = 3,
    OUTPUT_SARIF = 4,
    OUTPUT_HTML_FULL = 5,
    OUTPUT_CODECLIMATE = 6
} OutputFormat;
// clang-format on

/* Number of entries in DEFAULT_EXCLUDE_DIRS. */
#define DEFAULT_EXCLUDE_DIR_COUNT 15

/* Directory names a run may exclude; kept with the configuration. */
extern const char *const DEFAULT_EXCLUDE_DIRS[DEFAULT_EXCLUDE_DIR_COUNT];

/* One run's settings. The record owns output_path, both arrays and every
 * text in them; its creator releases it with config_free. */
typedef struct Config {
    ComplexityClass threshold;
    ComplexityClass critical_threshold;
    int reserved_limit;
    bool enable_dead_code;
    bool enable_patterns;
    bool enable_data_structures;
    bool reserved_check;
    OutputFormat output_format;
    char *output_path;
    bool reserved_output_flag;
    bool verbose;
    size_t extension_count;
    char **extensions;
    size_t exclude_dir_count;
    char **exclude_dirs;
    /* Precise mode: the complete tree and the analyses that see all of it
     * (false by default). */
    bool precise;
    /* Folders are analysed with their subfolders (false by default), leaving
     * out the exclude_dirs names and every path matching exclude_globs
     * (owned, none by default). */
    bool recursive;
    size_t exclude_glob_count;
    char **exclude_globs;
    /* How many files are analysed at once, each whole on one thread; 1 (the
     * default) analyses them one after the other on the caller's thread.
     * The report is the same for every value. */
    int jobs;
    /* The measures other tools report (analyzers/metrics.h) added to every
     * function as fields (false by default), and the limits above which a
     * function gets a finding (0: none). */
    bool metrics;
    int max_ccn;
    int max_cognitive;
    int max_nloc;
    int max_params;
    /* Called (when set) on the caller's thread as each file's analysis is
     * taken, in report order, with the file's path: for progress. */
    void (*file_done)(void *context, const char *path);
    void *file_done_context;
    /* The folder that keeps each file's results between runs (owned; null,
     * the default, for none), and the most bytes it may hold (0: 1 GiB);
     * see config_set_cache. */
    char *cache_dir;
    uint64_t cache_max_size;
    /* Called (when set) with each note of the run, such as a cache entry
     * that was damaged and is made anew; from any thread, one at a time. */
    void (*note)(void *context, const char *text);
    void *note_context;
    /* A shard of the run: with shard_count above 1, only the files whose
     * path below the folder given (or, for a file given, its path as
     * given) falls into shard number shard_index (1 to shard_count) by a
     * stable hash are analysed; 0 for all. */
    int shard_index;
    int shard_count;
    /* When partial is set, each file's results go to it in report order
     * instead of into the report: the file's place in the whole run (the
     * same in every shard; the order to merge in), its report as its
     * analysis left it (lent for the call) and, in precise mode, its
     * summaries (lent); a binary file left out goes to partial_skipped
     * with its place. The whole-program pass is left to the merge. */
    void (*partial)(void *context, size_t place, const struct FileReport *file, const uint8_t *summaries,
                    size_t summary_size);
    void (*partial_skipped)(void *context, size_t place, const char *path);
    void *partial_context;
} Config;

/* Adds a copy of glob to the configuration's exclude_globs. 0, or -1 when
 * memory runs out (nothing changes then). */
VARNEL_API int config_add_exclude_glob(Config *config, const char *glob);

/* Keeps each file's results in a copy of dir between runs, the oldest
 * dropped when they hold more than max_size bytes (0: 1 GiB); a null dir
 * keeps none. 0, or -1 when memory runs out (nothing changes then). */
VARNEL_API int config_set_cache(Config *config, const char *dir, uint64_t max_size);

/* A new record with the built-in defaults, or null when it cannot be
 * allocated. A list that cannot be allocated is left empty. */
VARNEL_API Config *config_create_default(void);

/* Releases the record and everything it owns; null is ignored. */
VARNEL_API void config_free(Config *config);

#ifdef __cplusplus
}
#endif

#endif
