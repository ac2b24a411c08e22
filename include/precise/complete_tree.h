#ifndef VARNEL_PRECISE_COMPLETE_TREE_H
#define VARNEL_PRECISE_COMPLETE_TREE_H

/* The complete tree of a C text, which precise mode analyses. */

#include "../syntax/ts_parser.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The complete tree of the text, for precise mode's analyses: as
 * ts_parse_c_checked, and every construct is converted besides (see the
 * README's account of the complete tree): every branch of a preprocessor
 * conditional (at the top level the constructs of all branches in turn;
 * inside a body a NODE_IF without condition whose branches are blocks),
 * switch statements (NODE_SWITCH: condition, body) with their cases
 * (NODE_CASE: value or null for default, a block of the case's
 * statements), labels followed by the statement they label, goto
 * (NODE_GOTO), casts (NODE_CAST: null, value), ?: (NODE_TERNARY), comma
 * expressions and initializer lists (NODE_COMMA), sizeof (NODE_SIZEOF, its
 * operand left out as it is not evaluated), character literals, every
 * declarator of a declaration with its initial value, any return value,
 * and function names behind any declarators. */
VarnelNode *ts_parse_c_precise(const char *text, int nesting_bound, TsParseStatus *status);

#ifdef __cplusplus
}
#endif

#endif
