// The call graph pass of the driver, reachable by the tests.
#ifndef VARNEL_CORE_CALL_GRAPH_H
#define VARNEL_CORE_CALL_GRAPH_H

#include "report/report.h"
#include "syntax/ast.h"

namespace varnel {

// Raises each recursive function of file by the worst class among the
// same-file functions its first same-named definition under root calls.
void resolve_call_graph(FileReport *file, const VarnelNode *root);

}  // namespace varnel

#endif
