// strlen in a for-loop condition: the length is measured again on every
// iteration.
#include "analyzers/c_library.h"
#include "analyzers/pattern_rule.h"
#include "util/growth.h"

namespace varnel {

// This rule is tried at for loops, not calls. The visitor tests a loop at its outer depth, so the
// matcher ignores loop_depth.
extern const PatternRule strlen_in_loop_condition_rule = {
    "strlen_in_loop_condition",
    PATTERN_STRLEN_IN_LOOP_CONDITION,
    SEVERITY_CRITICAL,
    "strlen() in for-loop condition - O(n^2) total",
    "Cache strlen result in a variable before the loop.",
    "O(n^2) -> O(n)",
    "A for-loop condition that starts with strlen() measures the string again on every iteration: quadratic "
    "time over the string.",
    NODE_FOR,
    [](const VarnelNode *loop, int) {
        const VarnelNode *condition = loop->for_stmt.condition;
        // Only a call as the left operand counts. "strlen(s) > i" matches, while "i < strlen(s)"
        // has i on the left and does not.
        return condition != nullptr && condition->type == NODE_BINARY_OP && condition->binary.left != nullptr &&
               condition->binary.left->type == NODE_CALL &&
               text_equals(condition->binary.left->call.name, c_library::kLength);
    },
};

}  // namespace varnel
