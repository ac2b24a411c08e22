// Token-level mutations of C text for the fuzz targets.
#include "token_mutator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

namespace varnel::fuzz {

namespace {

// tokenize tries these three-byte operators before the two-byte ones, so "<<=" becomes one token
// and not "<<" followed by "=".
constexpr std::string_view kOperators3[] = {"<<=", ">>=", "..."};
// Any punctuation byte not starting one of these operators becomes a token of its own.
constexpr std::string_view kOperators2[] = {"->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
                                            "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "##"};

// Operators that may stand for each other.
constexpr std::array<std::array<std::string_view, 7>, 6> kFamilies{{
    {"<", "<=", ">", ">=", "==", "!=", ""},
    {"+", "-", "*", "/", "%", "<<", ">>"},
    {"++", "--", "", "", "", "", ""},
    {"+=", "-=", "*=", "/=", "<<=", ">>=", "="},
    {"&&", "||", "", "", "", "", ""},
    {"&", "|", "^", "", "", "", ""},
}};

// What a statement range can be wrapped in.
constexpr std::pair<std::string_view, std::string_view> kWrappers[] = {
    {"for (int i_ = 0; i_ < n; i_++) {", "}"},
    {"for (size_t j_ = n; j_ > 0; j_ /= 2) {", "}"},
    {"while (p) {", "p = p->next; }"},
    {"do {", "} while (NULL != p);"},
    {"do {", "} while (0);"},
    {"\n#if X\n", "\n#else\n;\n#endif\n"},
    {"\n#ifdef CONFIG_Y\n", "\n#endif\n"},
    {"if (n > 1) {", "} else { return; }"},
    {"switch (c) { case 1:", "break; default: break; }"},
    {"({", "});"},
    {"{", "}"},
};

// Statements and pieces put in at a statement's start.
constexpr std::string_view kSnippets[] = {
    "return f(n - 1) + f(n - 2);",
    "if (n <= 1) return 1;",
    "goto out;",
    "out: ;",
    "for (;;) { if (x) break; }",
    "continue;",
    "break;",
    "i = 0;",
    "n = strlen(s);",
    "p = malloc(n * sizeof *p);",
    "s = realloc(s, ++len);",
    "strcat(buf, s);",
    "while (i < n && a[i] != k) i++;",
    "for (k = 0; k < n; k++) for (m = k; m < n; m++) sum += a[k][m];",
    "for (q = head; q; q = q->next) count++;",
    "lo = mid + 1;",
    "mid = lo + (hi - lo) / 2;",
    "return search(a, lo, mid - 1, key);",
    "x = y ? f(x) : g(y);",
    "#define M(a) ((a) * 2)\n",
    "#undef M\n",
    "/* comment */",
    "label:",
    "case 2:",
    "default:",
    "{",
    "}",
    "(",
    ")",
    "[i]",
    "->next",
    "&&",
};

// Bytes that may appear in an identifier or a number.
bool word_byte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// True when only spaces and tabs lie between at and the start of its line, so a '#' found there
// begins a directive.
bool starts_line(std::string_view text, size_t at) {
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) at--;
    return at == 0 || text[at - 1] == '\n';
}

// With at on a quote, returns the index just past the matching quote, and a backslash skips the
// byte after it. An unclosed literal stops at the newline or at the end, so for "ab followed by a
// newline the result is 3.
size_t quoted_end(std::string_view text, size_t at) {
    char quote = text[at];
    size_t i = at + 1;
    while (i < text.size() && text[i] != quote && text[i] != '\n') i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
    return i < text.size() && text[i] == quote ? i + 1 : std::min(i, text.size());
}

// Splits the input into its name line (with its newline) and its text.
std::pair<std::string_view, std::string_view> split(std::string_view input) {
    // Only the first 256 bytes are searched, as fuzz_analyze.cpp reads names. Without a newline
    // there, the name is empty and the whole input is text.
    size_t feed = input.substr(0, 256).find('\n');
    if (feed == std::string_view::npos) return {{}, input};
    return {input.substr(0, feed + 1), input.substr(feed + 1)};
}

// The bytes that a token covers.
std::string_view piece(std::string_view text, const Token &t) { return text.substr(t.begin, t.end - t.begin); }

// The indices of the tokens that are not blank.
std::vector<size_t> solid(const std::vector<Token> &tokens) {
    std::vector<size_t> out;
    for (size_t i = 0; i < tokens.size(); i++) {
        if (!tokens[i].blank) out.push_back(i);
    }
    return out;
}

// A range of whole statements: [begin, end) in bytes, or {0, 0} when the
// text has none. It starts after a ';', '{' or '}' (or at the start) and
// ends with a ';' or '}' of the same depth, taking up to a few statements.
std::pair<size_t, size_t> statement_range(std::string_view text, const std::vector<Token> &tokens, Random &random) {
    // Indices of every ';' and '}' token, which are the possible ends of the range.
    std::vector<size_t> ends;
    for (size_t i = 0; i < tokens.size(); i++) {
        std::string_view p = piece(text, tokens[i]);
        if (p == ";" || p == "}") ends.push_back(i);
    }
    // With no end token the range is empty at offset 0, so deleting or copying it changes nothing.
    if (ends.empty()) return {0, 0};
    size_t last = ends[random.below(ends.size())];
    // The range takes one to three statements.
    size_t wanted = 1 + random.below(3);
    int depth = 0;
    size_t first = 0;
    size_t taken = 0;
    // Walks back from last: '}' raises depth and '{' lowers it, so a block ending at '}' counts
    // with its heading, as in "if (x) { y; }". A '{' at depth 0 opens the enclosing block, and the
    // range starts just after it. If the walk reaches the first token without stopping, first
    // stays 0 and the range starts at the text's start.
    for (size_t i = last + 1; i-- > 0;) {
        std::string_view p = piece(text, tokens[i]);
        if (p == "}") depth++;
        if (p == "{") {
            if (depth == 0) {
                first = i + 1;
                break;
            }
            depth--;
        }
        // Each earlier ';' or '}' at depth 0 ends one more statement. For "a; b; c;" ending at the
        // third ';' with wanted 2, the second ';' counts 1 and the first counts 2, so the range is
        // "b; c;".
        if (depth == 0 && i != last && (p == ";" || p == "}")) {
            if (++taken == wanted) {
                first = i + 1;
                break;
            }
        }
        if (depth < 0) break;
    }
    while (first < last && tokens[first].blank) first++;
    // Leading blanks have been skipped, so the range begins at a solid token. When first reaches
    // last, the range is just that ';' or '}'.
    return {tokens[first].begin, tokens[last].end};
}

// A place where a statement may start: after a ';', '{' or '}'.
size_t statement_start(std::string_view text, const std::vector<Token> &tokens, Random &random) {
    // Offsets just after each ';', '{' or '}', where a new statement may go.
    std::vector<size_t> places;
    for (const Token &t : tokens) {
        std::string_view p = piece(text, t);
        if (p == ";" || p == "{" || p == "}") places.push_back(t.end);
    }
    // Text with no such token receives its insertion at the end.
    if (places.empty()) return text.size();
    return places[random.below(places.size())];
}

// A range of one to four solid tokens, in bytes.
std::pair<size_t, size_t> token_range(const std::vector<Token> &tokens, const std::vector<size_t> &solid_tokens,
                                      Random &random) {
    // solid_tokens must not be empty, since below(0) returns 0 and index 0 must exist. b is
    // clamped to the last solid token, and blanks between a and b stay inside the range.
    size_t a = random.below(solid_tokens.size());
    size_t b = std::min(solid_tokens.size() - 1, a + random.below(4));
    return {tokens[solid_tokens[a]].begin, tokens[solid_tokens[b]].end};
}

// Returns text with bytes [begin, end) replaced by with; when begin equals end, with is inserted.
std::string replaced(std::string_view text, size_t begin, size_t end, std::string_view with) {
    std::string out;
    out.reserve(text.size() + with.size());
    out.append(text.substr(0, begin));
    out.append(with);
    out.append(text.substr(end));
    return out;
}

// Applies one of nine random edits. Text with no solid token is replaced by a snippet.
std::string mutate_text(std::string_view text, Random &random) {
    std::vector<Token> tokens = tokenize(text);
    std::vector<size_t> solid_tokens = solid(tokens);
    if (solid_tokens.empty()) return std::string(kSnippets[random.below(std::size(kSnippets))]);
    switch (random.below(9)) {
        case 0: {  // delete
            // Either a whole statement range or one to four tokens.
            auto [begin, end] =
                random.chance(2) ? statement_range(text, tokens, random) : token_range(tokens, solid_tokens, random);
            return replaced(text, begin, end, "");
        }
        case 1: {  // duplicate
            auto [begin, end] =
                random.chance(2) ? statement_range(text, tokens, random) : token_range(tokens, solid_tokens, random);
            std::string copy(text.substr(begin, end - begin));
            // The copy goes right after the original, with a space so that tokens do not fuse.
            return replaced(text, end, end, " " + copy);
        }
        case 2: {  // swap two ranges
            auto first = token_range(tokens, solid_tokens, random);
            auto second = statement_range(text, tokens, random);
            // Puts the earlier-starting range first. If the two overlap, or the later one is
            // empty, only the earlier one is deleted.
            if (first.first > second.first) std::swap(first, second);
            if (first.second > second.first || second.first == second.second)
                return replaced(text, first.first, first.second, "");
            // Rebuilds the text as prefix, second range, the bytes between the ranges, first
            // range, then the rest. With ranges [0,2) and [5,8), the result is text[5,8) +
            // text[2,5) + text[0,2) + text[8,...).
            std::string out(text.substr(0, first.first));
            out.append(text.substr(second.first, second.second - second.first));
            out.append(text.substr(first.second, second.first - first.second));
            out.append(text.substr(first.first, first.second - first.first));
            out.append(text.substr(second.second));
            return out;
        }
        case 3: {                                          // flip an operator
            // Collects each token whose text appears in a family, paired with that family's index.
            std::vector<std::pair<size_t, size_t>> found;  // token, family
            for (size_t i : solid_tokens) {
                for (size_t f = 0; f < kFamilies.size(); f++) {
                    for (std::string_view op : kFamilies[f]) {
                        if (!op.empty() && piece(text, tokens[i]) == op) found.emplace_back(i, f);
                    }
                }
            }
            if (found.empty()) break;
            auto [token, family] = found[random.below(found.size())];
            const auto &ops = kFamilies[family];
            // Rows are padded with empty strings, so counting stops at the first empty one; the
            // row {"&&", "||", ...} gives 2.
            size_t count = 0;
            while (count < ops.size() && !ops[count].empty()) count++;
            // The pick may be the same operator, which leaves the text unchanged.
            return replaced(text, tokens[token].begin, tokens[token].end, ops[random.below(count)]);
        }
        case 4: {  // swap the operands of a binary operator
            std::vector<size_t> at;
            // Finds a token that starts with a non-word byte between two tokens that start with
            // word bytes, as in "a + b" or "x = 1". The first and last solid tokens are excluded,
            // so both neighbours exist.
            for (size_t k = 1; k + 1 < solid_tokens.size(); k++) {
                std::string_view p = piece(text, tokens[solid_tokens[k]]);
                if (p.empty() || word_byte(p[0])) continue;
                if (word_byte(piece(text, tokens[solid_tokens[k - 1]])[0]) &&
                    word_byte(piece(text, tokens[solid_tokens[k + 1]])[0])) {
                    at.push_back(k);
                }
            }
            if (at.empty()) break;
            size_t k = at[random.below(at.size())];
            const Token &left = tokens[solid_tokens[k - 1]];
            const Token &right = tokens[solid_tokens[k + 1]];
            std::string out(text.substr(0, left.begin));
            out.append(piece(text, right));
            // The operator and the blanks between the operands stay in place while the operands
            // trade sides.
            out.append(text.substr(left.end, right.begin - left.end));
            out.append(piece(text, left));
            out.append(text.substr(right.end));
            return out;
        }
        case 5: {  // wrap statements
            auto [begin, end] = statement_range(text, tokens, random);
            // Wraps the range in a random loop, branch, block or preprocessor pair. An empty range
            // puts the bare pair at the start of the text.
            const auto &[prefix, suffix] = kWrappers[random.below(std::size(kWrappers))];
            std::string inner(text.substr(begin, end - begin));
            return replaced(text, begin, end, std::string(prefix) + " " + inner + " " + std::string(suffix));
        }
        case 6: {  // put in a snippet
            // Inserts a snippet at a statement boundary, after a space.
            size_t at = statement_start(text, tokens, random);
            return replaced(text, at, at,
                            std::string(" ") + std::string(kSnippets[random.below(std::size(kSnippets))]));
        }
        case 7: {  // one identifier for another
            // Tokens that start with a letter or '_' and so exclude numbers. Target and source may
            // be the same token.
            std::vector<size_t> words;
            for (size_t i : solid_tokens) {
                char c = text[tokens[i].begin];
                if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') words.push_back(i);
            }
            if (words.size() < 2) break;
            size_t target = words[random.below(words.size())];
            size_t source = words[random.below(words.size())];
            return replaced(text, tokens[target].begin, tokens[target].end, piece(text, tokens[source]));
        }
        default: {  // a statement moved elsewhere
            auto [begin, end] = statement_range(text, tokens, random);
            std::string moved(text.substr(begin, end - begin));
            std::string without = replaced(text, begin, end, "");
            // Removing the statement shifts every later offset, so the shortened text is tokenized
            // again before an insertion point is picked.
            std::vector<Token> rest = tokenize(without);
            size_t at = statement_start(without, rest, random);
            return replaced(without, at, at, " " + moved);
        }
    }
    // Reached when the operator flip, the operand swap or the identifier swap finds nothing to
    // change; one to four tokens are deleted instead.
    auto [begin, end] = token_range(tokens, solid_tokens, random);
    return replaced(text, begin, end, "");
}

// The name with its length changed by one (which switches the mode).
std::string other_mode(std::string_view name) {
    // The newline stays part of the name. An empty name becomes "p.c\n", a name starting with '_'
    // loses it, and any other gains one, so "a.c\n" becomes "_a.c\n" and back.
    if (name.empty()) return "p.c\n";
    if (name.size() > 2 && name[0] == '_') return std::string(name.substr(1));
    return "_" + std::string(name);
}

}  // namespace

// Advances a 64-bit linear congruential state on every call, even when bound is 0, which yields 0.
// Taking the bits from 33 upward avoids the low bits, whose periods are short in a power-of-two
// modulus generator.
size_t Random::below(size_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return bound == 0 ? 0 : static_cast<size_t>((state_ >> 33) % bound);
}

// Splits text into tokens that cover every byte in order with no gaps. Whitespace runs and
// comments are blank; a directive line with its backslash continuations is one token, as is an
// identifier, a number or a literal. Other bytes form one- to three-byte operators. Each branch
// advances at least one byte, so the loop ends.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        char c = text[i];
        bool blank = false;
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) i++;
            blank = true;
        } else if (text.substr(i, 2) == "//") {
            while (i < text.size() && text[i] != '\n') i++;
            blank = true;
        } else if (text.substr(i, 2) == "/*") {
            // An unclosed comment runs to the end of the text.
            size_t close = text.find("*/", i + 2);
            i = close == std::string_view::npos ? text.size() : close + 2;
            blank = true;
        } else if (c == '#' && starts_line(text, i)) {
            while (i < text.size() && text[i] != '\n') i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
        } else if (word_byte(c)) {
            // Dots stay inside a number, so "3.14" is one token, while "1e+5" splits at '+'.
            bool number = std::isdigit(static_cast<unsigned char>(c)) != 0;
            while (i < text.size() && (word_byte(text[i]) || (number && text[i] == '.'))) i++;
        } else if (c == '"' || c == '\'') {
            i = quoted_end(text, i);
        } else {
            size_t length = 1;
            // A three-byte match takes precedence, and two-byte operators are tried only while
            // length is still 1.
            for (std::string_view op : kOperators3) {
                if (text.substr(i, 3) == op) length = 3;
            }
            for (std::string_view op : kOperators2) {
                if (length == 1 && text.substr(i, 2) == op) length = 2;
            }
            i += length;
        }
        tokens.push_back(Token{start, i, blank});
    }
    return tokens;
}

// Keeps the name line and mutates only the text, changing the name's length now and then. Up to
// four attempts are made to fit max_size; if none fits, the input is returned unchanged.
std::string mutate(std::string_view input, size_t max_size, Random &random, ByteMutate byte_mutate) {
    auto [name, text] = split(input);
    std::string out_name(name);
    // other_mode gives input with no name line the name "p.c\n".
    if (random.chance(16)) out_name = other_mode(name.empty() ? std::string_view{} : name);
    for (int attempt = 0; attempt < 4; attempt++) {
        std::string out_text;
        if (byte_mutate != nullptr && random.chance(8)) {
            out_text.assign(text);
            // room is what max_size leaves after the name. Text already longer than room ends the
            // attempts, and the input comes back as it was.
            size_t room = max_size > out_name.size() ? max_size - out_name.size() : 0;
            if (room == 0) break;
            if (text.size() > room) break;
            // The byte mutator may grow the text up to the room it is given.
            out_text.resize(room);
            // The mutator sees text.size() bytes of content in a buffer of room bytes and returns
            // the new size, at most room.
            size_t size = byte_mutate(reinterpret_cast<uint8_t *>(out_text.data()), text.size(), room);
            out_text.resize(size);
        } else {
            out_text = mutate_text(text, random);
        }
        // A result longer than max_size is discarded, and another attempt is made.
        if (out_name.size() + out_text.size() <= max_size) return out_name + out_text;
    }
    return std::string(input);
}

// Inserts one statement range from from's text at a statement boundary in into's text, keeping
// into's name line. If from has no ';' or '}', only a space is inserted. The result is cut to
// max_size, which may split a token or even the name line.
std::string cross_over(std::string_view into, std::string_view from, size_t max_size, Random &random) {
    auto [name, text] = split(into);
    std::string_view other = split(from).second;
    std::vector<Token> from_tokens = tokenize(other);
    auto [begin, end] = statement_range(other, from_tokens, random);
    std::vector<Token> into_tokens = tokenize(text);
    size_t at = statement_start(text, into_tokens, random);
    std::string out(name);
    out.append(text.substr(0, at));
    out.push_back(' ');
    out.append(other.substr(begin, end - begin));
    out.append(text.substr(at));
    if (out.size() > max_size) out.resize(max_size);
    return out;
}

}  // namespace varnel::fuzz
