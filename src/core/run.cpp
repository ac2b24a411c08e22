// The run: its queue, the order the threads take the files in, and the
// stack each thread needs.
#include "core/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/analyze_file.h"
#include "core/held_reports.h"
#include "core/result_cache.h"
#include "core/workers.h"
#include "input/source_loader.h"
#include "precise/program.h"
#include "report/report_pack.h"
#include "syntax/ts_parser.h"
#include "util/chunk_pool.h"
#include "util/growth.h"
#include "util/sha256.h"
#include "util/stack_limit.h"

namespace {

using varnel::Owned;

using OwnedConfig = Owned<Config, config_free>;
using OwnedReport = Owned<AnalysisReport, analysis_report_free>;
using varnel::analyze_file;
using varnel::unreadable_file;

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

// Whether the file at path has a NUL byte in its first block: no C source.
// A file that cannot be read is left to the analysis to report.
bool binary_file(const char *path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    char block[4096];
    ssize_t got = 0;
    do {
        got = read(fd, block, sizeof block);
    } while (got < 0 && errno == EINTR);
    close(fd);
    return got > 0 && std::memchr(block, '\0', static_cast<size_t>(got)) != nullptr;
}

// One file to analyse: a path to load, or a text in memory shown as path;
// or, with an error, a path that could not be read (a missing file, a
// folder that cannot be listed) reported as a failed input.
struct Item {
    const char *path;
    const char *text;
    int error = 0;
    // Its place in the whole run, counting the files of every shard.
    size_t place = 0;
};

// Whether the file whose path below what was given is relative falls into
// the configured shard: the first eight bytes of its digest, modulo the
// shard count.
bool in_shard(const Config &config, const char *relative) {
    if (config.shard_count <= 1) return true;
    Sha256 sha;
    sha256_init(&sha);
    sha256_add(&sha, relative, std::strlen(relative));
    uint8_t digest[32];
    sha256_finish(&sha, digest);
    uint64_t value = 0;
    for (int i = 0; i < 8; i++) value = (value << 8) | digest[i];
    return value % static_cast<uint64_t>(config.shard_count) == static_cast<uint64_t>(config.shard_index - 1);
}

// What analysing one item gave: the file report, or lost when not even that
// could be made.
struct Outcome {
    FileReport *file;
    bool lost;
    // Memory ran out on the way: the file may do better alone.
    bool short_of_memory = false;
    // From the cache for a run that holds its reports packed: the report's
    // bytes instead of the report (malloc'd), and whether it ended its run.
    uint8_t *packed = nullptr;
    size_t packed_size = 0;
    bool packed_fatal = false;

    bool empty() const { return file == nullptr && packed == nullptr; }
    void release() {
        file_report_free(file);
        std::free(packed);
        file = nullptr;
        packed = nullptr;
    }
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
    // The folder listings the items' paths point into, and what could
    // not be read of them.
    char ***listings = nullptr;
    size_t listing_count = 0;
    struct Unread {
        VarnelUnread *records;
        size_t count;
    };
    Unread *unread = nullptr;
    size_t unread_count = 0;

    // When set, each file report goes to the sink instead of the report.
    VarnelFileSink sink = nullptr;
    void *sink_context = nullptr;

    // Precise mode: the summaries of every file, and the file reports held
    // back from the sink until the whole program is resolved.
    std::unique_ptr<varnel::ProgramStore> program;
    // The results kept between runs, when the configuration names a
    // folder for them.
    std::unique_ptr<varnel::ResultCache> cache;
    varnel::HeldReports held;
    // The items taken so far.
    size_t taken = 0;

    Run(AnalysisReport *r, const Config *c, int bound) : report(r), config(c), nesting_bound(bound) {}
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() {
        for (size_t i = 0; i < listing_count; i++) source_list_free(listings[i]);
        std::free(listings);
        for (size_t i = 0; i < unread_count; i++) varnel_unread_free(unread[i].records, unread[i].count);
        std::free(unread);
        std::free(items);
    }

    // The places given so far.
    size_t places = 0;

    // Queues a file (relative: its path below what was given), unless it
    // falls into another shard; it takes its place all the same.
    void queue(const char *path, const char *text, int error = 0, const char *relative = nullptr) {
        size_t place = places++;
        if (!in_shard(*config, relative != nullptr ? relative : path)) return;
        if (!varnel::append_grow(items, item_count, item_capacity, size_t{64}, Item{path, text, error, place})) {
            lost = true;
        }
    }

    // Keeps the records of what a listing could not read until the run
    // ends, and queues each as a failed input.
    void queue_unread(VarnelUnread *records, size_t count, const char *root) {
        if (records == nullptr) return;
        if (!varnel::append_one(unread, unread_count, Unread{records, count})) {
            varnel_unread_free(records, count);
            lost = true;
            return;
        }
        for (size_t i = 0; i < count; i++) {
            queue(records[i].path, nullptr, records[i].error, below(records[i].path, root));
        }
    }

    // The part of path below the folder root (path itself when it is not
    // below it).
    static const char *below(const char *path, const char *root) {
        size_t length = std::strlen(root);
        while (length > 1 && root[length - 1] == '/') length--;
        if (std::strncmp(path, root, length) == 0 && path[length] == '/') return path + length + 1;
        return path;
    }

    // Keeps listing (the paths of the folder root) until the run ends and
    // queues them; a binary file (a NUL byte in its first block) is noted
    // instead.
    void queue_listing(char **listing, const char *root) {
        if (!varnel::append_one(listings, listing_count, listing)) {
            source_list_free(listing);
            lost = true;
            return;
        }
        for (char **p = listing; *p != nullptr; p++) {
            const char *relative = below(*p, root);
            if (!in_shard(*config, relative)) {
                places++;
                continue;
            }
            if (!binary_file(*p)) {
                queue(*p, nullptr, 0, relative);
                continue;
            }
            size_t place = places++;
            if (config->partial_skipped != nullptr) {
                config->partial_skipped(config->partial_context, place, *p);
                continue;
            }
            char *copy = varnel::copy_text(*p);
            if (copy == nullptr || !varnel::append_one(report->skipped, report->skipped_count, copy)) {
                std::free(copy);
                lost = true;
                return;
            }
        }
    }

    // Takes the outcome of the next item in order.
    void add(Outcome outcome) {
        if (outcome.lost || outcome.empty()) {
            outcome.release();
            lost = true;
            ended = true;
            return;
        }
        size_t item = taken++;
        if (outcome.packed != nullptr) {
            // Held packed as it came, while the held reports are packed;
            // else read back.
            if (held.packing()) {
                if (config->file_done != nullptr) config->file_done(config->file_done_context, items[item].path);
                if (!held.add_packed(item, outcome.packed, outcome.packed_size)) {
                    lost = true;
                    ended = true;
                }
                if (outcome.packed_fatal) ended = true;
                return;
            }
            outcome.file = file_report_unpack(outcome.packed, outcome.packed_size);
            std::free(outcome.packed);
            outcome.packed = nullptr;
            if (outcome.file == nullptr) {
                lost = true;
                ended = true;
                return;
            }
        }
        bool fatal = outcome.file->fatal;
        if (config->file_done != nullptr) config->file_done(config->file_done_context, outcome.file->path);
        if (config->partial != nullptr) {
            varnel::ByteBuffer summaries;
            if (program != nullptr && !program->save(item, summaries)) {
                file_report_free(outcome.file);
                lost = true;
                ended = true;
                return;
            }
            config->partial(config->partial_context, items[item].place, outcome.file, summaries.data(),
                            summaries.size());
            file_report_free(outcome.file);
        } else if (sink != nullptr && program != nullptr) {
            if (!held.add(item, outcome.file)) {
                lost = true;
                ended = true;
                return;
            }
        } else if (sink != nullptr) {
            if (sink(sink_context, outcome.file) == 0) ended = true;
        } else if (analysis_report_add_file(report, outcome.file) != 0) {
            file_report_free(outcome.file);
            lost = true;
            ended = true;
            return;
        }
        if (fatal) ended = true;
    }

    // Brings the reports up to date with the whole program, and hands the
    // held ones to the sink in order.
    void finish_program() {
#if defined(__GLIBC__)
        // The files' working memory goes back to the system before the
        // whole program takes its own.
        malloc_trim(0);
#endif
        if (!program->resolve(*config)) {
            lost = true;
            return;
        }
        if (sink == nullptr) {
            for (size_t i = 0; i < report->file_count; i++) program->apply(i, report->files[i]);
            return;
        }
        bool read = held.release(this, [](void *context, size_t item, FileReport *file) {
            auto &run = *static_cast<Run *>(context);
            run.program->apply(item, file);
            if (run.sink(run.sink_context, file) == 0) run.ended = true;
            return !run.ended;
        });
        if (!read) lost = true;
    }
};

// Loads (for a path), analyses and releases one file; pool, when given,
// lends the chunks of its working memory.
// The results the cache holds for a key, taken into the run (the
// summaries into the program); false when it holds none.
bool from_cache(const Run &run, size_t index, const varnel::CacheKey &key, Outcome &outcome) {
    varnel::CacheHit hit;
    // A run that holds its reports for the whole program holds most of
    // them packed: the kept bytes serve as they are.
    bool packed = run.sink != nullptr && run.program != nullptr && run.config->partial == nullptr;
    if (!run.cache->find(key, hit, packed)) return false;
    if (run.program != nullptr && !run.program->restore(index, hit.summaries.data(), hit.summaries.size())) {
        file_report_free(hit.file);
        return false;
    }
    outcome.file = hit.file;
    outcome.packed = hit.packed;
    outcome.packed_size = hit.packed_size;
    outcome.packed_fatal = hit.fatal;
    hit.packed = nullptr;
    return true;
}

// The analysis of one loaded source: from the cache when it holds the
// file's results (unless looked up already), else made (and kept there
// when the cache is used).
Outcome analyze_source(const Run &run, size_t index, const Source &source, varnel::ChunkPool *pool,
                       bool looked_up = false) {
    Outcome outcome{nullptr, false};
    varnel::CacheKey key{};
    if (run.cache != nullptr) {
        key = run.cache->key_of(source);
        if (!looked_up && from_cache(run, index, key, outcome)) return outcome;
    }
    outcome.file =
        analyze_file(&source, run.config, run.nesting_bound, pool, run.program.get(), index, &outcome.short_of_memory);
    if (run.cache != nullptr && outcome.file != nullptr && !outcome.short_of_memory) {
        varnel::ByteBuffer summaries;
        if (run.program == nullptr || run.program->save(index, summaries)) {
            run.cache->keep(key, *outcome.file, summaries.data(), summaries.size());
        }
    }
    return outcome;
}

Outcome analyze_item(const Run &run, size_t index, varnel::ChunkPool *pool = nullptr) {
    const Item &item = run.items[index];
    if (item.error != 0) return {unreadable_file(item.path, item.error), false};
    if (item.text != nullptr) {
        // A text in memory is analysed where it is, not copied.
        Source borrowed = source_borrowed(item.text, item.path);
        return analyze_source(run, index, borrowed, pool);
    }
    // With the cache, a file's key is read a block at a time: a file it
    // holds is never loaded whole. What is analysed is keyed anew from
    // what was loaded.
    Outcome outcome{nullptr, false};
    varnel::CacheKey key{};
    bool looked_up = run.cache != nullptr && run.cache->key_of_file(item.path, key);
    if (looked_up && from_cache(run, index, key, outcome)) return outcome;
    int error = 0;
    Owned<Source, source_free> source(source_load_checked(item.path, &error));
    if (source) return analyze_source(run, index, *source, pool, looked_up);
    outcome.file = unreadable_file(item.path, error);
    outcome.short_of_memory = error == ENOMEM;
    return outcome;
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
    std::unique_ptr<size_t, varnel::FreeMalloc> order(
        static_cast<size_t *>(std::malloc(run.item_count * sizeof(size_t))));
    std::unique_ptr<size_t, varnel::FreeMalloc> sizes(
        static_cast<size_t *>(std::malloc(run.item_count * sizeof(size_t))));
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
    auto larger = [size_of](size_t a, size_t b) {
        return size_of[a] > size_of[b] || (size_of[a] == size_of[b] && a < b);
    };
    std::partial_sort(order.get(), order.get() + first, order.get() + run.item_count, larger);
    // The rest back in queue order.
    std::sort(order.get() + first, order.get() + run.item_count);
    return order.release();
}

// Analyses the queued items, in parallel when the configuration asks for
// more than one job, and takes their reports in queue order.
// When memory runs out for a file while others are analysed beside it, the
// run goes on with one thread from that file on.
void analyze_queue(Run &run) {
    int jobs = run.config->jobs;
    if (jobs > 1 && run.item_count > 1 && !run.lost) {
        std::unique_ptr<Outcome, varnel::FreeMalloc> outcomes(
            static_cast<Outcome *>(std::calloc(run.item_count, sizeof(Outcome))));
        struct Context {
            Run &run;
            Outcome *outcomes;
            bool alone;
        } context{run, outcomes.get(), false};
        varnel::OrderedWork work{
            &context,
            [](void *c, size_t i) {
                auto &ctx = *static_cast<Context *>(c);
                ctx.outcomes[i] = analyze_item(ctx.run, i);
            },
            [](void *c, size_t i) {
                auto &ctx = *static_cast<Context *>(c);
                Outcome &outcome = ctx.outcomes[i];
                if (outcome.short_of_memory || outcome.lost || outcome.empty()) {
                    outcome.release();
                    ctx.alone = true;
                    return false;
                }
                ctx.run.add(outcome);
                return !ctx.run.ended;
            },
            [](void *c, size_t i) { static_cast<Context *>(c)->outcomes[i].release(); },
        };
        int threads = static_cast<size_t>(jobs) < run.item_count ? jobs : static_cast<int>(run.item_count);
        std::unique_ptr<size_t, varnel::FreeMalloc> order(start_order(run, threads));
        if (outcomes != nullptr &&
            varnel::run_in_order(run.item_count, threads, worker_stack_size(), work, order.get()) && !context.alone) {
            return;
        }
    }
    // One file after another (from the first not yet taken): each reuses
    // the memory blocks of the one before.
    varnel::ChunkPool pool;
    for (size_t i = run.taken; i < run.item_count && !run.ended; i++) {
        run.add(analyze_item(run, i, &pool));
    }
}

// A file, or every .c/.h file of a folder (one level deep, or the whole
// tree when the configuration says so), queued; a path where nothing is,
// another kind of file (a device, a pipe) and what of a folder cannot be
// read are queued as failed inputs.
void queue_input_path(Run &run, const char *path) {
    struct stat status {};
    if (stat(path, &status) != 0) {
        run.queue(path, nullptr, errno != 0 ? errno : EIO);
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        run.queue(path, nullptr, S_ISREG(status.st_mode) ? 0 : EINVAL);
        return;
    }
    VarnelUnread *unread = nullptr;
    size_t unread_count = 0;
    char **listing = varnel_list_folder_noting(path, run.config, &unread, &unread_count);
    if (listing != nullptr) run.queue_listing(listing, path);
    run.queue_unread(unread, unread_count, path);
    if (listing == nullptr && unread == nullptr) run.lost = true;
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

namespace varnel {

AnalysisReport *run_analysis(const Config *config, const RunInputs &inputs, VarnelFileSink sink, void *context) {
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
    if (inputs.path != nullptr) {
        queue_input_path(run, inputs.path);
    } else {
        queue_inputs(run, inputs.inputs, inputs.count);
    }
    if (config->precise && !run.lost) {
        // Every file's summaries, for the whole program.
        run.program.reset(new (std::nothrow) varnel::ProgramStore);
        if (!run.program || !run.program->reserve(run.item_count)) run.lost = true;
    }
    if (config->cache_dir != nullptr && !run.lost) {
        run.cache.reset(new (std::nothrow) varnel::ResultCache(*config, run.nesting_bound));
        if (run.cache != nullptr && !run.cache->ready()) run.cache.reset();
    }
    if (!run.lost) analyze_queue(run);
    if (run.cache != nullptr) run.cache->trim();
    if (run.lost) return nullptr;
    if (run.program != nullptr && config->partial == nullptr) {
        run.finish_program();
        if (run.lost) return nullptr;
    }
    double elapsed = (processor_seconds() - started) * 1000.0;
    report->duration_ms = elapsed > 0 ? elapsed : 0.0;
    return report.release();
}

AnalysisReport *merge_parts(VarnelPart *parts, size_t count, const char *const *skipped, size_t skipped_count,
                            const Config *config) {
    double started = processor_seconds();
    OwnedConfig fallback;
    OwnedReport report(analysis_report_create());
    if (config == nullptr) {
        fallback.reset(config_create_default());
        config = fallback.get();
    }
    std::unique_ptr<varnel::ProgramStore> program;
    bool sound = true;
    bool kept = report != nullptr && config != nullptr;
    if (kept && config->precise) {
        program.reset(new (std::nothrow) varnel::ProgramStore);
        kept = program != nullptr && program->reserve(count);
    }
    for (size_t i = 0; i < count; i++) {
        FileReport *file = parts[i].file;
        parts[i].file = nullptr;
        if (kept && sound && program != nullptr) {
            sound = program->restore(i, parts[i].summaries, parts[i].summary_size);
        }
        if (!kept || !sound || analysis_report_add_file(report.get(), file) != 0) {
            file_report_free(file);
            kept = false;
        }
    }
    for (size_t i = 0; kept && sound && i < skipped_count; i++) {
        char *copy = varnel::copy_text(skipped[i]);
        if (copy == nullptr || !varnel::append_one(report->skipped, report->skipped_count, copy)) {
            std::free(copy);
            kept = false;
        }
    }
    if (kept && sound && program != nullptr) {
        kept = program->resolve(*config);
        for (size_t i = 0; kept && i < report->file_count; i++) program->apply(i, report->files[i]);
    }
    if (!sound) errno = EINVAL;
    if (!kept && sound) errno = ENOMEM;
    if (!kept || !sound) return nullptr;
    double elapsed = (processor_seconds() - started) * 1000.0;
    report->duration_ms = elapsed > 0 ? elapsed : 0.0;
    return report.release();
}

}  // namespace varnel
