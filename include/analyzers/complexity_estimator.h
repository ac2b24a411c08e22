#ifndef VARNEL_ANALYZERS_COMPLEXITY_ESTIMATOR_H
#define VARNEL_ANALYZERS_COMPLEXITY_ESTIMATOR_H

/* The complexity estimate of one function: class, confidence, explanations,
 * warnings and bottleneck. */

#include <stddef.h>

#include "../model/classes.h"
#include "../syntax/ast.h"
#include "loop_detector.h"
#include "recursion_detector.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One contribution to an estimate; every text is owned, suggestion is never
 * null. callee names the function whose cost the contribution carries (a
 * call, or a loop that repeats one), null for none. */
typedef struct ComplexityExplanation {
    char *source;
    ComplexityClass complexity;
    int line;
    char *description;
    char *suggestion;
    char *callee;
} ComplexityExplanation;

/* One function's estimate. It owns every text, array and analyzer record. */
typedef struct ComplexityResult {
    char *function_name;
    int start_line;
    int end_line;
    ComplexityClass complexity;
    double confidence;
    ComplexityExplanation *explanations;
    size_t explanation_count;
    LoopAnalysis *loop_analysis;
    RecursionInfo *recursion_info;
    int *bottleneck_lines;
    size_t bottleneck_line_count;
    char *bottleneck;
    char **warnings;
    size_t warning_count;
    /* Null unless a bound was derived (the syntactic estimate derives
     * none): the symbolic bound ("n^2 log n", "n*m") and, for a recursion
     * solved as one, its recurrence ("T(n) = 2T(n/2) + O(n)"). Both owned. */
    char *bound;
    char *recurrence;
} ComplexityResult;

/* The estimate of a NODE_FUNCTION_DEF, owned by the caller; null for a null
 * node, another kind, or exhausted memory. */
ComplexityResult *estimate_complexity(VarnelNode *node);

/* A new result for the (non-null) name: class O(1), confidence 1.0. */
VARNEL_API ComplexityResult *complexity_result_create(const char *function_name, int line);

/* Releases the result and everything it owns; null is ignored. */
VARNEL_API void complexity_result_free(ComplexityResult *result);

/* Appends a copy of one explanation; a null suggestion is stored as "".
 * Nothing is added when the array cannot grow. */
VARNEL_API void complexity_result_add_explanation(ComplexityResult *result, const char *source,
                                                  ComplexityClass complexity, int line, const char *description,
                                                  const char *suggestion);

/* Removes the explanation at index (the later ones move up), releasing
 * its texts; nothing happens outside the explanations. */
VARNEL_API void complexity_result_remove_explanation(ComplexityResult *result, size_t index);

/* Names the function whose cost the result's last explanation carries
 * (a copy; nothing happens without an explanation or memory). */
VARNEL_API void complexity_result_set_callee(ComplexityResult *result, const char *callee);

/* The rule id (analyzers/rules.h) of the result's warning at index; null
 * outside the warnings. */
VARNEL_API const char *complexity_warning_rule(const ComplexityResult *result, size_t index);

/* The class of a known C library function; COMPLEXITY_UNKNOWN otherwise. */
ComplexityClass get_known_function_complexity(const char *name);

#ifdef __cplusplus
}
#endif

#endif
