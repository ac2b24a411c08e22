// The run configuration and its defaults.
#include "model/config.h"

#include <cstdlib>

#include "util/growth.h"

extern "C" {

// Directory names every default configuration gets its own copies of through fill_list. The
// entries must match DEFAULT_EXCLUDE_DIR_COUNT, which also sizes the copy.
const char *const DEFAULT_EXCLUDE_DIRS[DEFAULT_EXCLUDE_DIR_COUNT] = {
    "__pycache__", ".git",        ".venv", "venv", "node_modules", ".tox",  ".eggs",  "dist",
    "build",       ".mypy_cache", ".svn",  ".hg",  "CMakeFiles",   ".idea", ".vscode"};
}

namespace {

constexpr const char *kDefaultExtensions[] = {".c", ".h"};

// Fills a list of copies of the given texts; an allocation failure leaves it
// empty.
void fill_list(char **&list, size_t &count, const char *const *texts, size_t n) {
    // calloc zeroes the slots, and the count becomes n only when the array itself was allocated.
    list = static_cast<char **>(std::calloc(n, sizeof(char *)));
    count = list == nullptr ? 0 : n;
    // Whatever copy_text returns is stored, and the count is not lowered per entry, so free_list
    // later passes every one of the n slots to std::free.
    for (size_t i = 0; i < count; i++) list[i] = varnel::copy_text(texts[i]);
}

void free_list(char **list, size_t count) {
    if (list == nullptr) return;
    for (size_t i = 0; i < count; i++) std::free(list[i]);
    std::free(list);
}

}  // namespace

extern "C" {

Config *config_create_default(void) {
    // calloc zeroes every field not set below, including cache_dir, exclude_globs and their
    // counts. config_free and config_set_cache free these fields before they are ever assigned,
    // which relies on them starting as null.
    auto *config = static_cast<Config *>(std::calloc(1, sizeof(Config)));
    if (config == nullptr) return nullptr;
    config->threshold = COMPLEXITY_O_N_SQUARED;
    config->critical_threshold = COMPLEXITY_O_N_CUBED;
    config->reserved_limit = 3;
    config->enable_dead_code = true;
    config->enable_patterns = true;
    config->enable_data_structures = true;
    config->reserved_check = true;
    config->output_format = OUTPUT_TERMINAL;
    config->output_path = nullptr;
    config->reserved_output_flag = true;
    config->verbose = false;
    config->jobs = 1;
    // 2 is the number of entries in kDefaultExtensions.
    fill_list(config->extensions, config->extension_count, kDefaultExtensions, 2);
    fill_list(config->exclude_dirs, config->exclude_dir_count, DEFAULT_EXCLUDE_DIRS, DEFAULT_EXCLUDE_DIR_COUNT);
    return config;
}

// Releases every string and list the configuration owns, then the configuration itself. A null
// pointer does nothing.
void config_free(Config *config) {
    if (config == nullptr) return;
    std::free(config->output_path);
    std::free(config->cache_dir);
    free_list(config->extensions, config->extension_count);
    free_list(config->exclude_dirs, config->exclude_dir_count);
    free_list(config->exclude_globs, config->exclude_glob_count);
    std::free(config);
}

int config_set_cache(Config *config, const char *dir, uint64_t max_size) {
    if (config == nullptr) return -1;
    char *copy = nullptr;
    // The copy is made before the old directory is freed, so a failed copy returns -1 and leaves
    // the configuration unchanged. A null dir clears the cache directory and still sets max_size.
    if (dir != nullptr && (copy = varnel::copy_text(dir)) == nullptr) return -1;
    std::free(config->cache_dir);
    config->cache_dir = copy;
    config->cache_max_size = max_size;
    return 0;
}

int config_add_exclude_glob(Config *config, const char *glob) {
    if (config == nullptr || glob == nullptr) return -1;
    char *copy = varnel::copy_text(glob);
    // After a successful append the list owns copy. On any failure the copy is freed and the list
    // keeps its previous contents and count.
    if (copy == nullptr || !varnel::append_one(config->exclude_globs, config->exclude_glob_count, copy)) {
        std::free(copy);
        return -1;
    }
    return 0;
}

}  // extern "C"
