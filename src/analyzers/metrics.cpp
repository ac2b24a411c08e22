// Function measures from the source text: its tokens, and a reader of the
// body's statements for nesting and cognitive complexity (over the body
// with its macros expanded, when a macro table is given).
#include "analyzers/metrics.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analyzers/c_lexer.h"
#include "analyzers/macro_expansion.h"

namespace {

using varnel::lexing::identifier_start;
using varnel::lexing::Lexer;
using varnel::lexing::Token;

// Reads a body's statements: nesting and cognitive complexity.
class BodyReader {
  public:
    explicit BodyReader(const std::vector<Token> &tokens, size_t end) : t_(tokens), end_(end) {}

    // The block whose '{' is at i; the index after its '}'. nesting is
    // what cognitive complexity adds to a control statement inside, depth
    // how deep the control statements around go.
    size_t block(size_t i, int nesting, int depth = 0) {
        i++;
        while (i < end_ && !is(i, "}")) i = statement(i, nesting, depth);
        return i < end_ ? i + 1 : end_;
    }

    int cognitive = 0;
    int max_nesting = 0;

  private:
    bool is(size_t i, std::string_view text) const { return i < end_ && t_[i].text == text; }

    void deeper(int depth) { max_nesting = std::max(max_nesting, depth); }

    // A GNU statement expression's block, "({ ... })": its statements
    // nest one deeper, as clang-tidy counts them.
    bool statement_expression(size_t i) const { return is(i, "{") && i > 0 && t_[i - 1].text == "("; }

    bool loop_or_switch(size_t i) const { return is(i, "for") || is(i, "while") || is(i, "do") || is(i, "switch"); }

    // A branch of an if. As clang-tidy counts, a loop, switch or goto
    // that is the branch itself (no braces around it) adds nothing and
    // nests nothing: a loop's body is read at the branch's nesting.
    size_t branch(size_t i, int nesting, int depth) {
        if (is(i, "goto")) {
            while (i < end_ && !is(i, ";")) i++;
            return i < end_ ? i + 1 : end_;
        }
        if (!loop_or_switch(i)) return statement(i, nesting, depth);
        return control(i, nesting, depth, false);
    }

    // The parenthesized part at i (a condition); the index after it.
    size_t condition(size_t i, int nesting) {
        if (!is(i, "(")) return i;
        int depth = 0;
        std::string_view last;
        for (; i < end_; i++) {
            std::string_view s = t_[i].text;
            if (statement_expression(i)) {
                i = block(i, nesting + 1) - 1;
                continue;
            }
            if (s == "(") depth++;
            if (s == ")" && --depth == 0) return i + 1;
            expression_token(s, last, nesting, depth <= 1);
        }
        return i;
    }

    // A token of an expression: a ?: counts with its nesting, and so does
    // each change of logical operator in a sequence (parentheses and the
    // commas inside them do not end one; a comma of the expression itself
    // does).
    void expression_token(std::string_view s, std::string_view &last, int nesting, bool outermost) {
        if (s == "?") cognitive += 1 + nesting;
        if (s == "&&" || s == "||") {
            if (s != last) cognitive++;
            last = s;
        }
        if ((s == "," && outermost) || s == ";") last = {};
    }

    size_t if_statement(size_t i, int nesting, int depth, bool else_if) {
        cognitive += else_if ? 1 : 1 + nesting;
        deeper(depth + 1);
        i = condition(i + 1, nesting);
        i = branch(i, nesting + 1, depth + 1);
        if (!is(i, "else")) return i;
        if (is(i + 1, "if")) return if_statement(i + 1, nesting, depth, true);
        cognitive++;
        return branch(i + 1, nesting + 1, depth + 1);
    }

    // A loop or switch at i; counted unless uncounted (a bare branch of an
    // if), its body one level deeper unless uncounted.
    size_t control(size_t i, int nesting, int depth, bool counted) {
        if (counted) cognitive += 1 + nesting;
        int body = counted ? nesting + 1 : nesting;
        deeper(depth + 1);
        if (is(i, "do")) {
            i = statement(i + 1, body, depth + 1);
            if (is(i, "while")) i = condition(i + 1, nesting);
            return is(i, ";") ? i + 1 : i;
        }
        i = condition(i + 1, nesting);
        return statement(i, body, depth + 1);
    }

    size_t statement(size_t i, int nesting, int depth) {
        if (i >= end_) return end_;
        std::string_view s = t_[i].text;
        if (s == "{") return block(i, nesting, depth);
        if (s == "if") return if_statement(i, nesting, depth, false);
        if (loop_or_switch(i)) return control(i, nesting, depth, true);
        if (s == "goto") cognitive++;
        if (s == "case" || s == "default") {
            while (i < end_ && !is(i, ":")) i++;
            return i < end_ ? i + 1 : end_;
        }
        if (identifier_start(s[0]) && is(i + 1, ":") && !is(i + 2, ":")) return i + 2;  // a label
        // An expression or declaration, to its ';'; a block after it (a
        // macro that loops: FOREACH(x) { ... }) belongs to it.
        int parens = 0;
        std::string_view last;
        for (; i < end_; i++) {
            std::string_view x = t_[i].text;
            if (statement_expression(i)) {
                i = block(i, nesting + 1, depth) - 1;
                continue;
            }
            if (x == "(" || x == "[") parens++;
            if (x == ")" || x == "]") parens--;
            if (parens <= 0 && x == ";") return i + 1;
            if (parens <= 0 && x == "}") return i;
            if (parens <= 0 && x == "{") {
                // An initializer keeps to its statement; a block ends it.
                bool initializer = i > 0 && (t_[i - 1].text == "=" || t_[i - 1].text == "," || t_[i - 1].text == "(" ||
                                             t_[i - 1].text == "return");
                if (!initializer) return block(i, nesting, depth);
                int braces = 0;
                for (; i < end_; i++) {
                    if (t_[i].text == "{") braces++;
                    if (t_[i].text == "}" && --braces == 0) break;
                }
                continue;
            }
            expression_token(x, last, nesting, parens <= 0);
        }
        return i;
    }

    const std::vector<Token> &t_;
    size_t end_;
};

}  // namespace

extern "C" {}  // extern "C"

namespace {

constexpr size_t kNotFound = static_cast<size_t>(-1);

// The definition of name: its name followed by '(' from start_line to
// end_line (tokens are in line order); kNotFound when it is not there.
size_t definition(const std::vector<Token> &t, int start_line, int end_line, const char *name) {
    size_t at = static_cast<size_t>(
        std::lower_bound(t.begin(), t.end(), start_line, [](const Token &k, int line) { return k.line < line; }) -
        t.begin());
    while (at + 1 < t.size() && t[at].line <= end_line && !(t[at].text == name && t[at + 1].text == "(")) at++;
    return at + 1 >= t.size() || t[at].line > end_line ? kNotFound : at;
}

// The body after index i: the next '{', to its '}' (or the last token).
bool body_after(const std::vector<Token> &t, size_t i, size_t &open, size_t &close) {
    while (i < t.size() && t[i].text != "{") i++;
    if (i >= t.size()) return false;
    open = i;
    int braces = 0;
    for (close = open; close < t.size(); close++) {
        if (t[close].text == "{") braces++;
        if (t[close].text == "}" && --braces == 0) break;
    }
    if (close >= t.size()) close = t.size() - 1;
    return true;
}

}  // namespace

// A text's tokens, lexed once for all its functions, and its macros.
struct MetricsSource {
    MetricsSource(std::string_view text, int lines) : lexer(text, lines) { lexer.run(lines); }
    ~MetricsSource() { macro_table_free(macros); }
    MetricsSource(const MetricsSource &) = delete;
    MetricsSource &operator=(const MetricsSource &) = delete;

    // The text as written (its first #if branches, as pmccabe reads it),
    // and, with macros, as a compiler sees it: its conditionals decided by
    // the macros.
    Lexer lexer;
    MacroTable *macros = nullptr;
    std::unique_ptr<varnel::lexing::TableChooser> chooser;
    std::unique_ptr<Lexer> compiled;
};

extern "C" {

MetricsSource *metrics_source_create(const char *text, size_t length, const char *path, bool expand_macros) {
    if (text == nullptr) return nullptr;
    int lines = 1;
    for (size_t i = 0; i < length; i++) lines += text[i] == '\n' ? 1 : 0;
    auto *source = new (std::nothrow) MetricsSource(std::string_view(text, length), lines);
    if (source == nullptr) return nullptr;
    if (expand_macros) {
        source->macros = macro_table_create(text, length, path);
        if (source->macros == nullptr) {
            delete source;
            return nullptr;
        }
        source->chooser = std::make_unique<varnel::lexing::TableChooser>(*source->macros);
        source->compiled = std::make_unique<Lexer>(std::string_view(text, length), lines, source->chooser.get());
        source->compiled->run(lines);
    }
    return source;
}

void metrics_source_free(MetricsSource *source) { delete source; }

bool function_metrics(const char *text, size_t length, int start_line, int end_line, const char *name,
                      FunctionMetrics *out) {
    std::unique_ptr<MetricsSource, void (*)(MetricsSource *)> source(
        metrics_source_create(text, length, nullptr, false), metrics_source_free);
    return source != nullptr && metrics_source_function(source.get(), start_line, end_line, name, out);
}

bool metrics_source_function(const MetricsSource *source, int start_line, int end_line, const char *name,
                             FunctionMetrics *out) {
    if (source == nullptr || name == nullptr || out == nullptr || start_line < 1 || end_line < start_line) {
        return false;
    }
    const Lexer &lexer = source->lexer;
    const MacroTable *macros = source->macros;
    const std::vector<Token> &t = lexer.tokens;
    size_t at = definition(t, start_line, end_line, name);
    if (at == kNotFound) return false;
    // The definition's first token: back over its return type and
    // specifiers, to the end of what came before.
    size_t first = at;
    while (first > 0 && t[first - 1].text != ";" && t[first - 1].text != "}" && t[first - 1].text != "{" &&
           t[first - 1].text != ")" && at - first < 16) {
        first--;
    }
    // The parameters: top-level commas of the list, none for () or (void).
    size_t i = at + 1;
    int depth = 0;
    int commas = 0;
    size_t inside = 0;
    for (; i < t.size(); i++) {
        if (t[i].text == "(") depth++;
        if (t[i].text == ")" && --depth == 0) break;
        if (depth == 1 && t[i].text != "(") inside++;
        if (depth == 1 && t[i].text == ",") commas++;
    }
    bool none = inside == 0 || (inside == 1 && t[i - 1].text == "void");
    size_t open = 0;
    size_t close = 0;
    if (!body_after(t, i, open, close)) return false;
    FunctionMetrics m{};
    m.parameters = none ? 0 : commas + 1;
    m.tokens = static_cast<int>(close + 1 - first);
    m.cyclomatic = 1;
    for (size_t k = open; k <= close; k++) {
        std::string_view s = t[k].text;
        if (s == "if" || s == "for" || s == "while" || s == "case" || s == "&&" || s == "||" || s == "?") {
            m.cyclomatic++;
        }
    }
    // From the line after what came before (its page breaks count, as
    // pmccabe counts them) to the closing brace.
    int last_line = t[close].line;
    int from = first > 0 ? t[first - 1].line + 1 : 1;
    for (int line = from; line <= last_line; line++) m.nloc += lexer.code_line(line) ? 1 : 0;
    BodyReader reader(t, close + 1);
    reader.block(open, 0);
    m.cognitive = reader.cognitive;
    m.max_nesting = reader.max_nesting;
    const Lexer *compiled = source->compiled.get();
    size_t c_at = compiled != nullptr ? definition(compiled->tokens, start_line, end_line, name) : kNotFound;
    size_t c_open = 0;
    size_t c_close = 0;
    if (c_at != kNotFound && body_after(compiled->tokens, c_at + 1, c_open, c_close)) {
        // Cognitive complexity as a compiler sees the body: its
        // conditionals decided and its macros expanded.
        std::deque<std::string> made;
        std::vector<Token> body = varnel::lexing::expand(*macros, compiled->tokens, c_open, c_close + 1, made);
        BodyReader expanded(body, body.size());
        expanded.block(0, 0);
        m.cognitive = expanded.cognitive;
    }
    *out = m;
    return true;
}

}  // extern "C"
