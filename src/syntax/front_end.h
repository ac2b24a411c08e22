// The front end as the analysis pipeline uses it: the tree of one file
// built in an arena, released with it at once.
#ifndef VARNEL_SYNTAX_FRONT_END_H
#define VARNEL_SYNTAX_FRONT_END_H

#include "syntax/ts_parser.h"
#include "util/arena.h"

namespace varnel {

// As ts_parse_c_checked, with every node, list and text of the tree in
// arena: the tree lives as long as the arena and must not be released with
// varnel_node_free.
VarnelNode *parse_c_in_arena(const char *text, int nesting_bound, TsParseStatus *status, Arena &arena);

}  // namespace varnel

#endif
