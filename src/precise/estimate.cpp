// The estimate of a function the cost model did not cost.
#include "precise/precise.h"

#include "analyzers/estimate_parts.h"

namespace varnel {

ComplexityResult *estimate_complexity_precise(VarnelNode *node, const SiteList *sites) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    ComplexityResult *result =
        start_estimate(node, detect_loops_precise(node, sites), detect_recursion_precise(node, sites));
    if (result != nullptr) finish_estimate(result, node, kEveryChild);
    return result;
}

}  // namespace varnel
