// The plain conversions made by hand; everything else by vsnprintf.
#include "util/format.h"

#include <cstdio>
#include <cstring>

namespace varnel {

namespace {

// Whether every conversion of format is one made here.
bool plain(const char *format) {
    for (const char *at = std::strchr(format, '%'); at != nullptr; at = std::strchr(at + 1, '%')) {
        const char *spec = at + 1;
        switch (*spec) {
            case 's':
            case 'c':
            case 'd':
            case 'u':
            case '%': break;
            case 'l':
                if (spec[1] != 'l' || (spec[2] != 'd' && spec[2] != 'u')) return false;
                spec += 2;
                break;
            case 'z':
                if (spec[1] != 'u') return false;
                spec += 1;
                break;
            default: return false;
        }
        at = spec;
    }
    return true;
}

// The text so far: what fits in the buffer is kept, and the whole length
// counted.
struct Out {
    char *buffer;
    size_t size;
    size_t length = 0;

    void put(const char *text, size_t count) {
        if (length + 1 < size) {
            size_t room = size - 1 - length;
            std::memcpy(buffer + length, text, count < room ? count : room);
        }
        length += count;
    }
    void put(char c) { put(&c, 1); }
    void number(unsigned long long value, bool negative) {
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
    if (!plain(format)) return std::vsnprintf(buffer, size, format, args);
    Out out{buffer, size};
    for (const char *at = format; *at != '\0'; at++) {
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
                at += 2;
                if (*at == 'd') {
                    out.signed_number(va_arg(args, long long));
                } else {
                    out.number(va_arg(args, unsigned long long), false);
                }
                break;
            default:  // 'z'
                at += 1;
                out.number(va_arg(args, size_t), false);
                break;
        }
    }
    if (size > 0) buffer[out.length < size ? out.length : size - 1] = '\0';
    return out.length > 0x7fffffff ? -1 : static_cast<int>(out.length);
}

int format_into(char *buffer, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int written = format_into_v(buffer, size, format, args);
    va_end(args);
    return written;
}

}  // namespace varnel
