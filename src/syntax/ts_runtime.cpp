// The one place that relies on the tree-sitter runtime beyond its public
// interface. The runtime's allocator hook makes running out of memory an
// answer rather than an abort: an allocation that fails while a parse runs
// jumps back to the parse's recovery point (the runtime's frames in between
// hold nothing that needs releasing), anywhere else it aborts, as the
// runtime's own allocator does. While a ParseMemory is alive on a thread,
// the runtime's blocks on that thread come from it; whether a parse went
// through this hook at all is read from the runtime's allocator in force,
// which only its private header declares.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "syntax/ts_memory.h"

extern "C" {
#include "alloc.h"
}

// The runtime this was written against; the build checks the installed
// package too.
#ifndef VARNEL_TREE_SITTER_VERSION
#error "VARNEL_TREE_SITTER_VERSION must name the tree-sitter runtime's version"
#endif
static_assert(std::string_view(VARNEL_TREE_SITTER_VERSION) == "0.25.1",
              "the allocator check and the recovery from a failed allocation rely on the runtime 0.25.1; read them "
              "again against the new runtime before changing the pin");
static_assert(std::is_same_v<decltype(ts_current_malloc), void *(*)(size_t)> &&
                  std::is_same_v<decltype(ts_current_calloc), void *(*)(size_t, size_t)> &&
                  std::is_same_v<decltype(ts_current_realloc), void *(*)(void *, size_t)> &&
                  std::is_same_v<decltype(ts_current_free), void (*)(void *)>,
              "the runtime's allocator in force is four function pointers");

namespace {

// The recovery point of the parse running on this thread, or null. Set
// only for the duration of one parse.
thread_local std::jmp_buf *t_recovery = nullptr;

[[noreturn]] void out_of_memory() {
    if (t_recovery != nullptr) std::longjmp(*t_recovery, 1);
    std::abort();
}

void *checked_malloc(size_t size) {
    varnel::ParseMemory *memory = varnel::thread_parse_memory();
    void *result = memory != nullptr ? memory->allocate(size) : std::malloc(size);
    if (result == nullptr && size > 0) out_of_memory();
    return result;
}

void *checked_calloc(size_t count, size_t size) {
    varnel::ParseMemory *memory = varnel::thread_parse_memory();
    if (memory == nullptr) {
        void *result = std::calloc(count, size);
        if (result == nullptr && count > 0 && size > 0) out_of_memory();
        return result;
    }
    if (size != 0 && count > SIZE_MAX / size) out_of_memory();
    void *result = memory->allocate(count * size);
    if (result == nullptr) out_of_memory();
    std::memset(result, 0, count * size);
    return result;
}

void *checked_realloc(void *buffer, size_t size) {
    varnel::ParseMemory *memory = varnel::thread_parse_memory();
    void *result = memory != nullptr ? memory->resize(buffer, size) : std::realloc(buffer, size);
    if (result == nullptr && size > 0) out_of_memory();
    return result;
}

void checked_free(void *buffer) { varnel::thread_give_back(buffer); }

void install_allocator() {
    static std::once_flag installed;
    std::call_once(installed, [] { ts_set_allocator(checked_malloc, checked_calloc, checked_realloc, checked_free); });
}

// Only trivially destructible objects live in this frame and in the
// runtime's frames between it and the allocator, so leaving them by longjmp
// skips no destructor.
varnel::ParseResult parse_with_recovery(const TSLanguage *language, const char *text, uint32_t length, TSTree **tree) {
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

}  // namespace

namespace varnel {

void delete_tree_recoverable(TSTree *tree) {
    if (tree == nullptr) return;
    install_allocator();
    delete_with_recovery(tree);
}

ParseResult parse_recoverable(const TSLanguage *language, const char *text, uint32_t length, TSTree **tree,
                              bool *pooled) {
    install_allocator();
    *tree = nullptr;
    // An embedding program may have put its own allocator in place since.
    *pooled = thread_parse_memory() != nullptr && ts_current_malloc == checked_malloc &&
              ts_current_free == checked_free && ts_current_realloc == checked_realloc &&
              ts_current_calloc == checked_calloc;
    return parse_with_recovery(language, text, length, tree);
}

}  // namespace varnel
