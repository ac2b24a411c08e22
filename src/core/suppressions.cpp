// Ignore comments in the source, and what they cover.
#include "core/suppressions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "analyzers/rules.h"
#include "report/findings.h"

namespace varnel {

namespace {

// The quick search in apply_ignore_comments uses this text to skip all parsing when a source has
// no marker.
constexpr std::string_view kMarker = "varnel-ignore";

// One ignore comment: the line it sits on, the rule ids after its colon, and whether it covered
// anything, so that comments covering nothing can be reported.
struct Ignore {
    int line;
    std::vector<std::string> rules;  // none: every rule
    bool used = false;

    // An empty list matches every rule; otherwise ids match exactly, so "a, b" covers "b" but not
    // "bc".
    bool covers(std::string_view rule) const {
        if (rules.empty()) return true;
        for (const std::string &r : rules) {
            if (r == rule) return true;
        }
        return false;
    }
};

bool id_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The ignore comments of the text, in line order: a marker inside a
// comment (a string literal holding one does not count), then, after a
// colon, the rule ids separated by commas.
std::vector<Ignore> ignores_of(std::string_view text) {
    std::vector<Ignore> found;
    int line = 1;
    // Line comments, strings and character literals all end at a line feed; only block comments
    // run across lines.
    enum { code, line_comment, block_comment, string, character } state = code;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n') {
            line++;
            if (state == line_comment || state == string || state == character) state = code;
            continue;
        }
        switch (state) {
            case code:
                if (c == '/' && next == '/') {
                    state = line_comment;
                    i++;
                } else if (c == '/' && next == '*') {
                    state = block_comment;
                    i++;
                } else if (c == '"') {
                    state = string;
                } else if (c == '\'') {
                    state = character;
                }
                continue;
            case string:
            case character:
                // The escaped character is skipped, so \" inside a string does not end it.
                if (c == '\\') {
                    i++;
                } else if ((state == string && c == '"') || (state == character && c == '\'')) {
                    state = code;
                }
                continue;
            case block_comment:
                if (c == '*' && next == '/') {
                    state = code;
                    i++;
                    continue;
                }
                // Only text inside a comment falls through to the marker check below.
                break;
            case line_comment: break;
        }
        // The marker must stand alone: an identifier character before it, or an identifier
        // character or hyphen after it, rejects it, as in "xvarnel-ignore" or "varnel-ignore-all".
        if (text.substr(i, kMarker.size()) != kMarker || (i > 0 && id_char(text[i - 1])) ||
            (i + kMarker.size() < text.size() &&
             (id_char(text[i + kMarker.size()]) || text[i + kMarker.size()] == '-'))) {
            continue;
        }
        Ignore ignore{line, {}};
        size_t at = i + kMarker.size();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
        // "varnel-ignore: a, b" gives {a, b}, and the first character that is not an id ends the
        // list. "varnel-ignore:" with no id keeps the list empty, so it covers every rule.
        if (at < text.size() && text[at] == ':') {
            at++;
            for (;;) {
                while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
                size_t start = at;
                while (at < text.size() && id_char(text[at])) at++;
                if (at == start) break;
                ignore.rules.emplace_back(text.substr(start, at - start));
                while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
                if (at >= text.size() || text[at] != ',') break;
                at++;
            }
        }
        found.push_back(std::move(ignore));
        // Scanning resumes after the parsed text, since the loop's i++ lands on at. The marker is
        // never empty, so at is always past i.
        i = at > i ? at - 1 : i;
    }
    return found;
}

// An ignore on line or the line before that covers rule; marked used.
bool covered(std::vector<Ignore> &ignores, int line, std::string_view rule) {
    bool any = false;
    for (Ignore &ignore : ignores) {
        // Every matching ignore is marked used, not only the first, so two ignores on the same
        // line both count as used.
        if ((ignore.line == line || ignore.line == line - 1) && ignore.covers(rule)) {
            ignore.used = true;
            any = true;
        }
    }
    return any;
}

}  // namespace

bool apply_ignore_comments(const char *text, size_t length, FileReport *file) {
    // Without a marker nothing is changed and the call counts as a success.
    if (text == nullptr || file == nullptr || std::string_view(text, length).find(kMarker) == std::string_view::npos) {
        return true;
    }
    std::vector<Ignore> ignores = ignores_of(std::string_view(text, length));
    for (size_t f = 0; f < file->function_count; f++) {
        FunctionReport *function = file->functions[f];
        size_t count = function_finding_count(function);
        // Slot 0 holds the complexity rating and slot i + 1 holds finding i, which is why there
        // are count + 1 slots.
        std::vector<bool> marks(count + 1, false);
        bool any = false;
        // The line before the function covers all of it; the rating is at
        // the function's first line.
        marks[0] = covered(ignores, function->start_line, VARNEL_RULE_COMPLEXITY);
        any = marks[0];
        for (size_t i = 0; i < count; i++) {
            Finding finding{};
            // A finding that cannot be fetched stays unmarked.
            if (function_finding_at(function, i, &finding) != 0) continue;
            // An ignore on the function's first line or the line before it covers findings
            // anywhere in the function.
            bool whole = covered(ignores, function->start_line, finding.rule_id);
            bool here = covered(ignores, finding.start_line, finding.rule_id);
            marks[i + 1] = whole || here;
            any = any || marks[i + 1];
        }
        // Functions with nothing covered keep whatever suppressed array they already had.
        if (!any) continue;
        auto *flags = static_cast<bool *>(std::calloc(count + 1, sizeof(bool)));
        // On failure, functions handled earlier keep their new flags.
        if (flags == nullptr) return false;
        for (size_t i = 0; i <= count; i++) flags[i] = marks[i];
        std::free(function->suppressed);
        function->suppressed = flags;
        function->suppressed_count = count + 1;
    }
    // The unused lines come out in text order, because the ignores were found in that order.
    size_t unused = 0;
    for (const Ignore &ignore : ignores) unused += !ignore.used;
    // When every ignore was used, any earlier unused_ignores list is left as it was.
    if (unused == 0) return true;
    auto *lines = static_cast<int *>(std::calloc(unused, sizeof(int)));
    if (lines == nullptr) return false;
    size_t at = 0;
    for (const Ignore &ignore : ignores) {
        if (!ignore.used) lines[at++] = ignore.line;
    }
    std::free(file->unused_ignores);
    file->unused_ignores = lines;
    file->unused_ignore_count = unused;
    return true;
}

}  // namespace varnel
