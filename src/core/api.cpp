// The analysis pipeline: load, parse, analyse each function, call graph,
// rate, collect into the report.
#include "core/api.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <memory>

#include "modes/file_analysis.h"
#include "core/workers.h"
#include "input/source_loader.h"
#include "model/config.h"
#include "report/report.h"
#include "precise/mode.h"
#include "util/growth.h"
#include "util/stack_limit.h"

namespace {

using varnel::Owned;

using OwnedConfig = Owned<Config, config_free>;
using OwnedReport = Owned<AnalysisReport, analysis_report_free>;
using OwnedFile = Owned<FileReport, file_report_free>;
using OwnedFunction = Owned<FunctionReport, function_report_free>;

// Stack used per level of nesting by the deepest walk (the conversion), with
// room for the analyses' walks; sanitizer builds use several times more.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackPerLevel = 12 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kStackPerLevel = 12 * 1024;
#else
constexpr size_t kStackPerLevel = 2 * 1024;
#endif
#else
constexpr size_t kStackPerLevel = 2 * 1024;
#endif

double processor_seconds() { return static_cast<double>(std::clock()) / 1000000.0; }

// Records a problem that kept the file from being analysed whole: error in
// the file's errors, and the same as its failure, prefixed with the path
// unless the error names the file itself.
void fail_file(FileReport *file, const char *error, bool fatal, bool names_file = false) {
    file_report_add_error(file, error);
    if (names_file) {
        file_report_set_failure(file, error, fatal);
        return;
    }
    varnel::OwnedText message(varnel::format_text("%s: %s", file->path != nullptr ? file->path : "", error));
    file_report_set_failure(file, message ? message.get() : error, fatal);
}

// pool, when given, lends the chunks of the file's working memory.
FileReport *analyze_file(const Source *source, const Config *config, int nesting_bound,
                         varnel::ChunkPool *pool = nullptr) {
    if (source == nullptr || config == nullptr) return nullptr;
    if (source->line_count < 0) {
        OwnedFile file(file_report_create(source->path, 0));
        if (file) fail_file(file.get(), "File too large: more than 2147483647 lines", false);
        return file.release();
    }
    OwnedFile file(file_report_create(source->path, source->line_count));
    if (!file) return nullptr;
    TsParseStatus status{};
    // The tree lives in an arena released with it at the end of the file.
    varnel::Arena arena(pool);
    std::unique_ptr<varnel::FileAnalysis> mode =
        config->precise ? varnel::precise_file_analysis(*config, arena, pool) : varnel::default_file_analysis(*config, arena);
    if (!mode) {
        fail_file(file.get(), "Out of memory: the file was not analysed", false);
        return file.release();
    }
    const VarnelNode *root = mode->convert(source->text, nesting_bound, &status);
    if (status.parser_out_of_memory) {
        varnel::OwnedText message(varnel::format_text("Out of memory while parsing '%s'", file->path));
        fail_file(file.get(), message ? message.get() : "Out of memory while parsing", true, message != nullptr);
        return file.release();
    }
    if (!root) {
        file_report_add_error(file.get(), "Failed to parse file with Tree-sitter");
        if (status.out_of_memory) fail_file(file.get(), "Out of memory: the file was not analysed", false);
        return file.release();
    }
    if (status.too_deep_line > 0) {
        char message[128];
        std::snprintf(message, sizeof message, "Nesting too deep at line %d: inner constructs were not analysed",
                            status.too_deep_line);
        file_report_add_error(file.get(), message);
    }
    size_t lost = status.damaged_functions;
    const VarnelNodeList &children = root->block.children;
    for (size_t i = 0; i < children.count; i++) {
        VarnelNode *child = children.items[i];
        if (child != nullptr && child->type == NODE_FUNCTION_DEF) lost += mode->analyze(child, file.get());
    }
    lost += mode->finish(file.get(), root);
    // Severity is rated from the final classes, after the call graph pass.
    for (size_t i = 0; i < file->function_count; i++) {
        file->functions[i]->severity = determine_severity(file->functions[i], config);
    }
    if (lost > 0 || status.out_of_memory) {
        char message[128];
        std::snprintf(message, sizeof message, "Out of memory: %zu functions were not analysed", lost);
        fail_file(file.get(), message, false);
    }
    return file.release();
}

// A file that could not be loaded: listed with the reason.
FileReport *unreadable_file(const char *path, int error) {
    OwnedFile file(file_report_create(path, 0));
    if (!file) return nullptr;
    varnel::OwnedText message(
        varnel::format_text("Cannot read '%s': %s", file->path, std::strerror(error != 0 ? error : EIO)));
    fail_file(file.get(), message ? message.get() : "Cannot read the file", false, message != nullptr);
    return file.release();
}

// One file to analyse: a path to load, or a text in memory shown as path.
struct Item {
    const char *path;
    const char *text;
};

// What analysing one item gave: the file report, or lost when not even that
// could be made.
struct Outcome {
    FileReport *file;
    bool lost;
};

// The state of one run: the report, the configuration, the nesting bound,
// the files to analyse in report order, and whether the run must end (a
// fatal failure, or a file that could not even be listed in the report).
struct Run {
    AnalysisReport *report;
    const Config *config;
    int nesting_bound;
    bool ended = false;
    bool lost = false;
    Item *items = nullptr;
    size_t item_count = 0;
    size_t item_capacity = 0;
    // The folder listings the items' paths point into.
    char ***listings = nullptr;
    size_t listing_count = 0;

    // When set, each file report goes to the sink instead of the report.
    VarnelFileSink sink = nullptr;
    void *sink_context = nullptr;

    Run(AnalysisReport *r, const Config *c, int bound) : report(r), config(c), nesting_bound(bound) {}
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() {
        for (size_t i = 0; i < listing_count; i++) source_list_free(listings[i]);
        std::free(listings);
        std::free(items);
    }

    void queue(const char *path, const char *text) {
        if (!varnel::append_grow(items, item_count, item_capacity, size_t{64}, Item{path, text})) lost = true;
    }

    // Keeps listing (a folder's paths) until the run ends and queues them.
    void queue_listing(char **listing) {
        if (!varnel::append_one(listings, listing_count, listing)) {
            source_list_free(listing);
            lost = true;
            return;
        }
        for (char **p = listing; *p != nullptr; p++) queue(*p, nullptr);
    }

    // Takes the outcome of the next item in order.
    void add(Outcome outcome) {
        if (outcome.lost || outcome.file == nullptr) {
            file_report_free(outcome.file);
            lost = true;
            ended = true;
            return;
        }
        bool fatal = outcome.file->fatal;
        if (sink != nullptr) {
            if (sink(sink_context, outcome.file) == 0) ended = true;
        } else if (analysis_report_add_file(report, outcome.file) != 0) {
            file_report_free(outcome.file);
            lost = true;
            ended = true;
            return;
        }
        if (fatal) ended = true;
    }
};

// Loads (for a path), analyses and releases one file; pool, when given,
// lends the chunks of its working memory.
Outcome analyze_item(const Item &item, const Config *config, int nesting_bound, varnel::ChunkPool *pool = nullptr) {
    int error = 0;
    Owned<Source, source_free> source(item.text != nullptr ? source_from_string(item.text, item.path)
                                                           : source_load_checked(item.path, &error));
    if (source) return {analyze_file(source.get(), config, nesting_bound, pool), false};
    if (item.text != nullptr) return {nullptr, true};
    return {unreadable_file(item.path, error), false};
}

// How many levels the conversion may enter with this thread's stack: the
// full bound with the usual 8 MiB, fewer with a small stack, so that a small
// stack gives the nesting error instead of a crash.
int nesting_bound_for_stack() {
    size_t stack = varnel::stack_limit(SIZE_MAX);
    constexpr size_t kReserve = 64 * 1024;
    if (stack <= kReserve) return 0;
    size_t levels = (stack - kReserve) / kStackPerLevel;
    return levels >= VARNEL_MAX_NESTING ? VARNEL_MAX_NESTING : static_cast<int>(levels);
}

// The stack of a worker thread: what the process allows the main thread,
// so that every thread takes files as deep as the main thread would.
size_t worker_stack_size() {
    size_t size = varnel::stack_limit(8u << 20);
    return size < (1u << 20) ? (1u << 20) : size;
}

// The order the threads start the items in: the few largest first (twice
// as many as there are threads), so that no large file is left to run
// alone at the end, then the rest in queue order, so that the reports
// waiting to be taken in queue order stay few (ties in queue order). Null
// when memory runs out; the threads then take the queue order.
size_t *start_order(const Run &run, int threads) {
    std::unique_ptr<size_t, varnel::FreeMalloc> order(static_cast<size_t *>(std::malloc(run.item_count * sizeof(size_t))));
    std::unique_ptr<size_t, varnel::FreeMalloc> sizes(static_cast<size_t *>(std::malloc(run.item_count * sizeof(size_t))));
    if (order == nullptr || sizes == nullptr) return nullptr;
    for (size_t i = 0; i < run.item_count; i++) {
        const Item &item = run.items[i];
        struct stat status {};
        size_t size = 0;
        if (item.text != nullptr) {
            size = std::strlen(item.text);
        } else if (stat(item.path, &status) == 0 && status.st_size > 0) {
            size = static_cast<size_t>(status.st_size);
        }
        sizes.get()[i] = size;
        order.get()[i] = i;
    }
    const size_t *size_of = sizes.get();
    size_t first = std::min(run.item_count, static_cast<size_t>(threads) * 2);
    auto larger = [size_of](size_t a, size_t b) { return size_of[a] > size_of[b] || (size_of[a] == size_of[b] && a < b); };
    std::partial_sort(order.get(), order.get() + first, order.get() + run.item_count, larger);
    // The rest back in queue order.
    std::sort(order.get() + first, order.get() + run.item_count);
    return order.release();
}

// Analyses the queued items, in parallel when the configuration asks for
// more than one job, and takes their reports in queue order.
void analyze_queue(Run &run) {
    int jobs = run.config->jobs;
    if (jobs > 1 && run.item_count > 1 && !run.lost) {
        std::unique_ptr<Outcome, varnel::FreeMalloc> outcomes(
            static_cast<Outcome *>(std::calloc(run.item_count, sizeof(Outcome))));
        struct Context {
            Run &run;
            Outcome *outcomes;
        } context{run, outcomes.get()};
        varnel::OrderedWork work{
            &context,
            [](void *c, size_t i) {
                auto &ctx = *static_cast<Context *>(c);
                ctx.outcomes[i] = analyze_item(ctx.run.items[i], ctx.run.config, ctx.run.nesting_bound);
            },
            [](void *c, size_t i) {
                auto &ctx = *static_cast<Context *>(c);
                ctx.run.add(ctx.outcomes[i]);
                return !ctx.run.ended;
            },
            [](void *c, size_t i) { file_report_free(static_cast<Context *>(c)->outcomes[i].file); },
        };
        int threads = static_cast<size_t>(jobs) < run.item_count ? jobs : static_cast<int>(run.item_count);
        std::unique_ptr<size_t, varnel::FreeMalloc> order(start_order(run, threads));
        if (outcomes != nullptr && varnel::run_in_order(run.item_count, threads, worker_stack_size(), work, order.get())) {
            return;
        }
    }
    // One file after another: each reuses the memory blocks of the one
    // before.
    varnel::ChunkPool pool;
    for (size_t i = 0; i < run.item_count && !run.ended; i++) {
        run.add(analyze_item(run.items[i], run.config, run.nesting_bound, &pool));
    }
}

// Runs body(run), which queues the files, with the caller's configuration
// or a default one, analyses them, and times it in processor milliseconds
// (of every thread). Null when a file could not be kept in the report.
template <typename Body>
AnalysisReport *run_analysis(const Config *config, Body body, VarnelFileSink sink = nullptr, void *context = nullptr) {
    OwnedConfig fallback;
    if (config == nullptr) {
        fallback.reset(config_create_default());
        if (!fallback) return nullptr;
        config = fallback.get();
    }
    double started = processor_seconds();
    OwnedReport report(analysis_report_create());
    if (!report) return nullptr;
    Run run{report.get(), config, nesting_bound_for_stack()};
    run.sink = sink;
    run.sink_context = context;
    body(run);
    if (!run.lost) analyze_queue(run);
    if (run.lost) return nullptr;
    double elapsed = (processor_seconds() - started) * 1000.0;
    report->duration_ms = elapsed > 0 ? elapsed : 0.0;
    return report.release();
}

// A file, or every .c/.h file of a folder (one level deep, or the whole
// tree when the configuration says so), queued; nothing for a path where
// nothing is, and other kinds (devices, pipes) are not read.
void queue_input_path(Run &run, const char *path) {
    struct stat status {};
    if (stat(path, &status) != 0) return;
    if (!S_ISDIR(status.st_mode)) {
        if (S_ISREG(status.st_mode)) run.queue(path, nullptr);
        return;
    }
    char **listing = varnel_list_folder(path, run.config);
    if (listing != nullptr) run.queue_listing(listing);
}

// The inputs queued in order: texts as they are, paths as files or folders.
void queue_inputs(Run &run, const VarnelInput *inputs, size_t count) {
    for (size_t i = 0; i < count && !run.lost; i++) {
        if (inputs[i].text != nullptr) {
            run.queue(inputs[i].path, inputs[i].text);
        } else if (inputs[i].path != nullptr) {
            queue_input_path(run, inputs[i].path);
        }
    }
}

}  // namespace

extern "C" {

AnalysisReport *varnel_analyze(const char *path, const Config *config) {
    if (path == nullptr) return nullptr;
    return run_analysis(config, [path](Run &run) { queue_input_path(run, path); });
}

AnalysisReport *varnel_analyze_inputs(const VarnelInput *inputs, size_t count, const Config *config) {
    if (inputs == nullptr && count > 0) return nullptr;
    return run_analysis(config, [inputs, count](Run &run) { queue_inputs(run, inputs, count); });
}

AnalysisReport *varnel_analyze_inputs_each(const VarnelInput *inputs, size_t count, const Config *config,
                                           VarnelFileSink sink, void *context) {
    if (sink == nullptr || (inputs == nullptr && count > 0)) return nullptr;
    return run_analysis(config, [inputs, count](Run &run) { queue_inputs(run, inputs, count); }, sink, context);
}

AnalysisReport *varnel_analyze_source(const char *source, const char *name, const Config *config) {
    if (source == nullptr) return nullptr;
    VarnelInput input{name, source};
    return varnel_analyze_inputs(&input, 1, config);
}

char **varnel_list_folder(const char *path, const Config *config) {
    if (path == nullptr || config == nullptr) return nullptr;
    auto extensions = const_cast<const char *const *>(config->extensions);
    if (!config->recursive) return source_list_directory(path, extensions, config->extension_count);
    return source_list_tree(path, extensions, config->extension_count,
                            const_cast<const char *const *>(config->exclude_dirs), config->exclude_dir_count,
                            const_cast<const char *const *>(config->exclude_globs), config->exclude_glob_count);
}

void varnel_list_free(char **list) { source_list_free(list); }

}  // extern "C"
