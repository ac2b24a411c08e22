// Running the tree-sitter parser so that running out of memory is an
// answer rather than an abort, and so that a tree costs nothing to release.
#ifndef VARNEL_SYNTAX_TS_MEMORY_H
#define VARNEL_SYNTAX_TS_MEMORY_H

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>

#include "util/chunk_pool.h"

namespace varnel {

// The runtime's memory for the parses on one thread while it lives: every
// block the runtime takes on this thread comes from it (by size class,
// reused when given back) and all of them, trees and parsers included, are
// released at once when it ends, so nothing made in its time may be used
// after it. At most one is alive per thread.
class ParseMemory {
  public:
    // pool, when given, must outlive the memory: its chunks come from the
    // pool and go back to it at the end.
    explicit ParseMemory(ChunkPool *pool = nullptr);
    ~ParseMemory();
    ParseMemory(const ParseMemory &) = delete;
    ParseMemory &operator=(const ParseMemory &) = delete;

    // A block of size bytes, aligned for any of the runtime's records; null
    // when memory runs out.
    void *allocate(size_t size);
    void *resize(void *block, size_t size);
    void give_back(void *block);

    // The size classes: 16-byte steps up to 256 bytes, then four steps per
    // doubling; blocks above the largest class are taken one by one.
    static constexpr size_t kClasses = 44;

  private:
    struct Chunk;
    // allocate when the block needs a new chunk or is above the classes.
    [[gnu::noinline]] void *allocate_new(size_t size);
    ParseMemory *outer_;
    ChunkPool *pool_;
    Chunk *chunks_ = nullptr;
    char *next_ = nullptr;
    size_t available_ = 0;
    void *free_[kClasses] = {};
    // Blocks above the largest class, by the index in their header; a
    // released one leaves a null.
    void **large_ = nullptr;
    size_t large_count_ = 0;
    size_t large_capacity_ = 0;
};

// The parse memory alive on this thread, or null.
ParseMemory *thread_parse_memory();

// A block of the parse memory alive on this thread, or of the allocator
// when none is: resized (a new one for a null block), or given back. Null
// when memory runs out (the block is then kept). A block is given back while
// the same memory, or none, is in place.
void *thread_resize(void *block, size_t size);
void thread_give_back(void *block);

enum class ParseResult { parsed, no_tree, out_of_memory };

// Parses length bytes of text with a new parser for language; on parsed,
// *tree is the caller's. The parser and tree live in the thread's
// ParseMemory when there is one and the runtime still allocates through
// this module (*pooled is then true and the tree needs no deleting); else
// the tree is deleted with delete_tree_recoverable. When the runtime runs
// out of memory, what it held is given up (it cannot be released safely;
// with a ParseMemory it is released at the memory's end) and out_of_memory
// is returned.
ParseResult parse_recoverable(const TSLanguage *language, const char *text, uint32_t length, TSTree **tree,
                              bool *pooled);

// Deletes a tree that does not live in a ParseMemory; when the runtime runs
// out of memory doing so, the rest of the tree is given up instead of
// aborting.
void delete_tree_recoverable(TSTree *tree);

// Memory held back while a parse runs and given back to the allocator when
// it ends without release, so that a failure can still be recorded and
// reported. With a pool the block is one of the pool's, and release (once
// the parse went well) gives it back there.
class MemoryReserve {
  public:
    explicit MemoryReserve(ChunkPool *pool = nullptr);
    ~MemoryReserve();
    MemoryReserve(const MemoryReserve &) = delete;
    MemoryReserve &operator=(const MemoryReserve &) = delete;
    void release();

  private:
    ChunkPool *pool_;
    void *block_;
};

}  // namespace varnel

#endif
