// The steps of the complexity estimate, for estimates from other readings
// of the same function.
#ifndef VARNEL_ANALYZERS_ESTIMATE_PARTS_H
#define VARNEL_ANALYZERS_ESTIMATE_PARTS_H

#include "analyzers/complexity_estimator.h"
#include "syntax/walk.h"

namespace varnel {

// A new estimate of definition node holding the loop and recursion records
// (which it takes, also when it returns null for want of memory) and the
// recursion's warnings: no base case, then memoisation.
ComplexityResult *start_estimate(const VarnelNode *node, LoopAnalysis *loops, RecursionInfo *recursion);

// The class, explanations, confidence and bottleneck from the records, with
// the known library calls looked for where calls says.
void finish_estimate(ComplexityResult *result, const VarnelNode *node, const WalkTable &calls);

// Appends a copy of text to the result's warnings; nothing happens when
// memory runs out.
void add_result_warning(ComplexityResult *result, const char *text);

// Sets the bottleneck of a result from its explanations: the first of the
// highest class. Nothing happens without explanations.
void pick_bottleneck(ComplexityResult *result);

}  // namespace varnel

#endif
