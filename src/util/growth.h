// Private helpers shared by the implementation: owned-array growth, text
// copies and RAII guards for records released by a module's free function.
#ifndef VARNEL_UTIL_GROWTH_H
#define VARNEL_UTIL_GROWTH_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

namespace varnel {

// Appends value to a malloc'd array. With first > 0 the capacity grows
// 0 -> first -> doubling; with first == 0 it grows by exactly one entry.
// On failure nothing changes and false is returned.
template <typename T>
bool append_grow(T *&items, size_t &count, size_t &capacity, size_t first, const T &value) {
    static_assert(std::is_trivially_copyable_v<T>, "arrays hold plain records");
    if (count == capacity) {
        size_t next = first == 0 ? capacity + 1 : (capacity == 0 ? first : capacity * 2);
        if (next < capacity || next > SIZE_MAX / sizeof(T)) return false;
        void *grown = std::realloc(static_cast<void *>(items), next * sizeof(T));
        if (grown == nullptr) return false;
        items = static_cast<T *>(grown);
        capacity = next;
    }
    items[count++] = value;
    return true;
}

// The same for arrays that keep no capacity: each addition adds one entry.
template <typename T>
bool append_one(T *&items, size_t &count, const T &value) {
    size_t capacity = count;
    return append_grow(items, count, capacity, 0, value);
}

// A malloc'd copy of text; null for null text or exhausted memory.
inline char *copy_text(const char *text) {
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(length));
    if (copy != nullptr) std::memcpy(copy, text, length);
    return copy;
}

// A malloc'd copy of length bytes followed by a NUL.
inline char *copy_bytes(const char *bytes, size_t length) {
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    if (length > 0) std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    return copy;
}

// A new zero-filled record of T from malloc; null when memory runs out.
// (The fill is a few stores of a size known here, where calloc clears
// memory of any size.)
template <typename T>
T *new_zeroed() {
    static_assert(std::is_trivially_copyable_v<T>, "records are plain");
    auto *record = static_cast<T *>(std::malloc(sizeof(T)));
    if (record != nullptr) *record = T{};
    return record;
}

// A new zero-filled record of T holding a copy of name in function_name
// (null stays null); null when memory runs out.
template <typename T>
T *create_named(const char *name) {
    auto *record = new_zeroed<T>();
    if (record == nullptr) return nullptr;
    record->function_name = copy_text(name);
    if (name != nullptr && record->function_name == nullptr) {
        std::free(record);
        return nullptr;
    }
    return record;
}

// Whether name is one of the table's entries.
template <typename Table>
bool in_table(const Table &table, std::string_view name) {
    for (std::string_view entry : table) {
        if (entry == name) return true;
    }
    return false;
}

// The same for a name that may be null.
template <typename Table>
bool in_table(const Table &table, const char *name) {
    return name != nullptr && in_table(table, std::string_view(name));
}

inline bool text_equals(const char *a, const char *b) {
    // The first bytes tell most texts apart without a call.
    return a != nullptr && b != nullptr && a[0] == b[0] && (a[0] == '\0' || std::strcmp(a + 1, b + 1) == 0);
}

// A malloc'd text formatted like printf; null when memory runs out.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline char *
format_text(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char *text = length < 0 ? nullptr : static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (text != nullptr) std::vsnprintf(text, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    return text;
}

template <auto Fn>
struct FreeWith {
    template <typename T>
    void operator()(T *p) const noexcept {
        Fn(p);
    }
};

// A record released by its module's free function when the guard ends.
template <typename T, auto Fn>
using Owned = std::unique_ptr<T, FreeWith<Fn>>;

struct FreeMalloc {
    void operator()(void *p) const noexcept { std::free(p); }
};

// A malloc'd text released with free when the guard ends.
using OwnedText = std::unique_ptr<char, FreeMalloc>;

}  // namespace varnel

#endif
