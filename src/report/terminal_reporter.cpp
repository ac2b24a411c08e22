// The coloured terminal report: summary, files with their functions and
// findings, then the optimization suggestions; whole, or a file at a time.
#include "report/terminal_reporter.h"

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "model/version.h"
#include "report/display.h"
#include "report/findings.h"
#include "report/streamed.h"
#include "util/growth.h"

namespace {

// Ends every colour and bold attribute. style_of also uses it as the colour of an unknown
// severity, so such a label prints uncoloured and the line still resets properly.
constexpr const char *kReset = "\033[0m";
// Both rules are 63 characters long. The heavy one frames the title, and the light one closes the
// summary.
constexpr const char *kHeavyRule = "===============================================================";
constexpr const char *kLightRule = "---------------------------------------------------------------";

struct SeverityStyle {
    const char *colour;
    const char *label;
};

// Maps a severity to its ANSI colour and its label. Critical joins red and bold as two sequences.
// Any value outside the three cases gets the reset colour and "?", so a stray value still prints a
// well-formed line.
SeverityStyle style_of(Severity severity) {
    switch (severity) {
        case SEVERITY_INFO: return {"\033[32m", "INFO"};
        case SEVERITY_WARNING: return {"\033[33m", "WARNING"};
        case SEVERITY_CRITICAL: return {"\033[31m\033[1m", "CRITICAL"};
        default: return {kReset, "?"};
    }
}

// The version shown is the report's own when it has one, and the program's version otherwise.
void write_header(std::FILE *out, const AnalysisReport *report, const ReportTotals &totals) {
    std::fprintf(out, "\033[1m\033[36m%s\033[0m\n", kHeavyRule);
    std::fprintf(out, "\033[1m  Varnel Analysis Report\033[0m (v%s)\n",
                 report->version != nullptr ? report->version : varnel_version());
    std::fprintf(out, "\033[1m\033[36m%s\033[0m\n", kHeavyRule);
    // file_count is a size_t (write_quiet prints it with %zu), so it is cast here to match %d.
    std::fprintf(out, "  Files analyzed     : %d\n", static_cast<int>(totals.file_count));
    std::fprintf(out, "  Functions analyzed : %d\n", totals.function_count);
    ComplexityClass worst = totals.worst_complexity;
    // Red and bold when the class's enum value is above 3, green otherwise.
    std::fprintf(out, "  Worst complexity   : %s%s\033[0m\n",
                 static_cast<int>(worst) > 3 ? "\033[31m\033[1m" : "\033[32m", complexity_class_to_string(worst));
    std::fprintf(out, "  Total issues       : %d\n", totals.issue_count);
    // Only where ignore comments covered something.
    if (totals.suppressed_count > 0) std::fprintf(out, "  Suppressed         : %d\n", totals.suppressed_count);
    std::fprintf(out, "  Analysis time      : %.1f ms\n", report->duration_ms);
    std::fprintf(out, "\033[1m\033[36m%s\033[0m\n\n", kLightRule);
}

// A line put together in place, for the lines written once per function:
// formatting them through printf would cost more than the analysis.
class Line {
  public:
    // Copies part, cutting it at the 256-byte buffer's end rather than writing past it. An
    // over-long line is truncated silently, never split.
    Line &text(const char *part) {
        size_t count = std::strlen(part);
        if (count > sizeof bytes_ - length_) count = sizeof bytes_ - length_;
        std::memcpy(bytes_ + length_, part, count);
        length_ += count;
        return *this;
    }
    // part, then spaces up to width characters.
    Line &padded(const char *part, size_t width) {
        // Width counts the bytes added from start, including part. "INFO" with width 8 gets four
        // spaces, while "CRITICAL" fills all eight and gets none. A part longer than the width
        // gets no spaces and is not cut.
        size_t start = length_;
        text(part);
        while (length_ - start < width && length_ < sizeof bytes_) bytes_[length_++] = ' ';
        return *this;
    }
    // Writes the decimal digits without printf, least significant first into digits, then copies
    // them back in reverse. For -42: magnitude wraps to 4294967254, 0u minus that gives 42, the
    // digits are stored as "24-", and "-42" comes out. The unsigned negation also handles INT_MIN,
    // and 16 bytes hold ten digits and a sign.
    Line &number(int value) {
        char digits[16];
        int count = 0;
        auto magnitude = static_cast<unsigned>(value);
        if (value < 0) magnitude = 0u - magnitude;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) digits[count++] = '-';
        while (count > 0 && length_ < sizeof bytes_) bytes_[length_++] = digits[--count];
        return *this;
    }
    // Empties the line after writing it, so one Line is reused for the pieces around a name
    // written by display_write.
    void write(std::FILE *out) {
        std::fwrite(bytes_, 1, length_, out);
        length_ = 0;
    }

  private:
    char bytes_[256];
    size_t length_ = 0;
};

// The header line is written in two Line pieces with display_write in between. The function name
// goes through display_write rather than Line, so each piece must be written before the next to
// keep the bytes in order. For example: "  [WARNING ] name (L10-42) -> O(n^2)".
void write_function(std::FILE *out, const FunctionReport *function, bool verbose) {
    SeverityStyle style = style_of(function->severity);
    const ComplexityResult *result = function->complexity_result;
    Line line;
    line.text("  ")
        .text(style.colour)
        .text("[")
        .padded(style.label, 8)
        .text("]")
        .text(kReset)
        .text(" \033[1m")
        .write(out);
    display_write(out, function->name);
    line.text("\033[0m (L").number(function->start_line).text("-").number(function->end_line).text(") -> ");
    // "Unknown" when the function has no complexity result.
    line.text(style.colour).text(result != nullptr ? complexity_class_to_string(result->complexity) : "Unknown");
    line.text("\033[0m\n").write(out);
    // Only in verbose mode, and only with a result: the extra fields, explanations and warnings
    // are all skipped when complexity_result is null.
    if (verbose && result != nullptr) {
        // Where a bound was derived: the bound and what it rests on.
        if (result->bound != nullptr) {
            std::fputs("    \033[2mBound: O(", out);
            display_write(out, result->bound);
            // Confidence is printed with two decimals, for example 0.85.
            std::fprintf(out, "), confidence %.2f\033[0m\n", result->confidence);
        }
        if (result->recurrence != nullptr) {
            std::fputs("    \033[2mRecurrence: ", out);
            display_write(out, result->recurrence);
            std::fputs("\033[0m\n", out);
        }
        for (size_t i = 0; i < function->field_count; i++) {
            std::fputs("    \033[2m", out);
            display_write(out, function->fields[i].label);
            std::fputs(": ", out);
            display_write(out, function->fields[i].text);
            std::fputs("\033[0m\n", out);
        }
        for (size_t i = 0; i < result->explanation_count; i++) {
            std::fprintf(out, "    \033[2m- %s\033[0m -> ",
                         complexity_class_to_string(result->explanations[i].complexity));
            display_write(out, result->explanations[i].description);
            std::fputc('\n', out);
        }
        for (size_t i = 0; i < result->warning_count; i++) {
            // Warnings are suppressed one by one, by their index in the result.
            if (function_warning_suppressed(function, i)) continue;
            std::fputs("    \033[33m[!] Warning: ", out);
            display_write(out, result->warnings[i]);
            std::fputs("\033[0m\n", out);
        }
    }
    // A finding that cannot be read (a nonzero return) or was suppressed is skipped without a
    // trace.
    for (size_t i = 0, count = function_finding_count(function); i < count; i++) {
        Finding finding{};
        if (function_finding_at(function, i, &finding) != 0 || finding.suppressed) continue;
        // Anti-patterns print their line and a suggestion, dead code prints in dim, and metrics
        // print no line. Recursion and estimate findings are not shown here; write_suggestions
        // lists them.
        switch (finding_family(&finding)) {
            case RULE_ANTI_PATTERN:
                std::fputs("    \033[31m[!] Anti-Pattern: ", out);
                display_write(out, finding.rule_id);
                std::fprintf(out, "\033[0m (L%d): ", finding.start_line);
                display_write(out, finding.message);
                std::fputs("\n        Suggestion: ", out);
                display_write(out, finding.suggestion);
                std::fputc('\n', out);
                break;
            case RULE_DEAD_CODE:
                std::fputs("    \033[2m[dead code] ", out);
                display_write(out, finding.rule_id);
                std::fprintf(out, "\033[0m (L%d): ", finding.start_line);
                display_write(out, finding.message);
                std::fputc('\n', out);
                break;
            case RULE_METRIC:
                std::fputs("    \033[33m[!] Metric: ", out);
                display_write(out, finding.rule_id);
                std::fputs("\033[0m: ", out);
                display_write(out, finding.message);
                std::fputc('\n', out);
                break;
            default: break;  // warnings are shown with the explanations
        }
    }
}

// The suggestion lines of one file's functions.
void write_suggestions(std::FILE *out, const FileReport *file, int min_severity) {
    // Uses the same severity cut as write_file, so a suggestion never names a function the file
    // section left out.
    for (size_t i = 0; i < file->function_count; i++) {
        const FunctionReport *function = file->functions[i];
        // Only those of the functions shown.
        if (static_cast<int>(function->severity) < min_severity) continue;
        for (size_t k = 0, count = function_finding_count(function); k < count; k++) {
            Finding finding{};
            if (function_finding_at(function, k, &finding) != 0 || finding.suppressed) continue;
            RuleFamily family = finding_family(&finding);
            // Only anti-pattern, recursion and estimate findings make suggestion lines. An
            // anti-pattern gives its line and suggestion text, and the other two give their
            // message.
            if (family != RULE_ANTI_PATTERN && family != RULE_RECURSION && family != RULE_ESTIMATE) continue;
            std::fputs("  \033[33m-\033[0m ", out);
            display_write(out, file->path);
            std::fputc(':', out);
            display_write(out, function->name);
            if (family == RULE_ANTI_PATTERN) {
                std::fprintf(out, " (L%d): ", finding.start_line);
                display_write(out, finding.suggestion);
            } else {
                std::fputs(": ", out);
                display_write(out, finding.message);
            }
            std::fputc('\n', out);
        }
    }
}

// Shared by write_report and TerminalStream::finish, so the whole and streamed reports look the
// same.
constexpr const char *kSuggestionsHeading = "\033[1m\033[33mOptimization Suggestions:\033[0m\n";

// The worst function of the report: highest class, then severity, first
// in report order. Its name and path are kept, for files that are released
// once written.
class WorstFunction {
  public:
    // Replaces the current worst only on a strictly higher rank, so the first function in report
    // order wins a tie. The name and path are copied before anything is committed. If a copy
    // fails, the earlier winner stays as it was and lost_ is set. A null name or path is allowed
    // and stays empty.
    void consider(const FileReport &file, const FunctionReport &function) {
        int rank = rank_of(function);
        if (found_ && rank <= rank_) return;
        varnel::OwnedText name(varnel::copy_text(function.name));
        varnel::OwnedText path(varnel::copy_text(file.path));
        if ((function.name != nullptr && !name) || (file.path != nullptr && !path)) {
            lost_ = true;
            return;
        }
        found_ = true;
        rank_ = rank;
        name_ = std::move(name);
        path_ = std::move(path);
        line_ = function.start_line;
        result_ = function.complexity_result != nullptr;
        if (result_) complexity_ = function.complexity_result->complexity;
    }
    void consider(const FileReport &file) {
        for (size_t i = 0; i < file.function_count; i++) consider(file, *file.functions[i]);
    }
    // Once set, it stays set. write_summary then fails the report instead of printing a wrong
    // worst function.
    bool lost() const { return lost_; }
    // Nothing without functions.
    void write(std::FILE *out) const {
        // Nothing is printed when no function was considered, for example when no file had
        // functions.
        if (!found_) return;
        std::fputs("  Worst function     : ", out);
        display_write(out, name_.get());
        std::fputs(" (", out);
        display_write(out, path_.get());
        std::fprintf(out, ":%d) -> %s\n", line_, result_ ? complexity_class_to_string(complexity_) : "Unknown");
    }

  private:
    // Class first, then severity: class rank 2 with severity 1 gives 9, which beats class rank 1
    // with severity 3, which gives 7. A function with no result counts as O(1) here, whereas
    // derived_rank puts it below every class.
    static int rank_of(const FunctionReport &f) {
        ComplexityClass c = f.complexity_result != nullptr ? f.complexity_result->complexity : COMPLEXITY_O_1;
        return complexity_class_rank(c) * 4 + static_cast<int>(f.severity);
    }
    bool found_ = false;
    bool lost_ = false;
    int rank_ = 0;
    varnel::OwnedText name_;
    varnel::OwnedText path_;
    int line_ = 0;
    bool result_ = false;
    ComplexityClass complexity_ = COMPLEXITY_O_1;
};

// One file's section: its path, errors and functions (in order, when
// given: indexes into the file's functions). Filtered, a file with nothing
// to show is left out.
void write_file(std::FILE *out, const FileReport *file, bool verbose, int min_severity,
                const std::vector<size_t> *order = nullptr) {
    // Only when filtered. A file with errors is always shown; otherwise it is shown only if at
    // least one function reaches min_severity. Unfiltered, every file is written, even one with no
    // functions.
    if (min_severity >= 0 && file->error_count == 0) {
        bool shown = false;
        for (size_t i = 0; i < file->function_count && !shown; i++) {
            shown = static_cast<int>(file->functions[i]->severity) >= min_severity;
        }
        if (!shown) return;
    }
    std::fputs("\033[1m\033[35m[File]\033[0m \033[1m", out);
    display_write(out, file->path);
    std::fprintf(out, "\033[0m (%d lines)\n", file->line_count);
    for (size_t e = 0; e < file->error_count; e++) {
        std::fputs("  \033[31m[ERROR] ", out);
        display_write(out, file->errors[e]);
        std::fputs("\033[0m\n", out);
    }
    for (size_t k = 0; k < file->function_count; k++) {
        // order maps the display position k to a function index. With none given (the streamed
        // path), functions appear in report order.
        size_t i = order != nullptr ? (*order)[k] : k;
        if (static_cast<int>(file->functions[i]->severity) < min_severity) continue;
        write_function(out, file->functions[i], verbose);
    }
    std::fprintf(out, "\n");
}

// The rank of a derived class (Unknown below every derived one).
int derived_rank(const FunctionReport *f) {
    // Unknown, and a missing result, both rank -1, so any derived class sorts above them.
    ComplexityClass c = f->complexity_result != nullptr ? f->complexity_result->complexity : COMPLEXITY_UNKNOWN;
    return c == COMPLEXITY_UNKNOWN ? -1 : complexity_class_rank(c);
}

double confidence_of(const FunctionReport *f) {
    return f->complexity_result != nullptr ? f->complexity_result->confidence : 0.0;
}

// Whether a comes before b in the order sort asks for (ties: report order,
// which the stable sorts keep).
bool comes_first(const FunctionReport *a, const FunctionReport *b, ReportSort sort) {
    // This must be a strict weak ordering for stable_sort. Equal keys and REPORT_SORT_FILE return
    // false, so the stable sorts keep report order: file sort leaves every index in place.
    switch (sort) {
        case REPORT_SORT_SEVERITY:
            // A higher severity value comes first, with the higher derived class breaking ties.
            if (a->severity != b->severity) return a->severity > b->severity;
            return derived_rank(a) > derived_rank(b);
        case REPORT_SORT_CLASS:
            if (derived_rank(a) != derived_rank(b)) return derived_rank(a) > derived_rank(b);
            return a->severity > b->severity;
        // Longer functions first; equal lengths keep report order.
        case REPORT_SORT_SIZE: return a->line_count > b->line_count;
        case REPORT_SORT_FILE: break;
    }
    return false;
}

// The worst first: severity, then derived class, then confidence, then
// size.
bool worse(const FunctionReport *a, const FunctionReport *b) {
    // Each key only breaks the ties of the one before it. Two warnings that are both O(n^2) are
    // ordered by confidence (0.9 before 0.6), and then by line count.
    if (a->severity != b->severity) return a->severity > b->severity;
    if (derived_rank(a) != derived_rank(b)) return derived_rank(a) > derived_rank(b);
    if (confidence_of(a) != confidence_of(b)) return confidence_of(a) > confidence_of(b);
    return a->line_count > b->line_count;
}

// The N worst functions, each with where it is, its class and bound, and
// the explanation that contributes most.
void write_top(std::FILE *out, const AnalysisReport *report, int top) {
    // Every function of every file, each paired with its file so the path can be printed. The
    // stable sort keeps report order among functions that tie on every key.
    std::vector<std::pair<const FileReport *, const FunctionReport *>> all;
    for (size_t f = 0; f < report->file_count; f++) {
        for (size_t i = 0; i < report->files[f]->function_count; i++) {
            all.emplace_back(report->files[f], report->files[f]->functions[i]);
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return worse(a.second, b.second); });
    // Callers pass top > 0. When top is at least the number of functions, all of them are kept.
    if (all.size() > static_cast<size_t>(top)) all.resize(static_cast<size_t>(top));
    // With no functions at all, not even the heading is printed.
    if (all.empty()) return;
    std::fprintf(out, "\033[1m  Top %zu:\033[0m\n", all.size());
    for (size_t k = 0; k < all.size(); k++) {
        const FunctionReport *function = all[k].second;
        const ComplexityResult *result = function->complexity_result;
        SeverityStyle style = style_of(function->severity);
        std::fprintf(out, "  %2zu. ", k + 1);
        display_write(out, all[k].first->path);
        std::fprintf(out, ":%d ", function->start_line);
        display_write(out, function->name);
        std::fprintf(out, " -> %s%s\033[0m", style.colour,
                     result != nullptr ? complexity_class_to_string(result->complexity) : "Unknown");
        if (result != nullptr && result->bound != nullptr) {
            std::fputs(" (bound ", out);
            display_write(out, result->bound);
            std::fprintf(out, ", confidence %.2f)", result->confidence);
        }
        // Picks the first explanation with the strictly highest class rank, so among equal ranks
        // the earliest one is shown.
        const ComplexityExplanation *heaviest = nullptr;
        for (size_t i = 0; result != nullptr && i < result->explanation_count; i++) {
            const ComplexityExplanation &e = result->explanations[i];
            if (heaviest == nullptr ||
                complexity_class_rank(e.complexity) > complexity_class_rank(heaviest->complexity)) {
                heaviest = &e;
            }
        }
        // An explanation with no description adds nothing, not even the colon.
        if (heaviest != nullptr && heaviest->description != nullptr) {
            std::fputs(": ", out);
            display_write(out, heaviest->description);
        }
        std::fputc('\n', out);
    }
    std::fputc('\n', out);
}

// One line for a quiet run: the summary's counts.
void write_quiet(std::FILE *out, const ReportTotals &totals, int warnings) {
    // warnings is passed in because it counts the functions of warning severity, worked out by
    // warning_functions, not a total from the summary.
    std::fprintf(out, "Varnel: %zu files, %d functions, %d critical, %d warnings, worst %s, %d issues\n",
                 totals.file_count, totals.function_count, totals.critical_count, warnings,
                 complexity_class_to_string(totals.worst_complexity), totals.issue_count);
}

// Adds one for each function whose severity is SEVERITY_WARNING; the bool converts to 0 or 1.
int warning_functions(const FileReport *file) {
    int count = 0;
    for (size_t i = 0; i < file->function_count; i++) count += file->functions[i]->severity == SEVERITY_WARNING;
    return count;
}

// The summary, and the worst function when the functions are filtered.
bool write_summary(std::FILE *out, const AnalysisReport *report, const ReportTotals &totals, const WorstFunction &worst,
                   int min_severity) {
    // Returns false only when filtered and the worst function's name or path could not be copied.
    write_header(out, report, totals);
    if (min_severity >= 0) {
        if (worst.lost()) return false;
        worst.write(out);
        std::fputc('\n', out);
    }
    return true;
}

// min_severity of -1 means unfiltered: write_file, write_suggestions and write_summary all test
// min_severity >= 0 or compare against it.
struct TerminalChoices {
    bool verbose;
    int min_severity;
    ReportSort sort;
    int top;
    bool quiet;
};

TerminalChoices choices_of(const FormatOptions *options) {
    // Null options give the defaults: not verbose, unfiltered, file order, no top list and not
    // quiet.
    if (options == nullptr) return {false, -1, REPORT_SORT_FILE, 0, false};
    return {options->verbose, options->filtered ? static_cast<int>(options->min_severity) : -1, options->sort,
            options->top, options->quiet};
}

bool write_report(std::FILE *out, const AnalysisReport *report, const TerminalChoices &c) {
    ReportTotals totals = analysis_report_totals(report);
    if (c.quiet) {
        int warnings = 0;
        // A quiet run writes its one line and returns, skipping the worst function, the sorting
        // and every file section.
        for (size_t f = 0; f < report->file_count; f++) warnings += warning_functions(report->files[f]);
        write_quiet(out, totals, warnings);
        return true;
    }
    WorstFunction worst;
    // The worst function is only needed, and only printed, when filtered.
    if (c.min_severity >= 0) {
        for (size_t f = 0; f < report->file_count; f++) worst.consider(*report->files[f]);
    }
    if (!write_summary(out, report, totals, worst, c.min_severity)) return false;
    if (c.top > 0) write_top(out, report, c.top);
    // The files in order of their first function under the sort, and the
    // functions of each in that order.
    std::vector<std::vector<size_t>> orders(report->file_count);
    std::vector<size_t> files(report->file_count);
    for (size_t f = 0; f < report->file_count; f++) {
        files[f] = f;
        orders[f].resize(report->files[f]->function_count);
        for (size_t i = 0; i < orders[f].size(); i++) orders[f][i] = i;
        const FileReport *file = report->files[f];
        // Indexes are sorted rather than pointers, because write_file takes positions into the
        // file's functions.
        std::stable_sort(orders[f].begin(), orders[f].end(), [&](size_t a, size_t b) {
            return comes_first(file->functions[a], file->functions[b], c.sort);
        });
    }
    if (c.sort != REPORT_SORT_FILE) {
        std::stable_sort(files.begin(), files.end(), [&](size_t a, size_t b) {
            // Files without functions go after those that have some. Two empty files compare as
            // equal, so they keep report order.
            if (orders[a].empty() || orders[b].empty()) return !orders[a].empty();
            return comes_first(report->files[a]->functions[orders[a][0]], report->files[b]->functions[orders[b][0]],
                               c.sort);
        });
    }
    // Both passes use the same file order, so the suggestion lines follow the order of the file
    // sections.
    for (size_t f : files) write_file(out, report->files[f], c.verbose, c.min_severity, &orders[f]);
    // The heading depends on the totals, so under a filter it can appear with few or no lines
    // below it.
    if (totals.issue_count > 0) {
        std::fputs(kSuggestionsHeading, out);
        for (size_t f : files) write_suggestions(out, report->files[f], c.min_severity);
        std::fprintf(out, "\n");
    }
    return true;
}

// The report a file at a time: the file sections into the first section,
// the suggestion lines into the second.
class TerminalStream final : public varnel::StreamedWriter {
  public:
    // Built only for file order with no top list and not quiet (see new_terminal_stream). Its
    // output matches write_report, which sorts nothing in that case.
    explicit TerminalStream(const FormatOptions &options)
        : verbose_(options.verbose),
          plain_(options.plain),
          min_severity_(options.filtered ? static_cast<int>(options.min_severity) : -1) {}
    size_t section_count() const override { return 2; }
    bool add_file(const FileReport &file, const varnel::Sections &sections) override {
        // As in write_report, the worst function is tracked only when filtered. A file's name and
        // path are copied here, since the file may be released after this call.
        if (min_severity_ >= 0) worst_.consider(file);
        // Section 0 gets the file sections in report order, and section 1 gets their suggestion
        // lines.
        write_file(sections.at(0), &file, verbose_, min_severity_);
        write_suggestions(sections.at(1), &file, min_severity_);
        // False only when a name or path could not be kept for the summary.
        return !worst_.lost();
    }
    bool finish(const AnalysisReport &run, const ReportTotals &totals, const varnel::Sections &sections,
                std::FILE *out) override {
        // In plain mode the summary, the heading and both sections all pass through one strip, so
        // every piece loses its escape sequences the same way.
        varnel::EscapeStrip strip;
        varnel::EscapeStrip *filter = plain_ ? &strip : nullptr;
        // The summary is short: put together in memory, then written.
        char *buffer = nullptr;
        size_t size = 0;
        // POSIX open_memstream grows buffer as the summary is written. Writing to memory first
        // means a failed summary leaves out untouched.
        std::FILE *summary = open_memstream(&buffer, &size);
        if (summary == nullptr) return false;
        bool made = write_summary(summary, &run, totals, worst_, min_severity_);
        // fclose sets buffer and size to their final values. A failed close counts as a failed
        // summary, and buffer is freed by the unique_ptr on every path.
        if (std::fclose(summary) != 0) made = false;
        std::unique_ptr<char, varnel::FreeMalloc> text(buffer);
        if (!made) return false;
        varnel::write_text(text.get(), size, out, filter);
        // Summary first, then the file sections, then the suggestions, in the same order
        // write_report writes them.
        if (!sections.copy(0, out, filter)) return false;
        if (totals.issue_count > 0) {
            varnel::write_text(kSuggestionsHeading, std::strlen(kSuggestionsHeading), out, filter);
            if (!sections.copy(1, out, filter)) return false;
            // The blank line after the suggestions, as write_report writes it. It contains no
            // escape bytes, so it needs no strip.
            std::fputc('\n', out);
        }
        return true;
    }

  private:
    bool verbose_;
    bool plain_;
    int min_severity_;
    WorstFunction worst_;
};

}  // namespace

extern "C" {

// C entry point: returns 0, or -1 when report or stream is null or the report could not be
// written. Null options give coloured output with the defaults from choices_of.
int terminal_write(const AnalysisReport *report, const FormatOptions *options, std::FILE *stream) {
    if (report == nullptr || stream == nullptr) return -1;
    TerminalChoices choices = choices_of(options);
    // Coloured output is written straight to the stream.
    if (options == nullptr || !options->plain) return write_report(stream, report, choices) ? 0 : -1;
    // Without colour: the report rendered, then copied without its escape
    // sequences (texts from the input have their control bytes escaped, so
    // every ESC is one of ours).
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *memory = open_memstream(&buffer, &size);
    if (memory == nullptr) return -1;
    bool made = write_report(memory, report, choices);
    if (std::fclose(memory) != 0) made = false;
    std::unique_ptr<char, varnel::FreeMalloc> text(buffer);
    if (!made) return -1;
    varnel::EscapeStrip strip;
    // The whole text is passed in one call, so no sequence is split between calls.
    strip.write(text.get(), size, stream);
    return 0;
}

// A null report writes nothing and returns 0. Only verbose comes from the caller: every other
// option keeps its default (unfiltered, file order, no top list, coloured). The positional
// initializer must follow the field order of FormatOptions.
int render_terminal(const AnalysisReport *report, bool verbose, const char *output_path) {
    if (report == nullptr) return 0;
    FormatOptions options{verbose,          false, false,   SEVERITY_INFO, COMPLEXITY_O_1,
                          COMPLEXITY_O_1,   false, nullptr, nullptr,       nullptr,
                          REPORT_SORT_FILE, 0,     false,   nullptr};
    // With no path the report goes to stdout, and terminal_write's result is returned as is.
    if (output_path == nullptr) return terminal_write(report, &options, stdout);
    std::FILE *out = std::fopen(output_path, "w");
    if (out == nullptr) return -1;
    terminal_write(report, &options, out);
    // A failed write or close (a full disk) is a failed report too.
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    return failed ? -1 : 0;
}

}  // extern "C"

namespace varnel {

// Sorted, or with a top list, or quiet, the report is written whole.
StreamedWriter *new_terminal_stream(const FormatOptions &options) {
    // Sorting reorders the files, a top list ranks across every file, and quiet needs counts over
    // them all. Each needs the whole report first, so these return null and the report is written
    // whole. nothrow new also gives null when memory runs out.
    if (options.sort != REPORT_SORT_FILE || options.top > 0 || options.quiet) return nullptr;
    return new (std::nothrow) TerminalStream(options);
}

}  // namespace varnel
