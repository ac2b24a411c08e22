// The loops of a definition wherever they stand: switch cases,
// preprocessor branches, statement expressions.
#include "precise/precise.h"

#include "analyzers/loop_walk.h"

namespace varnel {

LoopAnalysis *detect_loops_precise(VarnelNode *node, const SiteList *sites) {
    if (sites == nullptr || node == nullptr) return detect_loops_with(node, kEveryChild);
    LoopAnalysis *analysis =
        loop_analysis_create(node->type == NODE_FUNCTION_DEF ? node->function.name : "<anonymous>");
    if (analysis == nullptr) return nullptr;
    // The loops a walk of every child would record, in its order: those
    // outside every loop header. The loops at depths [0, open) are those
    // whose bodies the next site may stand in; a loop's calls are noted
    // once its body is done.
    LoopRecorder recorder(analysis);
    size_t open = 0;
    for (size_t i = 0; i < sites->count; i++) {
        const Site &site = sites->items[i];
        if (site.in_header || !varnel_node_is_loop(site.node->type)) continue;
        size_t depth = site.body_depth;
        // Inside a loop that was left out.
        if (depth > open) continue;
        while (open > depth) recorder.finish(--open);
        // The tree is the caller's; the loop record only borrows the node.
        if (recorder.add(const_cast<VarnelNode *>(site.node), depth)) open = depth + 1;
    }
    while (open > 0) recorder.finish(--open);
    return analysis;
}

}  // namespace varnel
