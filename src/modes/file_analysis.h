// One file's analysis in one mode: its tree, each of its function
// definitions, and what needs all of them. The default mode and precise
// mode are the two implementations; the driver runs either the same way.
#ifndef VARNEL_MODES_FILE_ANALYSIS_H
#define VARNEL_MODES_FILE_ANALYSIS_H

#include <cstddef>
#include <memory>

#include "model/config.h"
#include "report/report.h"
#include "syntax/ast.h"
#include "syntax/ts_parser.h"
#include "util/arena.h"

namespace varnel {

class FileAnalysis {
  public:
    virtual ~FileAnalysis() = default;

    // The tree of text, entering at most nesting_bound levels, with every
    // node in the arena the analysis was made with; null when no tree came
    // (status says why).
    virtual const VarnelNode *convert(const char *text, int nesting_bound, TsParseStatus *status) = 0;

    // Analyses one function definition of the tree, in source order. Gives
    // the number of functions that were not analysed whole (memory).
    virtual size_t analyze(VarnelNode *definition, FileReport *file) = 0;

    // After the last definition: what needs all of them; every function's
    // report is in file afterwards, in source order, not yet rated. Gives
    // the number of functions that were not analysed whole.
    virtual size_t finish(FileReport *file, const VarnelNode *root) = 0;
};

// The default mode: the syntactic estimate, then the file's call graph.
// Null when memory runs out.
std::unique_ptr<FileAnalysis> default_file_analysis(const Config &config, Arena &arena);

// Runs the call graph pass over the function reports of file, whose syntax
// tree is root; each report stands for the first definition of its name.
void resolve_file_call_graph(FileReport *file, const VarnelNode *root);

// A new report for the definition node: its name ("<anonymous>" without
// one) and lines. Null when memory runs out.
FunctionReport *report_of(const VarnelNode *node);

// Adds function (which the file then owns, or which is released) to file.
// Gives the number of functions not analysed whole: 1 when an analysis the
// configuration asks for gave no record, 1 more when it could not be added.
size_t keep_report(FileReport *file, FunctionReport *function, const Config &config);

}  // namespace varnel

#endif
