// The string builder: a doubling, always NUL-terminated byte buffer.
#include "util/string_builder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ensures room for add more bytes plus the terminator.
int grow(StringBuilder *sb, size_t add) {
    // Written so the check itself cannot overflow: it rejects add whenever length + add + 1 would
    // pass SIZE_MAX.
    if (add > SIZE_MAX - sb->length - 1) return -1;
    size_t needed = sb->length + add + 1;
    if (sb->capacity >= needed) return 0;
    size_t capacity = sb->capacity;
    // Doubles until the need is met. For example, with length 10, capacity 16 and add 20, needed
    // is 31 and capacity becomes 32. If realloc fails, the old buffer stays in place.
    do {
        if (capacity > SIZE_MAX / 2) return -1;
        capacity *= 2;
    } while (capacity < needed);
    auto *data = static_cast<char *>(std::realloc(sb->data, capacity));
    if (data == nullptr) return -1;
    sb->data = data;
    sb->capacity = capacity;
    return 0;
}

// Needs the byte after the new end, which grow reserved through its + 1.
void terminate_after(StringBuilder *sb, size_t added) {
    sb->length += added;
    sb->data[sb->length] = '\0';
}

}  // namespace

extern "C" {

StringBuilder *sb_create(void) { return sb_create_with_capacity(64); }

StringBuilder *sb_create_with_capacity(size_t capacity) {
    // At least 16 bytes, so grow's doubling always starts from a nonzero capacity.
    if (capacity < 16) capacity = 16;
    auto *sb = static_cast<StringBuilder *>(std::malloc(sizeof(StringBuilder)));
    if (sb == nullptr) return nullptr;
    sb->data = static_cast<char *>(std::malloc(capacity));
    if (sb->data == nullptr) {
        std::free(sb);
        return nullptr;
    }
    sb->data[0] = '\0';
    sb->length = 0;
    sb->capacity = capacity;
    return sb;
}

// With out, the caller receives the text buffer and must free it; without out, the buffer is freed
// here.
void sb_free(StringBuilder *sb, char **out) {
    if (sb == nullptr) return;
    if (out != nullptr) {
        *out = sb->data;
    } else {
        std::free(sb->data);
    }
    std::free(sb);
}

int sb_append_char(StringBuilder *sb, char c) {
    if (sb == nullptr || grow(sb, 1) != 0) return -1;
    sb->data[sb->length] = c;
    terminate_after(sb, 1);
    return 0;
}

int sb_append_n(StringBuilder *sb, char c, size_t count) {
    if (sb == nullptr || grow(sb, count) != 0) return -1;
    std::memset(sb->data + sb->length, static_cast<unsigned char>(c), count);
    terminate_after(sb, count);
    return 0;
}

int sb_append_substr(StringBuilder *sb, const char *source, size_t count) {
    if (sb == nullptr || source == nullptr || grow(sb, count) != 0) return -1;
    std::memcpy(sb->data + sb->length, source, count);
    terminate_after(sb, count);
    return 0;
}

int sb_append(StringBuilder *sb, const char *text) {
    if (sb == nullptr || text == nullptr) return -1;
    return sb_append_substr(sb, text, std::strlen(text));
}

int sb_vappendf(StringBuilder *sb, const char *format, va_list args) {
    if (sb == nullptr || format == nullptr) return -1;
    // A copy is needed because the first vsnprintf consumes args, and the retry must read the same
    // arguments again.
    va_list again;
    va_copy(again, args);
    // vsnprintf writes at most room - 1 characters plus a NUL, so a first try that does not fit
    // still leaves the buffer terminated. length only advances when the text fits.
    size_t room = sb->capacity - sb->length;
    int written = std::vsnprintf(sb->data + sb->length, room, format, args);
    if (written < 0) {
        sb->data[sb->length] = '\0';
        va_end(again);
        return -1;
    }
    // written is the full formatted length, so written >= room means the output was cut. With room
    // 6 and 9 characters, grow(9) runs and the text is formatted again into the larger buffer.
    if (static_cast<size_t>(written) < room) {
        sb->length += static_cast<size_t>(written);
        va_end(again);
        return 0;
    }
    if (grow(sb, static_cast<size_t>(written)) != 0) {
        // Drops the partial text that the cut first attempt left after length.
        sb->data[sb->length] = '\0';
        va_end(again);
        return -1;
    }
    written = std::vsnprintf(sb->data + sb->length, sb->capacity - sb->length, format, again);
    va_end(again);
    if (written < 0) {
        sb->data[sb->length] = '\0';
        return -1;
    }
    sb->length += static_cast<size_t>(written);
    return 0;
}

int sb_appendf(StringBuilder *sb, const char *format, ...) {
    if (sb == nullptr || format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    int result = sb_vappendf(sb, format, args);
    va_end(args);
    return result;
}

int sb_reserve(StringBuilder *sb, size_t additional) {
    if (sb == nullptr) return -1;
    return grow(sb, additional);
}

const char *sb_to_string(const StringBuilder *sb) { return sb == nullptr ? nullptr : sb->data; }

size_t sb_length(const StringBuilder *sb) { return sb == nullptr ? 0 : sb->length; }

// Keeps the buffer and its capacity for reuse.
void sb_clear(StringBuilder *sb) {
    if (sb == nullptr) return;
    sb->length = 0;
    sb->data[0] = '\0';
}

}  // extern "C"
