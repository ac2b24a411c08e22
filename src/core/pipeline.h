// Steps of the analysis pipeline that the tests run on their own.
#ifndef VARNEL_CORE_PIPELINE_H
#define VARNEL_CORE_PIPELINE_H

#include "report/report.h"
#include "syntax/ast.h"

namespace varnel {

// Runs the call graph pass over the function reports of file, whose syntax
// tree is root; each report stands for the first definition of its name.
void resolve_file_call_graph(FileReport *file, const VarnelNode *root);

}  // namespace varnel

#endif
