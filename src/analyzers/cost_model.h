// The cost model of precise mode: each function's cost as a symbolic bound
// in its inputs, derived bottom-up over the file's call graph (a strongly
// connected component at a time), with loops counted from their initial
// value, condition and update, calls substituted with their arguments and
// recursion solved as a recurrence.
#ifndef VARNEL_ANALYZERS_COST_MODEL_H
#define VARNEL_ANALYZERS_COST_MODEL_H

#include <cstddef>

#include "analyzers/complexity_estimator.h"
#include "syntax/declarations.h"
#include "util/chunk_pool.h"

namespace varnel {

// One function definition of the file (with its signature among the
// declarations, null when it has none) and its estimate, which the model
// rewrites: class, confidence, explanations, warnings, bottleneck, bound and
// recurrence. costed tells whether it did.
struct CostFunction {
    const VarnelNode *definition;
    const Signature *signature;
    ComplexityResult *result;
    bool costed;
};

// Derives the cost of every function, with the chunks of its working
// memory from pool when one is given. False when memory ran out; the
// results not costed then keep what they had.
bool derive_costs(CostFunction *functions, size_t count, const Declarations &declarations,
                  ChunkPool *pool = nullptr);

}  // namespace varnel

#endif
