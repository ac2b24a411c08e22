// The plain conversions made by hand; everything else by vsnprintf.
#include "util/format.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace varnel {

namespace {

// The text so far: what fits in the buffer is kept, and the whole length
// counted.
struct Out {
    // The caller's buffer; size counts the NUL, so at most size - 1 characters are kept.
    char *buffer;
    size_t size;
    size_t length = 0;

    void put(const char *text, size_t count) {
        // Copies only while room remains for the NUL: with size 8 and 5 kept, putting 6 copies 2
        // yet counts all 6, making length 11. Size 0 copies nothing.
        if (length + 1 < size) {
            size_t room = size - 1 - length;
            std::memcpy(buffer + length, text, count < room ? count : room);
        }
        length += count;
    }
    void put(char c) { put(&c, 1); }
    void number(unsigned long long value, bool negative) {
        // Twenty digits for the largest value plus a sign fit; digits fill from the end backward.
        char digits[24];
        size_t at = sizeof digits;
        do {
            digits[--at] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        if (negative) digits[--at] = '-';
        put(digits + at, sizeof digits - at);
    }
    void signed_number(long long value) {
        // The magnitude of the smallest value does not fit its own type.
        unsigned long long magnitude =
            value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        number(magnitude, value < 0);
    }
};

}  // namespace

int format_into_v(char *buffer, size_t size, const char *format, va_list args) {
    // For a conversion not made here, the whole format from the start.
    va_list whole;
    // The hand conversions consume args, so this copy keeps the arguments from the start for
    // vsnprintf, which then rewrites the buffer from its beginning.
    va_copy(whole, args);
    Out out{buffer, size};
    bool plain = true;
    // The loop stops at the first conversion not made here; after each switch at points to the
    // conversion's last letter and the increment steps past it.
    for (const char *at = format; plain && *at != '\0'; at++) {
        const char *next = std::strchr(at, '%');
        if (next == nullptr) {
            out.put(at, std::strlen(at));
            break;
        }
        if (next > at) out.put(at, static_cast<size_t>(next - at));
        at = next + 1;
        switch (*at) {
            case 's': {
                const char *text = va_arg(args, const char *);
                if (text == nullptr) text = "(null)";
                out.put(text, std::strlen(text));
                break;
            }
            case 'c': out.put(static_cast<char>(va_arg(args, int))); break;
            case 'd': out.signed_number(va_arg(args, int)); break;
            case 'u': out.number(va_arg(args, unsigned), false); break;
            case '%': out.put('%'); break;
            case 'l':
                if (at[1] == 'l' && at[2] == 'd') {
                    out.signed_number(va_arg(args, long long));
                } else if (at[1] == 'l' && at[2] == 'u') {
                    out.number(va_arg(args, unsigned long long), false);
                } else {
                    plain = false;
                }
                // Steps over the two letters after l, so %lld and %llu end on d or u.
                at += 2;
                break;
            case 'z':
                if (at[1] == 'u') {
                    out.number(va_arg(args, size_t), false);
                } else {
                    plain = false;
                }
                at += 1;
                break;
            // Flags, widths, precisions, other letters and a lone trailing % all end here.
            default: plain = false; break;
        }
    }
    int written = 0;
    if (!plain) {
        written = std::vsnprintf(buffer, size, format, whole);
    } else {
        if (size > 0) buffer[out.length < size ? out.length : size - 1] = '\0';
        // A length beyond INT_MAX gives -1, the negative result vsnprintf gives for an error.
        written = out.length > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(out.length);
    }
    va_end(whole);
    return written;
}

int format_into(char *buffer, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int written = format_into_v(buffer, size, format, args);
    va_end(args);
    return written;
}

}  // namespace varnel
