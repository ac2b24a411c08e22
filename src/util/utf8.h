// UTF-8 checks shared by the writers and the formatted messages.
#ifndef VARNEL_UTIL_UTF8_H
#define VARNEL_UTIL_UTF8_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace varnel {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at
// text (at most available bytes), or 0 when the bytes there are not one:
// stray continuation bytes, overlong forms, surrogates, values above
// U+10FFFF and cut sequences all give 0.
inline size_t utf8_sequence_length(const unsigned char *text, size_t available) {
    if (available == 0) return 0;
    unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (available < length || text[1] < low || text[1] > high) return 0;
    for (size_t i = 2; i < length; i++) {
        if (text[i] < 0x80 || text[i] > 0xbf) return 0;
    }
    return length;
}

// Ends a text cut to size - 1 bytes in buffer after its last whole UTF-8
// character: the lead byte of a character that lost its end is dropped.
inline void drop_cut_character(char *buffer, size_t size) {
    size_t end = size - 1;
    size_t start = end;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(buffer[start - 1]) & 0xc0) == 0x80) start--;
    if (start > 0 && end - start < 4) {
        auto lead = static_cast<unsigned char>(buffer[start - 1]);
        size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        if (lead >= 0xc0 && end - (start - 1) < need) buffer[start - 1] = '\0';
    }
}

// Formats into buffer like snprintf; a text that does not fit is cut after
// its last whole UTF-8 character rather than inside one.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
inline void
format_cut(char *buffer, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (written < 0 || static_cast<size_t>(written) < size || size == 0) return;
    drop_cut_character(buffer, size);
}

// Copies text into buffer (of size bytes) as format_cut(buffer, size, "%s",
// text) does, without formatting.
inline void copy_cut(char *buffer, size_t size, const char *text) {
    if (size == 0) return;
    if (text == nullptr) text = "(null)";
    size_t length = std::strlen(text);
    if (length < size) {
        std::memcpy(buffer, text, length + 1);
        return;
    }
    std::memcpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
    drop_cut_character(buffer, size);
}

// Writes the texts one after another into buffer (of size bytes) as
// format_cut(buffer, size, "%s%s...", texts...) does, without formatting.
inline void concat_cut(char *buffer, size_t size, std::initializer_list<const char *> texts) {
    if (size == 0) return;
    size_t used = 0;
    bool cut = false;
    for (const char *text : texts) {
        if (text == nullptr) text = "(null)";
        size_t length = std::strlen(text);
        if (used + length >= size) {
            std::memcpy(buffer + used, text, size - 1 - used);
            used = size - 1;
            cut = true;
            break;
        }
        std::memcpy(buffer + used, text, length);
        used += length;
    }
    buffer[used] = '\0';
    if (cut) drop_cut_character(buffer, size);
}

// Appends text to the NUL-terminated text in buffer (of size bytes), cut
// after its last whole UTF-8 character when it does not fit.
inline void append_cut(char *buffer, size_t size, const char *text) {
    size_t used = std::strlen(buffer);
    if (used + 1 < size) copy_cut(buffer + used, size - used, text);
}

}  // namespace varnel

#endif
