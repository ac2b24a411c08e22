// The C front end: which node of the C grammar becomes which node of the
// syntax tree. Constructs it does not list produce nothing, and nothing
// inside them is looked at. Reading the tree-sitter tree is TreeReader's;
// the constructs are converted as syntax/conversion.cpp says.
#include "syntax/ts_parser.h"

#include "syntax/conversion.h"
#include "syntax/front_end.h"

extern "C" const TSLanguage *tree_sitter_c(void);

extern "C" {

const TSLanguage *ts_c_language(void) { return tree_sitter_c(); }

VarnelNode *ts_parse_c_checked(const char *text, int nesting_bound, TsParseStatus *status) {
    varnel::Conversion conversion(text, varnel::conversion_bound(nesting_bound));
    return varnel::parse_and_convert(conversion, text, status, nullptr);
}

VarnelNode *ts_parse_c_bounded(const char *text, int *too_deep_line) {
    TsParseStatus status{};
    VarnelNode *program = ts_parse_c_checked(text, VARNEL_MAX_NESTING, &status);
    if (too_deep_line != nullptr) *too_deep_line = status.too_deep_line;
    return program;
}

VarnelNode *ts_parse_c(const char *text) { return ts_parse_c_bounded(text, nullptr); }

}  // extern "C"

namespace varnel {

VarnelNode *parse_c_in_arena(const char *text, int nesting_bound, TsParseStatus *status, Arena &arena) {
    Conversion conversion(text, conversion_bound(nesting_bound));
    return parse_and_convert(conversion, text, status, &arena);
}

}  // namespace varnel
