// The report model (severity, totals) and the three renderings of a
// fixture, against golden files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/config.h"
#include "report/html_reporter.h"
#include "report/json_reporter.h"
#include "report/report.h"
#include "report/terminal_reporter.h"
#include "test_support.h"

using testing_support::expect_golden;
using testing_support::read_file;
using testing_support::TempDir;

namespace {

// A function report with a result of the given class and findings.
FunctionReport *rated_function(ComplexityClass c, int critical_patterns, int warning_patterns, int warnings) {
    FunctionReport *function = function_report_create("f", 1, 3);
    function->complexity_result = complexity_result_create("f", 1);
    function->complexity_result->complexity = c;
    if (critical_patterns + warning_patterns > 0) function->patterns = pattern_analysis_create("f");
    for (int i = 0; i < critical_patterns; i++) {
        pattern_analysis_add(function->patterns, "gets", PATTERN_UNSAFE_GETS, SEVERITY_CRITICAL, 1, 1, "m", "s", "i");
    }
    for (int i = 0; i < warning_patterns; i++) {
        pattern_analysis_add(function->patterns, "r", PATTERN_REALLOC_IN_LOOP, SEVERITY_WARNING, 1, 1, "m", "s", "i");
    }
    for (int i = 0; i < warnings; i++) {
        function->complexity_result->warnings =
            static_cast<char **>(std::realloc(function->complexity_result->warnings, sizeof(char *) * (i + 1)));
        function->complexity_result->warnings[i] = strdup("w");
        function->complexity_result->warning_count++;
    }
    return function;
}

struct SeverityCase {
    ComplexityClass complexity;
    ComplexityClass threshold;
    int critical_patterns;
    int warning_patterns;
    int warnings;
    Severity expected;
};

// A critical anti-pattern is critical whatever the class: it is rated right
// after the critical threshold, before the warning threshold.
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

TEST(ReportModel, SeverityRule) {
    Config *config = config_create_default();
    for (const SeverityCase &c : kSeverities) {
        config->threshold = c.threshold;
        FunctionReport *function = rated_function(c.complexity, c.critical_patterns, c.warning_patterns, c.warnings);
        EXPECT_EQ(determine_severity(function, config), c.expected)
            << complexity_class_to_string(c.complexity) << " at threshold " << complexity_class_to_string(c.threshold)
            << " with " << c.critical_patterns << " critical patterns";
        function_report_free(function);
    }
    config->threshold = COMPLEXITY_O_N_SQUARED;
    // Without a result the findings are not looked at.
    FunctionReport *bare = rated_function(COMPLEXITY_O_1, 1, 0, 0);
    complexity_result_free(bare->complexity_result);
    bare->complexity_result = nullptr;
    EXPECT_EQ(determine_severity(bare, config), SEVERITY_INFO);
    function_report_free(bare);
    EXPECT_EQ(determine_severity(nullptr, config), SEVERITY_INFO);
    // Dead code and data-structure findings weigh nothing.
    FunctionReport *dead = rated_function(COMPLEXITY_O_1, 0, 0, 0);
    dead->dead_code = dead_code_analysis_create();
    dead_code_analysis_add(dead->dead_code, "unreachable", 2, 2, "", "m", "s");
    dead->data_structures = ds_analysis_create("f");
    ds_analysis_add(dead->data_structures, "a", "b", "c", 1, "d", "e", "f");
    EXPECT_EQ(determine_severity(dead, config), SEVERITY_INFO);

    AnalysisReport *report = analysis_report_create();
    FileReport *file = file_report_create("x.c", 10);
    file_report_add_function(file, dead);
    file_report_add_function(file, rated_function(COMPLEXITY_O_N_FACTORIAL, 1, 1, 2));
    file_report_add_function(file, rated_function(COMPLEXITY_UNKNOWN, 0, 0, 0));
    analysis_report_add_file(report, file);
    EXPECT_EQ(analysis_total_issues(report), 1 + 2 + 2);
    EXPECT_EQ(analysis_total_functions(report), 3);
    EXPECT_EQ(analysis_worst_complexity(report), COMPLEXITY_UNKNOWN);
    analysis_report_free(report);
    config_free(config);
}

TEST(ReportModel, RecordsAndGrowth) {
    AnalysisReport *report = analysis_report_create();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->file_count, 0u);
    EXPECT_STREQ(report->version, "0.1.0");
    EXPECT_EQ(std::string(report->timestamp).size(), 19u);
    EXPECT_EQ(report->duration_ms, 0.0);
    EXPECT_EQ(analysis_worst_complexity(report), COMPLEXITY_O_1);
    EXPECT_EQ(analysis_total_issues(nullptr), 0);
    EXPECT_EQ(analysis_total_functions(nullptr), 0);
    FileReport *file = file_report_create("a.c", 3);
    for (int i = 0; i < 17; i++) {
        ASSERT_EQ(file_report_add_function(file, function_report_create("g", 4, 9)), 0);
        EXPECT_EQ(file->function_capacity, i < 16 ? 16u : 32u);
    }
    EXPECT_EQ(file->functions[0]->line_count, 6);
    EXPECT_EQ(file->functions[0]->severity, SEVERITY_INFO);
    EXPECT_EQ(file_report_add_error(file, nullptr), -1);
    EXPECT_EQ(file->error_count, 0u);
    EXPECT_EQ(file_report_add_error(file, "boom"), 0);
    EXPECT_EQ(file_report_add_function(file, nullptr), -1);
    EXPECT_EQ(analysis_report_add_file(report, nullptr), -1);
    EXPECT_EQ(analysis_report_add_file(report, file), 0);
    EXPECT_EQ(analysis_worst_complexity(report), COMPLEXITY_O_1);
    analysis_report_free(report);
    analysis_report_free(nullptr);
}

AnalysisReport *fixture_report(bool all_analyzers = true) {
    Config *config = config_create_default();
    config->enable_patterns = config->enable_dead_code = config->enable_data_structures = all_analyzers;
    std::string path = std::string(VARNEL_TEST_DATA) + "/fixture.c";
    AnalysisReport *report = varnel_analyze(path.c_str(), config);
    config_free(config);
    // Show the path as a user would have typed it.
    std::free(report->files[0]->path);
    report->files[0]->path = strdup("tests/data/fixture.c");
    testing_support::fix_report_clock(report);
    return report;
}

bool ends_with(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string terminal_text(const AnalysisReport *report, bool verbose) {
    TempDir dir;
    EXPECT_EQ(render_terminal(report, verbose, dir.file("out.txt").c_str()), 0);
    return read_file(dir.file("out.txt"));
}

TEST(TerminalReport, FixtureMatchesGoldenFiles) {
    AnalysisReport *report = fixture_report();
    expect_golden("fixture.terminal", terminal_text(report, false));
    expect_golden("fixture.verbose.terminal", terminal_text(report, true));
    analysis_report_free(report);
    AnalysisReport *plain = fixture_report(false);
    expect_golden("fixture.complexity-only.terminal", terminal_text(plain, true));
    analysis_report_free(plain);
}

TEST(TerminalReport, EdgeCases) {
    AnalysisReport *report = analysis_report_create();
    testing_support::fix_report_clock(report);
    std::string empty = terminal_text(report, true);
    EXPECT_TRUE(ends_with(empty, "  Analysis time      : 12.3 ms\n\033[1m\033[36m"
                                 "---------------------------------------------------------------\033[0m\n\n"));
    FileReport *file = file_report_create("e.c", 2);
    file_report_add_error(file, "Failed to parse file with Tree-sitter");
    FunctionReport *odd = function_report_create("odd", 1, 2);
    odd->severity = static_cast<Severity>(7);
    odd->dead_code = dead_code_analysis_create();
    dead_code_analysis_add(odd->dead_code, "unreachable", 2, 2, "", "Unreachable code after jump statement", "s");
    file_report_add_function(file, odd);
    analysis_report_add_file(report, file);
    std::string text = terminal_text(report, true);
    EXPECT_NE(text.find("  Worst complexity   : \033[32mO(1)\033[0m\n"), std::string::npos);
    EXPECT_NE(text.find("  \033[31m[ERROR] Failed to parse file with Tree-sitter\033[0m\n"), std::string::npos);
    EXPECT_NE(text.find("  \033[0m[?       ]\033[0m \033[1modd\033[0m (L1-2) -> \033[0mUnknown\033[0m\n"),
              std::string::npos);
    // Dead code alone: the heading stands with no entries under it.
    EXPECT_TRUE(ends_with(text, "jump statement\n\n\033[1m\033[33mOptimization Suggestions:\033[0m\n\n")) << text;
    EXPECT_EQ(render_terminal(report, false, "/nonexistent-folder/out.txt"), -1);
    EXPECT_EQ(render_terminal(nullptr, false, nullptr), 0);
    analysis_report_free(report);
}

// Asks python's JSON parser whether text is one well-formed document.
bool is_valid_json(const std::string &text) {
    TempDir dir;
    testing_support::write_file(dir.file("doc.json"), text);
    std::string command = "python3 -m json.tool " + dir.file("doc.json") + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string json_of(const AnalysisReport *report) {
    char *text = render_json(report);
    std::string out = text != nullptr ? text : "<null>";
    std::free(text);
    EXPECT_TRUE(is_valid_json(out)) << out;
    return out;
}

TEST(JsonReport, FixtureMatchesGoldenFile) {
    AnalysisReport *report = fixture_report();
    std::string text = json_of(report);
    expect_golden("fixture.json", text);
    TempDir dir;
    std::string path = dir.file("r.json");
    EXPECT_EQ(save_json_report(report, path.c_str()), path.c_str());
    EXPECT_EQ(read_file(path), text);
    EXPECT_EQ(save_json_report(report, "/nonexistent-folder/r.json"), nullptr);
    EXPECT_EQ(save_json_report(nullptr, path.c_str()), nullptr);
    analysis_report_free(report);
    EXPECT_EQ(render_json(nullptr), nullptr);
}

TEST(JsonReport, EdgeCases) {
    AnalysisReport *report = analysis_report_create();
    testing_support::fix_report_clock(report);
    EXPECT_EQ(json_of(report),
              "{\n  \"tool\": \"Varnel\",\n  \"version\": \"0.1.0\",\n  \"timestamp\": \"2026-01-02T03:04:05\",\n"
              "  \"analysis_duration_ms\": 12.3,\n  \"total_files\": 0,\n  \"total_functions\": 0,\n"
              "  \"worst_complexity\": \"O(1)\",\n  \"total_issues\": 0,\n  \"files\": [\n  ]\n}\n");
    FileReport *empty = file_report_create("empty.c", 1);
    analysis_report_add_file(report, empty);
    FileReport *file = file_report_create("we\"ird\\\tname\x01\xc3\xa9.c", 4);
    FunctionReport *bare = function_report_create("bare", 1, 2);
    bare->severity = static_cast<Severity>(7);
    file_report_add_function(file, bare);
    FunctionReport *full = function_report_create("full", 3, 4);
    full->severity = SEVERITY_WARNING;
    full->complexity_result = complexity_result_create("full", 3);
    full->complexity_result->warnings = static_cast<char **>(std::calloc(3, sizeof(char *)));
    full->complexity_result->warnings[0] = strdup("a");
    full->complexity_result->warnings[1] = strdup("b");
    full->complexity_result->warnings[2] = nullptr;
    full->complexity_result->warning_count = 3;
    file_report_add_function(file, full);
    analysis_report_add_file(report, file);
    std::string text = json_of(report);
    EXPECT_NE(text.find("    {\n\"empty.c\": {\n      \"line_count\": 1,\n      \"functions\": [\n      ]\n    }},\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"we\\\"ird\\\\\\tname\\u0001\xc3\xa9.c\": {"), std::string::npos);
    EXPECT_NE(text.find("\"bare\": {\n          \"lineno\": 1,\n          \"end_lineno\": 2,\n          \"line_count\": "
                        "2,\n          \"severity\": \"info\"\n        }},\n"),
              std::string::npos);
    EXPECT_NE(text.find("          \"confidence\": 1.00,\n          \"explanations\": [\n          ],\n"
                        "          \"warnings\": [\"a\", \"b\", null],\n          \"severity\": \"warning\"\n"),
              std::string::npos);
    analysis_report_free(report);
}

std::string html_of(const AnalysisReport *report) {
    TempDir dir;
    std::string path = dir.file("r.html");
    EXPECT_EQ(save_html_report(report, path.c_str()), path.c_str());
    return read_file(path);
}

TEST(HtmlReport, FixtureMatchesGoldenFile) {
    AnalysisReport *report = fixture_report();
    expect_golden("fixture.html", html_of(report));
    EXPECT_EQ(save_html_report(report, "/nonexistent-folder/r.html"), nullptr);
    TempDir dir;
    EXPECT_EQ(save_html_report(report, dir.path().c_str()), nullptr);
    EXPECT_EQ(save_html_report(nullptr, "x.html"), nullptr);
    analysis_report_free(report);
}

struct BadgeCase {
    ComplexityClass complexity;
    bool has_result;
    Severity severity;
    const char *box;
    const char *badge;
};

const BadgeCase kBadges[] = {
    {COMPLEXITY_O_1, true, SEVERITY_INFO, "severity-info", "complexity-low\">O(1)"},
    {COMPLEXITY_O_LOG_N, true, SEVERITY_WARNING, "severity-warning", "complexity-low\">O(log n)"},
    {COMPLEXITY_O_N, true, SEVERITY_CRITICAL, "severity-critical", "complexity-mid\">O(n)"},
    {COMPLEXITY_O_N_LOG_N, true, static_cast<Severity>(5), "severity-info", "complexity-mid\">O(n log n)"},
    {COMPLEXITY_O_N_SQUARED, true, SEVERITY_INFO, "severity-info", "complexity-high\">O(n^2)"},
    {COMPLEXITY_O_N_FACTORIAL, true, SEVERITY_INFO, "severity-info", "complexity-high\">O(n!)"},
    {COMPLEXITY_O_1, false, SEVERITY_INFO, "severity-info", "complexity-high\">Unknown"},
};

TEST(HtmlReport, BadgeAndSeverityClasses) {
    for (const BadgeCase &c : kBadges) {
        AnalysisReport *report = analysis_report_create();
        FileReport *file = file_report_create("b.c", 1);
        FunctionReport *function = function_report_create("g", 1, 1);
        function->severity = c.severity;
        if (c.has_result) {
            function->complexity_result = complexity_result_create("g", 1);
            function->complexity_result->complexity = c.complexity;
        }
        function->patterns = pattern_analysis_create("g");
        file_report_add_function(file, function);
        analysis_report_add_file(report, file);
        std::string page = html_of(report);
        EXPECT_NE(page.find(std::string("<div class=\"function ") + c.box + "\">\n"), std::string::npos) << c.box;
        EXPECT_NE(page.find(std::string("<span class=\"complexity ") + c.badge + "</span>\n"), std::string::npos)
            << c.badge;
        EXPECT_EQ(page.find("margin-top:8px"), std::string::npos);
        analysis_report_free(report);
    }
}

TEST(HtmlReport, EscapesTextsFromTheInput) {
    AnalysisReport *report = analysis_report_create();
    FileReport *file = file_report_create("<img src=x onerror=alert(1)>.c", 1);
    FunctionReport *function = function_report_create("a&b", 1, 1);
    function->complexity_result = complexity_result_create("a&b", 1);
    function->complexity_result->warnings = static_cast<char **>(std::calloc(1, sizeof(char *)));
    function->complexity_result->warnings[0] = strdup("it's \"<script>\"");
    function->complexity_result->warning_count = 1;
    file_report_add_function(file, function);
    analysis_report_add_file(report, file);
    std::string page = html_of(report);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"file-header\">&lt;img src=x onerror=alert(1)&gt;.c (1 lines)</div>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<span class=\"func-name\">a&amp;b</span>"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"issue\">\u26a0 it&#39;s &quot;&lt;script&gt;&quot;</div>\n"), std::string::npos);
    analysis_report_free(report);
}

TEST(HtmlReport, EmptyReport) {
    AnalysisReport *report = analysis_report_create();
    std::string page = html_of(report);
    EXPECT_NE(page.find("</div></div>\n<footer>Varnel v0.1.0</footer>\n</div>\n</body>\n</html>\n"),
              std::string::npos);
    analysis_report_free(report);
}

}  // namespace
