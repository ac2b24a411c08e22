// Formatting into a caller's buffer as snprintf does, without the C
// library's general machinery for the common conversions.
#ifndef VARNEL_UTIL_FORMAT_H
#define VARNEL_UTIL_FORMAT_H

#include <cstdarg>
#include <cstddef>

namespace varnel {

// As vsnprintf(buffer, size, format, args), with the same text, cut and
// result: the length the whole text has, or negative on an error. The
// conversions %s, %c, %d, %u, %lld, %llu, %zu and %% without flags, width
// or precision are made here; a format with any other is handed to
// vsnprintf whole.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 0)))
#endif
int format_into_v(char *buffer, size_t size, const char *format, va_list args);

#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
int format_into(char *buffer, size_t size, const char *format, ...);

}  // namespace varnel

#endif
