// The cost model of precise mode: each function's cost as a symbolic bound
// in its inputs, derived bottom-up over the file's call graph (a strongly
// connected component at a time), with loops counted from their initial
// value, condition and update, calls substituted with their arguments and
// recursion solved as a recurrence.
#ifndef VARNEL_ANALYZERS_COST_MODEL_H
#define VARNEL_ANALYZERS_COST_MODEL_H

#include <cstddef>

#include "analyzers/complexity_estimator.h"
#include "precise/declarations.h"
#include "util/arena.h"
#include "util/chunk_pool.h"

namespace varnel {

struct FunctionSummary;

// What the model derived for one function.
struct CostOutcome {
    // Whether the model costed the function; the rest holds only then.
    bool costed;
    // The class, confidence, explanations, bound, recurrence and the
    // model's own warnings, in a record of the model's (owned by whoever
    // holds the outcome).
    ComplexityResult *derived;
    // Every self-call stands behind a condition: the way around them is a
    // base case the recursion detector did not see.
    bool base_case_found;
    // The recursion is not exponential (memoised or structural): it needs
    // no memoisation hint.
    bool memoization_needless;
};

// One function definition of the file (with its signature among the
// declarations, null when it has none), the recursion detector's record of
// it (null for none), and where its outcome goes.
struct CostFunction {
    const VarnelNode *definition;
    const Signature *signature;
    const RecursionInfo *recursion;
    CostOutcome *outcome;
    // Where the function's summary for the whole program goes (null for
    // none); its records live in the arena derive_costs is given, its texts
    // as long as the definition's tree.
    FunctionSummary *summary;
};

// Derives the cost of every function, with the chunks of its working
// memory from pool when one is given. False when memory ran out; the
// outcomes not costed then say so.
// The summaries asked for are written into keep, which must then be given.
bool derive_costs(CostFunction *functions, size_t count, const Declarations &declarations, ChunkPool *pool = nullptr,
                  Arena *keep = nullptr);

}  // namespace varnel

#endif
