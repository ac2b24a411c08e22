// The runtime's allocator hook: allocations that fail while a parse runs
// return to the parse's recovery point; anywhere else they abort, as the
// runtime's own allocator does. While a ParseMemory is alive on a thread,
// the runtime's blocks on that thread come from it.
#include "syntax/ts_memory.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The runtime's allocator in force, to tell whether a parse went through
// this module.
extern "C" {
#include "alloc.h"
}

#include "util/growth.h"

namespace {

// The recovery point of the parse running on this thread, or null. Set
// only for the duration of one parse.
thread_local std::jmp_buf *t_recovery = nullptr;
// The parse memory alive on this thread, or null.
thread_local varnel::ParseMemory *t_memory = nullptr;

[[noreturn]] void out_of_memory() {
    if (t_recovery != nullptr) std::longjmp(*t_recovery, 1);
    std::abort();
}

void *checked_malloc(size_t size) {
    void *result = t_memory != nullptr ? t_memory->allocate(size) : std::malloc(size);
    if (result == nullptr && size > 0) out_of_memory();
    return result;
}

void *checked_calloc(size_t count, size_t size) {
    if (t_memory == nullptr) {
        void *result = std::calloc(count, size);
        if (result == nullptr && count > 0 && size > 0) out_of_memory();
        return result;
    }
    if (size != 0 && count > SIZE_MAX / size) out_of_memory();
    void *result = t_memory->allocate(count * size);
    if (result == nullptr) out_of_memory();
    std::memset(result, 0, count * size);
    return result;
}

void *checked_realloc(void *buffer, size_t size) {
    void *result = t_memory != nullptr ? t_memory->resize(buffer, size) : std::realloc(buffer, size);
    if (result == nullptr && size > 0) out_of_memory();
    return result;
}

void checked_free(void *buffer) {
    if (t_memory != nullptr) {
        t_memory->give_back(buffer);
    } else {
        std::free(buffer);
    }
}

void install_allocator() {
    static std::once_flag installed;
    std::call_once(installed, [] { ts_set_allocator(checked_malloc, checked_calloc, checked_realloc, checked_free); });
}

// Only trivially destructible objects live in this frame and in the
// runtime's frames between it and the allocator, so leaving them by longjmp
// skips no destructor.
varnel::ParseResult parse_with_recovery(const TSLanguage *language, const char *text, uint32_t length,
                                        TSTree **tree) {
    std::jmp_buf recovery;
    TSParser *volatile parser = nullptr;
    if (setjmp(recovery) != 0) {
        t_recovery = nullptr;
        return varnel::ParseResult::out_of_memory;
    }
    t_recovery = &recovery;
    parser = ts_parser_new();
    ts_parser_set_language(parser, language);
    TSTree *parsed = ts_parser_parse_string(parser, nullptr, text, length);
    // The tree stands on its own: releasing the parser's working memory now
    // keeps it from adding to the conversion's peak.
    ts_parser_delete(parser);
    t_recovery = nullptr;
    *tree = parsed;
    return parsed != nullptr ? varnel::ParseResult::parsed : varnel::ParseResult::no_tree;
}

void delete_with_recovery(TSTree *tree) {
    std::jmp_buf recovery;
    if (setjmp(recovery) != 0) {
        t_recovery = nullptr;
        return;
    }
    t_recovery = &recovery;
    ts_tree_delete(tree);
    t_recovery = nullptr;
}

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

void delete_tree_recoverable(TSTree *tree) {
    if (tree == nullptr) return;
    install_allocator();
    delete_with_recovery(tree);
}

MemoryReserve::MemoryReserve(ChunkPool *pool)
    : pool_(pool), block_(ChunkPool::take_from(pool, kReserve)) {
    static_assert(kReserve <= ChunkPool::kBlockSize, "the reserve fits in a block of the pool");
}

// Not released: the parse failed, and the block goes to the allocator,
// where recording the failure needs it.
MemoryReserve::~MemoryReserve() { std::free(block_); }

void MemoryReserve::release() {
    if (block_ != nullptr) ChunkPool::give_to(pool_, block_);
    block_ = nullptr;
}

ParseResult parse_recoverable(const TSLanguage *language, const char *text, uint32_t length, TSTree **tree,
                              bool *pooled) {
    install_allocator();
    *tree = nullptr;
    // An embedding program may have put its own allocator in place since.
    *pooled = t_memory != nullptr && ts_current_malloc == checked_malloc && ts_current_free == checked_free &&
              ts_current_realloc == checked_realloc && ts_current_calloc == checked_calloc;
    return parse_with_recovery(language, text, length, tree);
}

}  // namespace varnel
