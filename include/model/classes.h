#ifndef VARNEL_MODEL_CLASSES_H
#define VARNEL_MODEL_CLASSES_H

/* The vocabulary every part of the analyzer shares: complexity classes with
 * their names, order and arithmetic, and severities. */

/* Enumerations are 32-bit in C and C++ alike; in C++ the fixed underlying
 * type keeps values outside the listed ones well defined. */
#ifndef VARNEL_ENUM
#include "export.h"

#ifdef __cplusplus
#define VARNEL_ENUM(name) enum name : int
#else
#define VARNEL_ENUM(name) enum name
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A complexity class; the value is also its rank (larger is worse).
 * COMPLEXITY_UNKNOWN ranks worst. */
// clang-format off
typedef VARNEL_ENUM(ComplexityClass) {
    COMPLEXITY_O_1 = 0,
    COMPLEXITY_O_LOG_N = 1,
    COMPLEXITY_O_N = 2,
    COMPLEXITY_O_N_LOG_N = 3,
    COMPLEXITY_O_N_SQUARED = 4,
    COMPLEXITY_O_N_CUBED = 5,
    COMPLEXITY_O_N_K = 6,
    COMPLEXITY_O_2_N = 7,
    COMPLEXITY_O_N_FACTORIAL = 8,
    COMPLEXITY_UNKNOWN = 9
} ComplexityClass;
// clang-format on

/* How grave a function or a finding is. */
// clang-format off
typedef VARNEL_ENUM(Severity) {
    SEVERITY_INFO = 0,
    SEVERITY_WARNING = 1,
    SEVERITY_CRITICAL = 2
} Severity;
// clang-format on

/* The display text of a class ("O(n)", "Unknown"); "?" for a value outside
 * 0..9. The text is static: never release it. */
VARNEL_API const char *complexity_class_to_string(ComplexityClass c);

/* The rank of a class: the value itself for 0..9, otherwise 9. */
VARNEL_API int complexity_class_rank(ComplexityClass c);

/* -1, 0 or 1 as the rank of a is below, equal to or above the rank of b. */
VARNEL_API int complexity_class_compare(ComplexityClass a, ComplexityClass b);

/* With strategy "max" the higher-ranked of a and b (a on a tie); with any
 * other strategy the product of the two costs, by adding their weights. */
VARNEL_API ComplexityClass combine_complexities(ComplexityClass a, ComplexityClass b, const char *strategy);

#ifdef __cplusplus
}
#endif

#endif
