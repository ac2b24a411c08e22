// Files analysed on several threads, their results taken in order.
#ifndef VARNEL_CORE_WORKERS_H
#define VARNEL_CORE_WORKERS_H

#include <cstddef>

namespace varnel {

// What run_in_order calls: work(context, i) on any of the threads (the
// calling one among them), once for each index; take(context, i) on the
// calling thread for i = 0, 1, ... in order, each after work(context, i)
// has returned (false: take no more); drop(context, i) for an index whose
// work finished after take said no.
struct OrderedWork {
    void *context;
    void (*work)(void *context, size_t index);
    bool (*take)(void *context, size_t index);
    void (*drop)(void *context, size_t index);
};

// Runs count indexes on up to threads threads: the calling thread and
// threads - 1 started ones, each of those with a stack of stack_size
// bytes. The threads start them in the order given by start (a permutation
// of 0 .. count-1; null for 0, 1, ...); results are taken in index order
// all the same. When no thread can be started the calling thread does all
// the work. False when memory runs out first: nothing has run then, and the
// caller does the work itself.
bool run_in_order(size_t count, int threads, size_t stack_size, const OrderedWork &work, const size_t *start = nullptr);

}  // namespace varnel

#endif
