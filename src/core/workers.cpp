// The worker threads: each takes the next index until none is left or the
// caller has stopped taking; the caller takes the results in turn and works
// too while the next one is not ready.
#include "core/workers.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "util/growth.h"

namespace varnel {

namespace {

struct Shared {
    Shared(size_t n, const OrderedWork &w, bool *d, const size_t *o) : count(n), work(w), done(d), order(o) {}
    size_t count;
    const OrderedWork &work;
    bool *done;  // guarded by mutex
    // The order the indexes are started in, or null for index order.
    const size_t *order;
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    std::condition_variable finished;
};

// Starts the next index not yet started and marks it done; false when every
// index has been started.
bool work_next(Shared &shared) {
    size_t next = shared.next.fetch_add(1, std::memory_order_relaxed);
    if (next >= shared.count) return false;
    size_t index = shared.order != nullptr ? shared.order[next] : next;
    shared.work.work(shared.work.context, index);
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.done[index] = true;
    }
    shared.finished.notify_one();
    return true;
}

// A thread's stack: a guard page below the usable part.
struct ThreadStack {
    void *base;
    size_t size;

    bool map(size_t wanted) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size = (wanted + page - 1) / page * page + page;
        base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (base == MAP_FAILED) {
            base = nullptr;
            return false;
        }
        if (mprotect(base, page, PROT_NONE) != 0) {
            unmap();
            return false;
        }
        return true;
    }
    void *usable() const { return static_cast<char *>(base) + static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
    size_t usable_size() const { return size - static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
    void unmap() {
        if (base != nullptr) munmap(base, size);
        base = nullptr;
    }
};

void *work_loop(void *argument) {
    Shared &shared = *static_cast<Shared *>(argument);
    while (!shared.stopped.load(std::memory_order_acquire) && work_next(shared)) {
    }
    return nullptr;
}

}  // namespace

bool run_in_order(size_t count, int threads, size_t stack_size, const OrderedWork &work, const size_t *start) {
    std::unique_ptr<bool, FreeMalloc> done(static_cast<bool *>(std::calloc(count + 1, sizeof(bool))));
    std::unique_ptr<pthread_t, FreeMalloc> ids(
        static_cast<pthread_t *>(std::malloc(sizeof(pthread_t) * static_cast<size_t>(threads > 0 ? threads : 1))));
    if (done == nullptr || ids == nullptr) return false;
    std::unique_ptr<ThreadStack, FreeMalloc> stacks(
        static_cast<ThreadStack *>(std::calloc(static_cast<size_t>(threads > 0 ? threads : 1), sizeof(ThreadStack))));
    if (stacks == nullptr) return false;
    Shared shared(count, work, done.get(), start);
    // Each thread gets a stack of its own, unmapped when it has ended: the
    // stacks the threads library would keep for later threads stay out of
    // the memory the rest of the run can have. A thread whose stack or
    // start fails is not started.
    int started = 0;
    for (int t = 1; t < threads; t++) {
        ThreadStack &stack = stacks.get()[started];
        if (!stack.map(stack_size)) break;
        pthread_attr_t attributes;
        bool ready = pthread_attr_init(&attributes) == 0;
        if (ready && pthread_attr_setstack(&attributes, stack.usable(), stack.usable_size()) == 0 &&
            pthread_create(&ids.get()[started], &attributes, work_loop, &shared) == 0) {
            started++;
        } else {
            stack.unmap();
        }
        if (ready) pthread_attr_destroy(&attributes);
    }
    // The calling thread is one of the threads: it works whenever the next
    // result to take is not ready yet.
    size_t index = 0;
    while (index < count) {
        bool ready;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            ready = shared.done[index];
        }
        if (!ready && work_next(shared)) continue;
        if (!ready) {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.finished.wait(lock, [&] { return shared.done[index]; });
        }
        if (!work.take(work.context, index)) break;
        index++;
    }
    shared.stopped.store(true, std::memory_order_release);
    for (int t = 0; t < started; t++) {
        pthread_join(ids.get()[t], nullptr);
        stacks.get()[t].unmap();
    }
    // What was finished after the caller stopped taking.
    for (size_t later = index + 1; later < count; later++) {
        if (shared.done[later]) work.drop(work.context, later);
    }
    return true;
}

}  // namespace varnel
