// realloc inside a loop: growing by a little each time may copy the whole
// block each time.
#include "analyzers/c_library.h"
#include "analyzers/pattern_rule.h"
#include "util/growth.h"

namespace varnel {

extern const PatternRule realloc_in_loop_rule = {
    "realloc_in_loop",
    PATTERN_REALLOC_IN_LOOP,
    SEVERITY_WARNING,
    "realloc() inside loop - may cause O(n^2) memory operations",
    "Pre-allocate memory before the loop, or use a growth strategy.",
    "O(n^2) -> O(n)",
    "realloc() in a loop may move the whole block on every step; growing by a constant amount costs quadratic "
    "time.",
    NODE_CALL,
    [](const VarnelNode *call, int loop_depth) {
        return loop_depth > 0 && text_equals(call->call.name, c_library::kReallocate);
    },
};

}  // namespace varnel
