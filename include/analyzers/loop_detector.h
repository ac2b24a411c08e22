#ifndef VARNEL_ANALYZERS_LOOP_DETECTOR_H
#define VARNEL_ANALYZERS_LOOP_DETECTOR_H

/* Finds the loops of a function with their nesting, control variable,
 * bound and update, and estimates how often one loop iterates. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "../model/classes.h"
#include "../syntax/ast.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// clang-format off
typedef VARNEL_ENUM(LoopKind) {
    LOOP_FOR = 0,
    LOOP_WHILE = 1,
    LOOP_DO_WHILE = 2
} LoopKind;
// clang-format on

/* A loop-control variable; name and bound_name are owned. */
typedef struct LoopVariable {
    char *name;
    int line;
    bool has_constant_bound;
    int64_t constant_bound;
    bool has_variable_bound;
    char *bound_name;
    bool is_halving;
    bool is_doubling;
} LoopVariable;

/* One loop. It owns its children, variables and call notes; parent and node
 * are borrowed (node only while the syntax tree lives). */
typedef struct LoopDetail {
    LoopKind kind;
    int start_line;
    int end_line;
    int nesting_level;
    struct LoopDetail *parent;
    struct LoopDetail **children;
    size_t child_count;
    size_t child_capacity;
    LoopVariable *variables;
    size_t variable_count;
    size_t variable_capacity;
    bool has_expensive_calls;
    char **expensive_calls;
    size_t expensive_call_count;
    size_t expensive_call_capacity;
    VarnelNode *node;
} LoopDetail;

/* Every loop of a function, in pre-order. The analysis owns the loops
 * without parent; loops points at all of them. */
typedef struct LoopAnalysis {
    char *function_name;
    LoopDetail **loops;
    size_t loop_count;
    size_t loop_capacity;
    int max_depth;
    int total_loops;
} LoopAnalysis;

/* The loops below node (normally a NODE_FUNCTION_DEF); the caller owns the
 * result (loop_analysis_free). Null for a null node or exhausted memory. */
LoopAnalysis *detect_loops(VarnelNode *node);

/* An empty analysis holding a copy of the name (null stays null). */
VARNEL_API LoopAnalysis *loop_analysis_create(const char *function_name);

/* Releases the analysis and every loop it owns; null is ignored. */
VARNEL_API void loop_analysis_free(LoopAnalysis *analysis);

/* A new loop record at nesting level 1; null when memory runs out. */
VARNEL_API LoopDetail *loop_detail_create(LoopKind kind, int line);

/* Links child under parent (level parent + 1). 0, or -1 on failure. */
VARNEL_API int loop_detail_add_child(LoopDetail *parent, LoopDetail *child);

/* Appends a variable with a copy of name. 0, or -1 on failure. */
VARNEL_API int loop_detail_add_variable(LoopDetail *detail, const char *name, int line);

/* Releases the loop, its children, variables and call notes; never node. */
VARNEL_API void loop_detail_free(LoopDetail *detail);

/* O(1), O(log n) or O(n): how often one loop iterates. */
ComplexityClass estimate_loop_iterations(const LoopDetail *detail);

/* Whether the loop statement shrinks its range by division or right shift,
 * or has a binary-search shape. */
bool check_halving_pattern(const VarnelNode *node);

/* Whether the loop statement grows its range by multiplication or left
 * shift. */
bool check_doubling_pattern(const VarnelNode *node);

#ifdef __cplusplus
}
#endif

#endif
