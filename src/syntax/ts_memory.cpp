// The parse memory: blocks by size class, cut from chunks of the pool and
// released all at once.
#include "syntax/ts_memory.h"

#include <cstdlib>
#include <cstring>

#include "util/growth.h"

namespace {

// The parse memory alive on this thread, or null.
thread_local varnel::ParseMemory *t_memory = nullptr;

constexpr size_t kReserve = 64u << 10;

// Every block starts with a header word: its size class, or for a block
// above the largest class its index among the large blocks, tagged.
constexpr size_t kHeader = 8;
constexpr uint64_t kLargeTag = uint64_t{1} << 63;
constexpr size_t kSmallLimit = 256;
// Chunks of one size, small: the last chunk a file takes is only partly
// used, and what is left of it adds to the peak.
constexpr size_t kChunk = 64u << 10;

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer every block is taken on its own, so that it
// checks the runtime's use of each.
constexpr size_t kLargestClassSize = 0;
#else
constexpr size_t kLargestClassSize = 32u << 10;
#endif

// The class of a block of total bytes (header included), total >= 1.
constexpr size_t class_of(size_t total) {
    if (total <= kSmallLimit) return (total + 15) / 16 - 1;
    size_t k = 63 - static_cast<size_t>(__builtin_clzll(total - 1));
    return 16 + (k - 8) * 4 + (((total - 1) >> (k - 2)) & 3);
}

constexpr size_t class_size(size_t index) {
    if (index < 16) return (index + 1) * 16;
    size_t k = 8 + (index - 16) / 4;
    return (5 + (index - 16) % 4) << (k - 2);
}

static_assert(class_size(class_of(257)) == 320 && class_size(class_of(512)) == 512);
static_assert(class_size(class_of(513)) == 640 && class_size(class_of(256)) == 256);
static_assert(class_of(32u << 10) == varnel::ParseMemory::kClasses - 1);
static_assert(class_size(varnel::ParseMemory::kClasses - 1) == (32u << 10));
static_assert(kChunk >= kLargestClassSize, "a block of every class fits in a chunk");

uint64_t &header_of(void *block) { return *reinterpret_cast<uint64_t *>(static_cast<char *>(block) - kHeader); }

}  // namespace

namespace varnel {

struct ParseMemory::Chunk {
    Chunk *next;
    uint64_t pad;
};

ParseMemory::ParseMemory(ChunkPool *pool) : outer_(t_memory), pool_(pool) {
    static_assert(sizeof(Chunk) + kChunk == ChunkPool::kBlockSize, "a chunk is one block of the pool");
    t_memory = this;
}

ParseMemory::~ParseMemory() {
    t_memory = outer_;
    while (chunks_ != nullptr) {
        Chunk *next = chunks_->next;
        ChunkPool::give_to(pool_, chunks_);
        chunks_ = next;
    }
    for (size_t i = 0; i < large_count_; i++) std::free(large_[i]);
    std::free(large_);
}

void *ParseMemory::allocate(size_t size) {
    // The usual case, kept free of calls: a block of a class, reused or
    // cut from the current chunk.
    if (kLargestClassSize > kHeader && size <= kLargestClassSize - kHeader) {
        size_t index = class_of(size + kHeader);
        if (void *reused = free_[index]) {
            std::memcpy(&free_[index], reused, sizeof(void *));
            return reused;
        }
        size_t bytes = class_size(index);
        if (bytes <= available_) {
            char *block = next_;
            next_ += bytes;
            available_ -= bytes;
            *reinterpret_cast<uint64_t *>(block) = index;
            return block + kHeader;
        }
    }
    return allocate_new(size);
}

void *ParseMemory::allocate_new(size_t size) {
    if (size > SIZE_MAX - 2 * kHeader) return nullptr;
    size_t total = size + kHeader;
    if (total > kLargestClassSize) {
        auto *block = static_cast<char *>(std::malloc(total));
        if (block == nullptr) return nullptr;
        if (!append_grow(large_, large_count_, large_capacity_, size_t{16}, static_cast<void *>(block))) {
            std::free(block);
            return nullptr;
        }
        *reinterpret_cast<uint64_t *>(block) = kLargeTag | (large_count_ - 1);
        return block + kHeader;
    }
    size_t index = class_of(total);
    size_t bytes = class_size(index);
    if (bytes > available_) {
        auto *chunk = static_cast<Chunk *>(ChunkPool::take_from(pool_, sizeof(Chunk) + kChunk));
        if (chunk == nullptr) return nullptr;
        chunk->next = chunks_;
        chunks_ = chunk;
        next_ = reinterpret_cast<char *>(chunk + 1);
        available_ = kChunk;
    }
    char *block = next_;
    next_ += bytes;
    available_ -= bytes;
    *reinterpret_cast<uint64_t *>(block) = index;
    return block + kHeader;
}

void *ParseMemory::resize(void *block, size_t size) {
    if (block == nullptr) return allocate(size);
    uint64_t header = header_of(block);
    if ((header & kLargeTag) != 0) {
        size_t slot = static_cast<size_t>(header & ~kLargeTag);
        if (size > SIZE_MAX - kHeader) return nullptr;
        if (size + kHeader <= kLargestClassSize) {
            // Shrunk into a class: moved there, as a grown small block is.
            void *smaller = allocate(size);
            if (smaller == nullptr) return nullptr;
            std::memcpy(smaller, block, size);
            give_back(block);
            return smaller;
        }
        auto *grown = static_cast<char *>(std::realloc(large_[slot], size + kHeader));
        if (grown == nullptr) return nullptr;
        large_[slot] = grown;
        return grown + kHeader;
    }
    size_t capacity = class_size(static_cast<size_t>(header)) - kHeader;
    if (size <= capacity) return block;
    void *larger = allocate(size);
    if (larger == nullptr) return nullptr;
    std::memcpy(larger, block, capacity);
    give_back(block);
    return larger;
}

void ParseMemory::give_back(void *block) {
    if (block == nullptr) return;
    uint64_t header = header_of(block);
    if ((header & kLargeTag) != 0) {
        size_t slot = static_cast<size_t>(header & ~kLargeTag);
        std::free(large_[slot]);
        large_[slot] = nullptr;
        return;
    }
    size_t index = static_cast<size_t>(header);
    std::memcpy(block, &free_[index], sizeof(void *));
    free_[index] = block;
}

void *thread_resize(void *block, size_t size) {
    return t_memory != nullptr ? t_memory->resize(block, size) : std::realloc(block, size);
}

void thread_give_back(void *block) {
    if (t_memory != nullptr) {
        t_memory->give_back(block);
    } else {
        std::free(block);
    }
}

MemoryReserve::MemoryReserve(ChunkPool *pool) : pool_(pool), block_(ChunkPool::take_from(pool, kReserve)) {
    static_assert(kReserve <= ChunkPool::kBlockSize, "the reserve fits in a block of the pool");
}

// Not released: the parse failed, and the block goes to the allocator,
// where recording the failure needs it.
MemoryReserve::~MemoryReserve() { std::free(block_); }

void MemoryReserve::release() {
    if (block_ != nullptr) ChunkPool::give_to(pool_, block_);
    block_ = nullptr;
}

ParseMemory *thread_parse_memory() { return t_memory; }

}  // namespace varnel
