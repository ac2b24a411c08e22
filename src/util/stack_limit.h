// The stack the process gives its main thread, as the analyses and the
// worker threads size themselves by it.
#ifndef VARNEL_UTIL_STACK_LIMIT_H
#define VARNEL_UTIL_STACK_LIMIT_H

#include <sys/resource.h>

#include <cstddef>

namespace varnel {

// The soft stack limit in bytes; unlimited when there is none or it cannot
// be read.
inline size_t stack_limit(size_t unlimited) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    return static_cast<size_t>(limit.rlim_cur);
}

}  // namespace varnel

#endif
