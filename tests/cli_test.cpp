// The command line, run as a program: argument lists with their exit
// status and streams, the output files, and hostile inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "analyzers/rules.h"
#include "core/api.h"
#include "report/formats.h"
#include "report/json_reporter.h"
#include "test_support.h"
#include "util/growth.h"

using testing_support::read_file;
using testing_support::run_varnel;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// clang-format off
const std::string kUsage =
    "Varnel - C Code Complexity Analysis Engine v0.1.0\n"
    "\n"
    "Usage:\n"
    "  varnel analyze PATH... [options]\n"
    "  varnel merge PART... [options]\n"
    "  varnel version\n"
    "  varnel --help\n"
    "\n"
    "Options (before, between or after the paths; --opt=value works too; -- ends them):\n"
    "  --format, -f    FORMAT               Output format (default: terminal)\n"
    "  --output, -o    FILE                 Output file path\n"
    "  --verbose, -v                        Show detailed explanations\n"
    "  --threshold     O(n)|O(n^2)|O(n^3)    Complexity threshold (default: O(n^2))\n"
    "  --critical-threshold O(n^2)|O(n^3)|... Class from which a function is critical (default: O(n^3))\n"
    "  --fail-on       critical|warning|never Functions that make the run exit 1 (default: critical)\n"
    "  --precise                            Precise mode: the whole file and derived bounds\n"
    "  --stdin-name    NAME                 Path shown for the source read from '-'\n"
    "  --recursive, -r                      Analyse folders with their subfolders\n"
    "  --exclude       GLOB                 Leave out paths matching GLOB (repeatable)\n"
    "  --files-from    FILE                 Read more paths from FILE, one a line ('-': standard input)\n"
    "  --files-from0   FILE                 As --files-from, with the paths ended by NUL bytes (find -print0)\n"
    "  --color         auto|always|never    Colour in the terminal report (default: always, unless NO_COLOR)\n"
    "  --min-severity  info|warning|critical Show only functions at or above it; name the worst\n"
    "  --metrics                            Add each function's CCN, cognitive complexity, NLOC, tokens, parameters\n"
    "  --max-ccn       N                    A finding where the cyclomatic complexity is above N\n"
    "  --max-cognitive N                    A finding where the cognitive complexity is above N\n"
    "  --max-nloc      N                    A finding where the lines of code are more than N\n"
    "  --max-params    N                    A finding where the parameters are more than N\n"
    "  --sort          file|severity|class|size Order of the terminal report's functions (default: file)\n"
    "  --top           N                    List the N worst functions after the summary\n"
    "  --quiet, -q                          Only the summary line, warnings and errors\n"
    "  --baseline      OLD.json             List what got worse since an earlier JSON report\n"
    "  --fail-on-regression                 Exit 1 exactly when something got worse (with --baseline)\n"
    "  --source-root   DIR                  Where SARIF paths start (SRCROOT; default: the working folder)\n"
    "  --jobs, -j      N                    Files analysed at once (default: the number of cores)\n"
    "  --cache         DIR                  Keep each file's results in DIR, for later runs\n"
    "  --cache-max-size SIZE                Most bytes the cache keeps, oldest dropped (K, M, G; default: 1G)\n"
    "  --shard         K/N                  Analyse shard K of N of the files (stable by path), for -f partial\n"
    "  --help, -h                           Show this help\n"
    "\n"
    "PATH is a C file or a folder (its .c and .h files); '-' reads the source from standard input.\n"
    "\n"
    "Formats:" +
    // The format table's names.
    [] {
        std::string names;
        // clang-format on
        for (size_t i = 0; i < report_format_count(); i++) names += std::string(" ") + report_format_at(i)->name;
        return names;
    }() +
    "\n"
    "A run with --shard K/N -f partial writes one part; merge joins the parts into the report of\n"
    "the whole run.\n"
    "\n"
    "Exit status:\n"
    "  0  no function at the --fail-on level (with --fail-on-regression: nothing got worse)\n"
    "  1  a function at the --fail-on level (default: critical), an unreadable input, no C file found,\n"
    "     a file not analysed whole, or a report not written\n"
    "  2  a usage error: an unknown command or option, a bad or missing value, a baseline of the\n"
    "     other mode\n"
    "\n"
    "Rule ids:\n" +
    // The rule catalogue, one line a rule.
    [] {
        std::string rules;
        for (size_t i = 0; i < varnel_rule_count(); i++) {
            char line[256];
            std::snprintf(line, sizeof line, "  %-26s %s\n", varnel_rule_at(i)->id, varnel_rule_at(i)->summary);
            rules += line;
        }
        return rules;
    }();

const std::string kEmptyReportStart = "\033[1m\033[36m=====";

// Fixture files: a linear, a quadratic and a cubic function.
struct Fixture {
    TempDir dir;
    std::string linear = dir.file("linear.c");
    std::string quadratic = dir.file("quadratic.c");
    std::string cubic = dir.file("cubic.c");
    std::string reads = dir.file("reads.txt");
    Fixture() {
        // Not a .c file, so that the folder runs do not see it.
        write_file(reads, "void r(char *b, int n) { for (int i = 0; i < n; i++) gets(b); }\n");
        write_file(linear, "int f(int n) { for (int i = 0; i < n; i++) s++; return s; }\n");
        write_file(quadratic, "void g(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) s++; }\n");
        write_file(cubic,
                   "void h(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) for (int k = 0; k < n; "
                   "k++) s++; }\n");
    }
};

struct CliCase {
    std::vector<std::string> args;
    int status;
    std::string out;  // prefix of standard output ("" = must be empty)
    std::string err;  // exact standard error
    std::string out_contains = "";
};

TEST(CommandLine, ArgumentTable) {
    Fixture fx;
    const CliCase cases[] = {
        {{}, 1, "", kUsage},
        {{"--help"}, 0, kUsage, ""},
        {{"-h", "extra"}, 0, kUsage, ""},
        {{"analyze", "--help"}, 0, kUsage, ""},
        {{"version", "ignored"}, 0, "Varnel v0.1.0\nC Code Complexity Analysis Engine\nBuilt: ", ""},
        {{"--version"}, 0, "Varnel v0.1.0\n", ""},
        {{"frobnicate"},
         2,
         "",
         "Error: Unknown command 'frobnicate' (the commands: analyze, merge, version)\nTry 'varnel --help'.\n"},
        {{"analyse", "x.c"},
         2,
         "",
         "Error: Unknown command 'analyse' (the commands: analyze, merge, version); did you mean 'analyze'?\n"
         "Try 'varnel --help'.\n"},
        {{"analyze"}, 1, "", "Error: Missing path argument\n" + kUsage},
        {{"analyze", "-v"}, 1, "", "Error: Missing path argument\n" + kUsage},
        {{"analyze", fx.linear}, 0, kEmptyReportStart, "", "[INFO    ]"},
        {{"analyze", fx.quadratic}, 0, kEmptyReportStart, "", "[WARNING ]"},
        {{"analyze", fx.cubic}, 1, kEmptyReportStart, "", "[CRITICAL]"},
        {{"analyze", fx.dir.path()}, 1, kEmptyReportStart, "", "  Files analyzed     : 3\n"},
        {{"analyze", fx.quadratic, "--threshold", "O(n^3)"}, 0, kEmptyReportStart, "", "[INFO    ]"},
        {{"analyze", fx.linear, "--threshold", "O(n)"}, 0, kEmptyReportStart, "", "[WARNING ]"},
        // gets is critical even where the class alone reaches the threshold.
        {{"analyze", fx.reads}, 1, kEmptyReportStart, "", "[CRITICAL]"},
        {{"analyze", fx.reads, "--threshold", "O(n)"}, 1, kEmptyReportStart, "", "[CRITICAL]"},
        {{"analyze", fx.linear, "--format", "terminal"}, 0, kEmptyReportStart, ""},
        {{"analyze", fx.linear, "-f", "json"}, 0, "{\n  \"tool\": \"Varnel\",\n", "", "\"f\": {"},
        {{"analyze", fx.linear, "-f", "json", "-f", "terminal"}, 0, kEmptyReportStart, ""},
        // Options before, between and after the paths, and with "=".
        {{"analyze", "-v", fx.linear}, 0, kEmptyReportStart, "", "For loop at line 1 -> O(n) iterations"},
        {{"analyze", "--format", "json", fx.linear}, 0, "{\n  \"tool\": \"Varnel\",\n", ""},
        {{"analyze", "--format=json", fx.linear, "--threshold=O(n)"}, 0, "{\n", "", "\"severity\": \"warning\""},
        {{"analyze", fx.linear, "-v", fx.quadratic}, 0, kEmptyReportStart, "", "  Files analyzed     : 2\n"},
        {{"analyze", fx.linear, "--", fx.quadratic}, 0, kEmptyReportStart, "", "  Files analyzed     : 2\n"},
        {{"analyze", "--", "-v"}, 1, "", "Error: Cannot read '-v': No such file or directory\n"},
        // Mistakes are usage errors: status 2, and nothing is analysed.
        {{"analyze", fx.linear, "--threshhold", "O(n)"},
         2,
         "",
         "Error: Unknown option '--threshhold'\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "bogus", "-x"}, 2, "", "Error: Unknown option '-x'\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "-j", "0"},
         2,
         "",
         "Error: Invalid value '0' for '-j': expected a number from 1 to 256\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "--jobs=2x"},
         2,
         "",
         "Error: Invalid value '2x' for '--jobs': expected a number from 1 to 256\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "--jobs", "-3"},
         2,
         "",
         "Error: Invalid value '-3' for '--jobs': expected a number from 1 to 256\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "-f", "yaml"},
         2,
         "",
         "Error: Invalid value 'yaml' for '-f': expected terminal, html, html-full, json, gcc, sarif, "
         "codeclimate or partial\nTry 'varnel "
         "--help'.\n"},
        {{"analyze", fx.linear, "--format", "HTML"},
         2,
         "",
         "Error: Invalid value 'HTML' for '--format': expected terminal, html, html-full, json, gcc, sarif, "
         "codeclimate or partial\nTry "
         "'varnel --help'.\n"},
        {{"analyze", fx.linear, "--threshold", "O(n^5)"},
         2,
         "",
         "Error: Invalid value 'O(n^5)' for '--threshold': expected O(n), O(n^2) or O(n^3)\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "--format"}, 2, "", "Error: Option '--format' needs a value\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "--precise=yes"},
         2,
         "",
         "Error: Option '--precise' takes no value\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "bogus"}, 1, "", "Error: Cannot read 'bogus': No such file or directory\n"},
        {{"analyze", fx.dir.file("missing.c")},
         1,
         "",
         "Error: Cannot read '" + fx.dir.file("missing.c") + "': No such file or directory\n"},
        // The gate's policy: which functions fail the run, and from which
        // class a function is critical.
        {{"analyze", fx.cubic, "--fail-on", "never"}, 0, kEmptyReportStart, "", "[CRITICAL]"},
        {{"analyze", fx.quadratic, "--fail-on", "warning"}, 1, kEmptyReportStart, "", "[WARNING ]"},
        {{"analyze", fx.linear, "--fail-on=warning"}, 0, kEmptyReportStart, "", "[INFO    ]"},
        {{"analyze", fx.quadratic, "--critical-threshold", "O(n^2)"}, 1, kEmptyReportStart, "", "[CRITICAL]"},
        {{"analyze", fx.cubic, "--critical-threshold", "O(2^n)"}, 0, kEmptyReportStart, "", "[WARNING ]"},
        {{"analyze", fx.linear, "--fail-on", "always"},
         2,
         "",
         "Error: Invalid value 'always' for '--fail-on': expected critical, warning or never\nTry 'varnel --help'.\n"},
        // Short options with the value attached.
        {{"analyze", fx.linear, "-j2", "-fjson"}, 0, "{\n  \"tool\": \"Varnel\",\n", ""},
        {{"analyze", fx.linear, "-j0"},
         2,
         "",
         "Error: Invalid value '0' for '-j': expected a number from 1 to 256\nTry 'varnel --help'.\n"},
        {{"analyze", fx.linear, "-vx"}, 2, "", "Error: Unknown option '-vx'\nTry 'varnel --help'.\n"},
    };
    for (const CliCase &c : cases) {
        std::string shown;
        for (const std::string &a : c.args) shown += a + " ";
        RunResult r = run_varnel(c.args);
        EXPECT_EQ(r.status, c.status) << shown;
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "") << shown;
        } else {
            EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << shown;
        }
        EXPECT_EQ(r.err, c.err) << shown;
        EXPECT_NE(r.out.find(c.out_contains), std::string::npos) << shown;
    }
}

// "-" reads the source from standard input, under --stdin-name or
// "<stdin>", beside other paths.
TEST(CommandLine, ReadsStandardInput) {
    Fixture fx;
    std::string source = fx.dir.file("input.txt");
    write_file(source, "int f(int n) { for (int i = 0; i < n; i++) s++; return s; }\n");
    testing_support::RunOptions from_file;
    from_file.stdin_path = source;
    RunResult named = run_varnel({"analyze", "-", "--stdin-name=src/f.c", "-f", "json"}, from_file);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find("\"src/f.c\": {"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("\"complexity\": \"O(n)\""), std::string::npos);
    RunResult plain = run_varnel({"analyze", fx.linear, "-"}, from_file);
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("  Files analyzed     : 2\n"), std::string::npos);
    EXPECT_NE(plain.out.find("<stdin>"), std::string::npos);
}

// Whole trees: -r with the default excluded names and --exclude, and
// --files-from for a list of paths.
TEST(CommandLine, AnalysesTrees) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("src").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("src/lib").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("build").c_str(), 0700), 0);
    for (const char *name : {"src/main.c", "src/lib/util.c", "src/lib/gen.c", "build/out.c"}) {
        write_file(dir.file(name), "int f(int n) { for (int i = 0; i < n; i++) s++; return s; }\n");
    }
    EXPECT_NE(run_varnel({"analyze", dir.path()}).out.find("  Files analyzed     : 0\n"), std::string::npos);
    RunResult all = run_varnel({"analyze", "-r", dir.path()});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("  Files analyzed     : 3\n"), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find("build/out.c"), std::string::npos);
    RunResult some = run_varnel({"analyze", dir.path(), "--recursive", "--exclude", "src/lib/gen*", "-f", "json"});
    EXPECT_NE(some.out.find("\"total_files\": 2,"), std::string::npos) << some.out;
    // A glob written as ./t, t/ or absolute, with or without -r.
    for (const std::string &glob : {std::string("./src/lib"), std::string("src/lib/"), dir.file("src/lib")}) {
        RunResult r = run_varnel({"analyze", "-r", dir.path(), "--exclude", glob, "-f", "json"});
        EXPECT_NE(r.out.find("\"total_files\": 1,"), std::string::npos) << glob << r.out;
    }
    for (const std::string &glob : {std::string("main.c"), std::string("./main.c"), dir.file("src/main.c")}) {
        RunResult r = run_varnel({"analyze", dir.file("src"), dir.file("src/lib"), "--exclude", glob, "-f", "json"});
        EXPECT_NE(r.out.find("\"total_files\": 2,"), std::string::npos) << glob << r.out;
        EXPECT_EQ(r.out.find("main.c"), std::string::npos) << glob;
    }
    std::string list = dir.file("list.txt");
    write_file(list, dir.file("src/main.c") + "\n\n" + dir.file("src/lib/util.c") + "\n");
    RunResult listed = run_varnel({"analyze", "--files-from", list});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("  Files analyzed     : 2\n"), std::string::npos);
    RunResult missing = run_varnel({"analyze", "--files-from", dir.file("none.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: Cannot read '" + dir.file("none.txt") + "': No such file or directory\n");
    // A listed path that is gone: a warning, the rest analysed, status 1.
    write_file(list, dir.file("src/gone.c") + "\n" + dir.file("src/main.c") + "\n");
    RunResult gone = run_varnel({"analyze", "--files-from", list, "-f", "json"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "Warning: Cannot read '" + dir.file("src/gone.c") + "': No such file or directory\n");
    EXPECT_NE(gone.out.find("\"total_files\": 1,"), std::string::npos) << gone.out;
    // A list from find -print0: each path ended by a NUL byte. Read as
    // lines it would name one file: refused.
    write_file(list, dir.file("src/main.c") + std::string(1, '\0') + dir.file("src/lib/util.c") + std::string(1, '\0'));
    RunResult nul = run_varnel({"analyze", "--files-from0", list, "-f", "json"});
    EXPECT_EQ(nul.status, 0) << nul.err;
    EXPECT_NE(nul.out.find("\"total_files\": 2,"), std::string::npos) << nul.out;
    RunResult lines = run_varnel({"analyze", "--files-from", list, "-f", "json"});
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(lines.err, "Error: The list of paths '" + list + "' holds a NUL byte at byte " +
                             std::to_string(dir.file("src/main.c").size()) +
                             " (a NUL-separated list is read with --files-from0)\n");
    EXPECT_EQ(lines.out, "");
    // Standard input as the list and as a path at once: a usage error.
    RunResult twice = run_varnel({"analyze", "--files-from", "-", "-"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err.rfind("Error: Standard input cannot be both the list of paths (--files-from -) and a path "
                              "(-)\n",
                              0),
              0u)
        << twice.err;
    write_file(list, dir.file("src/main.c") + "\n-\n");
    testing_support::RunOptions list_on_stdin;
    list_on_stdin.stdin_path = list;
    RunResult inside = run_varnel({"analyze", "--files-from", "-"}, list_on_stdin);
    EXPECT_EQ(inside.status, 2);
    EXPECT_EQ(inside.err, "Error: Standard input cannot be both the list of paths (--files-from -) and a path (-)\n");
    // Sources one level down: nothing found is said and fails the run; a
    // folder with files and subfolders gets a note only.
    RunResult above = run_varnel({"analyze", dir.path(), "-f", "json"});
    EXPECT_EQ(above.status, 1);
    EXPECT_EQ(above.err, "Warning: no .c or .h files in '" + dir.path() +
                             "' (2 subfolders not entered; subfolders are read with -r)\n");
    RunResult mixed = run_varnel({"analyze", dir.file("src"), dir.file("build/none"), "-f", "json"});
    EXPECT_EQ(mixed.status, 1);
    ASSERT_EQ(mkdir(dir.file("empty").c_str(), 0700), 0);
    RunResult partly = run_varnel({"analyze", dir.file("src"), dir.file("empty"), "-f", "json"});
    EXPECT_EQ(partly.status, 0) << partly.err;
    EXPECT_EQ(partly.err, "Note: 1 subfolder of '" + dir.file("src") +
                              "' not entered (subfolders are read with -r)\n"
                              "Warning: no .c or .h files in '" +
                              dir.file("empty") + "' (subfolders are read with -r)\n");
    RunResult none = run_varnel({"analyze", "-r", dir.file("empty")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Warning: no .c or .h files in '" + dir.file("empty") + "'\n");
}

// Several files at once give the report of one after the other: the same
// files in the same order with the same findings, in every format, also when
// a file cannot be read; only the timing differs.
TEST(Parallel, JobsGiveTheSameReport) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("tree").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("tree/sub").c_str(), 0700), 0);
    const char *sources[] = {
        "int f(int n) { for (int i = 0; i < n; i++) s++; return s; }\n",
        "void g(char *o, char **p, int n) { for (int i = 0; i < n; i++) strcat(o, p[i]); }\n",
        "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n",
        "void h(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) for (int k = 0; k < n; k++) s++; }\n",
        "int q(void) { return 0; done(); }\n",
    };
    for (int i = 0; i < 24; i++) {
        std::string name = dir.file((i % 3 == 0 ? "tree/sub/f" : "tree/f") + std::to_string(i) + ".c");
        write_file(name, std::string(sources[i % 5]) + sources[(i + 2) % 5]);
    }
    write_file(dir.file("tree/unreadable.c"), sources[0]);
    ASSERT_EQ(chmod(dir.file("tree/unreadable.c").c_str(), 0), 0);
    auto masked = [](std::string text) {
        for (const char *label : {"\"analysis_duration_ms\": ", "Analysis time      : ", "\"timestamp\": "}) {
            for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
                size_t end = text.find_first_of(",\n", at);
                text.replace(at, end - at, label);
            }
        }
        return text;
    };
    for (const char *format : {"terminal", "json", "sarif"}) {
        for (const char *mode : {"--verbose", "--precise"}) {
            RunResult one = run_varnel({"analyze", "-r", dir.file("tree"), "-f", format, mode, "--jobs", "1"});
            RunResult four = run_varnel({"analyze", "-r", dir.file("tree"), "-f", format, mode, "-j", "4"});
            EXPECT_EQ(four.status, one.status) << format << mode;
            EXPECT_EQ(masked(four.out), masked(one.out)) << format << mode;
            EXPECT_EQ(four.err, one.err) << format << mode;
        }
    }
    // The library: the same report from one thread and from four.
    varnel::Owned<Config, config_free> config(config_create_default());
    config->recursive = true;
    config->precise = true;
    varnel::Owned<AnalysisReport, analysis_report_free> alone(varnel_analyze(dir.file("tree").c_str(), config.get()));
    config->jobs = 4;
    varnel::Owned<AnalysisReport, analysis_report_free> shared(varnel_analyze(dir.file("tree").c_str(), config.get()));
    ASSERT_TRUE(alone && shared);
    // Only the timing differs: the two runs may fall in different seconds.
    shared->duration_ms = alone->duration_ms;
    std::free(shared->timestamp);
    shared->timestamp = varnel::copy_text(alone->timestamp);
    varnel::OwnedText a(render_json(alone.get())), b(render_json(shared.get()));
    EXPECT_STREQ(a.get(), b.get());
    EXPECT_GE(analysis_failed_files(shared.get()), getuid() == 0 ? 0 : 1);
}

// Colour: on as before, off with --color never, NO_COLOR or --color auto
// into a pipe; --min-severity keeps the functions at or above it and names
// the worst one.
TEST(CommandLine, ColourAndMinimumSeverity) {
    Fixture fx;
    auto coloured = [](const RunResult &r) { return r.out.find('\033') != std::string::npos; };
    EXPECT_TRUE(coloured(run_varnel({"analyze", fx.dir.path()})));
    EXPECT_TRUE(coloured(run_varnel({"analyze", fx.dir.path(), "--color", "always"})));
    EXPECT_FALSE(coloured(run_varnel({"analyze", fx.dir.path(), "--color=never"})));
    EXPECT_FALSE(coloured(run_varnel({"analyze", fx.dir.path(), "--color", "auto"})));
    setenv("NO_COLOR", "1", 1);
    RunResult plain = run_varnel({"analyze", fx.dir.path()});
    RunResult forced = run_varnel({"analyze", fx.dir.path(), "--color", "always"});
    unsetenv("NO_COLOR");
    EXPECT_FALSE(coloured(plain));
    EXPECT_NE(plain.out.find("  [INFO    ] f (L1-1) -> O(n)\n"), std::string::npos) << plain.out;
    EXPECT_TRUE(coloured(forced));
    RunResult worst = run_varnel({"analyze", fx.dir.path(), "--min-severity", "warning", "--color", "never"});
    EXPECT_EQ(worst.status, 1);
    EXPECT_NE(worst.out.find("  Worst function     : h (" + fx.cubic + ":1) -> O(n^3)\n"), std::string::npos)
        << worst.out;
    EXPECT_EQ(worst.out.find("[INFO    ]"), std::string::npos);
    EXPECT_NE(worst.out.find("[WARNING ] g"), std::string::npos);
    EXPECT_NE(worst.out.find("[CRITICAL] h"), std::string::npos);
    RunResult bad = run_varnel({"analyze", fx.dir.path(), "--min-severity", "high"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "Error: Invalid value 'high' for '--min-severity': expected info, warning or critical\n"
              "Try 'varnel --help'.\n");
}

// Compiler-style lines: one per finding and per function whose class
// reaches the threshold, each of the form editors and log parsers read.
TEST(CommandLine, CompilerStyleLines) {
    Fixture fx;
    RunResult r = run_varnel({"analyze", fx.dir.path(), "-f", "gcc"});
    EXPECT_EQ(r.status, 1);
    const std::regex line("[^:]+:[0-9]+:[0-9]+: (error|warning|note): .+ \\[[a-z_]+\\]");
    size_t lines = 0;
    for (size_t start = 0; start < r.out.size();) {
        size_t end = r.out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string text = r.out.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        lines++;
        start = end + 1;
    }
    EXPECT_EQ(lines, 2u) << r.out;
    // The column of what the line names: the function's name, the call.
    EXPECT_NE(r.out.find(fx.cubic + ":1:6: error: 'h' is O(n^3) [complexity]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(fx.quadratic + ":1:6: warning: 'g' is O(n^2) [complexity]\n"), std::string::npos);
    RunResult all = run_varnel({"analyze", fx.linear, "-f", "gcc", "--min-severity", "info", "--precise"});
    EXPECT_EQ(all.out, fx.linear + ":1:5: note: 'f' is O(n) (bound n, confidence 0.90) [complexity]\n");
    RunResult reads = run_varnel({"analyze", fx.reads, "-f", "gcc"});
    EXPECT_NE(reads.out.find(":1:54: error: Unsafe gets() call - buffer overflow risk [unsafe_gets]\n"),
              std::string::npos)
        << reads.out;
}

// SARIF: the driver lists every rule; a result per finding and per function
// at or above the threshold, located by a URI relative to the working
// folder. (scripts/validate-sarif.sh checks logs with the SARIF multitool.)
TEST(CommandLine, SarifLog) {
    Fixture fx;
    write_file(fx.dir.file("with space.c"),
               "void w(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) "
               "for (int k = 0; k < n; k++) s++; }\n");
    testing_support::RunOptions here;
    here.cwd = fx.dir.path();
    RunResult r = run_varnel({"analyze", ".", "-f", "sarif", "--precise"}, here);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
                          "  \"version\": \"2.1.0\",\n",
                          0),
              0u)
        << r.out;
    for (size_t i = 0; i < varnel_rule_count(); i++) {
        EXPECT_NE(r.out.find(std::string("{\"id\": \"") + varnel_rule_at(i)->id + "\""), std::string::npos);
    }
    EXPECT_NE(r.out.find("\"ruleId\": \"complexity\",\n          \"ruleIndex\": 9,\n          \"level\": \"error\",\n"
                         "          \"message\": {\"text\": \"'h' is O(n^3)\"},\n          \"locations\": "
                         "[{\"physicalLocation\": {\"artifactLocation\": {\"uri\": \"cubic.c\", \"uriBaseId\": "
                         "\"SRCROOT\"}, \"region\": {\"startLine\": 1, \"startColumn\": 6, \"endLine\": 1}}}],\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"uri\": \"with%20space.c\", \"uriBaseId\": \"SRCROOT\"}"), std::string::npos);
    EXPECT_NE(r.out.find("\"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": \"file://" + fx.dir.path() + "/\"}}"),
              std::string::npos);
    EXPECT_NE(r.out.find("\"automationDetails\": {\"id\": \"varnel/precise/\"}"), std::string::npos);
    EXPECT_NE(r.out.find("\"invocations\": [{\"executionSuccessful\": true, \"toolExecutionNotifications\": []}]"),
              std::string::npos);
    EXPECT_EQ(r.out.find("file:///usr"), std::string::npos);
    // Every rule has what code scanning shows: a name, help, tags.
    EXPECT_NE(r.out.find("{\"id\": \"unsafe_gets\""), std::string::npos);
    EXPECT_NE(r.out.find("\"name\": \"UnsafeGets\", \"help\": {\"text\": "), std::string::npos);
    EXPECT_NE(r.out.find("\"tags\": [\"security\", \"external/cwe/cwe-242\"], \"precision\": \"high\", "
                         "\"problem.severity\": \"error\", \"security-severity\": \"9.8\"}"),
              std::string::npos);
    // The source root moves the relative paths; a file outside it keeps
    // an absolute one.
    RunResult rooted = run_varnel({"analyze", fx.cubic, "-f", "sarif", "--source-root", "/"});
    EXPECT_NE(rooted.out.find("{\"uri\": \"" + fx.cubic.substr(1) + "\", \"uriBaseId\": \"SRCROOT\"}"),
              std::string::npos)
        << rooted.out;
    RunResult outside = run_varnel({"analyze", fx.cubic, "-f", "sarif", "--source-root", fx.dir.file("none")});
    EXPECT_NE(outside.out.find("{\"uri\": \"file://" + fx.cubic + "\"}"), std::string::npos) << outside.out;
    EXPECT_EQ(outside.out.find("../"), std::string::npos);
    // The linear function is below the threshold: no result of its own.
    EXPECT_EQ(r.out.find("'f' is"), std::string::npos);
}

// Ignore comments: on the finding's line or the one before, before a
// function for all of it, by rule or for every rule. What they cover does
// not fail the run, is left out of the lines and counted in the summary,
// and stays in SARIF marked as suppressed.
TEST(CommandLine, IgnoreComments) {
    TempDir dir;
    std::string file = dir.file("s.c");
    write_file(file,
               "// varnel-ignore: complexity\n"
               "void cube(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) for (int k = 0; k < n; "
               "k++) n++; }\n"
               "void reads(char *b, int n) {\n"
               "  for (int i = 0; i < n; i++)\n"
               "    gets(b); /* varnel-ignore: strcat_in_loop, unsafe_gets */\n"
               "}\n"
               "void cat(char *d, char **s, int n) {\n"
               "  // varnel-ignore\n"
               "  for (int i = 0; i < n; i++) strcat(d, s[i]);\n"
               "}\n"
               "// varnel-ignore: unsafe_gets\n"
               "int plain(int x) { return x; }\n"
               "const char *t = \"varnel-ignore\";\n");
    RunResult terminal = run_varnel({"analyze", file, "-v"});
    EXPECT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("  Total issues       : 0\n  Suppressed         : 3\n"), std::string::npos)
        << terminal.out;
    EXPECT_EQ(terminal.out.find("Anti-Pattern"), std::string::npos);
    EXPECT_EQ(terminal.err, "Note: " + file + ":11: this varnel-ignore covers nothing\n");
    RunResult gcc = run_varnel({"analyze", file, "-f", "gcc"});
    EXPECT_EQ(gcc.status, 0);
    EXPECT_EQ(gcc.out, "");
    EXPECT_EQ(gcc.err, "");
    RunResult sarif = run_varnel({"analyze", file, "-f", "sarif"});
    size_t suppressed = 0;
    for (size_t at = 0; (at = sarif.out.find("\"suppressions\": [{\"kind\": \"inSource\"}]", at)) != std::string::npos;
         at++) {
        suppressed++;
    }
    EXPECT_EQ(suppressed, 3u) << sarif.out;
    // Without the comments the same file fails.
    std::string plain = dir.file("plain.c");
    write_file(plain, "void reads(char *b, int n) {\n  for (int i = 0; i < n; i++)\n    gets(b);\n}\n");
    EXPECT_EQ(run_varnel({"analyze", plain}).status, 1);
    // A comment for another rule covers nothing.
    write_file(plain,
               "void reads(char *b, int n) {\n  for (int i = 0; i < n; i++)\n    gets(b); // varnel-ignore: "
               "strcat_in_loop\n}\n");
    EXPECT_EQ(run_varnel({"analyze", plain}).status, 1);
}

// The default mode leaves out definitions inside preprocessor branches and
// extern "C" blocks: said once per run; precise mode sees them.
TEST(CommandLine, SaysWhatTheDefaultModeLeavesOut) {
    TempDir dir;
    write_file(dir.file("a.c"),
               "#ifdef X\nint a(void) { return 1; }\n#else\nint b(void) { return 2; }\n#endif\n"
               "extern \"C\" { int c(void) { return 3; } }\nint d(void) { return 4; }\n");
    write_file(dir.file("b.c"), "#if 1\nint e(void) { return 5; }\n#endif\n");
    RunResult r = run_varnel({"analyze", dir.path(), "-f", "json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"total_functions\": 1,"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "Note: 4 function definitions inside preprocessor branches were not analysed (--precise analyses "
              "them)\n");
    RunResult precise = run_varnel({"analyze", dir.path(), "-f", "json", "--precise"});
    EXPECT_NE(precise.out.find("\"total_functions\": 5,"), std::string::npos) << precise.out;
    EXPECT_EQ(precise.err, "");
}

// A big tree at a glance: filtered reports leave out what they do not
// show, a sort and a top list put the worst first, quiet says one line.
TEST(CommandLine, BigTreeAtAGlance) {
    Fixture fx;
    RunResult critical = run_varnel({"analyze", fx.dir.path(), "--min-severity", "critical", "--color", "never"});
    EXPECT_EQ(critical.status, 1);
    EXPECT_NE(critical.out.find("[File] " + fx.cubic), std::string::npos) << critical.out;
    EXPECT_EQ(critical.out.find("linear.c"), std::string::npos) << critical.out;
    EXPECT_EQ(critical.out.find("quadratic.c"), std::string::npos) << critical.out;
    // The suggestions of functions not shown are left out too.
    TempDir dir;
    write_file(dir.file("a.c"),
               "void cat(char *d, char **s, int n) { for (int i = 0; i < n; i++) strcat(d, s[i]); }\n"
               "void h(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) "
               "for (int k = 0; k < n; k++) n++; }\n"
               "int f(int n) { return n; }\n");
    RunResult shown = run_varnel({"analyze", dir.file("a.c"), "--min-severity", "critical", "--color", "never"});
    EXPECT_NE(shown.out.find(":cat (L1): "), std::string::npos) << shown.out;
    write_file(dir.file("b.c"),
               "void grow(char *b, int n) { while (n > 0) { realloc(b, n); n--; } }\n"
               "void h(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) "
               "for (int k = 0; k < n; k++) n++; }\n");
    RunResult hidden = run_varnel({"analyze", dir.file("b.c"), "--min-severity", "critical", "--color", "never"});
    EXPECT_EQ(hidden.out.find(":grow"), std::string::npos) << hidden.out;
    RunResult all = run_varnel({"analyze", dir.file("b.c"), "--color", "never"});
    EXPECT_NE(all.out.find(":grow (L1): "), std::string::npos) << all.out;
    // Sorted by class: the cubic function's file first; size: the longest.
    RunResult by_class = run_varnel({"analyze", fx.dir.path(), "--sort", "class", "--color", "never"});
    size_t cubic = by_class.out.find("[File] " + fx.cubic);
    size_t quadratic = by_class.out.find("[File] " + fx.quadratic);
    size_t linear = by_class.out.find("[File] " + fx.linear);
    EXPECT_TRUE(cubic < quadratic && quadratic < linear) << by_class.out;
    RunResult by_file = run_varnel({"analyze", fx.dir.path(), "--sort", "file", "--color", "never"});
    EXPECT_LT(by_file.out.find("[File] " + fx.cubic), by_file.out.find("[File] " + fx.linear));
    EXPECT_LT(by_file.out.find("[File] " + fx.linear), by_file.out.find("[File] " + fx.quadratic));
    // The top list: the worst first, where, class and the heaviest part.
    RunResult top = run_varnel({"analyze", fx.dir.path(), "--top", "2", "--color", "never"});
    EXPECT_NE(top.out.find("  Top 2:\n   1. " + fx.cubic +
                           ":1 h -> O(n^3): For loop at line 1 -> O(n^3) iterations\n"
                           "   2. " +
                           fx.quadratic + ":1 g -> O(n^2): "),
              std::string::npos)
        << top.out;
    RunResult precise_top = run_varnel({"analyze", fx.cubic, "--top", "1", "--precise", "--color", "never"});
    EXPECT_NE(precise_top.out.find("   1. " + fx.cubic + ":1 h -> O(n^3) (bound n^3, confidence 0.90): "),
              std::string::npos)
        << precise_top.out;
    RunResult wrong = run_varnel({"analyze", fx.cubic, "--sort", "name"});
    EXPECT_EQ(wrong.status, 2);
    // Quiet: one line, no notes.
    RunResult quiet = run_varnel({"analyze", fx.dir.path(), "-q"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "Varnel: 3 files, 3 functions, 1 critical, 1 warnings, worst O(n^3), 0 issues\n");
    EXPECT_EQ(quiet.err, "");
    RunResult quiet_json = run_varnel({"analyze", fx.linear, "-q", "-f", "json", "-o", fx.dir.file("q.json")});
    EXPECT_EQ(quiet_json.out, "");
}

// Function metrics as the peers count them; the numbers written by hand
// (pmccabe's traditional CCN and non-comment lines over the first branch of
// an #if, clang-tidy's cognitive complexity over the branch a compiler
// takes, which leaves out a loop that is itself an if's branch).
TEST(CommandLine, FunctionMetrics) {
    TempDir dir;
    std::string file = dir.file("m.c");
    write_file(file,
               "int add(int a, int b) { return a + b; }\n"
               "/* a comment */\n"
               "static int\n"
               "walk(int *e, int n, int x)\n"
               "{\n"
               "  // counts\n"
               "  if (x)\n"
               "    for (int i = 0; i < n; i++)\n"
               "      if (e[i] != 0 && e[i] != 1 || x)\n"
               "        x++;\n"
               "\n"
               "#if 0\n"
               "  if (x) x--;\n"
               "#else\n"
               "  while (x) { x = x > 2 ? x - 2 : 0; }\n"
               "#endif\n"
               "  return x;\n"
               "}\n"
               "void none(void) { }\n");
    RunResult r = run_varnel({"analyze", file, "--metrics", "-f", "gcc", "--min-severity", "info"});
    EXPECT_NE(r.out.find(file + ":1:5: note: 'add' is O(1) (CCN 1, cognitive 0, NLOC 1, tokens 16, parameters 2, "
                                "nesting 0) [complexity]\n"),
              std::string::npos)
        << r.out;
    // CCN: if, for, if, &&, ||, and the first #if branch (if): 7. NLOC:
    // lines 3-5, 7-10, 13, 17-18. Cognitive: if 1, for uncounted, if 2,
    // && 1, || 1, and of the #else branch while 1 and ?: 2.
    EXPECT_NE(r.out.find(file + ":3:1: note: 'walk' is O(n) (CCN 7, cognitive 8, NLOC 10, tokens "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("parameters 3, nesting 3) [complexity]\n"), std::string::npos);
    EXPECT_NE(r.out.find("'none' is O(1) (CCN 1, cognitive 0, NLOC 1, tokens 7, parameters 0, nesting 0)"),
              std::string::npos);
    RunResult json = run_varnel({"analyze", file, "--metrics", "-f", "json"});
    EXPECT_NE(json.out.find("\"ccn\": \"7\""), std::string::npos) << json.out;
    // Without the options nothing changes.
    RunResult plain = run_varnel({"analyze", file, "-f", "json"});
    EXPECT_EQ(plain.out.find("\"ccn\""), std::string::npos);
    RunResult plain_sarif = run_varnel({"analyze", file, "-f", "sarif"});
    EXPECT_EQ(plain_sarif.out.find("max_ccn"), std::string::npos);
    // Limits give warnings of their own rules, in SARIF's rules too.
    RunResult limits = run_varnel({"analyze", file, "--max-ccn", "5", "--max-params", "2", "--max-nloc", "9",
                                   "--max-cognitive", "5", "-f", "gcc"});
    EXPECT_EQ(limits.status, 0);
    EXPECT_EQ(limits.out, file + ":3:1: warning: 'walk' has cyclomatic complexity 7 (more than 5) [max_ccn]\n" + file +
                              ":3:1: warning: 'walk' has cognitive complexity 8 (more than 5) [max_cognitive]\n" +
                              file + ":3:1: warning: 'walk' has 10 lines of code (more than 9) [max_nloc]\n" + file +
                              ":3:1: warning: 'walk' has 3 parameters (more than 2) [max_params]\n");
    RunResult sarif = run_varnel({"analyze", file, "--max-ccn", "5", "-f", "sarif"});
    EXPECT_NE(sarif.out.find("{\"id\": \"max_ccn\""), std::string::npos);
    EXPECT_NE(sarif.out.find("\"ruleId\": \"max_ccn\""), std::string::npos);
    EXPECT_EQ(run_varnel({"analyze", file, "--max-ccn", "x"}).status, 2);
}

// Cognitive complexity over the code the macros expand to, as clang-tidy
// counts the preprocessed code: macros of the file and of the headers it
// includes by a quoted path (and theirs), arguments put in, a macro that
// loops nesting the block after it, conditionals decided by the macros
// (in the headers and in the body); CCN and NLOC stay those of the text
// as written (pmccabe's), and a system header is not read.
TEST(CommandLine, CognitiveComplexityExpandsMacros) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("inc"));
    write_file(dir.file("inc/grow.h"),
               "#define GROW(x, n) do { \\\n"
               "    if ((n) > (x)) (x) = (n); \\\n"
               "  } while (0)\n");
    write_file(dir.file("util.h"),
               "#include \"inc/grow.h\"\n"
               "#include <stdio.h>\n"
               "/* #define SKIPPED(x) if (x) */\n"
               "#define EACH(i, n) for ((i) = 0; (i) < (n); (i)++)\n"
               "#define PICK(a, b) ((a) ? (a) : (b))\n"
               "#define PASTE(a, b) a ## b\n"
               "#ifdef DEBUG_BUILD\n"
               "#define CHECKED(x) if (x) abort()\n"
               "#else\n"
               "#define CHECKED(x) do { } while (0)\n"
               "#endif\n"
               "#define HAVE_FAST 1\n");
    std::string file = dir.file("m.c");
    write_file(file,
               "#include \"util.h\"\n"
               "#define CHECK(x) if (!(x)) return 0\n"
               "int f(int *v, int n, int m) {\n"
               "  int i;\n"
               "  CHECK(v && n);\n"
               "  EACH(i, n) {\n"
               "    GROW(m, v[i]);\n"
               "    SKIPPED(i);\n"
               "  }\n"
               "  CHECKED(n);\n"
               "#if HAVE_FAST && !defined(DEBUG_BUILD)\n"
               "  if (m) m--;\n"
               "#else\n"
               "  while (m) m--;\n"
               "#endif\n"
               "  return PICK(m, PASTE(n, ));\n"
               "}\n");
    RunResult r = run_varnel({"analyze", file, "--metrics", "-f", "gcc", "--min-severity", "info"});
    // CHECK: if 1, && 1. EACH: for 1, its block one deeper: GROW's do 2,
    // its if 3. CHECKED (not DEBUG_BUILD): do 1. The #if branch: if 1.
    // PICK: ?: 1. 11 in all; CCN counts the written ifs and loops only:
    // the && of CHECK's argument and the first branch's if: 3.
    EXPECT_NE(r.out.find("'f' is O(1) (CCN 3, cognitive 11, NLOC 11, "), std::string::npos) << r.out;
}

// GitLab's Code Quality report: an array of issues with the fields it
// documents (description, check_name, fingerprint, severity, location.path
// relative to the root, location.lines.begin), covered findings left out.
TEST(CommandLine, CodeQualityReport) {
    Fixture fx;
    testing_support::RunOptions here;
    here.cwd = fx.dir.path();
    RunResult r = run_varnel({"analyze", ".", "-f", "codeclimate"}, here);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("[\n  {\"description\": ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "}\n]\n");
    EXPECT_NE(r.out.find("{\"description\": \"'h' is O(n^3)\", \"check_name\": \"complexity\", \"fingerprint\": \""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\", \"severity\": \"critical\", \"location\": {\"path\": \"cubic.c\", \"lines\": {\"begin\": "
                         "1}}}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"severity\": \"major\", \"location\": {\"path\": \"quadratic.c\""), std::string::npos);
    // Every entry has the five fields, and severities are GitLab's.
    size_t entries = 0;
    for (size_t at = 0; (at = r.out.find("{\"description\": ", at)) != std::string::npos; at++) {
        entries++;
        std::string entry = r.out.substr(at, r.out.find('\n', at) - at);
        for (const char *field : {"\"check_name\": ", "\"fingerprint\": \"", "\"severity\": \"",
                                  "\"location\": {\"path\": ", "\"lines\": {\"begin\": "}) {
            EXPECT_NE(entry.find(field), std::string::npos) << entry;
        }
        bool known = false;
        for (const char *level : {"info", "minor", "major", "critical", "blocker"}) {
            known = known || entry.find(std::string("\"severity\": \"") + level + "\"") != std::string::npos;
        }
        EXPECT_TRUE(known) << entry;
    }
    EXPECT_EQ(entries, 2u) << r.out;
    TempDir empty;
    write_file(empty.file("a.c"), "int f(void) { return 1; }\n");
    EXPECT_EQ(run_varnel({"analyze", empty.file("a.c"), "-f", "codeclimate"}).out, "[]\n");
}

// A cubic loop below nesting deeper than the analyses walk is never a
// pass: the file is not analysed whole, in both modes.
TEST(CommandLine, NestingBeyondTheLimitIsNeverAPass) {
    TempDir dir;
    const std::string cubic =
        "for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) for (int k = 0; k < n; k++) s++;";
    std::string chain = "if (n == 0) s = 1;";
    for (int i = 1; i < 300; i++) chain += " else if (n == " + std::to_string(i) + ") s = 2;";
    const std::pair<const char *, std::string> kShapes[] = {
        {"blocks.c", std::string(600, '{') + cubic + std::string(600, '}')},
        {"chain.c", chain + " else { " + cubic + " }"},
    };
    for (const auto &[name, body] : kShapes) {
        write_file(dir.file(name), "int f(int n) { int s = 0; " + body + " return s; }\n");
        for (const char *mode : {"-q", "--precise"}) {
            RunResult r = run_varnel({"analyze", dir.file(name), mode, "-f", "json"});
            EXPECT_EQ(r.status, 1) << name << mode;
            EXPECT_NE(r.out.find("\"failure\": \"" + dir.file(name) + ": Nesting too deep at line 1"),
                      std::string::npos)
                << name << mode << r.out;
        }
    }
}

// Fingerprints stay when lines move; a file not analysed whole is told in
// the invocation.
TEST(CommandLine, SarifFingerprintsAndNotifications) {
    TempDir dir;
    const std::string body =
        "void h(int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) for (int k = 0; k < n; k++) s++; "
        "}\n";
    write_file(dir.file("a.c"), body);
    testing_support::RunOptions here;
    here.cwd = dir.path();
    auto fingerprint = [&] {
        RunResult r = run_varnel({"analyze", "a.c", "-f", "sarif"}, here);
        size_t at = r.out.find("\"varnelFinding/v1\": \"");
        return at == std::string::npos ? std::string() : r.out.substr(at, 44);
    };
    std::string first = fingerprint();
    ASSERT_FALSE(first.empty());
    write_file(dir.file("a.c"), "\n\n/* moved */\n" + body);
    EXPECT_EQ(fingerprint(), first);
    write_file(dir.file("a.c"), "void g(int n) " + body.substr(body.find('{')));
    EXPECT_NE(fingerprint(), first);
    write_file(dir.file("deep.c"), "void deep(void) " + std::string(5000, '{') + std::string(5000, '}') + "\n");
    testing_support::RunOptions small = here;
    small.stack_limit = 256u << 10;
    RunResult deep = run_varnel({"analyze", "deep.c", "-f", "sarif"}, small);
    EXPECT_EQ(deep.status, 1);
    EXPECT_NE(
        deep.out.find("\"invocations\": [{\"executionSuccessful\": false, \"toolExecutionNotifications\": [\n"
                      "        {\"level\": \"error\", \"message\": {\"text\": \"deep.c: Nesting too deep at line 1: "
                      "inner constructs were not analysed\"}, \"locations\": [{\"physicalLocation\": "
                      "{\"artifactLocation\": {\"uri\": \"deep.c\", \"uriBaseId\": \"SRCROOT\"}}}]}"),
        std::string::npos)
        << deep.out;
    // Every format says so.
    RunResult quality = run_varnel({"analyze", "deep.c", "-f", "codeclimate"}, small);
    EXPECT_NE(quality.out.find("\"check_name\": \"error\""), std::string::npos) << quality.out;
    RunResult page = run_varnel({"analyze", "deep.c", "-f", "html", "-o", "deep.html"}, small);
    EXPECT_EQ(page.status, 1);
    EXPECT_NE(
        read_file(dir.file("deep.html")).find("<div class=\"issue\">Not analysed whole: deep.c: Nesting too deep"),
        std::string::npos);
    RunResult json = run_varnel({"analyze", "deep.c", "-f", "json"}, small);
    EXPECT_NE(json.out.find("      \"failure\": \"deep.c: Nesting too deep at line 1: inner constructs were not "
                            "analysed\",\n"),
              std::string::npos)
        << json.out;
}

// The regression gate: the base revision analysed elsewhere to JSON, the
// change against it. Worse, same, better, renamed and new functions.
TEST(CommandLine, BaselineRegressions) {
    TempDir dir;
    const std::string linear = "{ int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n";
    const std::string quadratic =
        "{ int s = 0; for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) s++; return s; }\n";
    const std::string cubic =
        "{ for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) for (int k = 0; k < n; k++) "
        "n++; return n; }\n";
    for (const char *side : {"base", "head"}) {
        ASSERT_EQ(mkdir(dir.file(side).c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file(std::string(side) + "/src").c_str(), 0700), 0);
    }
    write_file(dir.file("base/src/a.c"), "int worse(int n) " + linear + "int same(int n) " + cubic +
                                             "int better(int n) " + quadratic + "int old_name(int n) " + quadratic);
    write_file(dir.file("head/src/a.c"), "int worse(int n) " + quadratic + "int same(int n) " + cubic +
                                             "int better(int n) " + linear + "int new_name(int n) " + quadratic +
                                             "int small(int n) " + linear);
    std::string base = dir.file("base.json");
    ASSERT_EQ(run_varnel({"analyze", "-r", dir.file("base"), "-f", "json", "-o", base}).status, 1);
    RunResult gate =
        run_varnel({"analyze", "-r", dir.file("head"), "--baseline", base, "--fail-on-regression", "-f", "gcc"});
    EXPECT_EQ(gate.status, 1);
    const std::string path = dir.file("head/src/a.c");
    EXPECT_EQ(gate.err, path + ":1:1: error: 'worse' got worse: O(n) -> O(n^2) [regression]\n" + path +
                            ":4:1: error: new function 'new_name' is O(n^2) [regression]\n"
                            "2 regressions against '" +
                            base + "'\n");
    // The base against itself: nothing got worse, so the gate passes
    // although a function is critical.
    RunResult clean = run_varnel({"analyze", "-r", dir.file("base"), "--baseline=" + base, "--fail-on-regression"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.err, "0 regressions against '" + base + "'\n");
    EXPECT_EQ(run_varnel({"analyze", "-r", dir.file("base"), "--baseline", base}).status, 1);
    RunResult lonely = run_varnel({"analyze", dir.file("base"), "--fail-on-regression"});
    EXPECT_EQ(lonely.status, 2);
    EXPECT_EQ(lonely.err, "Error: Option '--fail-on-regression' needs '--baseline'\nTry 'varnel --help'.\n");
    // SARIF against the baseline: each result says how its function stands.
    RunResult states = run_varnel({"analyze", "-r", dir.file("head"), "--baseline", base, "-f", "sarif"});
    for (const char *state : {"unchanged", "updated", "new"}) {
        EXPECT_NE(states.out.find(std::string("\"baselineState\": \"") + state + "\""), std::string::npos)
            << state << states.out;
    }
    EXPECT_EQ(run_varnel({"analyze", "-r", dir.file("head"), "-f", "sarif"}).out.find("baselineState"),
              std::string::npos);
    // Moved and extracted code is no new cost: the file moved to another
    // folder, and a new wrapper of the cubic function in a new file.
    ASSERT_EQ(mkdir(dir.file("moved").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("moved/lib").c_str(), 0700), 0);
    write_file(dir.file("moved/lib/b.c"), read_file(dir.file("base/src/a.c")));
    write_file(dir.file("moved/lib/w.c"), "int same(int n);\nint wrap(int n) { return same(n) + 1; }\n");
    for (const char *mode : {"--fail-on=critical", "--precise"}) {
        std::string old = dir.file(std::string("moved") + mode + ".json");
        ASSERT_EQ(
            run_varnel({"analyze", "-r", dir.file("base"), mode, "-f", "json", "-o", old, "--fail-on", "never"}).status,
            0);
        RunResult moved =
            run_varnel({"analyze", "-r", dir.file("moved"), mode, "--baseline", old, "--fail-on-regression"});
        EXPECT_EQ(moved.status, 0) << mode << moved.err;
        EXPECT_EQ(moved.err, "0 regressions against '" + old + "'\n") << mode;
    }
    // A moved function that got worse is still reported.
    write_file(dir.file("moved/lib/b.c"), "int worse(int n) " + quadratic + "int same(int n) " + cubic);
    RunResult worse = run_varnel({"analyze", "-r", dir.file("moved"), "--baseline", base, "--fail-on-regression"});
    EXPECT_EQ(worse.status, 1);
    EXPECT_NE(worse.err.find("'worse' got worse: O(n) -> O(n^2) (moved from "), std::string::npos) << worse.err;
    // A baseline of the other mode is a usage error naming both.
    RunResult other = run_varnel({"analyze", "-r", dir.file("head"), "--precise", "--baseline", base});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err, "Error: The baseline '" + base +
                             "' was made in default mode and this run is in precise mode: compare runs of one "
                             "mode\nTry 'varnel --help'.\n");
    std::string precise_base = dir.file("precise.json");
    ASSERT_EQ(run_varnel({"analyze", "-r", dir.file("base"), "--precise", "-f", "json", "-o", precise_base, "--fail-on",
                          "never"})
                  .status,
              0);
    EXPECT_NE(read_file(precise_base).find("\"mode\": \"precise\",\n"), std::string::npos);
    EXPECT_EQ(read_file(base).find("\"mode\""), std::string::npos);
    RunResult precise_gate = run_varnel(
        {"analyze", "-r", dir.file("base"), "--precise", "--baseline", precise_base, "--fail-on-regression"});
    EXPECT_EQ(precise_gate.status, 0) << precise_gate.err;
    EXPECT_EQ(run_varnel({"analyze", "-r", dir.file("base"), "--baseline", precise_base}).status, 2);
    write_file(dir.file("bad.json"), "{\"files\": [");
    RunResult bad = run_varnel({"analyze", dir.file("base"), "--baseline", dir.file("bad.json")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("Error: '" + dir.file("bad.json") + "' is not a JSON report: ", 0), 0u) << bad.err;
}

// A baseline that reads as JSON but names no class, or a line no int
// holds, is refused: read as Unknown, the worst class, its function could
// never get worse.
TEST(CommandLine, BaselineWithWhatNoReportHoldsIsRefused) {
    TempDir dir;
    write_file(dir.file("a.c"), "int f(int n) { int s = 0; for (int i = 0; i < n; i++) s += i; return s; }\n");
    auto baseline = [](const std::string &data) {
        return "{\"files\": [{\"a.c\": {\"functions\": [{\"f\": " + data + "}]}}]}";
    };
    const std::string where = "the function 'f' of 'a.c' has ";
    const std::pair<std::string, std::string> kCases[] = {
        {baseline("{\"complexity\": \"O(N^2)\"}"), where + "the complexity \"O(N^2)\", which is no class"},
        {baseline("{\"complexity\": 4}"), where + "a complexity that is not a text"},
        {baseline("{\"lineno\": 1}"), where + "no complexity"},
        {baseline("{\"lineno\": 1e300, \"complexity\": \"O(1)\"}"),
         where + "a \"lineno\" that is no whole number from 0 to 2147483647"},
        {baseline("{\"line_count\": -1, \"complexity\": \"O(1)\"}"),
         where + "a \"line_count\" that is no whole number from 0 to 2147483647"},
        {baseline("{\"lineno\": 2.5, \"complexity\": \"O(1)\"}"),
         where + "a \"lineno\" that is no whole number from 0 to 2147483647"},
        {baseline("{\"lineno\": NaN, \"complexity\": \"O(1)\"}"), "unexpected character at byte 51"},
        {baseline("[]"), "expected an object at byte 40"},
        {"{\"files\": []} {}", "text after the report at byte 14"},
    };
    for (const auto &[text, reason] : kCases) {
        write_file(dir.file("b.json"), text);
        RunResult r = run_varnel({"analyze", dir.file("a.c"), "--baseline", dir.file("b.json"), "-f", "gcc"});
        EXPECT_EQ(r.status, 1) << text;
        EXPECT_EQ(r.err, "Error: '" + dir.file("b.json") + "' is not a JSON report: " + reason + "\n") << text;
    }
    // A class the report writes, Unknown included, is taken.
    write_file(dir.file("b.json"), baseline("{\"lineno\": 1, \"complexity\": \"Unknown\"}"));
    RunResult unknown = run_varnel({"analyze", dir.file("a.c"), "--baseline", dir.file("b.json"), "-f", "gcc"});
    EXPECT_EQ(unknown.status, 0) << unknown.err;
    EXPECT_EQ(unknown.err, "0 regressions against '" + dir.file("b.json") + "'\n");
}

TEST(CommandLine, JsonToStandardOutputEndsWithOneExtraLineFeed) {
    Fixture fx;
    RunResult r = run_varnel({"analyze", fx.linear, "--format", "json"});
    ASSERT_GE(r.out.size(), 3u);
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "}\n\n");
}

TEST(CommandLine, OutputFiles) {
    Fixture fx;
    TempDir out;
    // Terminal text into a file: the same bytes, nothing on standard output.
    RunResult terminal = run_varnel({"analyze", fx.linear, "-o", out.file("report.txt")});
    EXPECT_EQ(terminal.status, 0);
    EXPECT_EQ(terminal.out, "");
    EXPECT_EQ(read_file(out.file("report.txt")).substr(0, kEmptyReportStart.size()), kEmptyReportStart);
    // JSON into a file.
    RunResult json = run_varnel({"analyze", fx.cubic, "-f", "json", "-o", out.file("r.json")});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "JSON report saved to: " + out.file("r.json") + "\n");
    EXPECT_EQ(read_file(out.file("r.json")).back(), '\n');
    // HTML to the default name in the current folder, and to a file.
    RunResult html = run_varnel({"analyze", fx.linear, "-f", "html"}, out.path());
    EXPECT_EQ(html.status, 0);
    EXPECT_EQ(html.out, "HTML report saved to: varnel_report.html\n");
    EXPECT_EQ(read_file(out.file("varnel_report.html")).substr(0, 15), "<!DOCTYPE html>");
    RunResult named = run_varnel({"analyze", fx.linear, "-f", "html", "-o", out.file("r.html")});
    EXPECT_EQ(named.out, "HTML report saved to: " + out.file("r.html") + "\n");
    // The full page goes where the basic one goes, with the same notice.
    RunResult full = run_varnel({"analyze", fx.cubic, "--format=html-full"}, out.path());
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "HTML report saved to: varnel_report.html\n");
    EXPECT_NE(read_file(out.file("varnel_report.html")).find("id=\"hotspot-table\""), std::string::npos);
}

TEST(CommandLine, UnwritableOutputFails) {
    Fixture fx;
    const std::string missing = fx.dir.file("no/such/folder/out");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"analyze", fx.linear, "-o", missing}, "Error: Cannot write to " + missing + "\n"},
        // The format's words, then where and why.
        {{"analyze", fx.linear, "-f", "json", "-o", missing},
         "Error: Failed to save JSON report '" + missing + "': No such file or directory\n"},
        {{"analyze", fx.linear, "-f", "html", "-o", missing},
         "Error: Failed to save HTML report '" + missing + "': No such file or directory\n"},
        {{"analyze", fx.linear, "-f", "html", "-o", fx.dir.path()},
         "Error: Failed to save HTML report '" + fx.dir.path() + "': Is a directory\n"},
        // Opened but not written: a full device.
        {{"analyze", fx.linear, "-o", "/dev/full"}, "Error: Cannot write to /dev/full\n"},
        {{"analyze", fx.linear, "-f", "json", "-o", "/dev/full"},
         "Error: Failed to save JSON report '/dev/full': No space left on device\n"},
        {{"analyze", fx.linear, "-f", "html", "-o", "/dev/full"},
         "Error: Failed to save HTML report '/dev/full': No space left on device\n"},
    };
    for (const Case &c : cases) {
        RunResult r = run_varnel(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// Hostile inputs: each gives its report or a clear error, never a crash or
// a hang.
TEST(CommandLine, BadInputs) {
    TempDir dir;
    write_file(dir.file("empty.c"), "");
    write_file(dir.file("binary.c"), read_file(VARNEL_BINARY));
    write_file(dir.file("nul.c"), std::string("int a(void) { return 1; }\n\0\0int b(void) { return 2; }\n", 54));
    write_file(dir.file("utf8.c"), "int f(void) { char *s = \"\xff\xfe\xc3\x28\"; return 0; }\n");
    write_file(dir.file("crlf.c"), "int f(int n) {\r\n  for (int i = 0; i < n; i++) s++;\r\n  return s;\r\n}\r\n");
    write_file(dir.file("error.c"), ")))(((");
    std::string odd = dir.file("odd");
    ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
    ASSERT_EQ(symlink((odd + "/nowhere.c").c_str(), (odd + "/dangling.c").c_str()), 0);
    ASSERT_EQ(symlink((odd + "/loop.c").c_str(), (odd + "/loop.c").c_str()), 0);
    ASSERT_EQ(mkfifo((odd + "/x.c").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((odd + "/y.c").c_str(), 0700), 0);
    std::string fifo = dir.file("fifo.c");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string long_path = "/" + std::string(1100, 'p') + ".c";

    struct Case {
        std::string path;
        int status;
        std::string out_contains;
        std::string err;
    };
    const Case cases[] = {
        {dir.file("empty.c"), 0, "(1 lines)", ""},
        {dir.file("binary.c"), 0, "  Files analyzed     : 1\n", ""},
        {dir.file("nul.c"), 0, "\033[1ma\033[0m (L1-1)", ""},
        {dir.file("utf8.c"), 0, "\033[1mf\033[0m (L1-1)", ""},
        {dir.file("crlf.c"), 0, "\033[1mf\033[0m (L1-4) -> \033[32mO(n)", ""},
        {dir.file("error.c"), 0, "  Functions analyzed : 0\n", ""},
        // No file at all: said, and a failure.
        {odd, 1, "  Files analyzed     : 0\n",
         "Warning: no .c or .h files in '" + odd + "' (1 subfolder not entered; subfolders are read with -r)\n"},
        {odd + "/", 1, "  Files analyzed     : 0\n",
         "Warning: no .c or .h files in '" + odd + "/' (1 subfolder not entered; subfolders are read with -r)\n"},
        // Named by the listing, the binary files are skipped with a warning.
        {dir.path() + "/", 0, "  Files analyzed     : 4\n",
         "Warning: '" + dir.path() +
             "//binary.c' is not C source (a NUL byte in its first block): skipped\n"
             "Warning: '" +
             dir.path() +
             "//nul.c' is not C source (a NUL byte in its first block): skipped\n"
             "Note: 1 subfolder of '" +
             dir.path() + "/' not entered (subfolders are read with -r)\n"},
        {fifo, 1, "", "Error: Cannot read '" + fifo + "': Invalid argument\n"},
        {long_path, 1, "", "Error: Cannot read '" + long_path + "': File name too long\n"},
    };
    for (const Case &c : cases) {
        RunResult r = run_varnel({"analyze", c.path});
        EXPECT_EQ(r.status, c.status) << c.path.substr(0, 200);
        EXPECT_NE(r.out.find(c.out_contains), std::string::npos) << c.path.substr(0, 200) << "\n" << r.out;
        EXPECT_EQ(r.err, c.err) << c.path.substr(0, 200);
        if (c.status == 1 && c.out_contains.empty()) {
            EXPECT_EQ(r.out, "");
        }
    }
    // The nul.c report holds only the function before the NUL byte.
    RunResult nul = run_varnel({"analyze", dir.file("nul.c")});
    EXPECT_EQ(nul.out.find("\033[1mb\033[0m"), std::string::npos);
}

}  // namespace

namespace {

using testing_support::RunOptions;

const std::string kLinearSource = "int f(int n) { int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n";

// Whether every byte sequence of text is well-formed UTF-8.
bool valid_utf8(const std::string &text) {
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xc2 && lead <= 0xdf ? 2
                        : lead >= 0xe0 && lead <= 0xef ? 3
                        : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; k++) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

// A run that could not do all of its work never ends with status 0.
TEST(CommandLine, IncompleteRunsFail) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::string tree = dir.file("tree");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    write_file(tree + "/a.c", kLinearSource);
    write_file(tree + "/b.c", kLinearSource);
    ASSERT_EQ(chmod((tree + "/b.c").c_str(), 0), 0);
    std::string closed_tree = dir.file("closed");
    ASSERT_EQ(mkdir(closed_tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((closed_tree + "/sub").c_str(), 0755), 0);
    write_file(closed_tree + "/a.c", kLinearSource);
    write_file(closed_tree + "/sub/cubic.c", kLinearSource);
    ASSERT_EQ(chmod((closed_tree + "/sub").c_str(), 0), 0);
    std::string big = dir.file("big.c");
    write_file(big, std::string(96u << 20, ' ') + kLinearSource);
    ASSERT_EQ(chmod(big.c_str(), 0644), 0);

    struct Case {
        std::vector<std::string> args;
        RunOptions options;
        std::string err;
        std::string out_contains;
    };
    RunOptions full;
    full.stdout_path = "/dev/full";
    RunOptions closed;
    closed.stdout_path = "-";
    RunOptions nobody;
    nobody.unprivileged = true;
    RunOptions small;
    small.memory_limit = 64ul << 20;
    std::vector<Case> cases = {
        {{"analyze", tree + "/a.c"}, full, "Error: Cannot write the report: No space left on device\n", ""},
        {{"analyze", tree + "/a.c", "-f", "json"},
         full,
         "Error: Cannot write the report: No space left on device\n",
         ""},
        {{"analyze", tree + "/a.c"}, closed, "Error: Cannot write the report: Bad file descriptor\n", ""},
        {{"analyze", tree + "/a.c", "-f", "json"}, closed, "Error: Cannot write the report: Bad file descriptor\n", ""},
    };
    if (getuid() == 0 || access((tree + "/b.c").c_str(), R_OK) != 0) {
        cases.push_back({{"analyze", tree},
                         nobody,
                         "Warning: Cannot read '" + tree + "/b.c': Permission denied\n",
                         "  Files analyzed     : 2\n"});
        // A subfolder that cannot be listed: its cubic file is not
        // analysed, which is said.
        cases.push_back({{"analyze", "-r", closed_tree, "-f", "json"},
                         nobody,
                         "Warning: Cannot read '" + closed_tree + "/sub': Permission denied\n",
                         "\"failure\": \"Cannot read '" + closed_tree + "/sub': Permission denied\""});
    }
    if (!testing_support::built_with_sanitizers()) {
        cases.push_back({{"analyze", big},
                         small,
                         "Warning: Cannot read '" + big + "': Cannot allocate memory\n",
                         "  Files analyzed     : 1\n"});
        RunOptions small_stdin = small;
        small_stdin.stdin_path = big;
        cases.push_back({{"analyze", "-"}, small_stdin, "Error: Out of memory reading standard input\n", ""});
    }
    for (const Case &c : cases) {
        RunResult r = run_varnel(c.args, c.options);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.out.find(c.out_contains), std::string::npos) << c.err << r.out;
    }
    chmod((closed_tree + "/sub").c_str(), 0755);
}

// Under any memory limit the run gives the whole report, or says what it
// left out and fails; it never crashes or passes with a smaller report.
TEST(CommandLine, RunningOutOfMemoryIsNeverASmallerReport) {
    if (testing_support::built_with_sanitizers()) {
        GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit; the plain build runs this case";
    }
    TempDir dir;
    std::string source;
    for (int i = 0; i < 8000; i++) {
        source += "int f" + std::to_string(i) +
                  "(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) { for "
                  "(int j = 0; j < n; j++) s += a[i] * a[j]; } return s; }\n";
    }
    std::string path = dir.file("many.c");
    write_file(path, source);
    std::set<std::string> seen;
    for (unsigned long megabytes = 120; megabytes >= 24; megabytes -= 8) {
        RunOptions limited;
        limited.memory_limit = megabytes << 20;
        RunResult r = run_varnel({"analyze", path, "-f", "json"}, limited);
        std::string shown = std::to_string(megabytes) + " MiB: " + r.err;
        if (r.err.empty()) {
            EXPECT_EQ(r.status, 0) << shown;
            EXPECT_NE(r.out.find("\"total_functions\": 8000,"), std::string::npos) << shown;
            seen.insert("whole");
        } else if (r.err.find(": Out of memory: ") != std::string::npos) {
            EXPECT_EQ(r.status, 1) << shown;
            EXPECT_EQ(r.err.rfind("Warning: " + path + ": Out of memory: ", 0), 0u) << shown;
            EXPECT_NE(r.err.find(" functions were not analysed\n"), std::string::npos) << shown;
            seen.insert("functions");
        } else {
            EXPECT_EQ(r.status, 1) << shown;
            EXPECT_EQ(r.err, "Error: Out of memory while parsing '" + path + "'\n") << shown;
            seen.insert("parse");
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"whole", "functions", "parse"}));
}

// Many files at once under a memory limit: when memory runs out beside
// other files, the run goes on one file at a time, and gives the whole
// report wherever one file at a time does.
TEST(CommandLine, ThreadsShortOfMemoryFallBackToOne) {
    if (testing_support::built_with_sanitizers()) {
        GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit; the plain build runs this case";
    }
    TempDir dir;
    std::string source;
    for (int i = 0; i < 1500; i++) {
        source += "int f" + std::to_string(i) +
                  "(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) { for "
                  "(int j = 0; j < n; j++) s += a[i] * a[j]; } return s; }\n";
    }
    for (int k = 0; k < 12; k++) write_file(dir.file("f" + std::to_string(10 + k) + ".c"), source);
    for (unsigned long megabytes : {48ul, 40ul}) {
        testing_support::RunOptions limited;
        limited.memory_limit = megabytes << 20;
        RunResult one = run_varnel({"analyze", dir.path(), "-j", "1", "-f", "json"}, limited);
        if (!one.err.empty()) continue;
        RunResult many = run_varnel({"analyze", dir.path(), "-j", "12", "-f", "json"}, limited);
        std::string shown = std::to_string(megabytes) + " MiB: " + many.err;
        EXPECT_EQ(many.status, 0) << shown;
        EXPECT_EQ(many.err, "") << shown;
        EXPECT_NE(many.out.find("\"total_functions\": 18000,"), std::string::npos) << shown;
    }
}

TEST(CommandLine, NeverWritesOverAnInput) {
    TempDir dir;
    std::string source = dir.file("victim.c");
    write_file(source, kLinearSource);
    std::string link = dir.file("link.txt");
    ASSERT_EQ(symlink(source.c_str(), link.c_str()), 0);
    const std::vector<std::vector<std::string>> cases = {
        {"analyze", source, "-o", source},
        {"analyze", source, "-f", "json", "-o", link},
        {"analyze", dir.path(), "-f", "html", "-o", source},
    };
    for (const auto &args : cases) {
        RunResult r = run_varnel(args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.err, "Error: Output file '" + args.back() + "' is one of the inputs\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(source), kLinearSource);
    }
}

// The report is written while the run goes on, its parts kept in
// temporary files; when they cannot be written (a full disk) the run is
// made again with the whole report in memory, and the user gets the same.
TEST(CommandLine, ATemporaryFileThatCannotBeWrittenGivesTheSameReport) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("tree").c_str(), 0700), 0);
    for (int i = 0; i < 40; i++) {
        write_file(dir.file("tree/f" + std::to_string(i) + ".c"),
                   "void g(char *o, char **p, int n) { for (int i = 0; i < n; i++) strcat(o, p[i]); }\n");
    }
    RunOptions small;
    small.file_limit = 8192;  // below the parts; the report goes to a device
    small.stdout_path = "/dev/null";
    for (const char *format : {"terminal", "json"}) {
        RunResult whole = run_varnel({"analyze", dir.file("tree"), "-f", format});
        ASSERT_GT(whole.out.size(), 8192u) << format;
        RunResult limited = run_varnel({"analyze", dir.file("tree"), "-f", format}, small);
        EXPECT_EQ(limited.status, whole.status) << format;
        EXPECT_EQ(limited.err, whole.err) << format;
    }
}

// A report replaces the previous one whole, or leaves it untouched.
TEST(CommandLine, ReportsAreReplacedWhole) {
    TempDir dir;
    std::string source = dir.file("a.c");
    write_file(source, kLinearSource);
    std::string target = dir.file("report.json");
    write_file(target, "previous");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    RunOptions tiny;
    tiny.file_limit = 100;
    RunResult failed = run_varnel({"analyze", source, "-f", "json", "-o", target}, tiny);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "Error: Failed to save JSON report '" + target + "': File too large\n");
    EXPECT_EQ(read_file(target), "previous");
    RunResult written = run_varnel({"analyze", source, "-f", "json", "-o", target});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(read_file(target).rfind("{\n  \"tool\": \"Varnel\"", 0), 0u);
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // A symbolic link at the output path is itself replaced; the file it
    // led to is left alone, and no temporary file stays behind.
    std::string link = dir.file("latest.json");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::string before = read_file(target);
    write_file(source, kLinearSource + "int g(void) { return 0; }\n");
    EXPECT_EQ(run_varnel({"analyze", source, "-f", "json", "-o", link}).status, 0);
    EXPECT_EQ(read_file(target), before);
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_NE(read_file(link).find("\"g\": {"), std::string::npos);
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"a.c", "latest.json", "report.json"}));
}

// A run stopped by a signal at any moment leaves the previous report
// whole, or the new one, and nothing else beside it.
TEST(CommandLine, StoppedRunsLeaveNoTemporaryFile) {
    TempDir dir;
    std::string source;
    for (int i = 0; i < 6000; i++) {
        source += "int f" + std::to_string(i) +
                  "(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) s += a[i]; return s; }\n";
    }
    write_file(dir.file("a.c"), source);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_varnel({"analyze", dir.file("a.c"), "-f", "html-full", "-o", dir.file("out.html")}).status, 0);
    auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The report is written in the last part of a run: the signals come
    // at ten points from half way to the end.
    const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    const std::pair<const char *, const char *> kFormats[] = {{"html-full", "out.html"}, {"json", "out.json"}};
    for (int step = 0; step < 10; step++) {
        const auto &[format, name] = kFormats[step % 2];
        testing_support::RunOptions stopped;
        stopped.signal = kSignals[step % 3];
        stopped.signal_after_ms = static_cast<int>(whole.count() * (11 + step) / 20);
        RunResult r = run_varnel({"analyze", dir.file("a.c"), "-f", format, "-o", dir.file(name)}, stopped);
        EXPECT_TRUE(r.status == 0 || r.status == 128 + stopped.signal) << r.status << " " << r.err;
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
            names.insert(entry.path().filename());
        }
        names.erase("out.json");
        EXPECT_EQ(names, (std::set<std::string>{"a.c", "out.html"})) << "step " << step;
    }
}

TEST(CommandLine, BytesFromTheInputAreShownSafely) {
    TempDir dir;
    std::string tree = dir.file("tree");
    ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
    write_file(tree + "/\x1b[2J\n.c", kLinearSource);
    write_file(tree + "/bad\xff\xfe.c", kLinearSource);
    // C1 controls: CSI as UTF-8 and as a raw byte; a character whose
    // second byte is in the same range (U+00C0) is no control.
    write_file(tree +
                   "/c1\xc2\x9b"
                   "2J\x9b"
                   "2J\xc3\x80.c",
               kLinearSource);
    std::string name(400, 'x');
    for (int i = 0; i < 150; i++) name.replace(static_cast<size_t>(i) * 2, 2, "\xc3\xa9");
    write_file(tree + "/long.c", "int " + name + "(int n) { return " + name + "(n - 1); }\n");

    RunResult terminal = run_varnel({"analyze", tree, "-v"});
    EXPECT_NE(terminal.out.find(tree + "/\\x1b[2J\\n.c"), std::string::npos);
    EXPECT_EQ(terminal.out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(terminal.out.find(tree + "/c1\\xc2\\x9b"
                                       "2J\\x9b"
                                       "2J\xc3\x80.c"),
              std::string::npos)
        << terminal.out;
    RunResult gcc = run_varnel({"analyze", tree, "-f", "gcc", "--min-severity", "info"});
    EXPECT_NE(gcc.out.find("/c1\\xc2\\x9b"
                           "2J\\x9b"
                           "2J\xc3\x80.c:1:"),
              std::string::npos)
        << gcc.out;
    EXPECT_EQ(gcc.out.find("\x9b"), std::string::npos);
    // Cut texts end on a whole character in every format.
    EXPECT_TRUE(valid_utf8(terminal.out.substr(terminal.out.find("long.c"))));
    std::string missing = dir.file("gone\r\x07.c");
    RunResult error = run_varnel({"analyze", missing});
    EXPECT_EQ(error.err, "Error: Cannot read '" + dir.file("gone\\r\\x07.c") + "': No such file or directory\n");

    RunResult json = run_varnel({"analyze", tree, "-f", "json"});
    EXPECT_TRUE(valid_utf8(json.out));
    EXPECT_NE(json.out.find("bad\\ufffd\\ufffd.c"), std::string::npos);
    EXPECT_NE(json.out.find("\\u001b[2J\\n.c"), std::string::npos);
    std::string page = dir.file("page.html");
    EXPECT_EQ(run_varnel({"analyze", tree + "/long.c", "-f", "html", "-o", page}).status, 0);
    EXPECT_TRUE(valid_utf8(read_file(page)));
    // Bytes of no character come out as U+FFFD in both pages, as in JSON.
    for (const char *format : {"html", "html-full"}) {
        EXPECT_EQ(run_varnel({"analyze", tree, "-f", format, "-o", page}).status, 0);
        std::string text = read_file(page);
        EXPECT_TRUE(valid_utf8(text)) << format;
        EXPECT_NE(text.find("bad\xef\xbf\xbd\xef\xbf\xbd.c"), std::string::npos) << format;
    }
    // The warning about the long name was cut (after a whole character).
    size_t warning = json.out.find("\"warnings\": [\"Function '\xc3\xa9");
    ASSERT_NE(warning, std::string::npos);
    EXPECT_EQ(json.out.find("No clear base case"), std::string::npos);
}

TEST(CommandLine, ASmallStackGivesTheNestingError) {
    TempDir dir;
    std::string deep = dir.file("deep.c");
    write_file(deep, "void deep(void) " + std::string(5000, '{') + std::string(5000, '}') + "\n");
    for (unsigned long kib : {256ul, 128ul}) {
        RunOptions small;
        small.stack_limit = kib << 10;
        RunResult r = run_varnel({"analyze", deep}, small);
        // Not analysed whole: a failure, said on standard error too.
        EXPECT_EQ(r.status, 1) << kib;
        EXPECT_NE(r.out.find("[ERROR] Nesting too deep at line 1"), std::string::npos) << kib;
        EXPECT_EQ(r.err, "Warning: " + deep + ": Nesting too deep at line 1: inner constructs were not analysed\n");
    }
}

// Deeply nested loops under a small stack: the cost model stops where the
// stack runs short and says so, instead of crashing.
TEST(CommandLine, ASmallStackStopsThePreciseCostModelSafely) {
    TempDir dir;
    std::string deep = dir.file("loops.c");
    std::string code = "void f(int n) {\n";
    for (int i = 0; i < 600; i++)
        code += "for (int i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < n; i" + std::to_string(i) +
                "++) {\n";
    code += "n++;" + std::string(600, '}') + "}\n";
    write_file(deep, code);
    for (unsigned long kib : {1024ul, 256ul}) {
        RunOptions small;
        small.stack_limit = kib << 10;
        RunResult r = run_varnel({"analyze", deep, "--precise"}, small);
        // A normal end, with or without issues: the loops cut off by the
        // bound have no bound shown, which precise mode does not rate.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << kib << r.err;
        EXPECT_NE(r.out.find("Nesting too deep"), std::string::npos) << kib;
    }
}

TEST(CommandLine, PreciseModeInEveryFormat) {
    TempDir dir;
    std::string path = dir.file("guarded.c");
    write_file(path,
               "#ifndef G\n#define G\nint f(int n) { int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n"
               "#endif\n");
    RunResult terminal = run_varnel({"analyze", path, "--precise"});
    EXPECT_EQ(terminal.status, 0);
    EXPECT_NE(terminal.out.find("\033[1mf\033[0m (L3-3) -> \033[32mO(n)"), std::string::npos) << terminal.out;
    RunResult json = run_varnel({"analyze", path, "-f", "json", "--precise"});
    EXPECT_NE(json.out.find("\"total_functions\": 1,"), std::string::npos);
    std::string page = dir.file("page.html");
    EXPECT_EQ(run_varnel({"analyze", path, "--precise", "-f", "html", "-o", page}).status, 0);
    EXPECT_NE(read_file(page).find("<span class=\"func-name\">f</span>"), std::string::npos);
    // Without it the guarded function is not seen.
    EXPECT_NE(run_varnel({"analyze", path, "-f", "json"}).out.find("\"total_functions\": 0,"), std::string::npos);
}

// A loop with no bound shown: Unknown in precise mode, rated info, with a
// note that names the loop and its variable in the compiler-style and
// SARIF outputs (whose rules then list the finding); the default mode
// rates the same function as it always has.
TEST(CommandLine, PreciseModeRatesAnUnboundedLoopAsANote) {
    TempDir dir;
    std::string path = dir.file("collatz.c");
    write_file(path,
               "int f(long n) {\n  int s = 0;\n  while (n != 1) { n = n % 2 ? 3 * n + 1 : n / 2; s++; }\n"
               "  return s;\n}\n");
    RunResult quiet = run_varnel({"analyze", path, "--precise", "-f", "gcc"});
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");
    RunResult gcc = run_varnel({"analyze", path, "--precise", "-f", "gcc", "--min-severity", "info"});
    EXPECT_NE(gcc.out.find("note: Loop at line 3: cannot show that 'n' moves towards an exit; its iterations are "
                           "unknown [unbounded_loop]"),
              std::string::npos)
        << gcc.out;
    EXPECT_EQ(gcc.out.find("error:"), std::string::npos) << gcc.out;
    RunResult sarif = run_varnel({"analyze", path, "--precise", "-f", "sarif"});
    EXPECT_NE(sarif.out.find("{\"id\": \"unbounded_loop\""), std::string::npos);
    EXPECT_NE(sarif.out.find("\"ruleId\": \"unbounded_loop\",\n          \"ruleIndex\": "), std::string::npos);
    EXPECT_EQ(run_varnel({"analyze", path, "-f", "sarif"}).out.find("unbounded_loop"), std::string::npos);
}

// The derived bound, its confidence, the recurrence and the derivation in
// the terminal, JSON and HTML reports; none of them in the default mode.
TEST(CommandLine, PreciseModeShowsTheDerivationInEveryFormat) {
    TempDir dir;
    std::string path = dir.file("sort.c");
    write_file(path,
               "void sort(int *a, int lo, int hi) {\n  if (lo >= hi) return;\n  int mid = (lo + hi) / 2;\n"
               "  sort(a, lo, mid);\n  sort(a, mid + 1, hi);\n  for (int i = lo; i <= hi; i++) a[i] = a[i];\n}\n");
    const std::string derivation = "T(n) = 2T(n/2) + O(n) -> O(n log n) (master theorem, case 2, n = hi - lo)";
    RunResult terminal = run_varnel({"analyze", path, "--precise", "-v"});
    EXPECT_NE(terminal.out.find("Bound: O((hi - lo) log (hi - lo)), confidence 0.90"), std::string::npos)
        << terminal.out;
    EXPECT_NE(terminal.out.find("Recurrence: T(n) = 2T(n/2) + O(n)"), std::string::npos);
    EXPECT_NE(terminal.out.find(derivation), std::string::npos);
    RunResult json = run_varnel({"analyze", path, "-f", "json", "--precise"});
    EXPECT_NE(json.out.find("\"confidence\": 0.90,\n          \"bound\": \"(hi - lo) log (hi - lo)\",\n"
                            "          \"recurrence\": \"T(n) = 2T(n/2) + O(n)\",\n"),
              std::string::npos)
        << json.out;
    std::string page = dir.file("page.html");
    EXPECT_EQ(run_varnel({"analyze", path, "--precise", "-f", "html", "-o", page}).status, 0);
    std::string html = read_file(page);
    EXPECT_NE(html.find("O((hi - lo) log (hi - lo)), confidence 0.90; T(n) = 2T(n/2) + O(n)"), std::string::npos);
    EXPECT_NE(html.find("<li>L1: T(n) = 2T(n/2) + O(n) -&gt; O(n log n) (master theorem, case 2, n = hi - lo)</li>"),
              std::string::npos);
    RunResult plain = run_varnel({"analyze", path, "-v", "-f", "json"});
    EXPECT_EQ(plain.out.find("\"bound\""), std::string::npos);
    EXPECT_EQ(run_varnel({"analyze", path, "-v"}).out.find("Bound:"), std::string::npos);
}
