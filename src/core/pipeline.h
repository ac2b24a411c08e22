// Steps of the analysis pipeline that the tests run on their own.
#ifndef VARNEL_CORE_PIPELINE_H
#define VARNEL_CORE_PIPELINE_H

#include "report/report.h"
#include "syntax/ast.h"

namespace varnel {

// Runs the call graph pass over the function reports of file, whose syntax
// tree is root. definitions, when given, holds each function report's own
// definition, in report order (precise mode pairs them so; the default
// pass takes the first same-named definition).
void resolve_file_call_graph(FileReport *file, const VarnelNode *root, const VarnelNode *const *definitions = nullptr);

}  // namespace varnel

#endif
