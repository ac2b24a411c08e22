// gets, anywhere: it cannot be told the size of its buffer.
#include "analyzers/c_library.h"
#include "analyzers/pattern_rule.h"
#include "util/growth.h"

namespace varnel {

extern const PatternRule unsafe_gets_rule = {
    "unsafe_gets",
    PATTERN_UNSAFE_GETS,
    SEVERITY_CRITICAL,
    "Unsafe gets() call - buffer overflow risk",
    "Use fgets() with a size limit instead.",
    "Security fix",
    "gets() writes as many bytes as the input holds into a buffer of fixed size; any long line overflows it.",
    NODE_CALL,
    [](const VarnelNode *call, int) { return text_equals(call->call.name, c_library::kUnboundedRead); },
};

}  // namespace varnel
