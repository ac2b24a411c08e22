// The complete tree of a file, for precise mode, with the file's
// declarations.
#ifndef VARNEL_PRECISE_CONVERSION_H
#define VARNEL_PRECISE_CONVERSION_H

#include "precise/declarations.h"
#include "syntax/ts_parser.h"
#include "util/arena.h"

namespace varnel {

// As ts_parse_c_precise, with every node, list and text of the tree in
// arena: the tree lives as long as the arena and must not be released with
// varnel_node_free. declarations, when given, receives the file's
// declarations (in the arena).
VarnelNode *parse_c_complete_in_arena(const char *text, int nesting_bound, TsParseStatus *status, Arena &arena,
                                      Declarations *declarations = nullptr);

}  // namespace varnel

#endif
