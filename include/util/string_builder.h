#ifndef VARNEL_UTIL_STRING_BUILDER_H
#define VARNEL_UTIL_STRING_BUILDER_H

/* A growable, always NUL-terminated byte buffer. Functions returning int
 * give 0 on success and -1 on failure (a null builder fails). */

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The builder owns data; data[length] is always 0. */
typedef struct StringBuilder {
    char *data;
    size_t length;
    size_t capacity;
} StringBuilder;

/* A new builder with a 64-byte buffer; null when memory runs out. */
StringBuilder *sb_create(void);

/* A new builder with the given capacity (at least 16). */
StringBuilder *sb_create_with_capacity(size_t capacity);

/* Releases the builder. When out is given the buffer is handed over through
 * it (release it with free); otherwise it is released too. */
void sb_free(StringBuilder *sb, char **out);

int sb_append_char(StringBuilder *sb, char c);
int sb_append_n(StringBuilder *sb, char c, size_t count);
int sb_append_substr(StringBuilder *sb, const char *source, size_t count);
int sb_append(StringBuilder *sb, const char *text);
int sb_vappendf(StringBuilder *sb, const char *format, va_list args);
int sb_appendf(StringBuilder *sb, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* Makes room for additional more bytes plus the terminator. */
int sb_reserve(StringBuilder *sb, size_t additional);

/* The internal buffer (not a copy), valid until the next change. */
const char *sb_to_string(const StringBuilder *sb);

size_t sb_length(const StringBuilder *sb);

/* Empties the text; the allocation stays. */
void sb_clear(StringBuilder *sb);

#ifdef __cplusplus
}
#endif

#endif
