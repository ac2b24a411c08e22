// A run of tokens with the macros of a table expanded, as a preprocessor
// would: a function-like macro where its name is followed by parentheses,
// its arguments put in for its parameters (# makes a string, ## pastes),
// the result read again for macros other than those being expanded.
#ifndef VARNEL_ANALYZERS_MACRO_EXPANSION_H
#define VARNEL_ANALYZERS_MACRO_EXPANSION_H

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyzers/c_lexer.h"
#include "analyzers/macro_table.h"

namespace varnel::lexing {

// tokens[from, to) expanded; an expansion's tokens take the line of the
// name that made them. The texts of tokens made by pasting go to store.
std::vector<Token> expand(const MacroTable &table, const std::vector<Token> &tokens, size_t from, size_t to,
                          std::deque<std::string> &store);

// The truth of a conditional directive ("if", "ifdef", "ifndef", "elif"
// and the rest of its line) by the table's macros; none when it cannot
// be told.
std::optional<bool> condition_truth(const MacroTable &table, std::string_view directive, std::string_view rest);

// Decides a text's conditionals by a table's macros.
class TableChooser final : public BranchChooser {
  public:
    explicit TableChooser(const MacroTable &table) : table_(table) {}
    std::optional<bool> truth(std::string_view directive, std::string_view rest) const override {
        return condition_truth(table_, directive, rest);
    }

  private:
    const MacroTable &table_;
};

}  // namespace varnel::lexing

#endif
