// The command line: version, usage, and one analysis run rendered by one of
// the three reporters.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/api.h"
#include "model/config.h"
#include "model/version.h"
#include "report/formats.h"
#include "report/report.h"
#include "util/growth.h"

namespace {

using varnel::Owned;

void print_usage(const char *program) {
    std::fprintf(stderr, "Varnel - C Code Complexity Analysis Engine v%s\n\n", varnel_version());
    std::fprintf(stderr, "Usage:\n");
    std::fprintf(stderr, "  %s analyze <path> [options]\n", program);
    std::fprintf(stderr, "  %s version\n", program);
    std::fprintf(stderr, "  %s --help\n\n", program);
    std::fprintf(stderr, "Options:\n");
    std::fprintf(stderr, "  --format, -f    terminal|html|json   Output format (default: terminal)\n");
    std::fprintf(stderr, "  --output, -o    FILE                 Output file path\n");
    std::fprintf(stderr, "  --verbose, -v                        Show detailed explanations\n");
    std::fprintf(stderr, "  --threshold     O(n)|O(n^2)|O(n^3)    Complexity threshold (default: O(n^2))\n");
}

void print_version() {
    std::printf("Varnel v%s\n", varnel_version());
    std::printf("C Code Complexity Analysis Engine\n");
    std::printf("Built: %s %s\n", __DATE__, __TIME__);
}

struct Options {
    OutputFormat format = OUTPUT_TERMINAL;
    const char *output = nullptr;
    bool verbose = false;
    ComplexityClass threshold = COMPLEXITY_O_N_SQUARED;
};

Options parse_options(int argc, char **argv) {
    Options options;
    for (int i = 3; i < argc; i++) {
        std::string_view arg = argv[i];
        if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
            continue;
        }
        bool is_format = arg == "--format" || arg == "-f";
        bool is_output = arg == "--output" || arg == "-o";
        bool is_threshold = arg == "--threshold";
        if (!is_format && !is_output && !is_threshold) continue;
        if (i + 1 >= argc) break;  // a value-taking option without its value has no effect
        std::string_view value = argv[++i];
        if (is_format) {
            // Any name that is not a format means the terminal report.
            const ReportFormat *format = report_format_find(argv[i]);
            options.format = format != nullptr ? format->format : OUTPUT_TERMINAL;
        } else if (is_output) {
            options.output = argv[i];
        } else {
            options.threshold = value == "O(n)"     ? COMPLEXITY_O_N
                                : value == "O(n^3)" ? COMPLEXITY_O_N_CUBED
                                                    : COMPLEXITY_O_N_SQUARED;
        }
    }
    return options;
}

// A path the run can read: a readable regular file or directory. Writes the
// error and returns false otherwise.
bool check_path(const char *path) {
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
    std::fprintf(stderr, "Error: Cannot read '%s': %s\n", path, std::strerror(error));
    return false;
}

// Writes the report in its format to the output file, the format's default
// file or standard output; false, after saying why, when it could not be
// written.
bool render(const AnalysisReport *report, const Options &options) {
    const ReportFormat *format = report_format_of(options.format);
    if (format == nullptr) format = report_format_of(OUTPUT_TERMINAL);
    FormatOptions format_options{options.verbose};
    const char *path = options.output != nullptr ? options.output : format->default_path;
    if (path == nullptr) {
        if (format->write(report, &format_options, stdout) != 0) return false;
        std::fputs(format->stdout_trailer, stdout);
        return true;
    }
    std::FILE *out = std::fopen(path, "w");
    bool failed = out == nullptr;
    if (out != nullptr) {
        // A failed write or close (a full disk) is a failed report too.
        failed = format->write(report, &format_options, out) != 0 || std::ferror(out) != 0;
        if (std::fclose(out) != 0) failed = true;
    }
    if (failed) {
        std::fprintf(stderr, format->failure, path);
        return false;
    }
    if (format->saved_notice != nullptr) std::printf(format->saved_notice, path);
    return true;
}

int run_analyze(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Error: Missing path argument\n");
        print_usage(argv[0]);
        return 1;
    }
    const char *path = argv[2];
    Options options = parse_options(argc, argv);
    Owned<Config, config_free> config(config_create_default());
    if (!config) {
        std::fprintf(stderr, "Error: Failed to create configuration\n");
        return 1;
    }
    config->output_format = options.format;
    config->verbose = options.verbose;
    config->threshold = options.threshold;
    if (options.output != nullptr) config->output_path = varnel::copy_text(options.output);
    if (!check_path(path)) return 1;
    Owned<AnalysisReport, analysis_report_free> report(varnel_analyze(path, config.get()));
    if (!report) {
        std::fprintf(stderr, "Error: Analysis failed\n");
        return 1;
    }
    bool written = render(report.get(), options);
    int critical = analysis_critical_functions(report.get());
    return (critical > 0 || !written) ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    const char *program = argc > 0 && argv[0] != nullptr ? argv[0] : "varnel";
    if (argc < 2) {
        print_usage(program);
        return 1;
    }
    std::string_view command = argv[1];
    if (command == "version" || command == "--version") {
        print_version();
        return 0;
    }
    if (command == "--help" || command == "-h") {
        print_usage(program);
        return 0;
    }
    if (command == "analyze") return run_analyze(argc, argv);
    std::fprintf(stderr, "Error: Unknown command '%s'\n", argv[1]);
    print_usage(program);
    return 1;
}
