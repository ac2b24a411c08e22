// The call graph pass over one file: recursive functions are raised by the
// worst class among the same-file functions they call.
#ifndef VARNEL_ANALYZERS_CALL_GRAPH_H
#define VARNEL_ANALYZERS_CALL_GRAPH_H

#include <stddef.h>

#include "analyzers/complexity_estimator.h"
#include "syntax/ast.h"

namespace varnel {

// One function of the file, in report order; the pass may change result.
// The first same-named definition under the root stands for it.
struct CallGraphFunction {
    const char *name;
    int start_line;
    ComplexityResult *result;
};

// Raises each recursive function by the worst class among the same-file
// functions that the body of its definition calls (recursion depth times
// work per level), with an explanation.
void resolve_call_graph(const CallGraphFunction *functions, size_t count, const VarnelNode *root);

}  // namespace varnel

#endif
