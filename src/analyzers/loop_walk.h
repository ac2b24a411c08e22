// The loop detector's walk for other walks of the tree: loops looked for
// where a table says, or recorded one at a time in the order a walk would
// meet them.
#ifndef VARNEL_ANALYZERS_LOOP_WALK_H
#define VARNEL_ANALYZERS_LOOP_WALK_H

#include <cstddef>

#include "analyzers/loop_detector.h"
#include "syntax/walk.h"

namespace varnel {

// The loops below node, looked for where table says; detect_loops is this
// with the detector's own table. Null for a null node or when memory runs
// out.
LoopAnalysis *detect_loops_with(VarnelNode *node, const WalkTable &table);

// Records loops into an analysis as a walk meets them: each at its depth
// (the number of loops whose bodies it stands in) under the loop last
// recorded a level up.
class LoopRecorder {
  public:
    explicit LoopRecorder(LoopAnalysis *analysis);
    ~LoopRecorder();
    LoopRecorder(const LoopRecorder &) = delete;
    LoopRecorder &operator=(const LoopRecorder &) = delete;

    // False when the loop is left out (memory ran out), with what stands
    // in its body.
    bool add(VarnelNode *loop, size_t depth);
    // The loop last recorded at depth is done: its body's calls are noted.
    void finish(size_t depth);

  private:
    struct State;
    State *state_;
};

}  // namespace varnel

#endif
