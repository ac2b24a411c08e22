// The macros of a file and of the headers it includes by a quoted path,
// and their expansion in a run of tokens.
#include "analyzers/macro_table.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analyzers/c_lexer.h"
#include "analyzers/macro_expansion.h"
#include "input/source_loader.h"
#include "util/growth.h"

using varnel::lexing::identifier_char;
using varnel::lexing::identifier_start;
using varnel::lexing::Token;

namespace {

// A macro as defined. Its name, parameters and text are views into a line kept in
// MacroTable::texts, and body and lexed are mutable so a const table can lex the replacement the
// first time an expansion asks for it.
struct Macro {
    std::string_view name;
    bool function_like;
    bool variadic;
    std::vector<std::string_view> params;
    // Its replacement as written, and its tokens once an expansion needs
    // them (most of a header's macros a file never uses).
    std::string_view text;
    mutable std::vector<Token> body;
    mutable bool lexed;
};

// The deepest chain of includes followed, and the most tokens one
// expansion makes.
constexpr int kIncludeDepth = 8;
// Once an expansion's output holds this many tokens, Expander::run stops expanding names and
// copies every remaining token as it stands.
constexpr size_t kExpansionTokens = 100000;

// A definition line given to define once scanning ends. Its #expr goes through substitute like any
// other, so it becomes an empty string literal token.
constexpr std::string_view kLibraryAssert =
    "assert(expr) ((void) sizeof ((expr) ? 1 : 0), __extension__ ({ if (expr) ; else "
    "__assert_fail (#expr, __FILE__, __LINE__, __ASSERT_FUNCTION); }))";

// An all-blank or empty input gives an empty view rather than a view at its end; for example, "
// x" gives "x" and "  " gives "".
std::string_view skip_blanks(std::string_view s) {
    size_t at = s.find_first_not_of(" \t");
    return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

// The longest run of identifier characters at the start, which is empty when the first character
// is not one. Callers that need a name also check identifier_start, which rejects a run that
// begins with a digit.
std::string_view word_at(std::string_view s) {
    size_t end = 0;
    while (end < s.size() && identifier_char(s[end])) end++;
    return s.substr(0, end);
}

}  // namespace

// The texts are held in a deque because emplace_back there never moves the strings already kept,
// so the string_views in macros, Macro bodies and tokens stay valid.
struct MacroTable {
    // The texts the tokens point into: headers, definitions, and the
    // replacements lexed when first used.
    mutable std::deque<std::string> texts;
    // Keys are views into texts. The first definition of a name wins until an #undef erases it.
    std::unordered_map<std::string_view, Macro> macros;
    // The header paths already scanned. A path is read at most once, which also ends include
    // cycles.
    std::unordered_set<std::string> read;
    // Set by an #include <assert.h> line in a region that is read, even when includes are not
    // followed.
    bool assert_included = false;

    void define(std::string_view line) {
        // The names and parameters point into the kept line.
        std::string_view rest = skip_blanks(texts.emplace_back(line));
        std::string_view name = word_at(rest);
        // A name that is empty, starts with a digit or is already defined leaves the table as it
        // was.
        if (name.empty() || !identifier_start(name[0]) || macros.count(name) != 0) return;
        rest = rest.substr(name.size());
        Macro macro{};
        macro.name = name;
        // A macro is function-like only when '(' comes right after the name, as in C. "#define F
        // (x)" is object-like with the text " (x)".
        if (!rest.empty() && rest[0] == '(') {
            macro.function_like = true;
            // The list ends at the first ')'. With no ')', the macro is not recorded at all.
            size_t close = rest.find(')');
            if (close == std::string_view::npos) return;
            std::string_view list = rest.substr(1, close - 1);
            rest = rest.substr(close + 1);
            // For example, "(a, b...)" gives the params a and b and sets variadic, while "(...)"
            // gives variadic with no params.
            while (!(list = skip_blanks(list)).empty()) {
                if (list.substr(0, 3) == "...") {
                    macro.variadic = true;
                    break;
                }
                std::string_view param = word_at(list);
                // A character that cannot start a parameter ends the list, keeping the ones read
                // so far.
                if (param.empty()) break;
                macro.params.push_back(param);
                list = skip_blanks(list.substr(param.size()));
                if (list.substr(0, 3) == "...") {
                    macro.variadic = true;
                    break;
                }
                if (!list.empty() && list[0] == ',') list = list.substr(1);
            }
        }
        // The text keeps its leading blanks. A condition trims them, and the lexer skips them.
        macro.text = rest;
        macros.emplace(name, std::move(macro));
    }

    // Where a conditional stands: whether its current branch is read, and
    // whether one of its branches was.
    struct Branch {
        // Whether lines in the current branch are read.
        bool active;
        // Whether a branch was read; once set, every later #elif or #else stays off.
        bool taken;
    };

    // Follows #if, #ifdef, #ifndef, #elif, #else and #endif; false for
    // another directive. A condition is decided by the macros defined so
    // far (an unknown name is 0); one it cannot decide takes the first
    // branch alone.
    bool conditional(std::string_view directive, std::string_view rest, std::vector<Branch> &branches) {
        // Whether the region around this conditional is read. The top level is always read.
        bool outer = branches.empty() || branches.back().active;
        // An undecidable condition counts as true. Inside a region that is not read, taken is set
        // so that no later branch of this conditional turns on.
        auto open = [&](std::optional<bool> truth) {
            bool on = outer && truth.value_or(true);
            branches.push_back(Branch{on, !outer || on});
        };
        if (directive == "ifdef" || directive == "ifndef") {
            bool defined = macros.count(word_at(skip_blanks(rest))) != 0;
            open(directive == "ifdef" ? defined : !defined);
        } else if (directive == "if") {
            // Inside a region that is not read, the condition is not evaluated.
            open(outer ? condition(rest) : std::optional<bool>(false));
        } else if (directive == "elif" || directive == "else") {
            // A stray #elif or #else is still consumed as a conditional, so it is never taken as
            // another directive.
            if (branches.empty()) return true;
            Branch &b = branches.back();
            // The enclosing conditional's branch; at the top level it counts as read.
            bool parent = branches.size() < 2 || branches[branches.size() - 2].active;
            if (b.taken || !parent) {
                b.active = false;
            } else {
                // #else turns on when no branch was taken. An #elif that cannot be decided counts
                // as false, unlike a first #if.
                b.active = directive == "else" || condition(rest).value_or(false);
                b.taken = b.active;
            }
        } else if (directive == "endif") {
            // A stray #endif is ignored.
            if (!branches.empty()) branches.pop_back();
        } else {
            return false;
        }
        return true;
    }

    // The truth of a #if condition; none when it cannot be told.
    std::optional<bool> condition(std::string_view text) const {
        // Kept in texts because the tokens are views into it. The dummy "_" is token 0, so the
        // expression starts at 1.
        std::string &kept = texts.emplace_back("_ ");
        kept.append(text);
        varnel::lexing::Lexer lexer(kept, 1);
        lexer.run(1);
        Condition c{lexer.tokens, 1, *this};
        std::optional<long long> value = c.expression();
        // Every token must be used. For example, "1 2" leaves the token "2", so the result is
        // none.
        if (!value || c.at != lexer.tokens.size()) return std::nullopt;
        return *value != 0;
    }

    // A #if expression over integers: defined, !, unary -, *, /, %, +, -,
    // comparisons, &&, || and parentheses; a name stands for its macro's
    // number, 0 when it is not defined.
    struct Condition {
        const std::vector<Token> &t;
        size_t at;
        const MacroTable &table;

        bool is(std::string_view s) const { return at < t.size() && t[at].text == s; }
        std::optional<long long> expression() { return binary(0); }
        // Levels run from 0 (||) up to 5 (* / %), and 6 reads a unary, so each level binds tighter
        // than the one below it. Operators at the same level fold left. For example, "1 + 2 * 3":
        // level 4 reads 1, sees +, and level 5 returns 6, which gives 7.
        std::optional<long long> binary(int level) {
            // Rows are padded with empty views, and the empty check below skips that padding.
            static constexpr std::string_view kLevels[][6] = {
                {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};
            if (level == 6) return unary();
            std::optional<long long> left = binary(level + 1);
            while (left) {
                std::string_view op;
                for (std::string_view o : kLevels[level]) {
                    if (!o.empty() && is(o)) op = o;
                }
                if (op.empty()) break;
                at++;
                std::optional<long long> right = binary(level + 1);
                // A right side that cannot be told makes the whole expression none, even after ||
                // or &&, since both sides are always parsed.
                if (!right) return std::nullopt;
                long long a = *left;
                long long b = *right;
                // Division or remainder by zero cannot be told.
                if ((op == "/" || op == "%") && b == 0) return std::nullopt;
                left = op == "||"   ? (a || b)
                       : op == "&&" ? (a && b)
                       : op == "==" ? (a == b)
                       : op == "!=" ? (a != b)
                       : op == "<"  ? (a < b)
                       : op == ">"  ? (a > b)
                       : op == "<=" ? (a <= b)
                       : op == ">=" ? (a >= b)
                       : op == "+"  ? a + b
                       : op == "-"  ? a - b
                       : op == "*"  ? a * b
                       : op == "/"  ? a / b
                                    : a % b;
            }
            return left;
        }
        // Running out of tokens cannot be told.
        std::optional<long long> unary() {
            if (at >= t.size()) return std::nullopt;
            std::string_view s = t[at].text;
            if (s == "!" || s == "-") {
                at++;
                std::optional<long long> v = unary();
                if (!v) return v;
                // Recursive, so "!!X" and "- -1" read as expected.
                return s == "!" ? !*v : -*v;
            }
            if (s == "(") {
                at++;
                std::optional<long long> v = expression();
                if (!is(")")) return std::nullopt;
                at++;
                return v;
            }
            // Both "defined X" and "defined(X)" are accepted. The name is looked up as its token
            // text.
            if (s == "defined") {
                at++;
                bool paren = is("(");
                if (paren) at++;
                if (at >= t.size()) return std::nullopt;
                bool defined = table.macros.count(t[at].text) != 0;
                at++;
                if (paren && !is(")")) return std::nullopt;
                if (paren) at++;
                return defined ? 1 : 0;
            }
            // The token is consumed before it is judged. An operator or string here gives none.
            at++;
            if (s[0] >= '0' && s[0] <= '9') return number(s);
            if (!identifier_start(s[0])) return std::nullopt;
            auto found = table.macros.find(s);
            // An unknown name is 0, as C's preprocessor reads it.
            if (found == table.macros.end()) return 0;
            // A macro: its replacement if that is a plain number.
            std::string_view body = skip_blanks(found->second.text);
            while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.remove_suffix(1);
            // An empty or function-like macro cannot be told. For example, "#define FOO" followed
            // by "#if FOO" gives none, and conditional then takes the first branch.
            if (body.empty() || found->second.function_like) return std::nullopt;
            // A replacement that is not a plain number, such as "(1)" or "OTHER", gives none;
            // replacements are not expanded further.
            return number(body);
        }
        // Hex needs "0x" and at least one more character; every other number is read as decimal.
        // For example, "0x1F" is 31 and "12UL" is 12.
        static std::optional<long long> number(std::string_view s) {
            long long v = 0;
            size_t i = 0;
            int base = 10;
            if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
                base = 16;
                i = 2;
            }
            size_t digits = 0;
            for (; i < s.size(); i++, digits++) {
                char c = s[i];
                int d = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
                if (d < 0 || d >= base) break;
                // Past 2^50, reading another digit gives none. This keeps v * 16 + 15 far inside
                // long long.
                if (v > (1LL << 50)) return std::nullopt;
                v = v * base + d;
            }
            // Suffixes (u, l) are allowed; anything else is no number.
            for (; i < s.size(); i++) {
                if (s[i] != 'u' && s[i] != 'U' && s[i] != 'l' && s[i] != 'L') return std::nullopt;
            }
            // digits counts only valid digits, so "0x" alone or "u" gives none.
            return digits > 0 ? std::optional<long long>(v) : std::nullopt;
        }
    };

    // The directives of text (its path's folder for quoted includes):
    // definitions, and the headers they include, depth deep. Only a
    // directive's line is copied (with its continuations joined).
    void scan(std::string_view text, const std::string &folder, int depth) {
        // The text is read a line at a time. branches is local, so each file's conditionals stand
        // apart from the file that includes it.
        size_t at = 0;
        bool in_comment = false;
        std::vector<Branch> branches;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view view = text.substr(at, end - at);
            size_t next = end + 1;
            if (in_comment) {
                size_t close = view.find("*/");
                if (close != std::string_view::npos) in_comment = false;
                view = close == std::string_view::npos ? std::string_view() : view.substr(close + 2);
            }
            // A comment left open on this line goes on below it.
            for (size_t k = 0; k + 1 < view.size(); k++) {
                if (view[k] == '/' && view[k + 1] == '/') break;
                if (view[k] == '/' && view[k + 1] == '*') {
                    size_t close = view.find("*/", k + 2);
                    if (close == std::string_view::npos) {
                        in_comment = true;
                        break;
                    }
                    k = close + 1;
                }
            }
            std::string_view rest = skip_blanks(view);
            // Only lines whose first non-blank character is '#' matter.
            if (rest.empty() || rest[0] != '#') {
                at = next;
                continue;
            }
            std::string line(rest);
            // A trailing '\r' is dropped, and a trailing backslash becomes a blank with the next
            // line joined on. For example, "#define A 1 \" followed by "+ 2" gives "#define A 1  +
            // 2".
            while (!line.empty() && (line.back() == '\r' || line.back() == '\\') && next < text.size()) {
                if (line.back() == '\r') {
                    line.pop_back();
                    continue;
                }
                line.back() = ' ';
                size_t more = text.find('\n', next);
                if (more == std::string_view::npos) more = text.size();
                line.append(text.substr(next, more - next));
                next = more + 1;
            }
            at = next;
            // Blanks after '#' are allowed, as in "#  define".
            rest = skip_blanks(std::string_view(line).substr(1));
            std::string_view directive = word_at(rest);
            rest = rest.substr(directive.size());
            // Conditionals are followed even in regions that are not read, so that their nesting
            // stays matched.
            if (conditional(directive, rest, branches)) continue;
            if (!branches.empty() && !branches.back().active) continue;
            if (directive == "define") {
                // rest points into the local line, so define copies it into texts before keeping
                // views.
                define(rest);
            } else if (directive == "undef") {
                macros.erase(word_at(skip_blanks(rest)));
            } else if (directive == "include") {
                rest = skip_blanks(rest);
                // This is recorded before the depth and folder checks. Angle-bracket includes are
                // never followed.
                if (rest.substr(0, 10) == "<assert.h>") assert_included = true;
                // A table made without a path has no folder, and then reads no headers.
                if (depth >= kIncludeDepth || folder.empty()) continue;
                size_t close = rest.size() > 1 && rest[0] == '"' ? rest.find('"', 1) : std::string_view::npos;
                if (close != std::string_view::npos)
                    include(folder + "/" + std::string(rest.substr(1, close - 1)), depth);
            }
        }
    }

    void include(const std::string &path, int depth) {
        // The number of headers is capped, and a path already in read, including the main file's
        // own path, is skipped.
        if (read.size() >= MACRO_TABLE_HEADERS || !read.insert(path).second) return;
        varnel::Owned<Source, source_free> source(source_load(path.c_str()));
        if (!source) return;
        // Copied into texts, so scan's views into it stay valid.
        std::string &text = texts.emplace_back(source->text, source->length);
        size_t slash = path.rfind('/');
        // The header's own folder is used for the quoted includes inside it.
        scan(text, slash == std::string::npos ? "." : path.substr(0, slash), depth + 1);
    }
};

namespace varnel::lexing {

// Any directive other than ifdef or ifndef is evaluated as an expression on rest. An #else or
// #endif with nothing after it gives none.
std::optional<bool> condition_truth(const MacroTable &table, std::string_view directive, std::string_view rest) {
    if (directive == "ifdef" || directive == "ifndef") {
        bool defined = table.macros.count(word_at(skip_blanks(rest))) != 0;
        return directive == "ifdef" ? defined : !defined;
    }
    return table.condition(rest);
}

namespace {

// The tokens of a macro's replacement, lexed when first asked for (a dummy
// first token keeps a leading '#' from reading as a directive).
const std::vector<Token> &body_of(const MacroTable &table, const Macro &macro) {
    // lexed is set first, and the dummy token is dropped from what is kept.
    if (!macro.lexed) {
        macro.lexed = true;
        std::string &kept = table.texts.emplace_back("_ ");
        kept.append(macro.text);
        Lexer lexer(kept, 1);
        lexer.run(1);
        macro.body.assign(lexer.tokens.begin() + (lexer.tokens.empty() ? 0 : 1), lexer.tokens.end());
    }
    return macro.body;
}

// Expands a run of tokens. active_ holds the names whose expansions are being read, and those
// names are copied rather than expanded again.
class Expander {
  public:
    Expander(const MacroTable &table, std::deque<std::string> &store) : table_(table), store_(store) {}

    void run(const Token *begin, const Token *end, int line, std::vector<Token> &out) {
        for (const Token *t = begin; t < end; t++) {
            const Macro *macro = nullptr;
            if (out.size() < kExpansionTokens && identifier_start(t->text[0]) && !active(t->text)) {
                auto found = table_.macros.find(t->text);
                if (found != table_.macros.end()) macro = &found->second;
            }
            if (macro == nullptr) {
                out.push_back(Token{t->text, line > 0 ? line : t->line});
                continue;
            }
            int at_line = line > 0 ? line : t->line;
            std::vector<Token> made;
            if (!macro->function_like) {
                made = body_of(table_, *macro);
            } else {
                // Its arguments: the runs between the top-level commas of
                // the parentheses after it.
                if (t + 1 >= end || t[1].text != "(") {
                    out.push_back(Token{t->text, at_line});
                    continue;
                }
                // Every kind of bracket counts toward the depth, so F(a, (b, c)) has the two
                // arguments "a" and "(b, c)", and F() has one empty argument.
                std::vector<std::pair<const Token *, const Token *>> args;
                const Token *start = t + 2;
                const Token *p = t + 2;
                int depth = 1;
                for (; p < end; p++) {
                    if (p->text == "(" || p->text == "[" || p->text == "{") depth++;
                    if (p->text == ")" || p->text == "]" || p->text == "}") depth--;
                    if (depth == 0 || (depth == 1 && p->text == ",")) {
                        args.emplace_back(start, p);
                        start = p + 1;
                        if (depth == 0) break;
                    }
                }
                // With no closing ')', the name is copied and the scan goes on at its '('.
                if (p >= end) {
                    out.push_back(Token{t->text, at_line});
                    continue;
                }
                made = substitute(*macro, args);
                // p is the closing ')'; the loop's t++ moves past it.
                t = p;
            }
            // The made tokens, arguments included, are rescanned alone while this name is active.
            // So F(F(1)) leaves its inner F as a token, and a name at the end of made never takes
            // a '(' that follows the call.
            active_.push_back(macro->name);
            run(made.data(), made.data() + made.size(), at_line, out);
            active_.pop_back();
        }
    }

  private:
    // A linear search, since the stack is only as deep as the nested expansions.
    bool active(std::string_view name) const {
        for (std::string_view a : active_) {
            if (a == name) return true;
        }
        return false;
    }

    // The body with each parameter replaced by its argument, # made a
    // string and ## pasting its neighbours.
    std::vector<Token> substitute(const Macro &macro,
                                  const std::vector<std::pair<const Token *, const Token *>> &args) {
        // Appends name's argument to "to" when name is a parameter, and a parameter with no
        // argument gives nothing. For example, with (fmt, ...) and arguments a, b, c, __VA_ARGS__
        // gives "b , c".
        auto argument = [&](std::string_view name, std::vector<Token> &to) {
            for (size_t k = 0; k < macro.params.size(); k++) {
                if (macro.params[k] != name) continue;
                if (k < args.size()) to.insert(to.end(), args[k].first, args[k].second);
                return true;
            }
            if (macro.variadic && name == "__VA_ARGS__") {
                for (size_t k = macro.params.size(); k < args.size(); k++) {
                    if (k > macro.params.size()) to.push_back(Token{",", 0});
                    to.insert(to.end(), args[k].first, args[k].second);
                }
                return true;
            }
            return false;
        };
        std::vector<Token> out;
        const std::vector<Token> &body = body_of(table_, macro);
        for (size_t i = 0; i < body.size(); i++) {
            std::string_view s = body[i].text;
            // A '#' before a parameter gives an empty string literal token, not the argument's
            // spelling; ignored only tests whether it is a parameter.
            if (s == "#" && i + 1 < body.size()) {
                std::vector<Token> ignored;
                if (argument(body[i + 1].text, ignored)) {
                    out.push_back(Token{"\"\"", 0});
                    i++;
                    continue;
                }
            }
            // Joins the last token already out, which is a substituted argument's last token when
            // a parameter stands left of ##, with the first token of the right side. The text goes
            // to store_, and the rest of the right side follows. For example, a ## b with a = x
            // and b = 1 2 gives "x1" followed by "2". An empty right argument leaves the left
            // token alone.
            if (s == "##" && !out.empty() && i + 1 < body.size()) {
                std::vector<Token> next;
                if (!argument(body[i + 1].text, next)) next.push_back(body[i + 1]);
                i++;
                if (next.empty()) continue;
                std::string &pasted = store_.emplace_back(out.back().text);
                pasted.append(next.front().text);
                out.back().text = pasted;
                out.insert(out.end(), next.begin() + 1, next.end());
                continue;
            }
            if (!argument(s, out)) out.push_back(body[i]);
        }
        return out;
    }

    const MacroTable &table_;
    std::deque<std::string> &store_;
    std::vector<std::string_view> active_;
};

}  // namespace

std::vector<Token> expand(const MacroTable &table, const std::vector<Token> &tokens, size_t from, size_t to,
                          std::deque<std::string> &store) {
    std::vector<Token> out;
    Expander expander(table, store);
    expander.run(tokens.data() + from, tokens.data() + to, 0, out);
    return out;
}

}  // namespace varnel::lexing

extern "C" {

// A null text gives null. The path's own entry in read keeps a header that includes the file back
// from reading it again.
MacroTable *macro_table_create(const char *text, size_t length, const char *path) {
    if (text == nullptr) return nullptr;
    auto table = std::make_unique<MacroTable>();
    std::string folder;
    if (path != nullptr) {
        std::string p = path;
        size_t slash = p.rfind('/');
        folder = slash == std::string::npos ? "." : p.substr(0, slash);
        table->read.insert(p);
    }
    table->scan(std::string_view(text, length), folder, 0);
    // The C library's assert, as glibc defines it for GNU C, where the
    // file includes <assert.h> and neither defines assert itself nor
    // NDEBUG (which makes it nothing).
    if (table->assert_included && table->macros.count("assert") == 0 && table->macros.count("NDEBUG") == 0) {
        table->define(kLibraryAssert);
    }
    // The caller owns the table and frees it with macro_table_free.
    return table.release();
}

// A null table counts 0.
size_t macro_table_count(const MacroTable *table) { return table != nullptr ? table->macros.size() : 0; }

void macro_table_free(MacroTable *table) { delete table; }

}  // extern "C"
