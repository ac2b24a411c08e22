#ifndef VARNEL_SYNTAX_TS_PARSER_H
#define VARNEL_SYNTAX_TS_PARSER_H

/* The C front end: parses C text with tree-sitter and converts the parse
 * into the analyzer's own syntax tree. */

#include <stdbool.h>
#include <stddef.h>

#include "ast.h"

#ifdef __cplusplus
extern "C" {
#endif

struct TSLanguage;

/* How many levels the conversion enters before it leaves inner constructs
 * out of the tree. */
#define VARNEL_MAX_NESTING 512

/* Parses a NUL-terminated text (up to its first NUL byte) and returns the
 * root of a new tree (a NODE_PROGRAM), owned by the caller and released with
 * varnel_node_free; null when the text is null or cannot be parsed. */
VarnelNode *ts_parse_c(const char *text);

/* As ts_parse_c. When constructs nested deeper than VARNEL_MAX_NESTING levels
 * were left out, *too_deep_line (when given) receives the first line where
 * that happened; otherwise it receives 0. */
VarnelNode *ts_parse_c_bounded(const char *text, int *too_deep_line);

/* What one conversion could not do. */
typedef struct TsParseStatus {
    /* The first line of a construct nested deeper than the bound, or 0. */
    int too_deep_line;
    /* The tree-sitter runtime ran out of memory while parsing: no tree. */
    bool parser_out_of_memory;
    /* Memory ran out during the conversion: some constructs were left out. */
    bool out_of_memory;
    /* Top-level function definitions that lost something to it. */
    size_t damaged_functions;
    /* Function definitions inside preprocessor branches, extern "C" blocks
     * or error regions at the top level, which this conversion leaves out. */
    size_t hidden_functions;
} TsParseStatus;

/* As ts_parse_c, entering at most nesting_bound levels (at most
 * VARNEL_MAX_NESTING), and telling in *status (when given) what could not be
 * done. */
VarnelNode *ts_parse_c_checked(const char *text, int nesting_bound, TsParseStatus *status);

/* The tree-sitter C grammar. */
const struct TSLanguage *ts_c_language(void);

#ifdef __cplusplus
}
#endif

#endif
