// The command line: version, usage, and one analysis run rendered in one
// of the formats, against a baseline when asked.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/baseline.h"
#include "cli/inputs.h"
#include "cli/progress.h"
#include "cli/options.h"
#include "cli/path_list.h"
#include "cli/output.h"
#include "cli/partial.h"
#include "core/api.h"
#include "model/config.h"
#include "model/version.h"
#include "analyzers/rules.h"
#include "input/source_loader.h"
#include "report/display.h"
#include "report/formats.h"
#include "report/report.h"
#include "report/report_stream.h"
#include "util/growth.h"

namespace {

using varnel::Owned;
using varnel::cli::kMaxJobs;
using varnel::cli::Options;
using varnel::cli::print_usage;
using varnel::cli::ReportText;
using varnel::cli::shown;
using varnel::cli::stdout_failed;
using varnel::cli::usage_error;
using varnel::cli::write_file_atomically;

// The build's date and time are those of the sources it was built from
// (the last commit's), so that building the same sources again gives the
// same program.
void print_version() {
    std::printf("Varnel v%s\n", varnel_version());
    std::printf("C Code Complexity Analysis Engine\n");
    std::printf("Built: %s %s\n", VARNEL_BUILD_DATE, VARNEL_BUILD_TIME);
}

// Everything standard input holds; null, after saying why, when it cannot
// be read.
Owned<Source, source_free> read_stdin() {
    int error = 0;
    Owned<Source, source_free> text(source_read_descriptor(STDIN_FILENO, "<stdin>", &error));
    if (!text && error == ENOMEM) {
        std::fprintf(stderr, "Error: Out of memory reading standard input\n");
    } else if (!text) {
        std::fprintf(stderr, "Error: Cannot read standard input: %s\n", std::strerror(error != 0 ? error : EIO));
    }
    return text;
}

// A file the command line reads for itself (a list of paths, a baseline);
// null, after saying why, when it cannot be read.
Owned<Source, source_free> load_file(const char *path) {
    int error = 0;
    Owned<Source, source_free> loaded(source_load_checked(path, &error));
    if (!loaded && error == ENOMEM) {
        std::fprintf(stderr, "Error: Out of memory reading '%s'\n", shown(path).c_str());
    } else if (!loaded) {
        std::fprintf(stderr, "Error: Cannot read '%s': %s\n", shown(path).c_str(),
                     std::strerror(error != 0 ? error : EIO));
    }
    return loaded;
}

// A path the run can read: a readable regular file or directory. Says why
// (as an error, or for a path of a list as a warning) and returns false
// otherwise.
bool check_path(const char *path, const char *level = "Error") {
    struct stat status {};
    int error = 0;
    if (stat(path, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        error = EINVAL;
    } else if (access(path, S_ISDIR(status.st_mode) ? (R_OK | X_OK) : R_OK) != 0) {
        error = errno;
    }
    if (error == 0) return true;
    std::fprintf(stderr, "%s: Cannot read '%s': %s\n", level, shown(path).c_str(), std::strerror(error));
    return false;
}

bool same_file(const struct stat &a, const char *path) {
    struct stat b {};
    return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether output names the same file as the input path or one of the files
// of the input folder that the run will analyse.
bool output_is_input(const char *output, const char *input, const Config &config) {
    struct stat target {};
    if (stat(output, &target) != 0 || !S_ISREG(target.st_mode)) return false;
    struct stat status {};
    if (stat(input, &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) return same_file(target, input);
    Owned<char *, varnel_list_free> paths(varnel_list_folder(input, &config));
    if (!paths) return false;
    for (char **p = paths.get(); *p != nullptr; p++) {
        if (same_file(target, *p)) return true;
    }
    return false;
}

// The format the report is written in.
const ReportFormat &format_of(const Options &options) {
    const ReportFormat *format = report_format_of(options.format);
    return format != nullptr ? *format : *report_format_of(OUTPUT_TERMINAL);
}

// What the writers are asked for; the thresholds are those the report was
// rated with.
FormatOptions format_options_of(const Options &options, const Config &config) {
    FormatOptions format{};
    format.verbose = options.verbose;
    format.plain = !options.colour;
    format.filtered = options.filtered;
    format.min_severity = options.min_severity;
    format.source_root = options.source_root;
    format.sort = options.sort;
    format.top = options.top;
    format.quiet = options.quiet;
    format.output_path = options.output != nullptr ? options.output : format_of(options).default_path;
    format_options_thresholds(&format, &config);
    return format;
}

// Writes the report (write puts its text into a stream) to the output file,
// the format's default file or standard output; false, after saying why,
// when it could not be written.
bool render(const ReportText &write, const Options &options) {
    const ReportFormat *format = &format_of(options);
    const char *path = options.output != nullptr ? options.output : format->default_path;
    if (path == nullptr) {
        errno = 0;
        bool rendered = write(stdout);
        if (rendered) std::fputs(format->stdout_trailer, stdout);
        if (stdout_failed()) return false;
        if (!rendered) std::fprintf(stderr, "Error: Cannot write the report: %s\n", std::strerror(ENOMEM));
        return rendered;
    }
    if (!write_file_atomically(path, write)) {
        int error = errno;
        std::string failure = format->failure;
        if (failure.find("%s") != std::string::npos) {
            std::fprintf(stderr, format->failure, shown(path).c_str());
        } else {
            // The format's own words, then where and why.
            if (!failure.empty() && failure.back() == '\n') failure.pop_back();
            std::fprintf(stderr, "%s '%s': %s\n", failure.c_str(), shown(path).c_str(),
                         std::strerror(error != 0 ? error : EIO));
        }
        return false;
    }
    if (format->saved_notice != nullptr && !options.quiet) std::printf(format->saved_notice, shown(path).c_str());
    return true;
}

// What the exit status counts of a file: its critical and warning
// functions, with what ignore comments cover left out; and, with -v, the
// ignore comments that covered nothing.
struct GateCount {
    int critical = 0;
    int warnings = 0;
    std::string unused;
    size_t hidden = 0;

    void add(const FileReport &file, const Config &config, bool verbose) {
        hidden += file.hidden_functions;
        for (size_t i = 0; i < file.function_count; i++) {
            Severity s = function_gate_severity(file.functions[i], &config);
            critical += s == SEVERITY_CRITICAL;
            warnings += s == SEVERITY_WARNING;
        }
        for (size_t i = 0; verbose && i < file.unused_ignore_count; i++) {
            unused += "Note: " + shown(file.path) + ":" + std::to_string(file.unused_ignores[i]) +
                      ": this varnel-ignore covers nothing\n";
        }
    }

    // The notes for the end of the run, on standard error (none quiet).
    void tell(bool quiet) const {
        if (quiet) return;
        std::fputs(unused.c_str(), stderr);
        if (hidden > 0) {
            std::fprintf(stderr,
                         "Note: %zu function definition%s inside preprocessor branches were not analysed (--precise "
                         "analyses them)\n",
                         hidden, hidden == 1 ? "" : "s");
        }
    }
};

// Whether the functions of the run make it exit 1 (--fail-on).
bool functions_fail(const Options &options, int critical, int warnings) {
    if (options.fail_never) return false;
    return critical > 0 || (options.fail_on == SEVERITY_WARNING && warnings > 0);
}

// Why a file was not analysed whole, as the user is told it.
std::string failure_line(const FileReport &file) {
    return std::string(file.fatal ? "Error" : "Warning") + ": " + shown(file.failure) + "\n";
}

// Tells of the binary files the folder listings held.
void report_skipped(const AnalysisReport *report) {
    for (size_t i = 0; i < report->skipped_count; i++) {
        std::fprintf(stderr, "Warning: '%s' is not C source (a NUL byte in its first block): skipped\n",
                     shown(report->skipped[i]).c_str());
    }
}

// Tells of every file that was not analysed whole; true when there was one.
bool report_failures(const AnalysisReport *report) {
    bool any = false;
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        if (file->failure == nullptr) continue;
        std::fputs(failure_line(*file).c_str(), stderr);
        any = true;
    }
    return any;
}

// A run whose files are written into the report as they are done and then
// released: only the files being analysed are in memory.
struct StreamedRun {
    ReportStream *stream;
    varnel::cli::InputTally *tally;
    const Config *config;
    bool verbose;
    std::string failures;
    GateCount gate;
    bool write_error = false;

    // Takes each file report of the run.
    static int take(void *context, FileReport *file) {
        auto &run = *static_cast<StreamedRun *>(context);
        Owned<FileReport, file_report_free> owned(file);
        // No exception may cross the library's frames.
        try {
            if (file->failure != nullptr) run.failures += failure_line(*file);
            run.tally->count(file->path);
            run.gate.add(*file, *run.config, run.verbose);
        } catch (const std::bad_alloc &) {
            run.write_error = true;
            return 0;
        }
        if (report_stream_add_file(run.stream, file) == 0) return 1;
        run.write_error = true;
        return 0;
    }
};

// Analyses the inputs with the report written as the files are done, then
// tells of failures and writes the report as the whole-report run would.
// False when the format is only written whole, or when the temporary files
// could not keep the parts (a full disk): nothing has been said or written
// then, and exit is untouched.
bool run_streamed(const std::vector<VarnelInput> &inputs, const Config &config, const Options &options,
                  varnel::cli::InputTally &tally, varnel::cli::Progress &progress, int &exit) {
    FormatOptions format_options = format_options_of(options, config);
    Owned<ReportStream, report_stream_free> stream(report_stream_create(&format_of(options), &format_options));
    if (!stream) return false;
    StreamedRun run{stream.get(), &tally, &config, options.verbose, {}, {}, false};
    Owned<AnalysisReport, analysis_report_free> report(
        varnel_analyze_inputs_each(inputs.data(), inputs.size(), &config, StreamedRun::take, &run));
    if (!report) {
        // The library gives no report only when memory runs out.
        std::fprintf(stderr, "Error: Analysis failed: %s\n", std::strerror(ENOMEM));
        exit = 1;
        return true;
    }
    progress.finish();
    if (run.write_error || report_stream_check(stream.get()) != 0) return false;
    report_skipped(report.get());
    std::fputs(run.failures.c_str(), stderr);
    bool written =
        render([&](std::FILE *out) { return report_stream_finish(stream.get(), report.get(), out) == 0; }, options);
    if (written && stdout_failed()) written = false;
    const ReportTotals *totals = report_stream_totals(stream.get());
    run.gate.tell(options.quiet);
    tally.tell(options.recursive, options.quiet);
    bool nothing = totals->file_count == 0;
    bool functions = functions_fail(options, run.gate.critical, run.gate.warnings);
    exit = (functions || !written || !run.failures.empty() || nothing) ? 1 : 0;
    return true;
}

// The paths listed in a file (or on standard input for "-"), one a line or
// NUL-separated. False after saying why when it cannot be read or holds a
// NUL byte between lines. Standard input read here is not read again for a
// "-" path.
bool read_path_list(const char *from, bool nul_separated, std::vector<std::string> &paths, bool &stdin_read) {
    bool from_stdin = std::strcmp(from, "-") == 0;
    Owned<Source, source_free> list = from_stdin ? read_stdin() : load_file(from);
    if (!list) return false;
    stdin_read = stdin_read || from_stdin;
    std::string error;
    if (varnel::cli::split_path_list(std::string_view(list->text, list->length), nul_separated, paths, error)) {
        return true;
    }
    std::fprintf(stderr, "Error: The list of paths '%s' holds %s\n",
                 std::strcmp(from, "-") == 0 ? "<stdin>" : shown(from).c_str(), error.c_str());
    return false;
}

// The command a mistyped one was most likely meant to be (at most two
// edits away), or nothing.
std::string nearest_command(std::string_view typed) {
    constexpr std::string_view kCommands[] = {"analyze", "merge", "version"};
    std::string best;
    size_t best_distance = 3;
    for (std::string_view command : kCommands) {
        std::vector<size_t> row(command.size() + 1);
        for (size_t j = 0; j <= command.size(); j++) row[j] = j;
        for (size_t i = 1; i <= typed.size(); i++) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= command.size(); j++) {
                size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (typed[i - 1] == command[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        if (row[command.size()] < best_distance) {
            best_distance = row[command.size()];
            best = command;
        }
    }
    return best;
}

// Whether the terminal report is coloured: --color, NO_COLOR and where
// it goes decide.
void settle_colour(Options &options) {
    std::string_view mode = options.colour_mode != nullptr ? options.colour_mode : "";
    if (mode == "never") {
        options.colour = false;
    } else if (mode == "auto") {
        const char *term = std::getenv("TERM");
        options.colour = isatty(STDOUT_FILENO) == 1 && options.output == nullptr &&
                         !(term != nullptr && std::strcmp(term, "dumb") == 0);
    } else if (mode.empty()) {
        // The common convention: a set, non-empty NO_COLOR turns colour off.
        const char *no_colour = std::getenv("NO_COLOR");
        options.colour = no_colour == nullptr || no_colour[0] == '\0';
    }
}

// The configuration the options ask for; null, after saying so, when it
// cannot be made.
Owned<Config, config_free> make_config(const Options &options) {
    Owned<Config, config_free> config(config_create_default());
    if (!config) {
        std::fprintf(stderr, "Error: Failed to create configuration\n");
        return nullptr;
    }
    config->output_format = options.format;
    config->verbose = options.verbose;
    config->threshold = options.threshold;
    config->precise = options.precise;
    if (options.critical_given) config->critical_threshold = options.critical_threshold;
    config->metrics = options.metrics;
    config->max_ccn = options.max_ccn;
    config->max_cognitive = options.max_cognitive;
    config->max_nloc = options.max_nloc;
    config->max_params = options.max_params;
    if (options.output != nullptr) config->output_path = varnel::copy_text(options.output);
    config->recursive = options.recursive;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    config->jobs = options.jobs > 0 ? options.jobs
                                    : static_cast<int>(cores < 1          ? 1
                                                       : cores > kMaxJobs ? kMaxJobs
                                                                          : cores);
    if (options.cache != nullptr && config_set_cache(config.get(), options.cache, options.cache_max_size) != 0) {
        std::fprintf(stderr, "Error: Failed to create configuration\n");
        return nullptr;
    }
    // The run's notes (a damaged cache entry) on standard error, unless
    // the run is to be quiet.
    if (!options.quiet) {
        config->note = [](void *, const char *text) { std::fprintf(stderr, "Note: %s\n", shown(text).c_str()); };
    }
    for (const char *glob : options.excludes) {
        if (config_add_exclude_glob(config.get(), glob) != 0) {
            std::fprintf(stderr, "Error: Failed to create configuration\n");
            return nullptr;
        }
    }
    config->shard_index = options.shard_index;
    config->shard_count = options.shard_count;
    return config;
}

// Reads the baseline the options name, when they name one: 0, or the
// exit status after saying what is wrong.
int load_baseline(const Options &options, std::vector<varnel::BaselineFunction> &baseline) {
    if (options.baseline != nullptr) {
        Owned<Source, source_free> old = load_file(options.baseline);
        if (!old) return 1;
        std::string reason;
        bool precise_baseline = false;
        bool read = false;
        try {
            read = varnel::read_baseline(std::string_view(old->text, old->length), baseline, precise_baseline, reason);
        } catch (const std::bad_alloc &) {
            std::fprintf(stderr, "Error: Out of memory reading '%s'\n", shown(options.baseline).c_str());
            return 1;
        }
        if (!read) {
            std::fprintf(stderr, "Error: '%s' is not a JSON report: %s\n", shown(options.baseline).c_str(),
                         reason.c_str());
            return 1;
        }
        // Two modes rate the same code differently: comparing them would
        // report differences of the modes as regressions.
        if (precise_baseline != options.precise) {
            return usage_error("The baseline '" + shown(options.baseline) + "' was made in " +
                               (precise_baseline ? "precise" : "default") + " mode and this run is in " +
                               (options.precise ? "precise" : "default") + " mode: compare runs of one mode");
        }
    }
    return 0;
}

// Tells what the report holds (skipped files, failures, the gate), writes
// it, and compares it with the baseline: the run's exit status. roots are
// the inputs as given.
int finish_run(AnalysisReport *report, const Options &options, const Config &config,
               const std::vector<std::string> &roots, varnel::cli::InputTally &tally,
               const std::vector<varnel::BaselineFunction> &baseline, bool unreadable) {
    report_skipped(report);
    bool failed = report_failures(report) || unreadable;
    GateCount gate;
    for (size_t f = 0; f < report->file_count; f++) {
        tally.count(report->files[f]->path);
        gate.add(*report->files[f], config, options.verbose);
    }
    FormatOptions format_options = format_options_of(options, config);
    // Against a baseline, SARIF says how each function stands.
    std::unordered_map<const FunctionReport *, const char *> states;
    if (options.baseline != nullptr) {
        for (const varnel::BaselineState &s : varnel::baseline_states(baseline, report, roots)) {
            states[s.function] = s.state;
        }
        format_options.baseline_context = &states;
        format_options.baseline_state = [](const void *context, const FunctionReport *function) -> const char * {
            const auto &known = *static_cast<const std::unordered_map<const FunctionReport *, const char *> *>(context);
            auto at = known.find(function);
            return at != known.end() ? at->second : nullptr;
        };
    }
    const ReportFormat &chosen = format_of(options);
    bool written = render([&](std::FILE *out) { return chosen.write(report, &format_options, out) == 0; }, options);
    if (written && stdout_failed()) written = false;
    gate.tell(options.quiet);
    tally.tell(options.recursive, options.quiet);
    if (report->file_count == 0) failed = true;
    bool functions = functions_fail(options, gate.critical, gate.warnings);
    if (options.baseline == nullptr) return (functions || !written || failed) ? 1 : 0;
    // Against the baseline: what got worse, as compiler-style lines on
    // standard error.
    std::vector<varnel::Regression> regressions = varnel::find_regressions(baseline, report, roots, options.threshold);
    for (const varnel::Regression &r : regressions) {
        std::fprintf(stderr, "%s:%d:1: error: %s [regression]\n", shown(r.path.c_str()).c_str(), r.line,
                     shown(r.message.c_str()).c_str());
    }
    std::fprintf(stderr, "%zu regression%s against '%s'\n", regressions.size(), regressions.size() == 1 ? "" : "s",
                 shown(options.baseline).c_str());
    if (options.fail_on_regression) return (!regressions.empty() || !written || failed) ? 1 : 0;
    return (functions || !written || failed) ? 1 : 0;
}

// The settings and inputs that name a partial run.
varnel::cli::PartialRun partial_run_of(const std::vector<VarnelInput> &inputs, const Config &config, bool unreadable) {
    varnel::cli::PartialRun run;
    run.precise = config.precise;
    run.threshold = static_cast<int>(config.threshold);
    run.critical_threshold = static_cast<int>(config.critical_threshold);
    run.metrics = config.metrics;
    run.max_ccn = config.max_ccn;
    run.max_cognitive = config.max_cognitive;
    run.max_nloc = config.max_nloc;
    run.max_params = config.max_params;
    run.recursive = config.recursive;
    run.shard_count = config.shard_count > 0 ? config.shard_count : 1;
    run.unreadable = unreadable;
    for (const VarnelInput &input : inputs) {
        struct stat status {};
        bool folder = input.text == nullptr && stat(input.path, &status) == 0 && S_ISDIR(status.st_mode);
        run.inputs.emplace_back(input.path, folder);
    }
    return run;
}

// One shard's results, written as a part for the merge: 0 when it was
// written whole.
int run_partial(const std::vector<VarnelInput> &inputs, Config &config, const Options &options, bool unreadable) {
    varnel::cli::PartialWriter writer(partial_run_of(inputs, config, unreadable),
                                      config.shard_count > 0 ? config.shard_index : 1);
    config.partial_context = &writer;
    config.partial = [](void *context, size_t place, const FileReport *file, const uint8_t *summaries, size_t size) {
        static_cast<varnel::cli::PartialWriter *>(context)->add_file(place, *file, summaries, size);
    };
    config.partial_skipped = [](void *context, size_t place, const char *path) {
        static_cast<varnel::cli::PartialWriter *>(context)->add_skipped(place, path);
    };
    Owned<AnalysisReport, analysis_report_free> report(varnel_analyze_inputs(inputs.data(), inputs.size(), &config));
    if (!report || !writer.whole()) {
        std::fprintf(stderr, "Error: Analysis failed: %s\n", std::strerror(ENOMEM));
        return 1;
    }
    if (options.output == nullptr) {
        return writer.write(stdout) && !stdout_failed() ? 0 : 1;
    }
    if (!write_file_atomically(options.output, [&](std::FILE *out) { return writer.write(out); })) {
        int error = errno;
        std::fprintf(stderr, "Error: Failed to save the partial results '%s': %s\n", shown(options.output).c_str(),
                     std::strerror(error != 0 ? error : EIO));
        return 1;
    }
    return 0;
}

// varnel merge PART...: the report of the whole run that the parts are
// shards of, written and gated as that run would.
int run_merge(int argc, char **argv, const char *program) {
    Options options;
    int parsed = varnel::cli::parse_options(argc, argv, options);
    if (parsed != 0) return parsed;
    if (options.help) {
        print_usage(stdout, program);
        return 0;
    }
    if (options.partial) return usage_error("The merge writes a report: '-f partial' is for the shards");
    if (options.fail_on_regression && options.baseline == nullptr) {
        return usage_error("Option '--fail-on-regression' needs '--baseline'");
    }
    if (options.paths.empty()) {
        std::fprintf(stderr, "Error: Missing part argument\n");
        print_usage(stderr, program);
        return 1;
    }
    settle_colour(options);
    varnel::cli::MergedParts merged;
    std::string error;
    if (!varnel::cli::read_parts(options.paths, merged, error)) {
        std::fprintf(stderr, "Error: %s\n", shown(error.c_str()).c_str());
        return 1;
    }
    // The analysis settings are the parts' own.
    const varnel::cli::PartialRun &run = merged.run;
    options.precise = run.precise;
    options.threshold = static_cast<ComplexityClass>(run.threshold);
    options.critical_threshold = static_cast<ComplexityClass>(run.critical_threshold);
    options.critical_given = true;
    options.metrics = run.metrics;
    options.max_ccn = run.max_ccn;
    options.max_cognitive = run.max_cognitive;
    options.max_nloc = run.max_nloc;
    options.max_params = run.max_params;
    options.recursive = run.recursive;
    options.shard_index = options.shard_count = 0;
    Owned<Config, config_free> config = make_config(options);
    if (!config) return 1;
    std::vector<varnel::BaselineFunction> baseline;
    if (int status = load_baseline(options, baseline); status != 0) return status;
    std::vector<const char *> skipped;
    for (const std::string &path : merged.skipped) skipped.push_back(path.c_str());
    Owned<AnalysisReport, analysis_report_free> report(
        varnel_merge(merged.files.data(), merged.files.size(), skipped.data(), skipped.size(), config.get()));
    if (!report) {
        std::fprintf(stderr, "Error: Cannot merge the parts: %s\n",
                     errno == EINVAL ? "the summaries of a file are damaged" : std::strerror(ENOMEM));
        return 1;
    }
    std::vector<std::string> roots;
    varnel::cli::InputTally tally;
    for (const auto &[path, folder] : run.inputs) {
        roots.push_back(path);
        if (folder) tally.add_folder(path.c_str());
    }
    return finish_run(report.get(), options, *config, roots, tally, baseline, run.unreadable);
}

int run_analyze(int argc, char **argv, const char *program) {
    Options options;
    int parsed = varnel::cli::parse_options(argc, argv, options);
    if (parsed != 0) return parsed;
    if (options.help) {
        print_usage(stdout, program);
        return 0;
    }
    if (options.fail_on_regression && options.baseline == nullptr) {
        return usage_error("Option '--fail-on-regression' needs '--baseline'");
    }
    settle_colour(options);
    if (options.paths.empty() && options.files_from == nullptr) {
        std::fprintf(stderr, "Error: Missing path argument\n");
        print_usage(stderr, program);
        return 1;
    }
    // Standard input is read once: as the list of paths or as a path.
    if (options.files_from != nullptr && std::strcmp(options.files_from, "-") == 0) {
        for (const char *path : options.paths) {
            if (std::strcmp(path, "-") != 0) continue;
            std::fprintf(stderr,
                         "Error: Standard input cannot be both the list of paths (--files-from -) and a "
                         "path (-)\n");
            print_usage(stderr, program);
            return 2;
        }
    }
    Owned<Config, config_free> config = make_config(options);
    if (!config) return 1;
    // Every input is checked before anything is analysed or written.
    Owned<Source, source_free> stdin_text;
    bool stdin_read = false;
    std::vector<std::string> listed;
    size_t given = options.paths.size();
    if (options.files_from != nullptr) {
        if (!read_path_list(options.files_from, options.files_from_nul, listed, stdin_read)) return 1;
        for (const std::string &path : listed) options.paths.push_back(path.c_str());
        if (options.paths.empty()) {
            std::fprintf(stderr, "Error: Missing path argument\n");
            print_usage(stderr, program);
            return 1;
        }
    }
    // A path of the command line that cannot be read stops the run; one of
    // a list is a warning, and the rest is analysed.
    std::vector<VarnelInput> inputs;
    varnel::cli::InputTally tally;
    bool unreadable = false;
    for (size_t i = 0; i < options.paths.size(); i++) {
        const char *path = options.paths[i];
        if (std::strcmp(path, "-") == 0) {
            if (stdin_read && !stdin_text) {
                // A "-" in the list that standard input itself held.
                std::fprintf(stderr,
                             "Error: Standard input cannot be both the list of paths (--files-from -) and a "
                             "path (-)\n");
                return 2;
            }
            if (!stdin_read && !(stdin_text = read_stdin())) return 1;
            stdin_read = true;
            inputs.push_back(VarnelInput{options.stdin_name, stdin_text->text});
            continue;
        }
        if (!check_path(path, i < given ? "Error" : "Warning")) {
            if (i < given) return 1;
            unreadable = true;
            continue;
        }
        struct stat status {};
        if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) tally.add_folder(path);
        inputs.push_back(VarnelInput{path, nullptr});
    }
    std::vector<varnel::BaselineFunction> baseline;
    if (int status = load_baseline(options, baseline); status != 0) return status;
    const ReportFormat *format = report_format_of(options.format);
    const char *output = options.output != nullptr ? options.output
                         : format != nullptr       ? format->default_path
                                                   : nullptr;
    for (const VarnelInput &input : inputs) {
        if (output != nullptr && input.text == nullptr && output_is_input(output, input.path, *config)) {
            std::fprintf(stderr, "Error: Output file '%s' is one of the inputs\n", shown(output).c_str());
            return 1;
        }
    }
    // The report is written while the run goes on, unless the baseline
    // comparison needs every file at the end or the format is only
    // written whole.
    // When the temporary files fail, the run is made again with the whole
    // report in memory.
    // Progress only where someone watches: standard error a terminal.
    bool watched = isatty(STDERR_FILENO) == 1 && !options.quiet;
    size_t total = 0;
    for (const VarnelInput &input : inputs) {
        struct stat status {};
        if (!watched || input.text != nullptr || stat(input.path, &status) != 0 || !S_ISDIR(status.st_mode)) {
            total++;
            continue;
        }
        Owned<char *, varnel_list_free> listing(varnel_list_folder(input.path, config.get()));
        for (char **p = listing.get(); p != nullptr && *p != nullptr; p++) total++;
    }
    varnel::cli::Progress progress(total, watched);
    if (watched) {
        config->file_done = [](void *context, const char *path) {
            static_cast<varnel::cli::Progress *>(context)->done(path);
        };
        config->file_done_context = &progress;
    }
    if (options.partial) return run_partial(inputs, *config, options, unreadable);
    int exit = 0;
    if (options.baseline == nullptr && run_streamed(inputs, *config, options, tally, progress, exit)) {
        return unreadable ? 1 : exit;
    }
    Owned<AnalysisReport, analysis_report_free> report(
        varnel_analyze_inputs(inputs.data(), inputs.size(), config.get()));
    if (!report) {
        // The library gives no report only when memory runs out.
        std::fprintf(stderr, "Error: Analysis failed: %s\n", std::strerror(ENOMEM));
        return 1;
    }
    progress.finish();
    std::vector<std::string> roots;
    for (const VarnelInput &input : inputs) roots.emplace_back(input.path);
    return finish_run(report.get(), options, *config, roots, tally, baseline, unreadable);
}

}  // namespace

int main(int argc, char **argv) {
    const char *program = argc > 0 && argv[0] != nullptr ? argv[0] : "varnel";
    if (argc < 2) {
        print_usage(stderr, program);
        return 1;
    }
    std::string_view command = argv[1];
    if (command == "version" || command == "--version") {
        print_version();
        return 0;
    }
    if (command == "--help" || command == "-h") {
        print_usage(stdout, program);
        return 0;
    }
    if (command == "analyze" || command == "merge") {
        // What the command line holds in memory for itself (paths, lists,
        // the baseline, the parts) is small; running out of it anyway ends
        // the run with a message, not an abort.
        try {
            return command == "merge" ? run_merge(argc, argv, program) : run_analyze(argc, argv, program);
        } catch (const std::bad_alloc &) {
            std::fprintf(stderr, "Error: Out of memory\n");
            return 1;
        }
    }
    return usage_error("Unknown command '" + shown(argv[1]) + "' (the commands: analyze, merge, version)" +
                       (nearest_command(command).empty() ? "" : "; did you mean '" + nearest_command(command) + "'?"));
}
