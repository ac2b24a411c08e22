// The command line: version, usage, and one analysis run rendered by one of
// the three reporters.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.h"
#include "model/config.h"
#include "model/version.h"
#include "input/source_loader.h"
#include "report/display.h"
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
    bool precise = false;
};

Options parse_options(int argc, char **argv) {
    Options options;
    for (int i = 3; i < argc; i++) {
        std::string_view arg = argv[i];
        if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
            continue;
        }
        if (arg == "--precise") {
            options.precise = true;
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

// A text from the input as it may be shown: control bytes escaped.
std::string shown(const char *text) {
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    if (out == nullptr) return text != nullptr ? text : "";
    display_write(out, text);
    std::fclose(out);
    std::string result(buffer, size);
    std::free(buffer);
    return result;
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
    std::fprintf(stderr, "Error: Cannot read '%s': %s\n", shown(path).c_str(), std::strerror(error));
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
    Owned<char *, source_list_free> paths(
        source_list_directory(input, const_cast<const char *const *>(config.extensions), config.extension_count));
    if (!paths) return false;
    for (char **p = paths.get(); *p != nullptr; p++) {
        if (same_file(target, *p)) return true;
    }
    return false;
}

// The file a write to path ends in: path itself, or the end of the chain of
// symbolic links it starts (which need not exist yet).
std::string link_target(const char *path) {
    std::string current = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::vector<char> buffer(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<size_t>(length) >= buffer.size()) return current;
        std::string next(buffer.data(), static_cast<size_t>(length));
        size_t slash = current.rfind('/');
        if (next.empty() || next[0] == '/' || slash == std::string::npos) {
            current = next;
        } else {
            current = current.substr(0, slash + 1) + next;
        }
    }
    return current;
}

// Writes the report into path. A regular file (or a new one) is replaced at
// once when complete: the text goes to a temporary file beside it, renamed
// over it at the end, so that a failed write leaves any previous report
// whole. Devices and pipes are written directly. False when it failed.
bool write_file_atomically(const char *path, const ReportFormat &format, const FormatOptions &options,
                           const AnalysisReport *report) {
    std::string target = link_target(path);
    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        std::FILE *out = std::fopen(path, "w");
        if (out == nullptr) return false;
        bool failed = format.write(report, &options, out) != 0 || std::ferror(out) != 0;
        if (std::fclose(out) != 0) failed = true;
        return !failed;
    }
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (existing.st_mode & 07777) : (0666 & ~mask));
    std::FILE *out = fdopen(fd, "w");
    if (out == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool failed = format.write(report, &options, out) != 0 || std::fflush(out) != 0 || std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    if (!failed && std::rename(temporary.c_str(), target.c_str()) != 0) failed = true;
    if (failed) unlink(temporary.c_str());
    return !failed;
}

// Says that standard output could not take the report.
bool stdout_failed() {
    int error = errno;
    if (std::fflush(stdout) != 0) error = errno;
    if (std::ferror(stdout) == 0) return false;
    std::fprintf(stderr, "Error: Cannot write the report: %s\n", std::strerror(error != 0 ? error : EIO));
    return true;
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
        errno = 0;
        bool rendered = format->write(report, &format_options, stdout) == 0;
        if (rendered) std::fputs(format->stdout_trailer, stdout);
        if (stdout_failed()) return false;
        if (!rendered) std::fprintf(stderr, "Error: Cannot write the report: %s\n", std::strerror(ENOMEM));
        return rendered;
    }
    if (!write_file_atomically(path, *format, format_options, report)) {
        std::fprintf(stderr, format->failure, shown(path).c_str());
        return false;
    }
    if (format->saved_notice != nullptr) std::printf(format->saved_notice, shown(path).c_str());
    return true;
}

// Tells of every file that was not analysed whole; true when there was one.
bool report_failures(const AnalysisReport *report) {
    bool any = false;
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        if (file->failure == nullptr) continue;
        std::fprintf(stderr, "%s: %s\n", file->fatal ? "Error" : "Warning", shown(file->failure).c_str());
        any = true;
    }
    return any;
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
    config->precise = options.precise;
    if (options.output != nullptr) config->output_path = varnel::copy_text(options.output);
    if (!check_path(path)) return 1;
    const ReportFormat *format = report_format_of(options.format);
    const char *output = options.output != nullptr ? options.output : format != nullptr ? format->default_path : nullptr;
    if (output != nullptr && output_is_input(output, path, *config)) {
        std::fprintf(stderr, "Error: Output file '%s' is one of the inputs\n", shown(output).c_str());
        return 1;
    }
    Owned<AnalysisReport, analysis_report_free> report(varnel_analyze(path, config.get()));
    if (!report) {
        std::fprintf(stderr, "Error: Analysis failed\n");
        return 1;
    }
    bool failed = report_failures(report.get());
    bool written = render(report.get(), options);
    if (written && stdout_failed()) written = false;
    int critical = analysis_critical_functions(report.get());
    return (critical > 0 || !written || failed) ? 1 : 0;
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
