// strcat inside a loop: each call walks the whole destination again.
#include "analyzers/c_library.h"
#include "analyzers/pattern_rule.h"
#include "util/growth.h"

namespace varnel {

// The concatenation call is flagged only inside a loop body; the same call outside any loop does
// not match.
extern const PatternRule strcat_in_loop_rule = {
    "strcat_in_loop",
    PATTERN_STRCAT_IN_LOOP,
    SEVERITY_CRITICAL,
    "strcat() inside loop - O(n^2) string concatenation",
    "Use a string buffer or snprintf to build strings efficiently.",
    "O(n^2) -> O(n)",
    "strcat() scans the destination from its start on every call, so appending in a loop costs quadratic time.",
    NODE_CALL,
    [](const VarnelNode *call, int loop_depth) {
        // loop_depth counts the enclosing loop bodies, so a call in a loop condition is outside
        // the walk and never tested.
        return loop_depth > 0 && text_equals(call->call.name, c_library::kConcatenate);
    },
};

}  // namespace varnel
