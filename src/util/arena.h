// A bump allocator: many small blocks of one owner, released at once.
#ifndef VARNEL_UTIL_ARENA_H
#define VARNEL_UTIL_ARENA_H

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "util/chunk_pool.h"

namespace varnel {

class Arena {
  public:
    Arena() = default;
    // Takes its chunks from pool, which must outlive the arena, and gives
    // them back when it ends.
    explicit Arena(ChunkPool *pool) : pool_(pool) {}
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena() {
        while (chunks_ != nullptr) {
            Chunk *next = chunks_->next;
            if (chunks_->pooled) {
                pool_->give(chunks_);
            } else {
                std::free(chunks_);
            }
            chunks_ = next;
        }
    }

    // Where the chunks come from: a pool, or null for the allocator's.
    ChunkPool *pool() const { return pool_; }
    // Takes the chunks from pool from now on (before the first block).
    void use_pool(ChunkPool *pool) { pool_ = pool; }

    // size bytes aligned for any record, zero-filled; null when memory runs
    // out. They live as long as the arena.
    void *allocate(size_t size) {
        void *block = reserve(size);
        if (block != nullptr) std::memset(block, 0, size);
        return block;
    }

    // A copy of length bytes followed by a NUL; null when memory runs out.
    char *copy(const char *bytes, size_t length) {
        auto *text = static_cast<char *>(reserve(length + 1));
        if (text == nullptr) return nullptr;
        if (length > 0) std::memcpy(text, bytes, length);
        text[length] = '\0';
        return text;
    }

    // size bytes aligned for any record, their contents undefined; null when
    // memory runs out. They live as long as the arena.
    void *reserve(size_t size) {
        size = (size + kAlign - 1) & ~(kAlign - 1);
        if (size > available_) {
            size_t wanted = size > kChunk / 4 ? size : kChunk;
            // A pool's block serves any chunk up to the usual size.
            bool pooled = pool_ != nullptr && wanted <= kChunk;
            auto *chunk = static_cast<Chunk *>(pooled ? pool_->take() : std::malloc(sizeof(Chunk) + wanted));
            if (chunk == nullptr) return nullptr;
            chunk->pooled = pooled;
            chunk->next = chunks_;
            chunks_ = chunk;
            // A large block gets its own chunk; the current one goes on.
            if (size > kChunk / 4) return chunk->data();
            next_ = chunk->data();
            available_ = wanted;
        }
        void *block = next_;
        next_ += size;
        available_ -= size;
        return block;
    }

  private:
    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kChunk = 64 * 1024;

    struct alignas(std::max_align_t) Chunk {
        Chunk *next;
        bool pooled;
        char *data() { return reinterpret_cast<char *>(this + 1); }
    };
    static_assert(sizeof(Chunk) + kChunk == ChunkPool::kBlockSize, "a chunk is one block of the pool");

    ChunkPool *pool_ = nullptr;
    Chunk *chunks_ = nullptr;
    char *next_ = nullptr;
    size_t available_ = 0;
};

// Appends value to an array whose blocks come from arena: first items at
// first, then doubled when full (the old block stays in the arena). False
// when memory runs out.
template <typename T>
bool arena_append(Arena &arena, T *&items, size_t &count, size_t &capacity, const T &value, size_t first = 8) {
    if (count == capacity) {
        size_t grown = capacity == 0 ? first : capacity * 2;
        auto *larger = static_cast<T *>(arena.reserve(grown * sizeof(T)));
        if (larger == nullptr) return false;
        if (count > 0) std::memcpy(static_cast<void *>(larger), items, count * sizeof(T));
        items = larger;
        capacity = grown;
    }
    items[count++] = value;
    return true;
}

}  // namespace varnel

#endif
