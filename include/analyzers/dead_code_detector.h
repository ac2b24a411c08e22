#ifndef VARNEL_ANALYZERS_DEAD_CODE_DETECTOR_H
#define VARNEL_ANALYZERS_DEAD_CODE_DETECTOR_H

/* Reports statements that follow a jump in the same block. */

#include <stddef.h>

#include "../syntax/ast.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One finding; its texts are owned (variable may be null). */
typedef struct DeadCodeFinding {
    char *kind;
    int start_line;
    int end_line;
    char *variable;
    char *message;
    char *suggestion;
} DeadCodeFinding;

/* The dead-code findings of one function, in walk order. */
typedef struct DeadCodeAnalysis {
    DeadCodeFinding *findings;
    size_t finding_count;
    size_t finding_capacity;
    int unreachable_count;
    int unused_variable_count;
} DeadCodeAnalysis;

/* The findings of a NODE_FUNCTION_DEF, owned by the caller; null for a null
 * node, another kind, or exhausted memory. */
DeadCodeAnalysis *detect_dead_code(const VarnelNode *node);

/* An empty record. */
VARNEL_API DeadCodeAnalysis *dead_code_analysis_create(void);

/* Appends copies of one finding and counts its kind. 0, or -1. */
VARNEL_API int dead_code_analysis_add(DeadCodeAnalysis *analysis, const char *kind, int start_line, int end_line,
                                      const char *variable, const char *message, const char *suggestion);

/* Releases the record and everything it owns; null is ignored. */
VARNEL_API void dead_code_analysis_free(DeadCodeAnalysis *analysis);

#ifdef __cplusplus
}
#endif

#endif
