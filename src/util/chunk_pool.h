// Blocks of one size that one thread's analyses take and give back, so
// that each file reuses the blocks of the file before it.
#ifndef VARNEL_UTIL_CHUNK_POOL_H
#define VARNEL_UTIL_CHUNK_POOL_H

#include <cstddef>
#include <cstdlib>

namespace varnel {

// The blocks given back are kept (up to kKept of them) and taken again
// before any new one: the files of a run then share one set of blocks, and
// the heap does not grow by the gaps that blocks freed between the
// allocations of other sizes would leave. The pool owns the blocks it
// keeps and frees them when it ends; the blocks taken must be given back
// first. One thread uses a pool at a time.
class ChunkPool {
  public:
    static constexpr size_t kBlockSize = 64 * 1024 + 16;
    static constexpr size_t kKept = 16;

    ChunkPool() = default;
    ChunkPool(const ChunkPool &) = delete;
    ChunkPool &operator=(const ChunkPool &) = delete;
    ~ChunkPool() {
        while (kept_ != nullptr) {
            Kept *next = kept_->next;
            std::free(kept_);
            kept_ = next;
        }
    }

    // A block of kBlockSize bytes aligned for any record; null when memory
    // runs out.
    void *take() {
        if (kept_ == nullptr) return std::malloc(kBlockSize);
        Kept *block = kept_;
        kept_ = block->next;
        count_--;
        return block;
    }

    // Gives back a block that take gave.
    void give(void *block) {
        if (count_ == kKept) {
            std::free(block);
            return;
        }
        auto *kept = static_cast<Kept *>(block);
        kept->next = kept_;
        kept_ = kept;
        count_++;
    }

    // For the users that may have no pool: a block of size bytes (at most
    // kBlockSize) from pool, or from the allocator when pool is null; and
    // back the same way.
    static void *take_from(ChunkPool *pool, size_t size) { return pool != nullptr ? pool->take() : std::malloc(size); }
    static void give_to(ChunkPool *pool, void *block) {
        if (pool != nullptr) {
            pool->give(block);
        } else {
            std::free(block);
        }
    }

  private:
    struct Kept {
        Kept *next;
    };
    Kept *kept_ = nullptr;
    size_t count_ = 0;
};

}  // namespace varnel

#endif
