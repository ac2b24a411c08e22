// Shared helpers of the test suite: tree printing, temporary folders and
// running the built program.
#ifndef VARNEL_TEST_SUPPORT_H
#define VARNEL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api.h"
#include "report/report.h"
#include "syntax/ast.h"
#include "util/hashmap.h"
#include "util/string_builder.h"
#include "util/vector.h"

namespace testing_support {

// Releases for the guards of containers whose values the test owns
// elsewhere (or released before with the container's clear function).
inline void free_builder(StringBuilder *sb) { sb_free(sb, nullptr); }
inline void free_vector(Vector *v) { vector_free(v, nullptr); }
inline void free_map(HashMap *map) { hashmap_free(map, nullptr); }

// A readable, stable test name for a table case: its index and the letters
// and digits of its code.
std::string case_name(size_t index, const char *code);

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
    return case_name(info.index, info.param.code);
}

// The tree as an S-expression: (kind fields... children...); a null slot is
// "_", identifiers are bare names and integer literals bare numbers.
std::string sexpr(const VarnelNode *node);

// Parses text and prints the tree.
std::string parse_to_sexpr(const std::string &text);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &contents);

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// How to run the program: where, as whom, with which limits, and where its
// standard output goes.
struct RunOptions {
    std::string cwd;                 // the working folder ("" = the current one)
    bool unprivileged = false;       // as the user nobody when the tests run as root
    unsigned long memory_limit = 0;  // address space in bytes (0 = none)
    unsigned long stack_limit = 0;   // stack in bytes (0 = as inherited)
    unsigned long file_limit = 0;    // largest file it may write, in bytes (0 = none)
    std::string stdout_path;         // "" = captured; "-" = closed; else that file
    std::string stdin_path;          // "" = /dev/null; else that file
    int signal = 0;                  // sent this signal (0 = none)
    int signal_after_ms = 0;         // that many milliseconds after the start
};

// Runs the built varnel with the arguments, in the given working folder
// (the current one when empty), standard input read from /dev/null unless
// the options name a file.
RunResult run_varnel(const std::vector<std::string> &args, const std::string &cwd = "");
RunResult run_varnel(const std::vector<std::string> &args, const RunOptions &options);

// Whether the program was built with AddressSanitizer, which cannot run
// under an address-space limit.
bool built_with_sanitizers();

// The report of one in-memory text, analysed with the default configuration.
AnalysisReport *analyze_text(const std::string &text);

// The first function report of a report's first file, or null.
const FunctionReport *first_function(const AnalysisReport *report);

// A report without the lines that differ from run to run: the time stamp,
// the durations and the analysis time.
std::string steady(const std::string &report);

// Replaces the timestamp and duration so that reports render reproducibly.
void fix_report_clock(AnalysisReport *report);

// Compares text with a golden file of tests/data; with VARNEL_UPDATE_GOLDEN
// set in the environment the golden file is rewritten instead.
void expect_golden(const std::string &name, const std::string &text);

}  // namespace testing_support

#endif
