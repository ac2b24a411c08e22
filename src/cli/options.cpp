// The option table and what is made from it.
#include "cli/options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "analyzers/rules.h"
#include "model/version.h"
#include "report/display.h"
#include "report/formats.h"

namespace varnel::cli {

namespace {

// What an option takes after its name.
enum class Takes : uint8_t {
    // A flag. parse_options rejects one given as --name=value and calls apply with a null value
    // and index 0.
    nothing,  // a flag
    text,     // any text
    // take_value compares the value exactly, case included, with each name choices() gives, and
    // passes the matched position to apply; on no match the error lists every name.
    choice,   // one of the names choices() lists
    // Checked by whole_number_in(value, 1, kMaxJobs); --top and --jobs take it.
    number,   // a whole number from 1 to kMaxJobs
    // Used by the --max-* options, where 0 is allowed; the range keeps apply's cast to int within
    // bounds.
    count,    // a whole number from 0 to 1,000,000
    // size_value returns 0 for a bad value, so a size of 0 bytes is rejected along with malformed
    // text.
    size,     // a number of bytes from 1, with K, M or G after it for 2^10, 2^20, 2^30
    // take_value checks it with shard_of, and --shard's apply calls shard_of again to store K and
    // N.
    shard,    // K/N: shard K of N, 1 <= K <= N <= 1000
};

// One option. apply receives the value (null for a flag) and, for a
// choice, the index of the name it matched.
struct Option {
    std::string_view name;
    // Two characters, "-" and a letter, because parse_options finds an attached short option such
    // as "-j4" by the first two characters of the argument.
    std::string_view short_name;  // empty for none
    // Used only by print_usage; a trailing space in it widens the left column and so moves where
    // the help text starts.
    Takes takes;
    // The value's column of the help, as shown there.
    std::string_view value_help;
    std::string_view help;
    // Called only for Takes::choice. The order of the names it appends sets the index apply
    // receives, so it must match the table apply indexes.
    void (*choices)(std::vector<std::string> &names);
    // Runs only after take_value has checked the value, which is why the apply functions here call
    // strtol without checking the result.
    void (*apply)(Options &options, const char *value, size_t choice);
};

// The order of this table is the order threshold_names lists, so the index take_value matches is
// the row --threshold's apply reads.
constexpr std::pair<std::string_view, ComplexityClass> kThresholds[] = {
    {"O(n)", COMPLEXITY_O_N}, {"O(n^2)", COMPLEXITY_O_N_SQUARED}, {"O(n^3)", COMPLEXITY_O_N_CUBED}};
constexpr std::pair<std::string_view, ComplexityClass> kCriticalThresholds[] = {
    {"O(n)", COMPLEXITY_O_N},           {"O(n log n)", COMPLEXITY_O_N_LOG_N}, {"O(n^2)", COMPLEXITY_O_N_SQUARED},
    {"O(n^3)", COMPLEXITY_O_N_CUBED},   {"O(n^k)", COMPLEXITY_O_N_K},         {"O(2^n)", COMPLEXITY_O_2_N},
    {"O(n!)", COMPLEXITY_O_N_FACTORIAL}};
// --fail-on's apply reads positions, not text: 1 means warning, 2 means never, and 0 or 2 means
// critical.
constexpr std::string_view kFailOn[] = {"critical", "warning", "never"};
constexpr std::pair<std::string_view, ReportSort> kSorts[] = {{"file", REPORT_SORT_FILE},
                                                              {"severity", REPORT_SORT_SEVERITY},
                                                              {"class", REPORT_SORT_CLASS},
                                                              {"size", REPORT_SORT_SIZE}};
// --color stores the matched text itself, so these strings are what colour_mode holds.
constexpr std::string_view kColourModes[] = {"auto", "always", "never"};
constexpr std::pair<std::string_view, Severity> kSeverities[] = {
    {"info", SEVERITY_INFO}, {"warning", SEVERITY_WARNING}, {"critical", SEVERITY_CRITICAL}};

// Appends name(entry) for each entry in table order, so a name's position equals its row in the
// table.
template <typename Table, typename Name>
void names_of(const Table &table, Name name, std::vector<std::string> &names) {
    for (const auto &entry : table) names.emplace_back(name(entry));
}

// The registered formats in registry order, then "partial" at index report_format_count();
// --format's apply treats that index as the partial output.
void format_names(std::vector<std::string> &names) {
    for (size_t i = 0; i < report_format_count(); i++) names.emplace_back(report_format_at(i)->name);
    names.emplace_back("partial");
}

// K and N of "K/N", when 1 <= K <= N <= 1000.
bool shard_of(const char *value, int &index, int &count) {
    // A leading digit is required, so signs and leading spaces, which strtol would accept, are
    // refused. For "3/8": k is 3, end stops at '/', n is 8, end reaches '\0', and the result is
    // index 3, count 8.
    char *end = nullptr;
    if (value == nullptr || !std::isdigit(static_cast<unsigned char>(value[0]))) return false;
    long k = std::strtol(value, &end, 10);
    // The slash must directly follow K, with a digit directly after it; "3/", "3-8" and "3/ 8" all
    // fail.
    if (*end != '/' || !std::isdigit(static_cast<unsigned char>(end[1]))) return false;
    long n = std::strtol(end + 1, &end, 10);
    // n > 1000 also bounds K, because K may not exceed N. "0/4", "5/4" and "1/8x" all fail here.
    if (*end != '\0' || k < 1 || n < k || n > 1000) return false;
    index = static_cast<int>(k);
    count = static_cast<int>(n);
    return true;
}
void threshold_names(std::vector<std::string> &names) {
    names_of(
        kThresholds, [](const auto &entry) { return entry.first; }, names);
}
void critical_names(std::vector<std::string> &names) {
    names_of(
        kCriticalThresholds, [](const auto &entry) { return entry.first; }, names);
}
void fail_on_names(std::vector<std::string> &names) {
    names_of(
        kFailOn, [](std::string_view name) { return name; }, names);
}
void sort_names(std::vector<std::string> &names) {
    names_of(
        kSorts, [](const auto &entry) { return entry.first; }, names);
}
void colour_names(std::vector<std::string> &names) {
    names_of(
        kColourModes, [](std::string_view mode) { return mode; }, names);
}
void severity_names(std::vector<std::string> &names) {
    names_of(
        kSeverities, [](const auto &entry) { return entry.first; }, names);
}

// A size's bytes: digits, then K, M or G for 2^10, 2^20 or 2^30; 0 when it
// is none or more than 2^62.
uint64_t size_value(const char *value) {
    // For "500M": the digits give 500, at is 3, one character remains and it is M, so shift is 20
    // and the result is 500 << 20 = 524288000. "" and "0" both give 0 and are rejected.
    std::string_view text = value;
    uint64_t bytes = 0;
    size_t at = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && bytes < (uint64_t{1} << 62)) {
        bytes = bytes * 10 + static_cast<uint64_t>(text[at++] - '0');
    }
    if (at == 0 || bytes >= (uint64_t{1} << 62)) return 0;
    int shift = 0;
    // Exactly one character after the digits must be a unit letter, in either case. Any longer
    // tail, such as "1KB", sets shift to -1 and gives 0.
    if (at + 1 == text.size()) {
        constexpr std::pair<char, int> kUnits[] = {{'K', 10}, {'M', 20}, {'G', 30}};
        shift = -1;
        for (const auto &[unit, bits] : kUnits) {
            if (text[at] == unit || text[at] == unit + ('a' - 'A')) shift = bits;
        }
    } else if (at != text.size()) {
        shift = -1;
    }
    // The limit is 2^62 after shifting. With G that allows at most 2^32, so 4294967296G gives 2^62
    // and 4294967297G gives 0.
    if (shift < 0 || bytes > ((uint64_t{1} << 62) >> shift)) return 0;
    return bytes << shift;
}

// The options in the order the help lists them. A value column wider than
// its room pushes the help text along, as the help has always shown it.
constexpr Option kOptions[] = {
    {"--format", "-f", Takes::choice, "FORMAT", "Output format (default: terminal)", format_names,
     [](Options &o, const char *, size_t i) {
         // Only the index after the last registered format means partial; o.format is left as it
         // was in that case.
         o.partial = i == report_format_count();
         if (!o.partial) o.format = report_format_at(i)->format;
     }},
    {"--output", "-o", Takes::text, "FILE", "Output file path", nullptr,
     [](Options &o, const char *value, size_t) { o.output = value; }},
    {"--verbose", "-v", Takes::nothing, "", "Show detailed explanations", nullptr,
     [](Options &o, const char *, size_t) { o.verbose = true; }},
    {"--threshold", "", Takes::choice, "O(n)|O(n^2)|O(n^3)    ", "Complexity threshold (default: O(n^2))",
     threshold_names, [](Options &o, const char *, size_t i) { o.threshold = kThresholds[i].second; }},
    {"--critical-threshold", "", Takes::choice, "O(n^2)|O(n^3)|...",
     "Class from which a function is critical (default: O(n^3))", critical_names,
     [](Options &o, const char *, size_t i) {
         // critical_given records that the class was set, as distinct from the default.
         o.critical_threshold = kCriticalThresholds[i].second;
         o.critical_given = true;
     }},
    {"--fail-on", "", Takes::choice, "critical|warning|never", "Functions that make the run exit 1 (default: critical)",
     fail_on_names,
     [](Options &o, const char *, size_t i) {
         // Index 0 (critical) and index 2 (never) both store SEVERITY_CRITICAL; never is told
         // apart only by fail_never.
         o.fail_on = i == 1 ? SEVERITY_WARNING : SEVERITY_CRITICAL;
         o.fail_never = i == 2;
     }},
    {"--precise", "", Takes::nothing, "", "Precise mode: the whole file and derived bounds", nullptr,
     [](Options &o, const char *, size_t) { o.precise = true; }},
    {"--stdin-name", "", Takes::text, "NAME", "Path shown for the source read from '-'", nullptr,
     [](Options &o, const char *value, size_t) { o.stdin_name = value; }},
    {"--recursive", "-r", Takes::nothing, "", "Analyse folders with their subfolders", nullptr,
     [](Options &o, const char *, size_t) { o.recursive = true; }},
    {"--exclude", "", Takes::text, "GLOB", "Leave out paths matching GLOB (repeatable)", nullptr,
     [](Options &o, const char *value, size_t) { o.excludes.push_back(value); }},
    {"--files-from", "", Takes::text, "FILE", "Read more paths from FILE, one a line ('-': standard input)", nullptr,
     [](Options &o, const char *value, size_t) {
         o.files_from = value;
         // --files-from and --files-from0 write the same two fields, so whichever comes later on
         // the command line wins.
         o.files_from_nul = false;
     }},
    {"--files-from0", "", Takes::text, "FILE", "As --files-from, with the paths ended by NUL bytes (find -print0)",
     nullptr,
     [](Options &o, const char *value, size_t) {
         o.files_from = value;
         o.files_from_nul = true;
     }},
    {"--color", "", Takes::choice, "auto|always|never",
     "Colour in the terminal report (default: always, unless NO_COLOR)", colour_names,
     [](Options &o, const char *value, size_t) { o.colour_mode = value; }},
    {"--min-severity", "", Takes::choice, "info|warning|critical ",
     "Show only functions at or above it; name the worst", severity_names,
     [](Options &o, const char *, size_t i) {
         // The severity comes from the matched row of kSeverities; filtered records that the
         // option was given.
         o.min_severity = kSeverities[i].second;
         o.filtered = true;
     }},
    {"--metrics", "", Takes::nothing, "", "Add each function's CCN, cognitive complexity, NLOC, tokens, parameters",
     nullptr, [](Options &o, const char *, size_t) { o.metrics = true; }},
    {"--max-ccn", "", Takes::count, "N", "A finding where the cyclomatic complexity is above N", nullptr,
     [](Options &o, const char *value, size_t) { o.max_ccn = static_cast<int>(std::strtol(value, nullptr, 10)); }},
    {"--max-cognitive", "", Takes::count, "N", "A finding where the cognitive complexity is above N", nullptr,
     [](Options &o, const char *value, size_t) {
         // The value was already checked to lie in 0..1000000, so the cast to int is exact.
         o.max_cognitive = static_cast<int>(std::strtol(value, nullptr, 10));
     }},
    {"--max-nloc", "", Takes::count, "N", "A finding where the lines of code are more than N", nullptr,
     [](Options &o, const char *value, size_t) { o.max_nloc = static_cast<int>(std::strtol(value, nullptr, 10)); }},
    {"--max-params", "", Takes::count, "N", "A finding where the parameters are more than N", nullptr,
     [](Options &o, const char *value, size_t) { o.max_params = static_cast<int>(std::strtol(value, nullptr, 10)); }},
    {"--sort", "", Takes::choice, "file|severity|class|size",
     "Order of the terminal report's functions (default: file)", sort_names,
     [](Options &o, const char *, size_t i) { o.sort = kSorts[i].second; }},
    {"--top", "", Takes::number, "N", "List the N worst functions after the summary", nullptr,
     [](Options &o, const char *value, size_t) { o.top = static_cast<int>(std::strtol(value, nullptr, 10)); }},
    {"--quiet", "-q", Takes::nothing, "", "Only the summary line, warnings and errors", nullptr,
     [](Options &o, const char *, size_t) { o.quiet = true; }},
    {"--baseline", "", Takes::text, "OLD.json", "List what got worse since an earlier JSON report", nullptr,
     [](Options &o, const char *value, size_t) { o.baseline = value; }},
    {"--fail-on-regression", "", Takes::nothing, "", "Exit 1 exactly when something got worse (with --baseline)",
     nullptr, [](Options &o, const char *, size_t) { o.fail_on_regression = true; }},
    {"--source-root", "", Takes::text, "DIR", "Where SARIF paths start (SRCROOT; default: the working folder)", nullptr,
     [](Options &o, const char *value, size_t) { o.source_root = value; }},
    {"--jobs", "-j", Takes::number, "N", "Files analysed at once (default: the number of cores)", nullptr,
     [](Options &o, const char *value, size_t) { o.jobs = static_cast<int>(std::strtol(value, nullptr, 10)); }},
    {"--cache", "", Takes::text, "DIR", "Keep each file's results in DIR, for later runs", nullptr,
     [](Options &o, const char *value, size_t) { o.cache = value; }},
    {"--cache-max-size", "", Takes::size, "SIZE", "Most bytes the cache keeps, oldest dropped (K, M, G; default: 1G)",
     nullptr, [](Options &o, const char *value, size_t) { o.cache_max_size = size_value(value); }},
    {"--shard", "", Takes::shard, "K/N", "Analyse shard K of N of the files (stable by path), for -f partial", nullptr,
     [](Options &o, const char *value, size_t) { shard_of(value, o.shard_index, o.shard_count); }},
    {"--help", "-h", Takes::nothing, "", "Show this help", nullptr,
     [](Options &o, const char *, size_t) { o.help = true; }},
};

// A linear scan in table order that accepts either the long name or the short name. Empty short
// names are skipped, so an option without a short name never matches on one.
const Option *find_option(std::string_view name) {
    for (const Option &option : kOptions) {
        if (name == option.name || (!option.short_name.empty() && name == option.short_name)) return &option;
    }
    return nullptr;
}

// "a, b or c" of the names.
std::string choices(const std::vector<std::string> &names) {
    // Joins the names with commas, with " or " before the last: {a} gives "a", {a, b} gives "a or
    // b", {a, b, c} gives "a, b or c".
    std::string text;
    for (size_t i = 0; i < names.size(); i++) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// Whether value is a whole number from least to most.
bool whole_number_in(const char *value, long least, long most) {
    // The leading-digit test refuses signs and spaces. errno is reset so that an out-of-range
    // strtol (ERANGE) fails. The end test refuses a tail, so "4k" fails while "08" is read as 8.
    std::string_view text = value;
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char *end = nullptr;
    errno = 0;
    long number = std::strtol(value, &end, 10);
    return *end == '\0' && errno == 0 && number >= least && number <= most;
}

// Checks and applies the value of option, given as name; 0, or 2 after
// saying what is wrong.
int take_value(const Option &option, std::string_view name, const char *value, Options &options) {
    // Returns usage_error's status 2, so each failed check below is returned directly from
    // take_value.
    auto invalid = [&](const std::string &expected) {
        return usage_error("Invalid value '" + shown(value) + "' for '" + std::string(name) + "': expected " +
                           expected);
    };
    size_t choice = 0;
    // shard_of needs somewhere to write; here it only validates, and apply parses the value again.
    int ignored_index = 0, ignored_count = 0;
    if (option.takes == Takes::choice) {
        std::vector<std::string> names;
        // Every choice option in kOptions has a choices function, so this call relies on that
        // pairing.
        option.choices(names);
        while (choice < names.size() && names[choice] != value) choice++;
        if (choice == names.size()) return invalid(choices(names));
    } else if (option.takes == Takes::number && !whole_number_in(value, 1, kMaxJobs)) {
        return invalid("a number from 1 to " + std::to_string(kMaxJobs));
    } else if (option.takes == Takes::count && !whole_number_in(value, 0, 1000000)) {
        return invalid("a number from 0 to 1000000");
    } else if (option.takes == Takes::shard && !shard_of(value, ignored_index, ignored_count)) {
        return invalid("K/N, shard K of N (1 <= K <= N <= 1000)");
    } else if (option.takes == Takes::size && size_value(value) == 0) {
        return invalid("a number of bytes from 1, with K, M or G after it (such as 500M)");
    }
    // Text options reach this point without any check, so any string, empty included, is stored.
    option.apply(options, value, choice);
    return 0;
}

}  // namespace

// Renders text through display_write into a memory stream (open_memstream, POSIX), so error
// messages show arguments in that form. If the stream can't be opened, it returns the raw text, or
// "" for null.
std::string shown(const char *text) {
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    if (out == nullptr) return text != nullptr ? text : "";
    display_write(out, text);
    std::fclose(out);
    // buffer and size are valid only after fclose has flushed the stream; the string copies the
    // bytes before free.
    std::string result(buffer, size);
    std::free(buffer);
    return result;
}

// Prints the message and a hint to stderr and returns 2, the usage-error exit status that the help
// lists.
int usage_error(const std::string &message) {
    std::fprintf(stderr, "Error: %s\nTry 'varnel --help'.\n", message.c_str());
    return 2;
}

int parse_options(int argc, char **argv, Options &options) {
    bool only_paths = false;
    // Starts at argv[2], skipping the program and the command word that comes first in the usage
    // lines.
    for (int i = 2; i < argc; i++) {
        const char *raw = argv[i];
        std::string_view arg = raw;
        // "-", the empty string, any argument not starting with '-', and every argument after "--"
        // are paths. Options and paths may therefore interleave.
        if (only_paths || arg == "-" || arg.empty() || arg[0] != '-') {
            options.paths.push_back(raw);
            continue;
        }
        if (arg == "--") {
            only_paths = true;
            continue;
        }
        std::string_view name = arg;
        const char *value = nullptr;
        size_t equals = arg.find('=');
        // Only long options are split at '=': "--jobs=4" gives name "--jobs" and value "4". "-j=4"
        // is not split, becomes the attached value "=4", and fails the number check.
        if (arg.substr(0, 2) == "--" && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = raw + equals + 1;
        }
        const Option *option = find_option(name);
        // -j4, -ofile: a short option with its value attached.
        if (option == nullptr && arg.size() > 2 && arg[1] != '-') {
            const Option *shortened = find_option(arg.substr(0, 2));
            if (shortened != nullptr && shortened->takes != Takes::nothing) {
                option = shortened;
                name = arg.substr(0, 2);
                value = raw + 2;
            }
        }
        if (option == nullptr) return usage_error("Unknown option '" + shown(raw) + "'");
        if (option->takes == Takes::nothing) {
            if (value != nullptr) return usage_error("Option '" + std::string(name) + "' takes no value");
            option->apply(options, nullptr, 0);
            continue;
        }
        if (value == nullptr) {
            // The next argument is taken as the value even if it starts with '-': "-o -v" sets
            // output to "-v".
            if (i + 1 >= argc) return usage_error("Option '" + std::string(name) + "' needs a value");
            value = argv[++i];
        }
        // The first bad value stops parsing, and its status 2 is returned.
        if (int status = take_value(*option, name, value, options); status != 0) return status;
    }
    return 0;
}

// Each option row pads the names to 16 columns, appends value_help, and pads to 37. At least one
// space always separates the help text. For "--critical-threshold": 20 characters, then a space,
// then 17 of value help gives 38, so one more space is added.
void print_usage(std::FILE *out, const char *program) {
    std::fprintf(out, "Varnel - C Code Complexity Analysis Engine v%s\n\n", varnel_version());
    std::fprintf(out, "Usage:\n");
    std::fprintf(out, "  %s analyze PATH... [options]\n", program);
    std::fprintf(out, "  %s merge PART... [options]\n", program);
    std::fprintf(out, "  %s version\n", program);
    std::fprintf(out, "  %s --help\n\n", program);
    std::fprintf(out, "Options (before, between or after the paths; --opt=value works too; -- ends them):\n");
    for (const Option &option : kOptions) {
        std::string names(option.name);
        if (!option.short_name.empty()) names += ", " + std::string(option.short_name);
        if (names.size() < 16) names.resize(16, ' ');
        // A space is added only when the names filled all 16 columns and a value column follows.
        if (names.back() != ' ' && !option.value_help.empty()) names += ' ';
        std::string left = names + std::string(option.value_help);
        if (left.size() < 37) left.resize(37, ' ');
        if (left.back() != ' ') left += ' ';
        std::fprintf(out, "  %s%s\n", left.c_str(), std::string(option.help).c_str());
    }
    std::fprintf(out,
                 "\nPATH is a C file or a folder (its .c and .h files); '-' reads the source from standard input.\n\n");
    std::fprintf(out, "Formats:");
    // Lists only the registered formats; "partial", which --format also accepts, is described on
    // the lines after.
    for (size_t i = 0; i < report_format_count(); i++) std::fprintf(out, " %s", report_format_at(i)->name);
    std::fprintf(out,
                 "\nA run with --shard K/N -f partial writes one part; merge joins the parts into the report of\n"
                 "the whole run.\n");
    std::fprintf(out, "\nExit status:\n");
    std::fprintf(out, "  0  no function at the --fail-on level (with --fail-on-regression: nothing got worse)\n");
    std::fprintf(out,
                 "  1  a function at the --fail-on level (default: critical), an unreadable input, no C file found,\n"
                 "     a file not analysed whole, or a report not written\n");
    std::fprintf(out,
                 "  2  a usage error: an unknown command or option, a bad or missing value, a baseline of the\n"
                 "     other mode\n\n");
    std::fprintf(out, "Rule ids:\n");
    // One line per rule, with the id left-aligned in 26 columns before its summary.
    for (size_t i = 0; i < varnel_rule_count(); i++) {
        const RuleInfo *rule = varnel_rule_at(i);
        std::fprintf(out, "  %-26s %s\n", rule->id, rule->summary);
    }
}

}  // namespace varnel::cli
