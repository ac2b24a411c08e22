// A small C lexer: the tokens of a text with their lines, and which lines
// hold code. Shared by the function measures and the macro table.
#ifndef VARNEL_ANALYZERS_C_LEXER_H
#define VARNEL_ANALYZERS_C_LEXER_H

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace varnel::lexing {

struct Token {
    std::string_view text;
    int line;
};

inline bool identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool identifier_char(char c) { return identifier_start(c) || (c >= '0' && c <= '9'); }

// Decides the branches of #if, #ifdef, #ifndef and #elif: their truth
// (the directive's word and the rest of its line), none when it cannot be
// told.
class BranchChooser {
  public:
    virtual std::optional<bool> truth(std::string_view directive, std::string_view rest) const = 0;

  protected:
    ~BranchChooser() = default;
};

// The tokens of text, and which lines hold code (not only blanks,
// comments and preprocessor lines, which give no tokens either). Of
// #if ... #else, only the first branch is read, unless a chooser decides;
// a branch it cannot decide is read when it is the first.
class Lexer {
  public:
    Lexer(std::string_view text, int last_line, const BranchChooser *chooser = nullptr)
        : text_(text), code_lines_(static_cast<size_t>(last_line) + 2, false), chooser_(chooser) {}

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
        if (chooser_ != nullptr) {
            size_t end = at;
            while (end < text_.size() && identifier_char(text_[end])) end++;
            std::string_view word = text_.substr(at, end - at);
            size_t stop = text_.find('\n', end);
            std::string_view line =
                text_.substr(end, stop == std::string_view::npos ? std::string_view::npos : stop - end);
            choose(word, line);
            return;
        }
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
    // A chooser's branches: whether each open one is read, and whether one
    // of its branches was.
    void choose(std::string_view word, std::string_view line) {
        bool outer = branches_.empty() || branches_.back().active;
        if (word == "if" || word == "ifdef" || word == "ifndef") {
            bool on = outer && chooser_->truth(word, line).value_or(true);
            branches_.push_back(Branch{on, !outer || on});
        } else if ((word == "elif" || word == "else") && !branches_.empty()) {
            Branch &b = branches_.back();
            bool parent = branches_.size() < 2 || branches_[branches_.size() - 2].active;
            if (b.taken || !parent) {
                b.active = false;
            } else {
                b.active = word == "else" || chooser_->truth(word, line).value_or(false);
                b.taken = b.active;
            }
        } else if (word == "endif" && !branches_.empty()) {
            branches_.pop_back();
        }
        skipping_ = branches_.empty() || branches_.back().active ? 0 : 1;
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
    struct Branch {
        bool active;
        bool taken;
    };
    const BranchChooser *chooser_;
    std::vector<Branch> branches_;
};

}  // namespace varnel::lexing

#endif
