// Ignore comments in the source: `// varnel-ignore: rule-id, rule-id` (or
// in a block comment) on a finding's line or the line before it covers the
// finding; on the line before a function, the whole function; without ids,
// every rule. Internal to the core.
#ifndef VARNEL_CORE_SUPPRESSIONS_H
#define VARNEL_CORE_SUPPRESSIONS_H

#include <cstddef>

#include "report/report.h"

namespace varnel {

// Marks what the ignore comments of text cover in file's functions, and
// notes the comments that covered nothing. False when memory ran out.
bool apply_ignore_comments(const char *text, size_t length, FileReport *file);

}  // namespace varnel

#endif
