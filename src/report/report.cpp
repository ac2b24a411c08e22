// The report tree and the summary totals.
#include "report/report.h"

#include <cstdlib>
#include <ctime>

#include "analyzers/rules.h"
#include "analyzers/severity.h"
#include "model/version.h"
#include "util/growth.h"

extern "C" {

// calloc leaves every count and pointer zero. The timestamp is local time with no zone. If
// localtime_r fails, the stamp stays empty and an empty string is copied.
AnalysisReport *analysis_report_create(void) {
    auto *report = static_cast<AnalysisReport *>(std::calloc(1, sizeof(AnalysisReport)));
    if (report == nullptr) return nullptr;
    char stamp[64] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    }
    report->timestamp = varnel::copy_text(stamp);
    report->version = varnel::copy_text(varnel_version());
    report->duration_ms = 0.0;
    if (report->timestamp == nullptr || report->version == nullptr) {
        // Works on a half-made report: the counts are zero and free ignores null pointers.
        analysis_report_free(report);
        return nullptr;
    }
    return report;
}

void analysis_report_free(AnalysisReport *report) {
    if (report == nullptr) return;
    // The report owns its file reports, its skipped strings, the timestamp and the version.
    for (size_t i = 0; i < report->file_count; i++) file_report_free(report->files[i]);
    std::free(report->files);
    for (size_t i = 0; i < report->skipped_count; i++) std::free(report->skipped[i]);
    std::free(report->skipped);
    std::free(report->timestamp);
    std::free(report->version);
    std::free(report);
}

int analysis_report_add_file(AnalysisReport *report, FileReport *file) {
    if (report == nullptr || file == nullptr) return -1;
    // Capacity starts at 16. On failure the file is not in the list, so analysis_report_free will
    // not free it and the caller still owns it.
    return varnel::append_grow(report->files, report->file_count, report->file_capacity, size_t{16}, file) ? 0 : -1;
}

// A null path is accepted and leaves file->path null. Only a failed copy of a non-null path makes
// the call fail.
FileReport *file_report_create(const char *path, int line_count) {
    auto *file = varnel::new_zeroed<FileReport>();
    if (file == nullptr) return nullptr;
    file->path = varnel::copy_text(path);
    file->line_count = line_count;
    if (path != nullptr && file->path == nullptr) {
        std::free(file);
        return nullptr;
    }
    return file;
}

void file_report_free(FileReport *file) {
    if (file == nullptr) return;
    for (size_t i = 0; i < file->function_count; i++) function_report_free(file->functions[i]);
    std::free(file->functions);
    for (size_t i = 0; i < file->error_count; i++) std::free(file->errors[i]);
    std::free(file->errors);
    std::free(file->unused_ignores);
    std::free(file->failure);
    std::free(file->path);
    std::free(file);
}

int file_report_add_function(FileReport *file, FunctionReport *function) {
    if (file == nullptr || function == nullptr) return -1;
    return varnel::append_grow(file->functions, file->function_count, file->function_capacity, size_t{16}, function)
               ? 0
               : -1;
}

// The message is copied. If the append fails, the copy is freed and the file is unchanged.
int file_report_add_error(FileReport *file, const char *message) {
    if (file == nullptr || message == nullptr) return -1;
    char *copy = varnel::copy_text(message);
    if (copy == nullptr) return -1;
    if (!varnel::append_one(file->errors, file->error_count, copy)) {
        std::free(copy);
        return -1;
    }
    return 0;
}

// Replaces any earlier failure, freeing it, and overwrites fatal too. On a failed copy the old
// failure and flag stay.
int file_report_set_failure(FileReport *file, const char *message, bool fatal) {
    if (file == nullptr || message == nullptr) return -1;
    char *copy = varnel::copy_text(message);
    if (copy == nullptr) return -1;
    std::free(file->failure);
    file->failure = copy;
    file->fatal = fatal;
    return 0;
}

// Counts every file with a failure set, fatal or not. Null entries are skipped.
int analysis_failed_files(const AnalysisReport *report) {
    int failed = 0;
    if (report == nullptr) return 0;
    for (size_t f = 0; f < report->file_count; f++) {
        if (report->files[f] != nullptr && report->files[f]->failure != nullptr) failed++;
    }
    return failed;
}

// A null name is refused, unlike a null file path. line_count is derived: start 10 and end 14 give
// 5. Every function starts rated info.
FunctionReport *function_report_create(const char *name, int start_line, int end_line) {
    if (name == nullptr) return nullptr;
    auto *function = varnel::new_zeroed<FunctionReport>();
    if (function == nullptr) return nullptr;
    function->name = varnel::copy_text(name);
    if (function->name == nullptr) {
        std::free(function);
        return nullptr;
    }
    function->start_line = start_line;
    function->end_line = end_line;
    function->line_count = end_line - start_line + 1;
    function->severity = SEVERITY_INFO;
    return function;
}

// All three strings are copied. On any failure, the copies that succeeded are freed (freeing null
// is harmless) and the function is left unchanged.
int function_report_add_field(FunctionReport *function, const char *key, const char *label, const char *text) {
    if (function == nullptr || key == nullptr || label == nullptr || text == nullptr) return -1;
    FunctionField field{varnel::copy_text(key), varnel::copy_text(label), varnel::copy_text(text)};
    if (field.key == nullptr || field.label == nullptr || field.text == nullptr ||
        !varnel::append_one(function->fields, function->field_count, field)) {
        std::free(field.key);
        std::free(field.label);
        std::free(field.text);
        return -1;
    }
    return 0;
}

// The function owns its fields, its suppression flags, its name and each analysis, which is freed
// by its own free call.
void function_report_free(FunctionReport *function) {
    if (function == nullptr) return;
    for (size_t i = 0; i < function->field_count; i++) {
        std::free(function->fields[i].key);
        std::free(function->fields[i].label);
        std::free(function->fields[i].text);
    }
    std::free(function->fields);
    std::free(function->suppressed);
    std::free(function->name);
    complexity_result_free(function->complexity_result);
    pattern_analysis_free(function->patterns);
    ds_analysis_free(function->data_structures);
    dead_code_analysis_free(function->dead_code);
    std::free(function);
}

// Ignores ignore comments; function_gate_severity is the variant that honours them.
Severity determine_severity(const FunctionReport *function, const Config *config) {
    if (function == nullptr) return SEVERITY_INFO;
    return rate_function(function->complexity_result, function->patterns, config);
}

// As rate_function, with what the ignore comments cover left out: a covered
// rating by class, covered anti-patterns, covered warnings.
Severity function_gate_severity(const FunctionReport *function, const Config *config) {
    if (function == nullptr) return SEVERITY_INFO;
    // Without suppression flags the plain rating applies. With flags but no estimate, the result
    // is info, whatever the anti-patterns say.
    if (function->suppressed == nullptr) return determine_severity(function, config);
    const ComplexityResult *result = function->complexity_result;
    if (result == nullptr) return SEVERITY_INFO;
    // Without a config the thresholds are O(n^2) and O(n^3), the same defaults options_thresholds
    // uses.
    ComplexityClass threshold = config != nullptr ? config->threshold : COMPLEXITY_O_N_SQUARED;
    ComplexityClass critical = config != nullptr ? config->critical_threshold : COMPLEXITY_O_N_CUBED;
    bool precise = config != nullptr && config->precise;
    Severity worst = SEVERITY_INFO;
    // Flag 0 covers the rating by class, and findings start at flag 1. In precise mode an Unknown
    // class earns nothing.
    if (!function_suppressed(function, 0) && !(precise && result->complexity == COMPLEXITY_UNKNOWN)) {
        worst = rate_class(result->complexity, threshold, critical);
    }
    // The findings in function_finding_at's order: anti-patterns first,
    // then dead code, then the estimate's warnings.
    size_t patterns = function->patterns != nullptr ? function->patterns->pattern_count : 0;
    // Dead-code findings never raise the rating here. Their count only shifts the warning flags
    // past them.
    size_t dead = function->dead_code != nullptr ? function->dead_code->finding_count : 0;
    for (size_t i = 0; i < patterns; i++) {
        if (function_suppressed(function, i + 1)) continue;
        Severity s = function->patterns->patterns[i].severity;
        if (s > worst) worst = s;
    }
    // Warnings raise the rating to warning at most, so the loop stops once worst reaches that.
    // With 2 anti-patterns and 1 dead-code finding, warning 0 is flag 4. In default mode any
    // uncovered warning counts. Precise mode looks up its rule and skips those rated info.
    for (size_t i = 0; i < result->warning_count && worst < SEVERITY_WARNING; i++) {
        if (function_suppressed(function, patterns + dead + i + 1)) continue;
        const RuleInfo *rule = precise ? varnel_rule_find(complexity_warning_rule(result, i)) : nullptr;
        if (rule == nullptr || rule->severity != SEVERITY_INFO) worst = SEVERITY_WARNING;
    }
    return worst;
}

// Issues are anti-patterns, estimate warnings and dead-code findings. Data-structure findings are
// not counted.
int function_issue_count(const FunctionReport *function) {
    if (function == nullptr) return 0;
    size_t total = 0;
    if (function->patterns != nullptr) total += function->patterns->pattern_count;
    if (function->complexity_result != nullptr) total += function->complexity_result->warning_count;
    if (function->dead_code != nullptr) total += function->dead_code->finding_count;
    // Those an ignore comment covers are not counted (the issues are the
    // findings before the data-structure ones).
    size_t covered = 0;
    // Flags 1 to total are checked. With flags {1,0,1,0} and total 3, flags 1 to 3 read 0, 1 and
    // 0, so one is covered and the count is 2. The class flag 0 is never counted.
    for (size_t i = 0; i < total; i++) covered += function_suppressed(function, i + 1);
    return static_cast<int>(total - covered);
}

// An index past the flags reads as not covered.
bool function_suppressed(const FunctionReport *function, size_t index) {
    return function != nullptr && function->suppressed != nullptr && index < function->suppressed_count &&
           function->suppressed[index];
}

// Counts every set flag, including flag 0 and flags past the issues, so it can exceed the issues
// function_issue_count leaves out.
size_t function_suppressed_count(const FunctionReport *function) {
    size_t count = 0;
    for (size_t i = 0; function != nullptr && i < function->suppressed_count; i++) count += function->suppressed[i];
    return count;
}

// function_count includes null entries, while issues, suppressions, critical count and worst class
// skip them. The worst class changes only when a function's class compares strictly higher.
void report_totals_add_file(ReportTotals *totals, const FileReport *file) {
    if (totals == nullptr || file == nullptr) return;
    totals->file_count++;
    totals->function_count += static_cast<int>(file->function_count);
    for (size_t i = 0; i < file->function_count; i++) {
        const FunctionReport *function = file->functions[i];
        if (function == nullptr) continue;
        totals->issue_count += function_issue_count(function);
        totals->suppressed_count += static_cast<int>(function_suppressed_count(function));
        if (function->severity == SEVERITY_CRITICAL) totals->critical_count++;
        if (function->complexity_result != nullptr &&
            complexity_class_compare(function->complexity_result->complexity, totals->worst_complexity) > 0) {
            totals->worst_complexity = function->complexity_result->complexity;
        }
    }
}

ReportTotals analysis_report_totals(const AnalysisReport *report) {
    ReportTotals totals{};
    if (report == nullptr) return totals;
    for (size_t f = 0; f < report->file_count; f++) {
        if (report->files[f] != nullptr) report_totals_add_file(&totals, report->files[f]);
    }
    // Overwrites the count from report_totals_add_file so that null entries, which it skipped,
    // count as files too.
    totals.file_count = report->file_count;  // every entry of the report counts as a file
    return totals;
}

// The single totals below are those of the summary.
ComplexityClass analysis_worst_complexity(const AnalysisReport *report) {
    // Each of these totals walks the whole report again, so calling several costs one walk each.
    return analysis_report_totals(report).worst_complexity;
}

int analysis_total_issues(const AnalysisReport *report) { return analysis_report_totals(report).issue_count; }

int analysis_total_functions(const AnalysisReport *report) { return analysis_report_totals(report).function_count; }

int analysis_critical_functions(const AnalysisReport *report) { return analysis_report_totals(report).critical_count; }

}  // extern "C"
