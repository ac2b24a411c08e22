// The runtime's allocator hook: allocations that fail while a parse runs
// return to the parse's recovery point; anywhere else they abort, as the
// runtime's own allocator does.
#include "syntax/ts_memory.h"

#include <csetjmp>
#include <cstdlib>
#include <mutex>

namespace {

// The recovery point of the parse running on this thread, or null. Set
// only for the duration of one parse.
thread_local std::jmp_buf *t_recovery = nullptr;

[[noreturn]] void out_of_memory() {
    if (t_recovery != nullptr) std::longjmp(*t_recovery, 1);
    std::abort();
}

void *checked_malloc(size_t size) {
    void *result = std::malloc(size);
    if (result == nullptr && size > 0) out_of_memory();
    return result;
}

void *checked_calloc(size_t count, size_t size) {
    void *result = std::calloc(count, size);
    if (result == nullptr && count > 0 && size > 0) out_of_memory();
    return result;
}

void *checked_realloc(void *buffer, size_t size) {
    void *result = std::realloc(buffer, size);
    if (result == nullptr && size > 0) out_of_memory();
    return result;
}

void install_allocator() {
    static std::once_flag installed;
    std::call_once(installed, [] { ts_set_allocator(checked_malloc, checked_calloc, checked_realloc, std::free); });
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

}  // namespace

namespace varnel {

void delete_tree_recoverable(TSTree *tree) {
    if (tree == nullptr) return;
    install_allocator();
    delete_with_recovery(tree);
}

MemoryReserve::MemoryReserve() : block_(std::malloc(kReserve)) {}

MemoryReserve::~MemoryReserve() { release(); }

void MemoryReserve::release() {
    std::free(block_);
    block_ = nullptr;
}

ParseResult parse_recoverable(const TSLanguage *language, const char *text, uint32_t length, TSTree **tree) {
    install_allocator();
    *tree = nullptr;
    return parse_with_recovery(language, text, length, tree);
}

}  // namespace varnel
