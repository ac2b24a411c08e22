#ifndef VARNEL_ANALYZERS_PATTERN_MATCHER_H
#define VARNEL_ANALYZERS_PATTERN_MATCHER_H

/* Finds four anti-patterns: strcat and realloc inside loops, strlen in a
 * for-loop condition, and any gets call. */

#include <stddef.h>

#include "../model/classes.h"
#include "../syntax/ast.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// clang-format off
typedef VARNEL_ENUM(PatternType) {
    /* A rule without a type of its own: its name, the rule id, tells. */
    PATTERN_OTHER = 0,
    PATTERN_STRCAT_IN_LOOP = 1,
    PATTERN_STRLEN_IN_LOOP_CONDITION = 2,
    PATTERN_REALLOC_IN_LOOP = 3,
    PATTERN_UNSAFE_GETS = 5
} PatternType;
// clang-format on

/* One finding; its four texts are owned. */
typedef struct PatternMatch {
    char *name;
    PatternType pattern;
    Severity severity;
    int start_line;
    int end_line;
    char *message;
    char *suggestion;
    char *improvement;
} PatternMatch;

/* The findings of one function, in walk order. */
typedef struct PatternAnalysis {
    char *function_name;
    PatternMatch *patterns;
    size_t pattern_count;
    size_t pattern_capacity;
    int critical_count;
    int warning_count;
} PatternAnalysis;

/* The findings of a NODE_FUNCTION_DEF, owned by the caller; null for a null
 * node, another kind, or exhausted memory. */
PatternAnalysis *detect_patterns(const VarnelNode *node);

/* An empty record holding a copy of the name. */
VARNEL_API PatternAnalysis *pattern_analysis_create(const char *function_name);

/* Appends copies of one finding and counts its severity. 0, or -1. */
VARNEL_API int pattern_analysis_add(PatternAnalysis *analysis, const char *name, PatternType pattern, Severity severity,
                                    int start_line, int end_line, const char *message, const char *suggestion,
                                    const char *improvement);

/* Releases the record and everything it owns; null is ignored. */
VARNEL_API void pattern_analysis_free(PatternAnalysis *analysis);

#ifdef __cplusplus
}
#endif

#endif
