// The command line's options: one table from which the parsing, the errors
// and the help are made.
#ifndef VARNEL_CLI_OPTIONS_H
#define VARNEL_CLI_OPTIONS_H

#include <cstdio>
#include <string>
#include <vector>

#include "model/classes.h"
#include "model/config.h"
#include "report/formats.h"

namespace varnel::cli {

// The most files analysed at once.
constexpr int kMaxJobs = 256;

struct Options {
    OutputFormat format = OUTPUT_TERMINAL;
    const char *output = nullptr;
    bool verbose = false;
    ComplexityClass threshold = COMPLEXITY_O_N_SQUARED;
    bool precise = false;
    bool help = false;
    const char *stdin_name = "<stdin>";
    bool recursive = false;
    // Colour in the terminal report; decided from --color, NO_COLOR and
    // whether standard output is a terminal.
    bool colour = true;
    const char *colour_mode = nullptr;
    bool filtered = false;
    Severity min_severity = SEVERITY_INFO;
    std::vector<const char *> excludes;
    const char *files_from = nullptr;
    // The list holds NUL-separated paths (--files-from0).
    bool files_from_nul = false;
    const char *baseline = nullptr;
    // The terminal report's order, its top list, and a run that says only
    // its summary line, warnings and errors.
    // The measures other tools report, and their limits (0: none).
    bool metrics = false;
    int max_ccn = 0;
    int max_cognitive = 0;
    int max_nloc = 0;
    int max_params = 0;
    ReportSort sort = REPORT_SORT_FILE;
    int top = 0;
    bool quiet = false;
    // Where the SARIF log's paths start (SRCROOT); null: the working folder.
    const char *source_root = nullptr;
    bool fail_on_regression = false;
    // The functions that make the run exit 1: critical ones (the default),
    // warnings and critical ones, or none.
    Severity fail_on = SEVERITY_CRITICAL;
    bool fail_never = false;
    // The class from which a function is critical; the configuration's
    // default until given.
    ComplexityClass critical_threshold = COMPLEXITY_UNKNOWN;
    bool critical_given = false;
    // Files analysed at once; 0 until given: the number of cores.
    int jobs = 0;
    // The folder that keeps each file's results between runs (null: none),
    // and the most bytes it may hold (0: the default).
    const char *cache = nullptr;
    uint64_t cache_max_size = 0;
    // One shard of a run (--shard K/N; 0 of 0 for the whole run), and its
    // results written as a part for the merge (-f partial).
    int shard_index = 0;
    int shard_count = 0;
    bool partial = false;
    std::vector<const char *> paths;
};

// Reads the arguments after "analyze": options anywhere, "--opt=value",
// "--" before paths that start with '-'. 0, or 2 after saying what is
// wrong.
int parse_options(int argc, char **argv, Options &options);

// The help: commands, every option, the formats, the exit statuses and the
// rule ids.
void print_usage(std::FILE *out, const char *program);

// Says what is wrong with the command line; 2, the status of a usage error.
int usage_error(const std::string &message);

// A text from the input as it may be shown: control bytes escaped.
std::string shown(const char *text);

}  // namespace varnel::cli

#endif
