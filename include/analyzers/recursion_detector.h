#ifndef VARNEL_ANALYZERS_RECURSION_DETECTOR_H
#define VARNEL_ANALYZERS_RECURSION_DETECTOR_H

/* Finds direct recursion by name and describes it: self-call sites, base
 * cases, tail calls and the depth pattern. */

#include <stdbool.h>
#include <stddef.h>

#include "../syntax/ast.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The memoization hint of a recursion with several self-calls. */
#define RECURSION_MEMOIZATION_HINT                                                                \
    "Function has multiple recursive calls with overlapping subproblems. Memoization can reduce " \
    "exponential to polynomial complexity."

/* The recursion of one function; every text and list is owned. */
typedef struct RecursionInfo {
    char *function_name;
    int start_line;
    int end_line;
    bool is_recursive;
    int *recursion_lines;
    size_t recursion_line_count;
    bool has_base_case;
    int *base_case_lines;
    size_t base_case_count;
    int recursive_call_count;
    bool is_tail_recursive;
    int *tail_call_lines;
    size_t tail_call_count;
    bool is_memoizable;
    char *memoization_hint;
    bool has_overlapping_subproblems;
    bool halves_input;
    char *depth_pattern;
} RecursionInfo;

/* The recursion record of a NODE_FUNCTION_DEF, owned by the caller; null for
 * a null node, another kind, or exhausted memory. */
RecursionInfo *detect_recursion(const VarnelNode *node);

/* A new non-recursive record with a copy of the (non-null) name, both lines
 * set to line and depth "linear". */
VARNEL_API RecursionInfo *recursion_info_create(const char *function_name, int line);

/* Releases the record and everything it owns; null is ignored. */
VARNEL_API void recursion_info_free(RecursionInfo *info);

#ifdef __cplusplus
}
#endif

#endif
