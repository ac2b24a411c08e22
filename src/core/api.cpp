// The analysis interface: runs over paths, inputs and texts, and the
// listing of a folder as a run takes it.
#include "core/api.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/run.h"
#include "input/source_loader.h"
#include "util/growth.h"

extern "C" {

// A null path gives null; otherwise the run takes path as its only source of inputs.
AnalysisReport *varnel_analyze(const char *path, const Config *config) {
    if (path == nullptr) return nullptr;
    return varnel::run_analysis(config, varnel::RunInputs{path, nullptr, 0});
}

AnalysisReport *varnel_analyze_inputs(const VarnelInput *inputs, size_t count, const Config *config) {
    // Null inputs with a count of 0 are accepted and run over no inputs.
    if (inputs == nullptr && count > 0) return nullptr;
    return varnel::run_analysis(config, varnel::RunInputs{nullptr, inputs, count});
}

AnalysisReport *varnel_analyze_inputs_each(const VarnelInput *inputs, size_t count, const Config *config,
                                           VarnelFileSink sink, void *context) {
    // The per-file form requires a sink; without one it returns null before any run.
    if (sink == nullptr || (inputs == nullptr && count > 0)) return nullptr;
    return varnel::run_analysis(config, varnel::RunInputs{nullptr, inputs, count}, sink, context);
}

AnalysisReport *varnel_analyze_source(const char *source, const char *name, const Config *config) {
    if (source == nullptr) return nullptr;
    // The text is wrapped as one input with name as given, null included.
    VarnelInput input{name, source};
    return varnel_analyze_inputs(&input, 1, config);
}

AnalysisReport *varnel_merge(VarnelPart *parts, size_t count, const char *const *skipped, size_t skipped_count,
                             const Config *config) {
    // Rejected arguments return null with errno set to EINVAL.
    if ((parts == nullptr && count > 0) || (skipped == nullptr && skipped_count > 0)) {
        errno = EINVAL;
        return nullptr;
    }
    return varnel::merge_parts(parts, count, skipped, skipped_count, config);
}

char **varnel_list_folder(const char *path, const Config *config) {
    VarnelUnread *unread = nullptr;
    size_t unread_count = 0;
    // Lists as the noting form does, then frees the records of the paths it could not read.
    char **listing = varnel_list_folder_noting(path, config, &unread, &unread_count);
    varnel_unread_free(unread, unread_count);
    return listing;
}

namespace {

// The records of the tree walk as the interface gives them (the paths
// move over); false when memory runs out (the walk's records are freed).
bool hand_over(SourceUnread *found, size_t count, VarnelUnread **unread, size_t *unread_count) {
    // The too-deep code is passed through unchanged, so both enums must give it one value.
    static_assert(static_cast<int>(VARNEL_TOO_DEEP) == static_cast<int>(SOURCE_TOO_DEEP),
                  "one value for a folder too deep");
    // Nothing found, or an array with a zero count, is freed here and leaves the outputs empty.
    if (found == nullptr || count == 0) {
        std::free(found);
        return true;
    }
    auto *records = static_cast<VarnelUnread *>(std::malloc(count * sizeof(VarnelUnread)));
    if (records == nullptr) {
        source_unread_free(found, count);
        return false;
    }
    // Each path pointer moves into the new record; only the old array is freed, so the paths now
    // belong to the caller's records.
    for (size_t i = 0; i < count; i++) records[i] = VarnelUnread{found[i].path, found[i].error};
    std::free(found);
    *unread = records;
    *unread_count = count;
    return true;
}

}  // namespace

char **varnel_list_folder_noting(const char *path, const Config *config, VarnelUnread **unread, size_t *unread_count) {
    // Without both outputs there is nowhere to report; once given, they are cleared before any
    // other check, so they hold nothing unless a record is made.
    if (unread == nullptr || unread_count == nullptr) return nullptr;
    *unread = nullptr;
    *unread_count = 0;
    if (path == nullptr || config == nullptr) return nullptr;
    auto extensions = const_cast<const char *const *>(config->extensions);
    if (!config->recursive) {
        // errno is cleared so that a failure leaving it unset is recorded as EIO.
        errno = 0;
        char **listing = source_list_directory(path, extensions, config->extension_count);
        if (listing == nullptr) {
            int error = errno != 0 ? errno : EIO;
            char *copy = varnel::copy_text(path);
            auto *record = static_cast<VarnelUnread *>(std::malloc(sizeof(VarnelUnread)));
            // When the record itself cannot be made the result is null with no record.
            if (copy == nullptr || record == nullptr) {
                std::free(copy);
                std::free(record);
                return nullptr;
            }
            *record = VarnelUnread{copy, error};
            *unread = record;
            *unread_count = 1;
            return nullptr;
        }
        if (config->exclude_glob_count == 0) return listing;
        // The globs apply to the folder's own files too.
        size_t kept = 0;
        // Kept entries are packed toward the front; kept never passes i, so no entry is
        // overwritten before it is read. With a glob dropping b.c, [a.c, b.c, c.c] becomes [a.c,
        // c.c] and the terminator moves up.
        for (size_t i = 0; listing[i] != nullptr; i++) {
            const char *name = std::strrchr(listing[i], '/');
            name = name != nullptr ? name + 1 : listing[i];
            bool out = false;
            for (size_t g = 0; g < config->exclude_glob_count && !out; g++) {
                // Each glob is tried against the name after the last slash and the full listed
                // path; the first match drops the entry.
                out = source_glob_excludes(config->exclude_globs[g], name, name, listing[i]);
            }
            if (out) {
                std::free(listing[i]);
            } else {
                listing[kept++] = listing[i];
            }
        }
        listing[kept] = nullptr;
        return listing;
    }
    SourceUnread *found = nullptr;
    size_t found_count = 0;
    char **listing = source_list_tree_noting(
        path, extensions, config->extension_count, const_cast<const char *const *>(config->exclude_dirs),
        config->exclude_dir_count, const_cast<const char *const *>(config->exclude_globs), config->exclude_glob_count,
        &found, &found_count);
    // If the records cannot be handed over, the listing is freed too, so the caller gets neither.
    if (!hand_over(found, found_count, unread, unread_count)) {
        source_list_free(listing);
        return nullptr;
    }
    return listing;
}

void varnel_unread_free(VarnelUnread *unread, size_t count) {
    // Null is accepted; each path is freed, then the array.
    if (unread == nullptr) return;
    for (size_t i = 0; i < count; i++) std::free(unread[i].path);
    std::free(unread);
}

void varnel_list_free(char **list) { source_list_free(list); }

}  // extern "C"
