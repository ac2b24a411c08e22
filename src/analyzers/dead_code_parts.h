// What other walks for unreachable code share with the dead code detector.
#ifndef VARNEL_ANALYZERS_DEAD_CODE_PARTS_H
#define VARNEL_ANALYZERS_DEAD_CODE_PARTS_H

#include "analyzers/dead_code_detector.h"

namespace varnel {

// Records statement as unreachable, with the detector's message.
void add_unreachable(DeadCodeAnalysis *analysis, const VarnelNode *statement);

}  // namespace varnel

#endif
