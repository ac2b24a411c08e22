// What the two HTML pages share: escaping, the head with its style sheet,
// the title and summary grid, and the parts of a function box.
#ifndef VARNEL_REPORT_HTML_MARKUP_H
#define VARNEL_REPORT_HTML_MARKUP_H

#include <cstdio>
#include <span>

#include "report/report.h"

namespace varnel::html {

// Writes text with the five HTML-significant characters escaped; "(null)"
// for null.
void put_escaped(std::FILE *out, const char *text);

// Writes text for an element's content: '&', '<' and '>' escaped; "(null)"
// for null.
void put_text(std::FILE *out, const char *text);

// "severity-critical", "severity-warning" or "severity-info".
const char *severity_class(Severity severity);

// The badge a class gets: 0 for ranks 0 and 1, 1 for 2 and 3, 2 above.
int badge_tier(ComplexityClass c);

// The badge's CSS class: "complexity-low", "complexity-mid" or
// "complexity-high".
const char *badge_class(ComplexityClass c);

// The badge's background colour, for drawings in the badge colours.
const char *badge_colour(ComplexityClass c);

// The class of the function's estimate; Unknown without one.
ComplexityClass function_class(const FunctionReport *function);

// From the doctype to the opened body: the head, its style sheet and then
// the lines of extra (each written as one more rule).
void write_head(std::FILE *out, std::span<const char *const> extra);

// The container's opening, the title, the generation line and the summary
// grid.
void write_top(std::FILE *out, const AnalysisReport *report);

// The box's opening tag (with id when it is not null) and its heading: the
// name, the badge and the line span.
void write_box_heading(std::FILE *out, const FunctionReport *function, const char *id);

// "O(bound), confidence c", then "; recurrence" when there is one; result
// has a bound.
void write_bound(std::FILE *out, const ComplexityResult *result);

// The function's fields, one line; nothing without fields.
void write_fields(std::FILE *out, const FunctionReport *function);

// Where a bound was derived: the bound line and the explanations under
// it. Nothing without a bound.
void write_derivation(std::FILE *out, const ComplexityResult *result);

// The anti-pattern block (when there is a match), then one line per warning.
void write_box_findings(std::FILE *out, const FunctionReport *function);

// The footer and the container's end.
void write_footer(std::FILE *out, const AnalysisReport *report);

}  // namespace varnel::html

#endif
