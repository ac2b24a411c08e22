// The report model (severity, totals) and the three renderings of a
// fixture, against golden files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/api.h"
#include "core/held_reports.h"
#include "model/config.h"
#include "report/display.h"
#include "report/findings.h"
#include "report/formats.h"
#include "report/html_full_reporter.h"
#include "report/html_reporter.h"
#include "report/json_reporter.h"
#include "report/report.h"
#include "report/report_pack.h"
#include "report/report_stream.h"
#include "report/streamed.h"
#include "analyzers/pattern_rule.h"
#include "analyzers/rules.h"
#include "report/terminal_reporter.h"
#include "test_support.h"
#include "util/growth.h"

using testing_support::expect_golden;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

// A function report with a result of the given class and findings.
FunctionReport *rated_function(ComplexityClass c, int critical_patterns, int warning_patterns, int warnings) {
    FunctionReport *function = function_report_create("f", 1, 3);
    function->complexity_result = complexity_result_create("f", 1);
    function->complexity_result->complexity = c;
    // The pattern list is created only when at least one pattern is asked for. Rows with no
    // patterns therefore rate a report where this helper never attached a pattern analysis.
    if (critical_patterns + warning_patterns > 0) function->patterns = pattern_analysis_create("f");
    for (int i = 0; i < critical_patterns; i++) {
        // Each critical entry is recorded as an unsafe gets pattern at critical severity. The
        // one-letter message, suggestion and detail texts are filler, because the severity rule is
        // only expected to look at how many entries there are and what severity each has.
        pattern_analysis_add(function->patterns, "gets", PATTERN_UNSAFE_GETS, SEVERITY_CRITICAL, 1, 1, "m", "s", "i");
    }
    for (int i = 0; i < warning_patterns; i++) {
        // Warning entries use the realloc-in-loop kind at warning severity, so a row can hold
        // critical and warning patterns side by side.
        pattern_analysis_add(function->patterns, "r", PATTERN_REALLOC_IN_LOOP, SEVERITY_WARNING, 1, 1, "m", "s", "i");
    }
    for (int i = 0; i < warnings; i++) {
        // The warnings array grows by one slot on each pass, using realloc on the result's current
        // pointer, and warning_count is kept equal to the filled slots. With warnings = 2 it ends
        // with two duplicated "w" strings and a count of 2, which the result's free routine
        // releases.
        function->complexity_result->warnings =
            static_cast<char **>(std::realloc(function->complexity_result->warnings, sizeof(char *) * (i + 1)));
        function->complexity_result->warnings[i] = strdup("w");
        function->complexity_result->warning_count++;
    }
    return function;
}

// One row of the severity table holds: the class put into the result, the threshold written into
// the config, the three counts passed to rated_function, and the severity determine_severity must
// return.
struct SeverityCase {
    ComplexityClass complexity;
    // Only this threshold is changed per row. The critical threshold and every other setting keep
    // the values from config_create_default, so the expected severities also depend on those
    // defaults.
    ComplexityClass threshold;
    int critical_patterns;
    int warning_patterns;
    int warnings;
    Severity expected;
};

// A critical anti-pattern is critical whatever the class: it is rated right
// after the critical threshold, before the warning threshold.
// clang-format off
const SeverityCase kSeverities[] = {
    {COMPLEXITY_O_N_CUBED, COMPLEXITY_O_N_SQUARED, 0, 0, 0, SEVERITY_CRITICAL},
    {COMPLEXITY_O_N_SQUARED, COMPLEXITY_O_N_SQUARED, 0, 0, 0, SEVERITY_WARNING},
    {COMPLEXITY_O_N_LOG_N, COMPLEXITY_O_N_SQUARED, 0, 0, 0, SEVERITY_INFO},
    {COMPLEXITY_O_N, COMPLEXITY_O_N_SQUARED, 1, 0, 0, SEVERITY_CRITICAL},
    {COMPLEXITY_O_N, COMPLEXITY_O_N_SQUARED, 0, 1, 0, SEVERITY_WARNING},
    {COMPLEXITY_O_1, COMPLEXITY_O_N_SQUARED, 0, 0, 1, SEVERITY_WARNING},
    {COMPLEXITY_UNKNOWN, COMPLEXITY_O_N_SQUARED, 0, 0, 0, SEVERITY_CRITICAL},
    {COMPLEXITY_O_N_SQUARED, COMPLEXITY_O_N_SQUARED, 1, 0, 0, SEVERITY_CRITICAL},
    {COMPLEXITY_O_N, COMPLEXITY_O_N, 1, 0, 0, SEVERITY_CRITICAL},
    {COMPLEXITY_O_N, COMPLEXITY_O_N, 0, 1, 0, SEVERITY_WARNING},
    {COMPLEXITY_O_N, COMPLEXITY_O_N, 0, 0, 0, SEVERITY_WARNING},
    {COMPLEXITY_O_LOG_N, COMPLEXITY_O_N, 1, 1, 1, SEVERITY_CRITICAL},
    {COMPLEXITY_O_N_CUBED, COMPLEXITY_O_N_CUBED, 0, 0, 0, SEVERITY_CRITICAL},
};
// clang-format on

TEST(ReportModel, SeverityRule) {
    // A single default config is shared by all rows. Each row overwrites the threshold before
    // rating, so no row depends on the one before it.
    varnel::Owned<Config, config_free> config(config_create_default());
    for (const SeverityCase &c : kSeverities) {
        config->threshold = c.threshold;
        // The owner frees the report at the end of each pass, even when the expectation fails, so
        // a failing row leaks nothing into the next one.
        varnel::Owned<FunctionReport, function_report_free> function(
            rated_function(c.complexity, c.critical_patterns, c.warning_patterns, c.warnings));
        // The message names the class, the threshold and the critical count, which is enough to
        // find a failing row. Warning patterns and warnings are not printed.
        EXPECT_EQ(determine_severity(function.get(), config.get()), c.expected)
            << complexity_class_to_string(c.complexity) << " at threshold " << complexity_class_to_string(c.threshold)
            << " with " << c.critical_patterns << " critical patterns";
    }
    // The threshold is reset to O(n^2) for the checks that follow. They all expect info, so the
    // O(1) class used below must never reach it.
    config->threshold = COMPLEXITY_O_N_SQUARED;
    // Without a result the findings are not looked at.
    varnel::Owned<FunctionReport, function_report_free> bare(rated_function(COMPLEXITY_O_1, 1, 0, 0));
    complexity_result_free(bare->complexity_result);
    bare->complexity_result = nullptr;
    EXPECT_EQ(determine_severity(bare.get(), config.get()), SEVERITY_INFO);
    // A null report is rated info instead of being refused.
    EXPECT_EQ(determine_severity(nullptr, config.get()), SEVERITY_INFO);
    // Dead code and data-structure findings weigh nothing.
    FunctionReport *dead = rated_function(COMPLEXITY_O_1, 0, 0, 0);
    dead->dead_code = dead_code_analysis_create();
    // A dead-code entry and a data-structure entry are added to an O(1) function. The info
    // expectation shows that neither kind moves the severity.
    dead_code_analysis_add(dead->dead_code, "unreachable", 2, 2, "", "m", "s");
    dead->data_structures = ds_analysis_create("f");
    ds_analysis_add(dead->data_structures, "a", "b", "c", 1, "d", "e", "f");
    EXPECT_EQ(determine_severity(dead, config.get()), SEVERITY_INFO);

    // The three functions of one file are summed into report totals. The worst class comes out as
    // Unknown, ahead of O(n!), so Unknown ranks highest in the ordering used by
    // analysis_worst_complexity.
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    FileReport *file = file_report_create("x.c", 10);
    file_report_add_function(file, dead);
    file_report_add_function(file, rated_function(COMPLEXITY_O_N_FACTORIAL, 1, 1, 2));
    file_report_add_function(file, rated_function(COMPLEXITY_UNKNOWN, 0, 0, 0));
    analysis_report_add_file(report.get(), file);
    // The expected issue total is five across the three functions. The Unknown function has no
    // findings and a zero count for warnings.
    EXPECT_EQ(analysis_total_issues(report.get()), 1 + 2 + 2);
    EXPECT_EQ(analysis_total_functions(report.get()), 3);
    EXPECT_EQ(analysis_worst_complexity(report.get()), COMPLEXITY_UNKNOWN);
}

TEST(ReportModel, RecordsAndGrowth) {
    // A freshly created report holds no files, a duration of zero and a timestamp text of 19
    // characters. That is the same length as the fixed timestamp that fix_report_clock puts into
    // the JSON edge case.
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    ASSERT_NE(report.get(), nullptr);
    EXPECT_EQ(report->file_count, 0u);
    EXPECT_STREQ(report->version, "0.1.0");
    EXPECT_EQ(std::string(report->timestamp).size(), 19u);
    EXPECT_EQ(report->duration_ms, 0.0);
    // With no files, the worst class is the lowest one, O(1). An empty report therefore never
    // shows Unknown.
    EXPECT_EQ(analysis_worst_complexity(report.get()), COMPLEXITY_O_1);
    // Null reports give zero totals, so callers can ask for counts without checking first.
    EXPECT_EQ(analysis_total_issues(nullptr), 0);
    EXPECT_EQ(analysis_total_functions(nullptr), 0);
    FileReport *file = file_report_create("a.c", 3);
    // Adding 17 functions traces how the list grows. The capacity is 16 from the first add through
    // the sixteenth, then 32 once the seventeenth function no longer fits.
    for (int i = 0; i < 17; i++) {
        ASSERT_EQ(file_report_add_function(file, function_report_create("g", 4, 9)), 0);
        EXPECT_EQ(file->function_capacity, i < 16 ? 16u : 32u);
    }
    EXPECT_EQ(file->functions[0]->line_count, 6);
    EXPECT_EQ(file->functions[0]->severity, SEVERITY_INFO);
    // A null error text is refused with -1 and does not raise error_count. A real text is then
    // accepted with 0.
    EXPECT_EQ(file_report_add_error(file, nullptr), -1);
    EXPECT_EQ(file->error_count, 0u);
    EXPECT_EQ(file_report_add_error(file, "boom"), 0);
    // A null function and a null file are both refused with -1, and neither list changes.
    EXPECT_EQ(file_report_add_function(file, nullptr), -1);
    EXPECT_EQ(analysis_report_add_file(report.get(), nullptr), -1);
    // The report now owns the file. Its seventeen functions have no complexity result, so the
    // worst class stays O(1).
    EXPECT_EQ(analysis_report_add_file(report.get(), file), 0);
    EXPECT_EQ(analysis_worst_complexity(report.get()), COMPLEXITY_O_1);
    // Freeing a null report must be harmless; the owner above frees the real one.
    analysis_report_free(nullptr);
}

// Analyses the fixture from the test data folder. The three optional analyzers are switched on or
// off together, and precise is passed through. Path and clock are then pinned, so the renderings
// can be compared with golden files byte for byte.
AnalysisReport *fixture_report(bool all_analyzers = true, bool precise = false) {
    varnel::Owned<Config, config_free> config(config_create_default());
    config->precise = precise;
    config->enable_patterns = config->enable_dead_code = config->enable_data_structures = all_analyzers;
    std::string path = std::string(VARNEL_TEST_DATA) + "/fixture.c";
    AnalysisReport *report = varnel_analyze(path.c_str(), config.get());
    // Show the path as a user would have typed it.
    std::free(report->files[0]->path);
    report->files[0]->path = strdup("tests/data/fixture.c");
    // After this call the clock values are fixed; the empty-report checks below expect an analysis
    // time of 12.3 ms.
    testing_support::fix_report_clock(report);
    return report;
}

// The size check comes first. Without it, text.size() - tail.size() would wrap around for a short
// text, and compare would throw for a start position past the end.
bool ends_with(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// render_terminal writes to a path, so the text goes into a temporary folder and is read back. The
// folder is removed when dir goes out of scope.
std::string terminal_text(const AnalysisReport *report, bool verbose) {
    TempDir dir;
    EXPECT_EQ(render_terminal(report, verbose, dir.file("out.txt").c_str()), 0);
    return read_file(dir.file("out.txt"));
}

// Three golden texts come from one fixture: the plain listing, the verbose listing, and a verbose
// listing from a run with the pattern, dead-code and data-structure analyzers off.
TEST(TerminalReport, FixtureMatchesGoldenFiles) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(fixture_report());
    expect_golden("fixture.terminal", terminal_text(report.get(), false));
    expect_golden("fixture.verbose.terminal", terminal_text(report.get(), true));
    varnel::Owned<AnalysisReport, analysis_report_free> plain(fixture_report(false));
    expect_golden("fixture.complexity-only.terminal", terminal_text(plain.get(), true));
}

// An empty report still prints the summary. It ends with the timing line and a rule drawn in ANSI
// bold cyan, followed by a blank line.
TEST(TerminalReport, EdgeCases) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    testing_support::fix_report_clock(report.get());
    std::string empty = terminal_text(report.get(), true);
    EXPECT_TRUE(ends_with(empty,
                          "  Analysis time      : 12.3 ms\n\033[1m\033[36m"
                          "---------------------------------------------------------------\033[0m\n\n"));
    // The file carries a parse error. Its only function has severity 7, which is outside the named
    // severities, and a dead-code entry but no complexity result.
    FileReport *file = file_report_create("e.c", 2);
    file_report_add_error(file, "Failed to parse file with Tree-sitter");
    FunctionReport *odd = function_report_create("odd", 1, 2);
    odd->severity = static_cast<Severity>(7);
    odd->dead_code = dead_code_analysis_create();
    dead_code_analysis_add(odd->dead_code, "unreachable", 2, 2, "", "Unreachable code after jump statement", "s");
    file_report_add_function(file, odd);
    analysis_report_add_file(report.get(), file);
    std::string text = terminal_text(report.get(), true);
    // The function has no result, so the worst class stays O(1), printed in green.
    EXPECT_NE(text.find("  Worst complexity   : \033[32mO(1)\033[0m\n"), std::string::npos);
    EXPECT_NE(text.find("  \033[31m[ERROR] Failed to parse file with Tree-sitter\033[0m\n"), std::string::npos);
    // An out-of-range severity is shown as a question-mark tag in the default colour. A missing
    // result is shown as Unknown.
    EXPECT_NE(text.find("  \033[0m[?       ]\033[0m \033[1modd\033[0m (L1-2) -> \033[0mUnknown\033[0m\n"),
              std::string::npos);
    // Dead code alone: the heading stands with no entries under it.
    EXPECT_TRUE(ends_with(text, "jump statement\n\n\033[1m\033[33mOptimization Suggestions:\033[0m\n\n")) << text;
    // A path inside a folder that does not exist makes render_terminal return -1. A null report
    // with a null path returns 0 and writes nothing.
    EXPECT_EQ(render_terminal(report.get(), false, "/nonexistent-folder/out.txt"), -1);
    EXPECT_EQ(render_terminal(nullptr, false, nullptr), 0);
}

// Asks python's JSON parser whether text is one well-formed document.
bool is_valid_json(const std::string &text) {
    // Writes the text to a temporary file and runs python3's json.tool on it, discarding all
    // output. A zero exit status counts as valid, so these checks need python3 on the PATH.
    TempDir dir;
    testing_support::write_file(dir.file("doc.json"), text);
    std::string command = "python3 -m json.tool " + dir.file("doc.json") + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string json_of(const AnalysisReport *report) {
    // render_json returns malloc'd text, which is freed here after copying. A null return becomes
    // "<null>", which then fails the validity check and shows up in the message.
    char *text = render_json(report);
    std::string out = text != nullptr ? text : "<null>";
    std::free(text);
    EXPECT_TRUE(is_valid_json(out)) << out;
    return out;
}

TEST(JsonReport, FixtureMatchesGoldenFile) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(fixture_report());
    std::string text = json_of(report.get());
    expect_golden("fixture.json", text);
    TempDir dir;
    std::string path = dir.file("r.json");
    // EXPECT_EQ on two char pointers compares addresses. This checks that save_json_report returns
    // the very pointer it was given, and the file is then read back to match the rendered text.
    EXPECT_EQ(save_json_report(report.get(), path.c_str()), path.c_str());
    EXPECT_EQ(read_file(path), text);
    // A missing folder, a null report and a null render all give a null pointer instead of a
    // partial file or text.
    EXPECT_EQ(save_json_report(report.get(), "/nonexistent-folder/r.json"), nullptr);
    EXPECT_EQ(save_json_report(nullptr, path.c_str()), nullptr);
    EXPECT_EQ(render_json(nullptr), nullptr);
}

TEST(JsonReport, EdgeCases) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    testing_support::fix_report_clock(report.get());
    // The whole document for an empty report is pinned. Keys come in a fixed order, the duration
    // is printed with one decimal, and the empty files array keeps its brackets on separate lines.
    EXPECT_EQ(json_of(report.get()),
              "{\n  \"tool\": \"Varnel\",\n  \"version\": \"0.1.0\",\n  \"timestamp\": \"2026-01-02T03:04:05\",\n"
              "  \"analysis_duration_ms\": 12.3,\n  \"total_files\": 0,\n  \"total_functions\": 0,\n"
              "  \"worst_complexity\": \"O(1)\",\n  \"total_issues\": 0,\n  \"files\": [\n  ]\n}\n");
    // An empty file still gets an entry with an empty functions array. The next key opens a second
    // file.
    FileReport *empty = file_report_create("empty.c", 1);
    analysis_report_add_file(report.get(), empty);
    FileReport *file = file_report_create("we\"ird\\\tname\x01\xc3\xa9.c", 4);
    FunctionReport *bare = function_report_create("bare", 1, 2);
    // In JSON an out-of-range severity is written as "info", unlike the terminal, which shows a
    // question mark.
    bare->severity = static_cast<Severity>(7);
    file_report_add_function(file, bare);
    FunctionReport *full = function_report_create("full", 3, 4);
    full->severity = SEVERITY_WARNING;
    full->complexity_result = complexity_result_create("full", 3);
    // Three warning slots are allocated with calloc, and the third is left null. JSON writes it as
    // null inside the array, and the count of 3 makes the writer visit it.
    full->complexity_result->warnings = static_cast<char **>(std::calloc(3, sizeof(char *)));
    full->complexity_result->warnings[0] = strdup("a");
    full->complexity_result->warnings[1] = strdup("b");
    full->complexity_result->warnings[2] = nullptr;
    full->complexity_result->warning_count = 3;
    file_report_add_function(file, full);
    analysis_report_add_file(report.get(), file);
    std::string text = json_of(report.get());
    // The empty file's object opens on an unindented line and closes with a doubled brace followed
    // by a comma, since the odd-named file comes after it.
    EXPECT_NE(text.find("    {\n\"empty.c\": {\n      \"line_count\": 1,\n      \"functions\": [\n      ]\n    }},\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"we\\\"ird\\\\\\tname\\u0001\xc3\xa9.c\": {"), std::string::npos);
    EXPECT_NE(
        text.find("\"bare\": {\n          \"lineno\": 1,\n          \"end_lineno\": 2,\n          \"line_count\": "
                  "2,\n          \"severity\": \"info\"\n        }},\n"),
        std::string::npos);
    // A fresh result is written with confidence 1.00 and an empty explanations array, followed by
    // the warnings and the severity.
    EXPECT_NE(text.find("          \"confidence\": 1.00,\n          \"explanations\": [\n          ],\n"
                        "          \"warnings\": [\"a\", \"b\", null],\n          \"severity\": \"warning\"\n"),
              std::string::npos);
}

// save_html_report also returns the pointer it was given. A failure makes the expectation fail,
// and an empty or missing file is then read back.
std::string html_of(const AnalysisReport *report) {
    TempDir dir;
    std::string path = dir.file("r.html");
    EXPECT_EQ(save_html_report(report, path.c_str()), path.c_str());
    return read_file(path);
}

// Besides the golden page, three cases give a null pointer: a folder that does not exist, a path
// that names an existing folder, and a null report.
TEST(HtmlReport, FixtureMatchesGoldenFile) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(fixture_report());
    expect_golden("fixture.html", html_of(report.get()));
    EXPECT_EQ(save_html_report(report.get(), "/nonexistent-folder/r.html"), nullptr);
    TempDir dir;
    EXPECT_EQ(save_html_report(report.get(), dir.path().c_str()), nullptr);
    EXPECT_EQ(save_html_report(nullptr, "x.html"), nullptr);
}

// The expected class on the function box, and the start of the complexity badge up to its text.
// Matching up to the closing span pins both the class and the label.
struct BadgeCase {
    ComplexityClass complexity;
    bool has_result;
    Severity severity;
    const char *box;
    const char *badge;
};

// clang-format off
const BadgeCase kBadges[] = {
    {COMPLEXITY_O_1, true, SEVERITY_INFO, "severity-info", "complexity-low\">O(1)"},
    {COMPLEXITY_O_LOG_N, true, SEVERITY_WARNING, "severity-warning", "complexity-low\">O(log n)"},
    {COMPLEXITY_O_N, true, SEVERITY_CRITICAL, "severity-critical", "complexity-mid\">O(n)"},
    {COMPLEXITY_O_N_LOG_N, true, static_cast<Severity>(5), "severity-info", "complexity-mid\">O(n log n)"},
    {COMPLEXITY_O_N_SQUARED, true, SEVERITY_INFO, "severity-info", "complexity-high\">O(n^2)"},
    {COMPLEXITY_O_N_FACTORIAL, true, SEVERITY_INFO, "severity-info", "complexity-high\">O(n!)"},
    {COMPLEXITY_O_1, false, SEVERITY_INFO, "severity-info", "complexity-high\">Unknown"},
};
// clang-format on

TEST(HtmlReport, BadgeAndSeverityClasses) {
    // Each row gets its own report with one function. It has the given severity, a result only
    // when has_result is set, and an empty pattern list.
    for (const BadgeCase &c : kBadges) {
        varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
        FileReport *file = file_report_create("b.c", 1);
        FunctionReport *function = function_report_create("g", 1, 1);
        function->severity = c.severity;
        if (c.has_result) {
            function->complexity_result = complexity_result_create("g", 1);
            function->complexity_result->complexity = c.complexity;
        }
        function->patterns = pattern_analysis_create("g");
        file_report_add_function(file, function);
        analysis_report_add_file(report.get(), file);
        std::string page = html_of(report.get());
        // Severities 0, 1 and 2 map to info, warning and critical boxes, and severity 5 falls back
        // to info. O(1) and O(log n) are low badges, O(n) and O(n log n) mid, and O(n^2), O(n!)
        // and a missing result high.
        EXPECT_NE(page.find(std::string("<div class=\"function ") + c.box + "\">\n"), std::string::npos) << c.box;
        EXPECT_NE(page.find(std::string("<span class=\"complexity ") + c.badge + "</span>\n"), std::string::npos)
            << c.badge;
        // None of these pages may contain the margin-top:8px style text; each function here has an
        // empty pattern list and no warnings.
        EXPECT_EQ(page.find("margin-top:8px"), std::string::npos);
    }
}

// The file name, the function name and a warning all carry markup characters. The page must escape
// each of them, so no raw tag from the input reaches the HTML.
TEST(HtmlReport, EscapesTextsFromTheInput) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    FileReport *file = file_report_create("<img src=x onerror=alert(1)>.c", 1);
    FunctionReport *function = function_report_create("a&b", 1, 1);
    function->complexity_result = complexity_result_create("a&b", 1);
    function->complexity_result->warnings = static_cast<char **>(std::calloc(1, sizeof(char *)));
    function->complexity_result->warnings[0] = strdup("it's \"<script>\"");
    function->complexity_result->warning_count = 1;
    file_report_add_function(file, function);
    analysis_report_add_file(report.get(), file);
    std::string page = html_of(report.get());
    // Neither the image tag from the path nor the script tag from the warning may appear unescaped
    // anywhere on the page.
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    // The file header escapes < and > as entities and adds the line count in parentheses.
    EXPECT_NE(page.find("<div class=\"file-header\">&lt;img src=x onerror=alert(1)&gt;.c (1 lines)</div>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<span class=\"func-name\">a&amp;b</span>"), std::string::npos);
    // Apostrophe and double quote become &#39; and &quot; in warnings, after the mark that starts
    // each issue line.
    EXPECT_NE(page.find("<div class=\"issue\">\u26a0 it&#39;s &quot;&lt;script&gt;&quot;</div>\n"), std::string::npos);
}

TEST(HtmlReport, EmptyReport) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    // An empty report still closes every element and writes the footer, so the page stays whole
    // with no files.
    std::string page = html_of(report.get());
    EXPECT_NE(page.find("</div></div>\n<footer>Varnel v0.1.0</footer>\n</div>\n</body>\n</html>\n"), std::string::npos);
}

// open_memstream sets buffer and size only when the stream is closed, so the string is built after
// fclose. A null options pointer asks html_full_write for its defaults.
std::string full_page_of(const AnalysisReport *report, const FormatOptions *options = nullptr) {
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *memory = open_memstream(&buffer, &size);
    EXPECT_EQ(html_full_write(report, options, memory), 0);
    std::fclose(memory);
    std::string page(buffer, size);
    std::free(buffer);
    return page;
}

// Works in a folder while it lives, then goes back.
class InFolder {
  public:
    // If getcwd fails, before_ is left empty, and the destructor then stays where it is. A failed
    // chdir is reported as a test failure, but construction goes on.
    explicit InFolder(const std::string &folder) {
        if (getcwd(before_, sizeof before_) == nullptr) before_[0] = '\0';
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
    }
    // Going back on destruction keeps later tests, which use relative paths, in the folder they
    // started in.
    ~InFolder() {
        if (before_[0] != '\0') {
            EXPECT_EQ(chdir(before_), 0);
        }
    }
    // Copying is deleted so that two objects can never both restore the same saved folder.
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

  private:
    // The saved path holds up to 4096 bytes. getcwd fails on a longer working path, so the object
    // would then not return.
    char before_[4096];
};

// In the source tree, where the fixture's path (as a user typed it) leads
// to the file: its links and snippets come out as they would for a user.
TEST(HtmlFullReport, FixtureMatchesGoldenFiles) {
    // Two levels above the test data folder, the fixture's relative path leads to the real file.
    // Links and source snippets on the page are built from it, as they would be for a user.
    InFolder root(std::string(VARNEL_TEST_DATA) + "/../..");
    varnel::Owned<AnalysisReport, analysis_report_free> report(fixture_report());
    expect_golden("fixture.full.html", full_page_of(report.get()));
    // The precise run of the same fixture has its own golden page, since precise mode changes the
    // estimates shown.
    varnel::Owned<AnalysisReport, analysis_report_free> precise(fixture_report(true, true));
    expect_golden("fixture.precise.full.html", full_page_of(precise.get()));
    // A null report or a null stream makes html_full_write return -1.
    EXPECT_EQ(html_full_write(nullptr, nullptr, stdout), -1);
    EXPECT_EQ(html_full_write(report.get(), nullptr, nullptr), -1);
}

// Adds a function of the class complexity (-1: no estimate) and severity to
// file.
FunctionReport *add_function(FileReport *file, const char *name, int line, int complexity, Severity severity) {
    // The end line is one past the start, so each function counts 2 lines. A negative complexity
    // leaves the result unset, which the pages show as Unknown.
    FunctionReport *function = function_report_create(name, line, line + 1);
    function->severity = severity;
    if (complexity >= 0) {
        function->complexity_result = complexity_result_create(name, line);
        function->complexity_result->complexity = static_cast<ComplexityClass>(complexity);
    }
    file_report_add_function(file, function);
    return function;
}

TEST(HtmlFullReport, IdsAreMadeFromPathsAndNamesAndNeverRepeat) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    // The path holds a space, angle brackets, an ampersand and quotes. Each of these becomes an
    // underscore in the id while slashes and dots stay: a b/<x>&"y".c becomes a_b/_x___y_.c.
    FileReport *odd = file_report_create("a b/<x>&\"y\".c", 3);
    add_function(odd, "dup", 1, COMPLEXITY_O_N, SEVERITY_INFO);
    add_function(odd, "dup", 2, COMPLEXITY_O_N, SEVERITY_INFO);
    // The plain id "hotspots" is expected to come out as hotspots:2, so that name is already in
    // use on the page before this function's box is written.
    add_function(odd, "hotspots", 3, COMPLEXITY_O_1, SEVERITY_INFO);
    analysis_report_add_file(report.get(), odd);
    // This path turns into the same id as the odd file's. The second section therefore gets
    // a_b/_x___y_.c:2, and its dup, the third on the page, gets dup:3.
    FileReport *twin = file_report_create("a b/_x___y_.c", 1);
    add_function(twin, "dup", 1, COMPLEXITY_O_1, SEVERITY_INFO);
    analysis_report_add_file(report.get(), twin);
    // A file with no functions shows only its header, as the last expected text spells out.
    analysis_report_add_file(report.get(), file_report_create("empty.c", 0));
    std::string page = full_page_of(report.get());
    for (const char *expected : {
             "<div class=\"file-section\" id=\"a_b/_x___y_.c\">\n"
             "<div class=\"file-header\">a b/&lt;x&gt;&amp;&quot;y&quot;.c (3 lines)</div>\n",
             "<div class=\"function info\" id=\"dup\">",
             "<div class=\"function info\" id=\"dup:2\">",
             "<div class=\"function info\" id=\"hotspots:2\">",
             "<div class=\"file-section\" id=\"a_b/_x___y_.c:2\">",
             "<div class=\"function info\" id=\"dup:3\">",
             // The link to the file, from the working folder (where the page
             // goes without an output path), its bytes percent-encoded.
             "<a href=\"a%20b/%3Cx%3E%26%22y%22.c\">a b/&lt;x&gt;&amp;&quot;y&quot;.c:2</a>2 lines\n",
             "<a href=\"#a_b/_x___y_.c\">a b/&lt;x&gt;&amp;&quot;y&quot;.c</a>",
             // A file without functions: its header alone, no fold, no mix.
             "<div class=\"file-section\" id=\"empty.c\">\n<div class=\"file-header\">empty.c (0 "
             "lines)</div>\n</div>\n",
         }) {
        EXPECT_NE(page.find(expected), std::string::npos) << expected;
    }
    // The raw <x> from the path must not appear anywhere: ids use underscores, links
    // percent-encode, and the visible text uses entities.
    EXPECT_EQ(page.find("<x>"), std::string::npos);
}

TEST(HtmlFullReport, HotspotsListTheWorstFirstAndAtMostTheirLimit) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    // HTML_HOTSPOT_ROWS + 20 plain functions, plus four more, make 124 functions. With the note
    // "The 100 worst of 124", the table limit here is 100.
    FileReport *file = file_report_create("many.c", 1000);
    for (int i = 0; i < HTML_HOTSPOT_ROWS + 20; i++)
        add_function(file, "plain", i * 2 + 1, COMPLEXITY_O_1, SEVERITY_INFO);
    add_function(file, "cubic", 500, COMPLEXITY_O_N_CUBED, SEVERITY_CRITICAL);
    add_function(file, "square", 600, COMPLEXITY_O_N_SQUARED, SEVERITY_WARNING);
    FunctionReport *long_square = add_function(file, "long_square", 700, COMPLEXITY_O_N_SQUARED, SEVERITY_WARNING);
    long_square->line_count = 40;
    add_function(file, "unknown", 800, -1, SEVERITY_INFO);
    file_report_add_error(file, "Failed to parse file with Tree-sitter");
    analysis_report_add_file(report.get(), file);
    // The positional fields follow FormatOptions' declaration order. This set selects critical,
    // which the page marks as the selected option with value 2.
    FormatOptions critical_only{false, false,   true,    SEVERITY_CRITICAL, COMPLEXITY_O_1,   COMPLEXITY_O_1,
                                false, nullptr, nullptr, nullptr,           REPORT_SORT_FILE, 0,
                                false, nullptr};
    std::string page = full_page_of(report.get(), &critical_only);
    // Only the hotspot table body is searched. Rows are counted by each "<tr " match, with every
    // search starting one past the last hit, and the count must equal the row limit.
    std::string table = page.substr(page.find("<tbody>"), page.find("</tbody>") - page.find("<tbody>"));
    size_t rows = 0;
    for (size_t at = table.find("<tr "); at != std::string::npos; at = table.find("<tr ", at + 1)) rows++;
    EXPECT_EQ(rows, static_cast<size_t>(HTML_HOTSPOT_ROWS));
    // Severity first: the critical O(n^3); of two O(n^2) warnings the
    // longer first; the Unknown info function after the derived ones.
    size_t unknown = table.find(">unknown<"), cubic = table.find(">cubic<"), long_one = table.find(">long_square<"),
           short_one = table.find(">square<");
    // The three derived functions come first, ordered by severity and then by length. The Unknown
    // function is info and ranks after them, even though Unknown is the worst class.
    EXPECT_TRUE(cubic < long_one && long_one < short_one && short_one < unknown) << table.substr(0, 2000);
    EXPECT_NE(page.find("<th>Bound</th><th class=\"num\">Confidence</th>"), std::string::npos);
    // A search over every function of the page, not only the hotspots.
    EXPECT_NE(page.find("<input id=\"function-text\" type=\"search\""), std::string::npos);
    EXPECT_NE(page.find("document.querySelectorAll('div.function')"), std::string::npos);
    // A fragment that is no valid escape (#%E0%A4%A) throws nothing.
    EXPECT_NE(page.find("try { id = decodeURIComponent(location.hash.slice(1)); } catch (e) { id = ''; }"),
              std::string::npos);
    // The note states how many rows are shown out of how many functions, with the numbers traced
    // above.
    EXPECT_NE(page.find("<p class=\"note\">The 100 worst of 124 functions"), std::string::npos);
    EXPECT_NE(page.find("<option value=\"2\" selected>critical</option>"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"issue error\">\u26a0 Failed to parse file with Tree-sitter</div>\n"),
              std::string::npos);
    // Over the limit of unfolded functions, the function list starts folded.
    EXPECT_NE(page.find("<details class=\"functions\"><summary>124 functions, worst Unknown, 1 critical, 2 warning"),
              std::string::npos);
    // A function with no result gets a high Unknown badge and a link to its file and start line,
    // written relative to the working folder.
    EXPECT_NE(page.find("<div class=\"function info\" id=\"unknown\">\n<b>unknown</b> <span class=\"complexity "
                        "high\">Unknown</span><a href=\"many.c\">many.c:800</a>"),
              std::string::npos);
    // A file that cannot be read shows no source.
    EXPECT_EQ(page.find("<pre class=\"snippet\">"), std::string::npos);
}

// The call path of an inherited cost: from the function, while what weighs
// most is a call (or a loop repeating one) of its class, to the box of each
// function it reaches (the caller's file's own first), ending at a cost of
// its own, a function outside the report, a name defined in several other
// files, or a call back into the path.
TEST(HtmlFullReport, HotspotsNameTheCallsAnInheritedCostComesThrough) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    // Adds an explanation with the given source and class at the function's start line, then sets
    // the callee for that result. The call path in the table is built from these.
    auto explain = [](FunctionReport *function, const char *source, ComplexityClass c, const char *callee) {
        complexity_result_add_explanation(function->complexity_result, source, c, function->start_line, "why", "");
        complexity_result_set_callee(function->complexity_result, callee);
    };
    FileReport *a = file_report_create("a.c", 100);
    FunctionReport *top = add_function(a, "top", 1, COMPLEXITY_O_N_SQUARED, SEVERITY_WARNING);
    // top's O(n) loop has no callee. Its O(n^2) explanation names middle, and middle's cost passes
    // to scan, which has a loop of its own, so the path stops there.
    explain(top, "loop", COMPLEXITY_O_N, nullptr);
    explain(top, "loop", COMPLEXITY_O_N_SQUARED, "middle");
    explain(add_function(a, "middle", 10, COMPLEXITY_O_N, SEVERITY_INFO), "call", COMPLEXITY_O_N, "scan");
    explain(add_function(a, "scan", 20, COMPLEXITY_O_N, SEVERITY_INFO), "loop", COMPLEXITY_O_N, nullptr);
    // ping and pong call each other at O(n^3). The path from ping goes to pong and stops when it
    // comes back to ping.
    explain(add_function(a, "ping", 30, COMPLEXITY_O_N_CUBED, SEVERITY_CRITICAL), "call", COMPLEXITY_O_N_CUBED, "pong");
    explain(add_function(a, "pong", 40, COMPLEXITY_O_N_CUBED, SEVERITY_CRITICAL), "call", COMPLEXITY_O_N_CUBED, "ping");
    // strlen is not in the report, so the cell names it as plain text with no link.
    explain(add_function(a, "text", 50, COMPLEXITY_O_N, SEVERITY_INFO), "call", COMPLEXITY_O_N, "strlen");
    // dup is defined in both b.c and c.c but not in a.c, so no single box can be chosen and the
    // name is shown without a link.
    explain(add_function(a, "twice", 60, COMPLEXITY_O_N, SEVERITY_INFO), "call", COMPLEXITY_O_N, "dup");
    // A call whose cost is below the function's own is no path.
    FunctionReport *own = add_function(a, "own", 70, COMPLEXITY_O_N_SQUARED, SEVERITY_WARNING);
    explain(own, "loop", COMPLEXITY_O_N_SQUARED, nullptr);
    explain(own, "call", COMPLEXITY_O_N, "scan");
    analysis_report_add_file(report.get(), a);
    // Each of b.c and c.c defines scan and dup. a.c's scan still wins for a.c's callers, and its
    // box holds the plain id #scan because a.c comes first on the page.
    for (const char *name : {"b.c", "c.c"}) {
        FileReport *other = file_report_create(name, 10);
        // The same name in this file and in a.c: a.c's calls reach a.c's.
        explain(add_function(other, "scan", 1, COMPLEXITY_O_N, SEVERITY_INFO), "loop", COMPLEXITY_O_N, nullptr);
        explain(add_function(other, "dup", 5, COMPLEXITY_O_N, SEVERITY_INFO), "loop", COMPLEXITY_O_N, nullptr);
        analysis_report_add_file(report.get(), other);
    }
    std::string page = full_page_of(report.get());
    // Finds the row whose link text is the name, followed by the path cell, and returns that
    // cell's contents up to the closing tag, or "(no row)" when the name has no row.
    auto cell = [&](const char *name) {
        std::string row = std::string("\">") + name + "</a></td><td class=\"path\">";
        size_t at = page.find(row);
        if (at == std::string::npos) return std::string("(no row)");
        at += row.size();
        return page.substr(at, page.find("</td>", at) - at);
    };
    // top's path links middle and then scan, joined by an arrow. middle's path is scan alone, and
    // scan's own loop leaves its cell empty.
    EXPECT_EQ(cell("top"), "<a href=\"#middle\">middle</a> \u2192 <a href=\"#scan\">scan</a>");
    EXPECT_EQ(cell("middle"), "<a href=\"#scan\">scan</a>");
    EXPECT_EQ(cell("scan"), "");
    EXPECT_EQ(cell("ping"), "<a href=\"#pong\">pong</a> \u2192 <a href=\"#ping\">ping</a>");
    EXPECT_EQ(cell("text"), "strlen");
    EXPECT_EQ(cell("twice"), "dup");
    // own's call to scan costs O(n), below own's O(n^2) loop, so no path is shown.
    EXPECT_EQ(cell("own"), "");
    EXPECT_NE(page.find("<th>Cost through</th>"), std::string::npos);
}

}  // namespace

namespace {

// A comparable copy of a finding without its suggestion. Whole lists can then be checked with one
// EXPECT_EQ, and the texts are held as std::string.
struct FindingRow {
    std::string rule;
    Severity severity;
    int start_line;
    int end_line;
    std::string message;
};

// gtest finds operator== and PrintTo through argument-dependent lookup, so they must live in the
// same namespace as FindingRow.
bool operator==(const FindingRow &a, const FindingRow &b) {
    return a.rule == b.rule && a.severity == b.severity && a.start_line == b.start_line && a.end_line == b.end_line &&
           a.message == b.message;
}

// Failing comparisons print each row on one line, with the severity as its number.
void PrintTo(const FindingRow &row, std::ostream *os) {
    *os << row.rule << " " << row.severity << " L" << row.start_line << "-" << row.end_line << " " << row.message;
}

// Walks the function's findings by index, up to the count. Each lookup must succeed and must come
// with a suggestion; the texts are copied into the row.
std::vector<FindingRow> findings_of(const FunctionReport *function) {
    std::vector<FindingRow> rows;
    for (size_t i = 0; i < function_finding_count(function); i++) {
        Finding f{};
        EXPECT_EQ(function_finding_at(function, i, &f), 0);
        EXPECT_NE(f.suggestion, nullptr);
        rows.push_back({f.rule_id, f.severity, f.start_line, f.end_line, f.message});
    }
    return rows;
}

}  // namespace

TEST(Findings, OneListPerFunctionInAFixedOrder) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(
        testing_support::analyze_text("void build(char *s, char **parts, int n) {\n"
                                      "  for (int i = 0; i < n; i++) {\n"
                                      "    strcat(s, parts[i]);\n"
                                      "    s = realloc(s, n);\n"
                                      "  }\n"
                                      "  gets(s);\n"
                                      "  return;\n"
                                      "  done();\n"
                                      "}\n"
                                      "int fib(int n) { return fib(n - 1) + fib(n - 2); }\n"));
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->files[0]->function_count, 2u);
    const std::vector<FindingRow> build = {
        {"strcat_in_loop", SEVERITY_CRITICAL, 3, 3, "strcat() inside loop - O(n^2) string concatenation"},
        {"unsafe_gets", SEVERITY_CRITICAL, 6, 6, "Unsafe gets() call - buffer overflow risk"},
        {"unreachable", SEVERITY_WARNING, 8, 8, "Unreachable code after jump statement"},
    };
    // build's list gives the anti-patterns in line order and then the dead code.
    EXPECT_EQ(findings_of(report->files[0]->functions[0]), build);
    const FunctionReport *fib = report->files[0]->functions[1];
    // fib calls itself twice and never returns without recursing. It gets two recursion findings,
    // both on its one line, with no base case first.
    const std::vector<FindingRow> recursion = {
        {"no_base_case", SEVERITY_WARNING, 10, 10, "Function 'fib' at line 10: No clear base case detected."},
        {"memoizable", SEVERITY_WARNING, 10, 10,
         "Function 'fib' at line 10: Function has multiple recursive calls with overlapping subproblems. Memoization "
         "can reduce exponential to polynomial complexity."},
    };
    EXPECT_EQ(findings_of(fib), recursion);
    Finding last{};
    ASSERT_EQ(function_finding_at(fib, 1, &last), 0);
    // The memoizable finding's suggestion equals the recursion info's memoization hint, compared
    // as text.
    EXPECT_STREQ(last.suggestion, fib->complexity_result->recursion_info->memoization_hint);
    // The positional fields pre-fill every member. An index past the last finding returns -1 and
    // leaves the struct exactly as it was, rule id included.
    Finding untouched{"x", SEVERITY_INFO, 1, 1, "m", "s", false};
    EXPECT_EQ(function_finding_at(fib, 2, &untouched), -1);
    EXPECT_STREQ(untouched.rule_id, "x");
    EXPECT_EQ(function_finding_at(nullptr, 0, &untouched), -1);
    EXPECT_EQ(function_finding_count(nullptr), 0u);
}

TEST(Rules, EveryIdIsListedOnceWithItsFamily) {
    // The anti-pattern rules in the order of their table, then the others.
    std::vector<std::pair<std::string, RuleFamily>> expected;
    size_t patterns = 0;
    // The anti-pattern rules come from the pattern table in its own order. At least four are
    // needed, and the first must be strcat_in_loop, before the six other families are appended.
    const varnel::PatternRule *const *rules = varnel::pattern_rules(&patterns);
    for (size_t i = 0; i < patterns; i++) expected.emplace_back(rules[i]->id, RULE_ANTI_PATTERN);
    ASSERT_GE(patterns, 4u);
    EXPECT_EQ(expected[0].first, "strcat_in_loop");
    const std::vector<std::pair<std::string, RuleFamily>> others = {
        {"unreachable", RULE_DEAD_CODE},     {"no_base_case", RULE_RECURSION},        {"memoizable", RULE_RECURSION},
        {"estimate_warning", RULE_ESTIMATE}, {"data_structure", RULE_DATA_STRUCTURE}, {"complexity", RULE_ESTIMATE},
    };
    expected.insert(expected.end(), others.begin(), others.end());
    // The registry must list exactly the pattern rules followed by the six others, each with its
    // family, non-empty texts, and a lookup by id that returns the same pointer.
    ASSERT_EQ(varnel_rule_count(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        const RuleInfo *rule = varnel_rule_at(i);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->id, expected[i].first);
        EXPECT_EQ(rule->family, expected[i].second) << rule->id;
        EXPECT_GT(std::strlen(rule->summary), 0u) << rule->id;
        EXPECT_GT(std::strlen(rule->description), 0u) << rule->id;
        EXPECT_EQ(varnel_rule_find(rule->id), rule);
    }
    // Asking for one past the end gives null. A prefix of an id, like "strcat", does not match,
    // and a null id gives null.
    EXPECT_EQ(varnel_rule_at(expected.size()), nullptr);
    EXPECT_EQ(varnel_rule_find("strcat"), nullptr);
    EXPECT_EQ(varnel_rule_find(nullptr), nullptr);
    // The registered severities of two pattern rules are pinned: unsafe gets is critical, realloc
    // in a loop is a warning.
    EXPECT_EQ(varnel_rule_find("unsafe_gets")->severity, SEVERITY_CRITICAL);
    EXPECT_EQ(varnel_rule_find("realloc_in_loop")->severity, SEVERITY_WARNING);
}

TEST(Formats, LookedUpByNameAndWrittenToAStream) {
    // Seven formats are registered. Each is found by its exact name, and report_format_of maps its
    // format value back to the same entry.
    ASSERT_EQ(report_format_count(), 7u);
    for (const char *name : {"terminal", "html", "html-full", "json", "gcc", "sarif", "codeclimate"}) {
        const ReportFormat *format = report_format_find(name);
        ASSERT_NE(format, nullptr) << name;
        EXPECT_EQ(report_format_of(format->format), format);
    }
    // Lookup is case-sensitive, so "HTML" finds nothing. Index 7, one past the end, gives null.
    EXPECT_EQ(report_format_find("HTML"), nullptr);
    EXPECT_EQ(report_format_find(nullptr), nullptr);
    EXPECT_EQ(report_format_at(7), nullptr);
    EXPECT_STREQ(report_format_find("html")->default_path, "varnel_report.html");

    varnel::Owned<AnalysisReport, analysis_report_free> report(
        testing_support::analyze_text("int f(int n) { int s = 0; for (int i = 0; i < n; i++) s++; return s; }\n"));
    testing_support::fix_report_clock(report.get());
    // Writes the named format into a memory stream, using positional options whose first field is
    // set. The text is taken after fclose, when open_memstream has filled buffer and size.
    auto written = [&](const char *name) {
        char *buffer = nullptr;
        size_t size = 0;
        std::FILE *stream = open_memstream(&buffer, &size);
        FormatOptions options{true,  false,   false,   SEVERITY_INFO, COMPLEXITY_O_1,   COMPLEXITY_O_1,
                              false, nullptr, nullptr, nullptr,       REPORT_SORT_FILE, 0,
                              false, nullptr};
        EXPECT_EQ(report_format_find(name)->write(report.get(), &options, stream), 0);
        std::fclose(stream);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    };
    varnel::OwnedText json(render_json(report.get()));
    // The json format written to a stream must match render_json byte for byte.
    EXPECT_EQ(written("json"), json.get());
    EXPECT_NE(written("terminal").find("For loop at line 1 -> O(n) iterations"), std::string::npos);
    // rfind with a start of 0 can only match at the beginning, so this checks that the page starts
    // with the doctype.
    EXPECT_EQ(written("html").rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(written("html-full").find("<table class=\"list\" id=\"hotspot-table\">"), std::string::npos);
    EXPECT_STREQ(report_format_find("html-full")->default_path, "varnel_report.html");
    // A null report gives -1 even with a valid stream.
    EXPECT_EQ(report_format_find("json")->write(nullptr, nullptr, stdout), -1);
}

namespace {

// What a writer puts into a stream, as text.
template <typename Write>
std::string captured(Write write) {
    // Captures whatever write puts into a memory stream and expects it to return true. The string
    // takes size bytes, so the text is kept whole even if it contains null bytes.
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *stream = open_memstream(&buffer, &size);
    EXPECT_TRUE(write(stream));
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Files of every kind a report shows: an error, suggestions, dead code, a
// critical function, no function at all, the fixture.
std::vector<VarnelInput> mixed_inputs(std::string &fixture) {
    // The fixture text is stored in the caller's string because each input holds only a c_str
    // pointer. That string must outlive the inputs returned here.
    fixture = read_file(std::string(VARNEL_TEST_DATA) + "/fixture.c");
    // Five inputs cover the cases: strcat in a loop, an empty file, a file that fails to parse,
    // the fixture, and two recursive functions, one with code after its return.
    return {
        {"a.c", "void g(char *o, char **p, int n) { for (int i = 0; i < n; i++) strcat(o, p[i]); }\n"},
        {"empty.c", ""},
        {"broken.c", "int f( { for (;;) \n"},
        {"fixture.c", fixture.c_str()},
        {"b.c", "int q(int n) { return q(n - 1); done(); }\nint r(int n) { while (n--) r(n); return 0; }\n"},
    };
}

// When stream is null, only paths are recorded. stop_after defaults to SIZE_MAX, so by default the
// run is never ended early.
struct Collected {
    ReportStream *stream;
    std::vector<std::string> paths;
    size_t stop_after = SIZE_MAX;
};

// The callback takes the file and frees it after recording its path and passing it to the stream.
// With stop_after = 2 it returns 1 after a.c, since 1 < 2, and 0 after empty.c, which ends the
// run.
int collect(void *context, FileReport *file) {
    auto &c = *static_cast<Collected *>(context);
    c.paths.emplace_back(file->path);
    if (c.stream != nullptr) {
        EXPECT_EQ(report_stream_add_file(c.stream, file), 0);
    }
    file_report_free(file);
    return c.paths.size() < c.stop_after ? 1 : 0;
}

}  // namespace

// A run whose files are written as they are done gives, in every format
// that can be written so, the text of the whole report, in both modes and
// with the options that change the text.
TEST(ReportStream, GivesTheTextOfTheWholeReport) {
    // Each precise mode analyses all inputs at once for the expected text. Then, for four formats
    // and three option sets, the same inputs run in callback mode with a stream.
    std::string fixture;
    std::vector<VarnelInput> inputs = mixed_inputs(fixture);
    const FormatOptions kOptions[] = {
        {false, false, false, SEVERITY_INFO, COMPLEXITY_O_1, COMPLEXITY_O_1, false, nullptr, nullptr, nullptr,
         REPORT_SORT_FILE, 0, false, nullptr},
        {true, true, true, SEVERITY_WARNING, COMPLEXITY_O_N, COMPLEXITY_O_1, false, nullptr, nullptr, nullptr,
         REPORT_SORT_FILE, 0, false, nullptr},
        {true, false, true, SEVERITY_CRITICAL, COMPLEXITY_O_N_CUBED, COMPLEXITY_O_2_N, false, nullptr, nullptr, nullptr,
         REPORT_SORT_FILE, 0, false, nullptr},
    };
    for (bool precise : {false, true}) {
        varnel::Owned<Config, config_free> config(config_create_default());
        config->precise = precise;
        varnel::Owned<AnalysisReport, analysis_report_free> whole(
            varnel_analyze_inputs(inputs.data(), inputs.size(), config.get()));
        ASSERT_NE(whole, nullptr);
        testing_support::fix_report_clock(whole.get());
        for (const char *name : {"terminal", "json", "gcc", "sarif"}) {
            const ReportFormat *format = report_format_find(name);
            for (const FormatOptions &options : kOptions) {
                varnel::Owned<ReportStream, report_stream_free> stream(report_stream_create(format, &options));
                ASSERT_NE(stream, nullptr) << name;
                Collected collected{stream.get(), {}};
                varnel::Owned<AnalysisReport, analysis_report_free> run(
                    varnel_analyze_inputs_each(inputs.data(), inputs.size(), config.get(), collect, &collected));
                ASSERT_NE(run, nullptr);
                // Every file went to the callback, which freed it, so the run's report keeps no
                // files of its own.
                EXPECT_EQ(run->file_count, 0u);
                testing_support::fix_report_clock(run.get());
                // The stream's running totals must equal those of the whole report, field by
                // field, including suppressed findings.
                ReportTotals totals = analysis_report_totals(whole.get());
                const ReportTotals *counted = report_stream_totals(stream.get());
                EXPECT_EQ(counted->file_count, totals.file_count);
                EXPECT_EQ(counted->function_count, totals.function_count);
                EXPECT_EQ(counted->issue_count, totals.issue_count);
                EXPECT_EQ(counted->critical_count, totals.critical_count);
                EXPECT_EQ(counted->worst_complexity, totals.worst_complexity);
                EXPECT_EQ(counted->suppressed_count, totals.suppressed_count);
                // finish is given the fileless run report for its summary. Its output must equal a
                // single write of the whole report.
                std::string expected =
                    captured([&](std::FILE *out) { return format->write(whole.get(), &options, out) == 0; });
                std::string streamed =
                    captured([&](std::FILE *out) { return report_stream_finish(stream.get(), run.get(), out) == 0; });
                EXPECT_EQ(streamed, expected) << name << (precise ? " precise" : "") << " plain " << options.plain;
            }
        }
    }
    // Value-initialised options. The two HTML formats cannot be streamed and give null, as does a
    // null format.
    FormatOptions options{};
    EXPECT_EQ(report_stream_create(report_format_find("html"), &options), nullptr);
    EXPECT_EQ(report_stream_create(report_format_find("html-full"), &options), nullptr);
    EXPECT_EQ(report_stream_create(nullptr, &options), nullptr);
    // No file at all: the summary alone.
    varnel::Owned<AnalysisReport, analysis_report_free> empty(analysis_report_create());
    testing_support::fix_report_clock(empty.get());
    for (const char *name : {"terminal", "json", "gcc", "sarif"}) {
        const ReportFormat *format = report_format_find(name);
        varnel::Owned<ReportStream, report_stream_free> stream(report_stream_create(format, &options));
        EXPECT_EQ(captured([&](std::FILE *out) { return report_stream_finish(stream.get(), empty.get(), out) == 0; }),
                  captured([&](std::FILE *out) { return format->write(empty.get(), &options, out) == 0; }))
            << name;
    }
}

// A file report packed and unpacked shows, in every format, what the
// original shows; bytes cut short or of another kind give no report.
TEST(ReportPack, UnpackedReportsWriteAsTheOriginals) {
    std::string fixture;
    std::vector<VarnelInput> inputs = mixed_inputs(fixture);
    std::vector<std::string> labelled;
    // The labelled sources are all added as "labelled.c". Packing is checked on larger real code,
    // with duplicate paths allowed.
    for (const char *name : {"algorithms.c", "mixed.c", "textbook.c"}) {
        labelled.push_back(read_file(std::string(VARNEL_TEST_DATA) + "/../labelled/" + name));
    }
    for (const std::string &text : labelled) inputs.push_back({"labelled.c", text.c_str()});
    const FormatOptions options{true,  true,    true,    SEVERITY_INFO, COMPLEXITY_O_N,   COMPLEXITY_O_1,
                                false, nullptr, nullptr, nullptr,       REPORT_SORT_FILE, 0,
                                false, nullptr};
    for (bool precise : {false, true}) {
        varnel::Owned<Config, config_free> config(config_create_default());
        config->precise = precise;
        varnel::Owned<AnalysisReport, analysis_report_free> original(
            varnel_analyze_inputs(inputs.data(), inputs.size(), config.get()));
        ASSERT_NE(original, nullptr);
        testing_support::fix_report_clock(original.get());
        // A custom field is added to the first function, so packing must carry fields too.
        ASSERT_EQ(function_report_add_field(original->files[0]->functions[0], "k", "Label", "text"), 0);
        varnel::Owned<AnalysisReport, analysis_report_free> copy(analysis_report_create());
        testing_support::fix_report_clock(copy.get());
        for (size_t i = 0; i < original->file_count; i++) {
            uint8_t *bytes = nullptr;
            size_t size = 0;
            // Each file is packed, and the bytes are held by a unique_ptr that frees them. The
            // unpacked copy is then added to the second report.
            ASSERT_EQ(file_report_pack(original->files[i], &bytes, &size), 0);
            std::unique_ptr<uint8_t, varnel::FreeMalloc> owned(bytes);
            FileReport *unpacked = file_report_unpack(bytes, size);
            ASSERT_NE(unpacked, nullptr) << original->files[i]->path;
            ASSERT_EQ(analysis_report_add_file(copy.get(), unpacked), 0);
            // Every shorter prefix, and other bytes, are refused.
            for (size_t cut = 0; cut < size; cut += 1 + cut / 8) EXPECT_EQ(file_report_unpack(bytes, cut), nullptr);
            // Flipping the low bit of the first byte must make unpacking fail. The buffer is
            // changed in place and still freed by its owner.
            bytes[0] ^= 1;
            EXPECT_EQ(file_report_unpack(bytes, size), nullptr);
        }
        // Every registered format, HTML ones included, must write the unpacked copy exactly as it
        // writes the original.
        for (size_t f = 0; f < report_format_count(); f++) {
            const ReportFormat *format = report_format_at(f);
            EXPECT_EQ(captured([&](std::FILE *out) { return format->write(copy.get(), &options, out) == 0; }),
                      captured([&](std::FILE *out) { return format->write(original.get(), &options, out) == 0; }))
                << format->name << (precise ? " precise" : "");
        }
    }
    uint8_t *bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(file_report_pack(nullptr, &bytes, &size), -1);
    EXPECT_EQ(file_report_unpack(nullptr, 0), nullptr);
    // A list of functions with an empty place (the bytes can say so; no
    // writer can take it, found by fuzzing the merge) is refused.
    varnel::Owned<FileReport, file_report_free> holey(file_report_create("holey.c", 1));
    ASSERT_NE(holey, nullptr);
    // The function list has one slot and it is null. Packing accepts it, but unpacking those bytes
    // must give null.
    holey->functions = static_cast<FunctionReport **>(std::calloc(1, sizeof(FunctionReport *)));
    holey->function_count = holey->function_capacity = 1;
    ASSERT_EQ(file_report_pack(holey.get(), &bytes, &size), 0);
    std::unique_ptr<uint8_t, varnel::FreeMalloc> owned(bytes);
    EXPECT_EQ(file_report_unpack(bytes, size), nullptr);
}

// Held reports come back in the order they were added, as they were: the
// first ones kept as they are, those past the limit packed (in the
// temporary file); a taker that says no ends the release.
TEST(HeldReports, GiveBackEveryReportInOrder) {
    std::string fixture;
    std::vector<VarnelInput> inputs = mixed_inputs(fixture);
    varnel::Owned<Config, config_free> config(config_create_default());
    config->precise = true;
    varnel::Owned<AnalysisReport, analysis_report_free> original(
        varnel_analyze_inputs(inputs.data(), inputs.size(), config.get()));
    ASSERT_NE(original, nullptr);
    // A report of many functions fills the room for plain ones at once.
    auto many = [](const char *path) {
        FileReport *file = file_report_create(path, 3);
        for (int i = 0; i < 12000; i++) {
            FunctionReport *f = function_report_create("f", i + 1, i + 1);
            EXPECT_EQ(file_report_add_function(file, f), 0);
        }
        return file;
    };
    const FormatOptions options{true,  true,    true,    SEVERITY_INFO, COMPLEXITY_O_N,   COMPLEXITY_O_1,
                                false, nullptr, nullptr, nullptr,       REPORT_SORT_FILE, 0,
                                false, nullptr};
    // Renders a file as one-file JSON through a packed and unpacked copy. Expected and released
    // texts are thus made the same way, and the caller keeps the file passed in.
    auto text = [&](const FileReport *file) {
        varnel::Owned<AnalysisReport, analysis_report_free> one(analysis_report_create());
        testing_support::fix_report_clock(one.get());
        FileReport *copy = nullptr;
        uint8_t *bytes = nullptr;
        size_t size = 0;
        EXPECT_EQ(file_report_pack(file, &bytes, &size), 0);
        copy = file_report_unpack(bytes, size);
        std::free(bytes);
        EXPECT_EQ(analysis_report_add_file(one.get(), copy), 0);
        return captured(
            [&](std::FILE *out) { return report_format_find("json")->write(one.get(), &options, out) == 0; });
    };
    std::vector<std::string> expected;
    // One round takes every report. The other stops after three, so the taker's refusal must end
    // the release there.
    for (size_t stop : {SIZE_MAX, size_t{3}}) {
        varnel::HeldReports held;
        expected.clear();
        std::vector<FileReport *> added = {many("first.c"), many("second.c")};
        for (size_t i = 0; i < original->file_count; i++) added.push_back(original->files[i]);
        for (size_t i = 0; i < added.size(); i++) {
            expected.push_back(text(added[i]));
            // The run's own reports stay with it: a copy is held.
            FileReport *file = added[i];
            // Files from the original report are held as copies, so the original still owns and
            // frees its own. The two large files are handed over directly.
            if (i >= 2) {
                uint8_t *bytes = nullptr;
                size_t size = 0;
                ASSERT_EQ(file_report_pack(added[i], &bytes, &size), 0);
                file = file_report_unpack(bytes, size);
                std::free(bytes);
            }
            // Item numbers start at 100, so the check below can tell the item from its position.
            ASSERT_TRUE(held.add(100 + i, file));
        }
        struct Taken {
            std::vector<size_t> items;
            std::vector<std::string> texts;
            size_t stop;
            decltype(text) *show;
        } taken{{}, {}, stop, &text};
        // The taker frees each file it receives, so ownership passes with each file. It returns
        // false once it holds stop items.
        EXPECT_TRUE(held.release(&taken, [](void *context, size_t item, FileReport *file) {
            auto &t = *static_cast<Taken *>(context);
            t.items.push_back(item);
            t.texts.push_back((*t.show)(file));
            file_report_free(file);
            return t.items.size() < t.stop;
        }));
        // With stop = 3 exactly three items must arrive. Otherwise every added report comes back,
        // in the order added, with the same JSON as before.
        size_t count = std::min(stop, added.size());
        ASSERT_EQ(taken.items.size(), count);
        for (size_t i = 0; i < count; i++) {
            EXPECT_EQ(taken.items[i], 100 + i);
            EXPECT_EQ(taken.texts[i], expected[i]) << i;
        }
    }
}

// The files reach the sink in report order; a sink that says no ends the
// run there.
TEST(ReportStream, TheSinkTakesTheFilesInOrderAndCanEndTheRun) {
    std::string fixture;
    std::vector<VarnelInput> inputs = mixed_inputs(fixture);
    // With one job and with three, files must reach the callback in input order.
    for (int jobs : {1, 3}) {
        varnel::Owned<Config, config_free> config(config_create_default());
        config->jobs = jobs;
        Collected all{nullptr, {}};
        varnel::Owned<AnalysisReport, analysis_report_free> run(
            varnel_analyze_inputs_each(inputs.data(), inputs.size(), config.get(), collect, &all));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(all.paths, (std::vector<std::string>{"a.c", "empty.c", "broken.c", "fixture.c", "b.c"}));
        // Stopping after two keeps only a.c and empty.c, whatever the job count.
        Collected two{nullptr, {}, 2};
        run.reset(varnel_analyze_inputs_each(inputs.data(), inputs.size(), config.get(), collect, &two));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(two.paths, (std::vector<std::string>{"a.c", "empty.c"})) << jobs;
    }
    // A null callback, or null inputs with a count of 1, gives no report.
    EXPECT_EQ(varnel_analyze_inputs_each(inputs.data(), inputs.size(), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(varnel_analyze_inputs_each(nullptr, 1, nullptr, collect, nullptr), nullptr);
}

// The escape filter gives the same text whichever pieces it is given.
TEST(ReportStream, EscapesAreDroppedAcrossPieces) {
    // The text has complete colour sequences, an escape followed by a plain x, and an unfinished
    // escape at the end. The expected plain text drops each escape along with what it starts.
    const std::string text = "a\033[1m\033[31mbold\033[0m b\033x c\033[";
    const std::string plain = "abold b c";
    // Every pair of cut points splits the text into three writes, covering cuts inside a sequence,
    // so state must carry from one write to the next.
    for (size_t cut = 0; cut <= text.size(); cut++) {
        for (size_t second = cut; second <= text.size(); second++) {
            std::string out = captured([&](std::FILE *stream) {
                varnel::EscapeStrip strip;
                strip.write(text.data(), cut, stream);
                strip.write(text.data() + cut, second - cut, stream);
                strip.write(text.data() + second, text.size() - second, stream);
                return true;
            });
            EXPECT_EQ(out, plain) << cut << " " << second;
        }
    }
}

// One rule rates a function's class: with the critical threshold raised to
// O(2^n), an O(n^3) function is a warning in the report and in every
// format, and the default thresholds still make it critical everywhere.
TEST(Severity, EveryFormatRatesTheClassAsTheReportDoes) {
    // Three nested loops over n make the single function O(n^3).
    const char *code =
        "int cube(int n) {\n"
        "    int s = 0;\n"
        "    for (int i = 0; i < n; i++)\n"
        "        for (int j = 0; j < n; j++)\n"
        "            for (int k = 0; k < n; k++) s++;\n"
        "    return s;\n"
        "}\n";
    struct Expected {
        const char *format;
        const char *warning;   // the text a warning shows
        const char *critical;  // the text a critical function shows
    };
    const Expected kFormats[] = {
        {"terminal", "[WARNING ] cube", "[CRITICAL] cube"},
        {"json", "\"severity\": \"warning\"", "\"severity\": \"critical\""},
        {"gcc", ":1:1: warning: 'cube' is O(n^3)", ":1:1: error: 'cube' is O(n^3)"},
        {"sarif", "\"level\": \"warning\",\n          \"message\": {\"text\": \"'cube' is O(n^3)\"}",
         "\"level\": \"error\",\n          \"message\": {\"text\": \"'cube' is O(n^3)\"}"},
        {"html", "severity-warning\"", "severity-critical\""},
        {"html-full", "data-k=\"1\">warning", "data-k=\"2\">critical"},
    };
    for (bool raised : {true, false}) {
        varnel::Owned<Config, config_free> config(config_create_default());
        ASSERT_NE(config, nullptr);
        // With the critical threshold raised to O(2^n), the cubic function is a warning. On the
        // pass with defaults it is critical.
        if (raised) config->critical_threshold = COMPLEXITY_O_2_N;
        varnel::Owned<AnalysisReport, analysis_report_free> report(varnel_analyze_source(code, "cube.c", config.get()));
        ASSERT_NE(report, nullptr);
        const FunctionReport *function = testing_support::first_function(report.get());
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->severity, raised ? SEVERITY_WARNING : SEVERITY_CRITICAL);
        FormatOptions options{};
        options.plain = true;
        // Copies the config's thresholds into the options, so each writer rates the class with the
        // same limits as the report.
        format_options_thresholds(&options, config.get());
        for (const Expected &expected : kFormats) {
            const ReportFormat *format = report_format_find(expected.format);
            ASSERT_NE(format, nullptr) << expected.format;
            std::string text =
                captured([&](std::FILE *out) { return format->write(report.get(), &options, out) == 0; });
            const char *shown = raised ? expected.warning : expected.critical;
            const char *not_shown = raised ? expected.critical : expected.warning;
            EXPECT_NE(text.find(shown), std::string::npos) << expected.format << " raised " << raised << "\n" << text;
            // Each format must show its text for the expected severity and never the other one, so
            // no writer rates the function on its own.
            EXPECT_EQ(text.find(not_shown), std::string::npos) << expected.format << " raised " << raised;
        }
    }
}

// A field added to a function reaches every format, escaped as each format
// escapes its texts, in the order it was added.
TEST(FunctionFields, EveryFormatShowsThem) {
    varnel::Owned<AnalysisReport, analysis_report_free> report(analysis_report_create());
    ASSERT_NE(report, nullptr);
    testing_support::fix_report_clock(report.get());
    FileReport *file = file_report_create("f.c", 10);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(analysis_report_add_file(report.get(), file), 0);
    FunctionReport *function = function_report_create("f", 1, 9);
    ASSERT_NE(function, nullptr);
    ASSERT_EQ(file_report_add_function(file, function), 0);
    function->complexity_result = complexity_result_create("f", 1);
    ASSERT_NE(function->complexity_result, nullptr);
    function->complexity_result->complexity = COMPLEXITY_O_N_SQUARED;
    function->severity = SEVERITY_WARNING;
    // Two fields are added. A null key or a null function is refused with -1 and leaves the count
    // at 2.
    ASSERT_EQ(function_report_add_field(function, "nloc", "NLOC", "9"), 0);
    ASSERT_EQ(function_report_add_field(function, "note", "Note", "a<b \"c\""), 0);
    EXPECT_EQ(function_report_add_field(function, nullptr, "x", "y"), -1);
    EXPECT_EQ(function_report_add_field(nullptr, "k", "x", "y"), -1);
    EXPECT_EQ(function->field_count, 2u);
    struct Expected {
        const char *format;
        const char *shown;
    };
    // Terminal writes the field raw, JSON escapes the quotes, gcc lists the fields in parentheses,
    // and both HTML formats use entities. Each format places the fields in the order they were
    // added.
    const Expected kFormats[] = {
        {"terminal", "    NLOC: 9\n    Note: a<b \"c\"\n"},
        {"json", "\"nloc\": \"9\",\n          \"note\": \"a<b \\\"c\\\"\",\n          \"severity\": \"warning\""},
        {"gcc", "f.c:1:1: warning: 'f' is O(n^2) (NLOC 9, Note a<b \"c\") [complexity]\n"},
        {"sarif", "\"confidence\": 1.00, \"nloc\": \"9\", \"note\": \"a<b \\\"c\\\"\"}"},
        {"html", "NLOC: 9; Note: a&lt;b &quot;c&quot;</div>"},
        {"html-full", "NLOC: 9; Note: a&lt;b &quot;c&quot;</div>"},
    };
    FormatOptions options{};
    options.plain = true;
    // Verbose is needed for the terminal to print fields.
    options.verbose = true;
    for (const Expected &expected : kFormats) {
        const ReportFormat *format = report_format_find(expected.format);
        ASSERT_NE(format, nullptr);
        std::string text = captured([&](std::FILE *out) { return format->write(report.get(), &options, out) == 0; });
        EXPECT_NE(text.find(expected.shown), std::string::npos) << expected.format << "\n" << text;
    }
}

// The terminal escaping refuses a null stream like the other null
// arguments, and escapes every byte of a C1 control.
TEST(Display, EscapesControlsAndRefusesANullStream) {
    // A null stream must be ignored without writing.
    display_write(nullptr, "text");
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *memory = open_memstream(&buffer, &size);
    // Escape and control bytes are written as backslash-x hex text, the two-byte C1 form byte by
    // byte, as is the lone high byte after b. The two sequences after c pass unchanged, and 0x7f
    // is escaped.
    display_write(memory,
                  "a\x1b[m\xc2\x9b"
                  "b\x9b"
                  "c\xc3\x80\xe2\x82\xac\x7f");
    // A null text writes "(null)", as the expected string ends.
    display_write(memory, nullptr);
    std::fclose(memory);
    EXPECT_EQ(std::string(buffer, size), "a\\x1b[m\\xc2\\x9bb\\x9bc\xc3\x80\xe2\x82\xac\\x7f(null)");
    std::free(buffer);
}
