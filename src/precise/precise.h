// The analyses of precise mode, over the complete tree: they see every
// construct where the default analyses see only their own few kinds.
#ifndef VARNEL_PRECISE_PRECISE_H
#define VARNEL_PRECISE_PRECISE_H

#include "analyzers/complexity_estimator.h"
#include "analyzers/dead_code_detector.h"
#include "analyzers/loop_detector.h"
#include "analyzers/pattern_matcher.h"
#include "analyzers/recursion_detector.h"
#include "precise/declarations.h"

namespace varnel {

// Loops wherever they stand (switch cases, preprocessor branches,
// statement expressions), with the default iteration recognisers.
// sites, when given, are those of the body, which then need not be
// searched for loops.
LoopAnalysis *detect_loops_precise(VarnelNode *node, const SiteList *sites = nullptr);

// Self-calls wherever they stand (initial values, conditions, arguments,
// ?:); base cases in the if statements of every statement list outside
// loops (a preprocessor alternative is not a condition); tail calls in
// every return; halving anywhere, call arguments included. sites, when
// given, are those of the body, which then need not be searched for the
// self-calls.
RecursionInfo *detect_recursion_precise(const VarnelNode *node, const SiteList *sites = nullptr);

// The estimate of a function the cost model did not cost, from the two
// detectors above: class, explanations, confidence and bottleneck as by
// default, with the known calls looked for in every child. The caller owns
// the result.
ComplexityResult *estimate_complexity_precise(VarnelNode *node, const SiteList *sites = nullptr);

// Anti-patterns in every position: loop conditions and updates count as
// inside the loop, assignments, declarations and either side of any
// operator are searched, and strlen is looked for anywhere in the
// condition of any loop kind. sites, when given, are those of the body:
// the only nodes the rules look at.
PatternAnalysis *detect_patterns_precise(const VarnelNode *node, const SiteList *sites = nullptr);

// Unreachable code that knows goto, labels, switch cases and loops that
// never exit.
DeadCodeAnalysis *detect_dead_code_precise(const VarnelNode *node);

}  // namespace varnel

#endif
