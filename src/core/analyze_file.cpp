// One file's analysis: convert, analyse each definition, finish, rate.
#include "core/analyze_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/file_metrics.h"
#include "core/suppressions.h"
#include "modes/file_analysis.h"
#include "precise/mode.h"
#include "util/growth.h"

namespace {

using OwnedFile = varnel::Owned<FileReport, file_report_free>;

// Records a problem that kept the file from being analysed whole: error in
// the file's errors, and the same as its failure, prefixed with the path
// unless the error names the file itself.
void fail_file(FileReport *file, const char *error, bool fatal, bool names_file = false) {
    // The error is listed as given; only the failure carries the path prefix, and it falls back to
    // the bare error when the prefixed text cannot be made.
    file_report_add_error(file, error);
    if (names_file) {
        file_report_set_failure(file, error, fatal);
        return;
    }
    varnel::OwnedText message(varnel::format_text("%s: %s", file->path != nullptr ? file->path : "", error));
    file_report_set_failure(file, message ? message.get() : error, fatal);
}

}  // namespace

namespace varnel {

FileReport *analyze_file(const Source *source, const Config *config, int nesting_bound, ChunkPool *pool,
                         ProgramStore *program, size_t item, bool *short_of_memory) {
    bool ignored = false;
    // A local stands in when no flag is passed, so later writes need no null check; the flag is
    // cleared first so an early return reads as not short.
    bool &short_memory = short_of_memory != nullptr ? *short_of_memory : ignored;
    short_memory = false;
    if (source == nullptr || config == nullptr) return nullptr;
    // A negative line count marks a file too large to count; its report has no lines and a
    // non-fatal failure, and memory is not flagged short.
    if (source->line_count < 0) {
        OwnedFile file(file_report_create(source->path, 0));
        if (file) fail_file(file.get(), "File too large: more than 2147483647 lines", false);
        return file.release();
    }
    OwnedFile file(file_report_create(source->path, source->line_count));
    // Apart from null arguments this is the only null return, and it flags memory as short.
    if (!file) {
        short_memory = true;
        return nullptr;
    }
    TsParseStatus status{};
    // The tree lives in an arena released with it at the end of the file.
    varnel::Arena arena(pool);
    // The arena is declared first, so the mode built on it is destroyed before it.
    std::unique_ptr<varnel::FileAnalysis> mode =
        config->precise ? varnel::precise_file_analysis(*config, arena, pool, program, item)
                        : varnel::default_file_analysis(*config, arena);
    if (!mode) {
        short_memory = true;
        fail_file(file.get(), "Out of memory: the file was not analysed", false);
        return file.release();
    }
    const VarnelNode *root = mode->convert(source->text, nesting_bound, &status);
    short_memory = status.parser_out_of_memory || status.out_of_memory;
    // Parser memory failure is the one fatal case; the message already names the file, so no
    // prefix is added unless formatting it failed.
    if (status.parser_out_of_memory) {
        varnel::OwnedText message(varnel::format_text("Out of memory while parsing '%s'", file->path));
        fail_file(file.get(), message ? message.get() : "Out of memory while parsing", true, message != nullptr);
        return file.release();
    }
    if (!root) {
        // Without a tree the parse error is listed, but a failure is set only when memory ran out.
        file_report_add_error(file.get(), "Failed to parse file with Tree-sitter");
        if (status.out_of_memory) fail_file(file.get(), "Out of memory: the file was not analysed", false);
        return file.release();
    }
    if (!config->precise) file->hidden_functions = status.hidden_functions;
    if (status.too_deep_line > 0) {
        char message[128];
        std::snprintf(message, sizeof message, "Nesting too deep at line %d: inner constructs were not analysed",
                      status.too_deep_line);
        fail_file(file.get(), message, false);
    }
    // lost starts from the functions damaged in conversion, then adds what analyze and finish
    // return and one for each of the metrics and ignore-comment steps that fails.
    size_t lost = status.damaged_functions;
    const VarnelNodeList &children = root->block.children;
    for (size_t i = 0; i < children.count; i++) {
        VarnelNode *child = children.items[i];
        // Only definitions directly under the root block are passed to analyze here.
        if (child != nullptr && child->type == NODE_FUNCTION_DEF) lost += mode->analyze(child, file.get());
    }
    lost += mode->finish(file.get(), root);
    if (!add_metrics(source->text, source->length, config, file.get())) lost++;
    if (!apply_ignore_comments(source->text, source->length, file.get())) lost++;
    // Severity is rated from the final classes, after the call graph pass.
    for (size_t i = 0; i < file->function_count; i++) {
        file->functions[i]->severity = determine_severity(file->functions[i], config);
    }
    // Two lost functions give "Out of memory: 2 functions were not analysed"; a conversion short
    // of memory with none lost still reports 0.
    if (lost > 0 || status.out_of_memory) {
        short_memory = true;
        char message[128];
        std::snprintf(message, sizeof message, "Out of memory: %zu functions were not analysed", lost);
        fail_file(file.get(), message, false);
    }
    return file.release();
}

FileReport *unreadable_file(const char *path, int error) {
    OwnedFile file(file_report_create(path, 0));
    if (!file) return nullptr;
    // SOURCE_TOO_DEEP gets its own message; an error of 0 is read as EIO.
    varnel::OwnedText message(
        error == SOURCE_TOO_DEEP
            ? varnel::format_text("Cannot read '%s': more than %d folders deep", file->path, SOURCE_MAX_DEPTH)
            : varnel::format_text("Cannot read '%s': %s", file->path, std::strerror(error != 0 ? error : EIO)));
    fail_file(file.get(), message ? message.get() : "Cannot read the file", false, message != nullptr);
    return file.release();
}

}  // namespace varnel
