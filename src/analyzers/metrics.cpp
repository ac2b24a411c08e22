// Function measures from the source text: a small C lexer, and a reader of
// the body's statements for nesting and cognitive complexity.
#include "analyzers/metrics.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

struct Token {
    std::string_view text;
    int line;
};

bool identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifier_char(char c) { return identifier_start(c) || (c >= '0' && c <= '9'); }

// The tokens of text, and which lines hold code (not only blanks,
// comments and preprocessor lines, which give no tokens either).
class Lexer {
  public:
    Lexer(std::string_view text, int last_line) : text_(text), code_lines_(static_cast<size_t>(last_line) + 2, false) {}

    void run(int last_line) {
        size_t i = 0;
        int line = 1;
        bool line_start = true;
        while (i < text_.size() && line <= last_line) {
            char c = text_[i];
            if (c == '\n') {
                line++;
                line_start = true;
                i++;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                // A page break is a line of its own for pmccabe.
                if (c == '\f' && skipping_ == 0) mark(line);
                i++;
                continue;
            }
            if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '/') {
                while (i < text_.size() && text_[i] != '\n') i++;
                continue;
            }
            if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '*') {
                i += 2;
                while (i + 1 < text_.size() && !(text_[i] == '*' && text_[i + 1] == '/')) {
                    if (text_[i] == '\n') line++;
                    i++;
                }
                i = std::min(text_.size(), i + 2);
                line_start = false;
                continue;
            }
            if (c == '#' && line_start) {
                // A preprocessor line, with its continuations: no code of
                // the function (as pmccabe counts). Of #if ... #else, only
                // the first branch is read, so that braces stay paired.
                directive(i);
                while (i < text_.size() && text_[i] != '\n') {
                    if (text_[i] == '\\' && i + 1 < text_.size() && text_[i + 1] == '\n') {
                        line++;
                        i++;
                    }
                    i++;
                }
                continue;
            }
            if (skipping_ > 0) {
                i++;
                continue;
            }
            mark(line);
            line_start = false;
            size_t start = i;
            int at = line;
            if (identifier_start(c)) {
                while (i < text_.size() && identifier_char(text_[i])) i++;
            } else if (c >= '0' && c <= '9') {
                while (i < text_.size() && (identifier_char(text_[i]) || text_[i] == '.' ||
                                            ((text_[i] == '+' || text_[i] == '-') &&
                                             (text_[i - 1] == 'e' || text_[i - 1] == 'E' || text_[i - 1] == 'p')))) {
                    i++;
                }
            } else if (c == '"' || c == '\'') {
                i++;
                while (i < text_.size() && text_[i] != c && text_[i] != '\n') {
                    if (text_[i] == '\\' && i + 1 < text_.size()) {
                        if (text_[i + 1] == '\n') line++;
                        i++;
                    }
                    i++;
                }
                if (i < text_.size() && text_[i] == c) i++;
            } else {
                i += punctuator_length(i);
            }
            tokens.push_back(Token{text_.substr(start, i - start), at});
        }
    }

    bool code_line(int line) const {
        return line >= 0 && static_cast<size_t>(line) < code_lines_.size() && code_lines_[static_cast<size_t>(line)];
    }

    std::vector<Token> tokens;

  private:
    // Follows #if, #else and #endif: skipping_ counts the levels of a
    // later branch being left out.
    void directive(size_t i) {
        size_t at = i + 1;
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) at++;
        std::string_view rest = text_.substr(at, 6);
        auto starts = [&](std::string_view word) { return rest.substr(0, word.size()) == word; };
        if (starts("if")) {
            depth_++;
            if (skipping_ > 0) skipping_++;
        } else if (starts("else") || starts("elif")) {
            if (skipping_ == 0 && depth_ > 0) skipping_ = 1;
        } else if (starts("endif")) {
            if (depth_ > 0) depth_--;
            if (skipping_ > 0) skipping_--;
        }
    }
    void mark(int line) {
        if (line >= 0 && static_cast<size_t>(line) < code_lines_.size()) code_lines_[static_cast<size_t>(line)] = true;
    }
    size_t punctuator_length(size_t i) const {
        constexpr std::string_view kLong[] = {"<<=", ">>=", "...", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
                                              "&&",  "||",  "+=",  "-=", "*=", "/=", "%=", "&=", "|=", "^=", "##"};
        for (std::string_view p : kLong) {
            if (text_.substr(i, p.size()) == p) return p.size();
        }
        return 1;
    }

    std::string_view text_;
    std::vector<bool> code_lines_;
    int depth_ = 0;
    int skipping_ = 0;
};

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

    bool loop_or_switch(size_t i) const { return is(i, "for") || is(i, "while") || is(i, "do") || is(i, "switch"); }

    // A branch of an if. As clang-tidy counts, a loop or switch that is
    // the branch itself (no braces around it) adds nothing and nests
    // nothing: its body is read at the branch's nesting.
    size_t branch(size_t i, int nesting, int depth) {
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

extern "C" {

bool function_metrics(const char *text, size_t length, int start_line, int end_line, const char *name,
                      FunctionMetrics *out) {
    if (text == nullptr || name == nullptr || out == nullptr || start_line < 1 || end_line < start_line) return false;
    Lexer lexer(std::string_view(text, length), end_line);
    lexer.run(end_line);
    const std::vector<Token> &t = lexer.tokens;
    // The definition: its name followed by '(' on or after its first line.
    size_t at = 0;
    while (at < t.size() && t[at].line < start_line) at++;
    while (at + 1 < t.size() && !(t[at].text == name && t[at + 1].text == "(")) at++;
    if (at + 1 >= t.size() || t[at].line > end_line) return false;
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
    // The body: the next '{' at the top level, to its '}'.
    while (i < t.size() && t[i].text != "{") i++;
    if (i >= t.size()) return false;
    size_t open = i;
    int braces = 0;
    size_t close = open;
    for (; close < t.size(); close++) {
        if (t[close].text == "{") braces++;
        if (t[close].text == "}" && --braces == 0) break;
    }
    if (close >= t.size()) close = t.size() - 1;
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
    *out = m;
    return true;
}

}  // extern "C"
