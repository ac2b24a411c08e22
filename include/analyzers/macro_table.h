#ifndef VARNEL_ANALYZERS_MACRO_TABLE_H
#define VARNEL_ANALYZERS_MACRO_TABLE_H

/* The macros a C file can use: those it defines and those of the headers
 * it includes by a quoted path ("x.h", found from the including file's
 * folder), and of theirs, as a compiler would see them before the body of
 * a function. The function measures count cognitive complexity over the
 * code the macros expand to, as clang-tidy (which reads the preprocessed
 * code) counts it. System headers (<x.h>) are not read. */

#include <stddef.h>

#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MacroTable MacroTable;

/* The macros of text (length bytes; the file at path, or null for a text
 * of no file, whose includes are then not followed); the first definition
 * of a name stands. At most MACRO_TABLE_HEADERS headers are read, each at
 * most once. Null when memory runs out. */
#define MACRO_TABLE_HEADERS 256
VARNEL_API MacroTable *macro_table_create(const char *text, size_t length, const char *path);

/* The number of macros; 0 for null. */
VARNEL_API size_t macro_table_count(const MacroTable *table);

/* Releases the table; null is ignored. */
VARNEL_API void macro_table_free(MacroTable *table);

#ifdef __cplusplus
}
#endif

#endif
