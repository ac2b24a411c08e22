// The markup both HTML pages share. Every text taken from the analysed
// input is written escaped, so a file or function name cannot inject markup.
#include "report/html_markup.h"

#include <cstring>

#include "report/findings.h"
#include "util/utf8.h"

namespace varnel::html {

namespace {

// Each entry is printed as one line inside the style element by write_head. The severity and badge
// class names used here must match the strings that severity_class and badge_class return, or the
// boxes lose their colours.
constexpr const char *kStyleSheet[] = {
    "body { font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif; margin: 0; padding: 20px; "
    "background: #f5f5f5; color: #333; }",
    ".container { max-width: 960px; margin: 0 auto; }",
    "h1 { color: #1a73e8; border-bottom: 2px solid #1a73e8; padding-bottom: 10px; }",
    ".summary { background: white; border-radius: 8px; padding: 20px; margin: 20px 0; box-shadow: 0 2px 4px "
    "rgba(0,0,0,0.1); }",
    ".summary-grid { display: grid; grid-template-columns: repeat(auto-fit, minmax(200px, 1fr)); gap: 15px; }",
    ".stat { text-align: center; padding: 15px; background: #f8f9fa; border-radius: 6px; }",
    ".stat-value { font-size: 24px; font-weight: bold; color: #1a73e8; }",
    ".stat-label { font-size: 12px; color: #666; margin-top: 5px; }",
    ".file-section { background: white; border-radius: 8px; padding: 20px; margin: 15px 0; box-shadow: 0 2px 4px "
    "rgba(0,0,0,0.1); }",
    ".file-header { font-size: 18px; font-weight: bold; color: #333; margin-bottom: 15px; }",
    ".function { padding: 10px; margin: 8px 0; border-radius: 4px; border-left: 4px solid #ddd; }",
    ".severity-critical { border-left-color: #d93025; background: #fce8e6; }",
    ".severity-warning { border-left-color: #f9ab00; background: #fef7e0; }",
    ".severity-info { border-left-color: #1a73e8; background: #e8f0fe; }",
    ".func-name { font-weight: bold; font-family: 'Courier New', monospace; }",
    ".complexity { display: inline-block; padding: 2px 8px; border-radius: 3px; font-size: 12px; font-weight: bold; "
    "margin-left: 10px; }",
    ".complexity-high { background: #d93025; color: white; }",
    ".complexity-mid { background: #f9ab00; color: white; }",
    ".complexity-low { background: #1a73e8; color: white; }",
    ".issue { margin: 5px 0; padding: 5px 10px; background: #fff; border-radius: 3px; font-size: 13px; }",
    ".suggestion { color: #1a73e8; font-style: italic; }",
    "footer { text-align: center; color: #999; font-size: 12px; margin-top: 30px; }",
};

// Writes text escaped; quotes too when quotes is set. A byte that is not
// part of a well-formed UTF-8 character is written as U+FFFD, as the JSON
// report writes it.
void put(std::FILE *out, const char *text, bool quotes) {
    // A missing string prints as a visible "(null)" instead of being dereferenced, so an absent
    // report field still gives well-formed output.
    if (text == nullptr) {
        std::fputs("(null)", out);
        return;
    }
    for (const char *p = text; *p != '\0'; p++) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            size_t length = varnel::utf8_sequence_length(reinterpret_cast<const unsigned char *>(p), strnlen(p, 4));
            // A zero length marks the byte as not starting a well-formed character. Only that one
            // byte is replaced, and the loop then moves on by a single byte, so each further stray
            // byte gets its own U+FFFD.
            if (length == 0) {
                // The limit handed to the decoder is at most the four bytes a UTF-8 character can
                // span, and fewer when the terminator comes sooner, so a character cut off by the
                // end of the string is never counted past it.
                std::fputs("\xEF\xBF\xBD", out);
            } else {
                std::fwrite(p, 1, length, out);
                // The loop's own increment supplies the last step. For a three-byte character, p
                // moves 2 here and 1 in the loop, landing on the next character.
                p += length - 1;
            }
            continue;
        }
        // Only ASCII reaches this switch. The three markup characters are always escaped, while
        // the quote characters are escaped only when they could end an attribute value.
        switch (*p) {
            case '&': std::fputs("&amp;", out); break;
            case '<': std::fputs("&lt;", out); break;
            case '>': std::fputs("&gt;", out); break;
            case '"': std::fputs(quotes ? "&quot;" : "\"", out); break;
            case '\'': std::fputs(quotes ? "&#39;" : "'", out); break;
            default: std::fputc(*p, out); break;
        }
    }
}

}  // namespace

// Quotes are escaped as well, which makes this form fit attribute values such as the box id
// written by write_box_heading.
void put_escaped(std::FILE *out, const char *text) { put(out, text, true); }

// Quotes stay literal, so this form is only fit for element content.
void put_text(std::FILE *out, const char *text) { put(out, text, false); }

// Any value other than critical or warning, including an unexpected one, falls through to the info
// style.
const char *severity_class(Severity severity) {
    if (severity == SEVERITY_CRITICAL) return "severity-critical";
    if (severity == SEVERITY_WARNING) return "severity-warning";
    return "severity-info";
}

// Ranks up to 1 give tier 0, ranks 2 and 3 give tier 1, and anything higher gives tier 2. For
// example, rank 3 gives 1 (mid) and rank 5 gives 2 (high). The result is always 0, 1 or 2, which
// is what the two lookup tables below index.
int badge_tier(ComplexityClass c) {
    int rank = complexity_class_rank(c);
    return rank <= 1 ? 0 : rank <= 3 ? 1 : 2;
}

const char *badge_class(ComplexityClass c) {
    constexpr const char *kClasses[] = {"complexity-low", "complexity-mid", "complexity-high"};
    return kClasses[badge_tier(c)];
}

// These colours repeat the badge backgrounds in the stylesheet, keeping any markup that uses them
// inline in step with the CSS classes.
const char *badge_colour(ComplexityClass c) {
    constexpr const char *kColours[] = {"#1a73e8", "#f9ab00", "#d93025"};
    return kColours[badge_tier(c)];
}

// A function with no complexity result is shown as COMPLEXITY_UNKNOWN. The function pointer itself
// must not be null.
ComplexityClass function_class(const FunctionReport *function) {
    return function->complexity_result != nullptr ? function->complexity_result->complexity : COMPLEXITY_UNKNOWN;
}

// Opens html, head and body, and leaves body open. The extra rules follow the shared ones, so an
// extra rule with the same specificity overrides a shared one. Both sets are printed verbatim,
// without escaping.
void write_head(std::FILE *out, std::span<const char *const> extra) {
    std::fputs("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n", out);
    std::fputs("<meta charset=\"UTF-8\">\n", out);
    std::fputs("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n", out);
    std::fputs("<title>Varnel Analysis Report</title>\n", out);
    std::fputs("<style>\n", out);
    for (const char *rule : kStyleSheet) std::fprintf(out, "  %s\n", rule);
    for (const char *rule : extra) std::fprintf(out, "  %s\n", rule);
    std::fputs("</style>\n</head>\n<body>\n", out);
}

// Opens the container div that write_footer closes. The summary block is opened and closed here,
// and its four figures come from the analysis helpers over the whole report.
void write_top(std::FILE *out, const AnalysisReport *report) {
    std::fputs("<div class=\"container\">\n", out);
    std::fputs("<h1>Varnel Analysis Report</h1>\n", out);
    std::fputs("<p>Generated: ", out);
    put_escaped(out, report->timestamp);
    std::fputs(" | Version: ", out);
    put_escaped(out, report->version);
    std::fprintf(out, " | Time: %.1f ms</p>\n", report->duration_ms);
    std::fputs("<div class=\"summary\">\n", out);
    std::fputs("<h2>Summary</h2>\n", out);
    std::fputs("<div class=\"summary-grid\">\n", out);
    std::fprintf(
        out, "  <div class=\"stat\"><div class=\"stat-value\">%d</div><div class=\"stat-label\">Files</div></div>\n",
        static_cast<int>(report->file_count));
    std::fprintf(
        out,
        "  <div class=\"stat\"><div class=\"stat-value\">%d</div><div class=\"stat-label\">Functions</div></div>\n",
        analysis_total_functions(report));
    std::fprintf(out,
                 "  <div class=\"stat\"><div class=\"stat-value\">%s</div><div class=\"stat-label\">Worst "
                 "Complexity</div></div>\n",
                 complexity_class_to_string(analysis_worst_complexity(report)));
    std::fprintf(
        out, "  <div class=\"stat\"><div class=\"stat-value\">%d</div><div class=\"stat-label\">Issues</div></div>\n",
        analysis_total_issues(report));
    std::fputs("</div></div>\n", out);
}

// Opens a function box and leaves it open, so the caller appends derivation, fields and findings
// before closing the div. An id is escaped because it is an attribute value, and is omitted when
// null. The line span prints like "(L10-24, 15 lines)".
void write_box_heading(std::FILE *out, const FunctionReport *function, const char *id) {
    ComplexityClass c = function_class(function);
    if (id != nullptr) {
        std::fprintf(out, "<div class=\"function %s\" id=\"", severity_class(function->severity));
        put_escaped(out, id);
        std::fputs("\">\n", out);
    } else {
        std::fprintf(out, "<div class=\"function %s\">\n", severity_class(function->severity));
    }
    std::fputs("  <span class=\"func-name\">", out);
    put_escaped(out, function->name);
    std::fputs("</span>", out);
    std::fprintf(out, "  <span class=\"complexity %s\">%s</span>\n", badge_class(c), complexity_class_to_string(c));
    std::fputs("  <span style=\"font-size:12px;color:#666;\">", out);
    std::fprintf(out, "(L%d-%d, %d lines)</span>\n", function->start_line, function->end_line, function->line_count);
}

// Confidence is rounded to two places, so 0.857 prints as 0.86. The recurrence part is added only
// when one exists.
void write_bound(std::FILE *out, const ComplexityResult *result) {
    std::fputs("O(", out);
    put_escaped(out, result->bound);
    std::fprintf(out, "), confidence %.2f", result->confidence);
    if (result->recurrence != nullptr) {
        std::fputs("; ", out);
        put_escaped(out, result->recurrence);
    }
}

void write_derivation(std::FILE *out, const ComplexityResult *result) {
    // Without a result or a bound, nothing is written at all. An empty explanation list still
    // produces an empty ul.
    if (result == nullptr || result->bound == nullptr) return;
    std::fputs("  <div class=\"derivation\" style=\"margin-top:6px;font-size:13px;\">", out);
    write_bound(out, result);
    std::fputs("\n    <ul style=\"margin:4px 0 0 18px;padding:0;\">\n", out);
    for (size_t i = 0; i < result->explanation_count; i++) {
        std::fprintf(out, "      <li>L%d: ", result->explanations[i].line);
        put_escaped(out, result->explanations[i].description);
        std::fputs("</li>\n", out);
    }
    std::fputs("    </ul>\n  </div>\n", out);
}

void write_fields(std::FILE *out, const FunctionReport *function) {
    // With no fields, no wrapper div is emitted. Otherwise the label and text pairs are joined by
    // "; " on one line.
    if (function->field_count == 0) return;
    std::fputs("  <div class=\"fields\" style=\"margin-top:6px;font-size:13px;\">", out);
    for (size_t i = 0; i < function->field_count; i++) {
        if (i > 0) std::fputs("; ", out);
        put_escaped(out, function->fields[i].label);
        std::fputs(": ", out);
        put_escaped(out, function->fields[i].text);
    }
    std::fputs("</div>\n", out);
}

// Two passes over the same findings. Anti-pattern findings come first, with rule id, message and
// suggestion, and then recursion and estimate findings follow as message-only lines. As a result
// the order follows family rather than index.
void write_box_findings(std::FILE *out, const FunctionReport *function) {
    size_t count = function_finding_count(function);
    bool opened = false;
    for (size_t i = 0; i < count; i++) {
        // Every index starts from a zeroed Finding. Any finding that fails to load or is
        // suppressed is skipped in both passes.
        Finding finding{};
        if (function_finding_at(function, i, &finding) != 0 || finding.suppressed ||
            finding_family(&finding) != RULE_ANTI_PATTERN) {
            continue;
        }
        // The wrapper opens only at the first matching finding, so a function with no anti-pattern
        // findings gets no empty div.
        if (!opened) std::fputs("  <div style=\"margin-top:8px;\">\n", out);
        opened = true;
        std::fputs("    <div class=\"issue\">", out);
        std::fputs("<strong>\u26a0 ", out);
        put_escaped(out, finding.rule_id);
        std::fprintf(out, "</strong> (L%d): ", finding.start_line);
        put_escaped(out, finding.message);
        std::fputs("<br>", out);
        std::fputs("    <span class=\"suggestion\">\U0001F4A1 ", out);
        put_escaped(out, finding.suggestion);
        std::fputs("</span>", out);
        std::fputs("</div>\n", out);
    }
    if (opened) std::fputs("  </div>\n", out);
    // The second pass is not wrapped and needs no open or close tracking.
    for (size_t i = 0; i < count; i++) {
        Finding finding{};
        if (function_finding_at(function, i, &finding) != 0 || finding.suppressed) continue;
        RuleFamily family = finding_family(&finding);
        if (family != RULE_RECURSION && family != RULE_ESTIMATE) continue;
        std::fputs("  <div class=\"issue\">\u26a0 ", out);
        put_escaped(out, finding.message);
        std::fputs("</div>\n", out);
    }
}

// Only the container div from write_top is closed here. The body and html elements opened by
// write_head are left for the caller to close.
void write_footer(std::FILE *out, const AnalysisReport *report) {
    std::fputs("<footer>Varnel v", out);
    put_escaped(out, report->version);
    std::fputs("</footer>\n", out);
    std::fputs("</div>\n", out);
}

}  // namespace varnel::html
