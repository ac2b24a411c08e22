#ifndef VARNEL_ANALYZERS_RULES_H
#define VARNEL_ANALYZERS_RULES_H

/* Every kind of finding the analyzer reports, by its stable rule id. The
 * ids name findings in every output format and in suppressions. */

#include <stddef.h>

#include "../model/classes.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// clang-format off
typedef VARNEL_ENUM(RuleFamily) {
    RULE_ANTI_PATTERN = 0,
    RULE_DEAD_CODE = 1,
    RULE_RECURSION = 2,
    RULE_ESTIMATE = 3,
    RULE_DATA_STRUCTURE = 4,
    RULE_METRIC = 5
} RuleFamily;
// clang-format on

/* One rule; every text is static. */
typedef struct RuleInfo {
    const char *id;
    RuleFamily family;
    Severity severity; /* the severity of its findings */
    const char *summary;
    const char *description;
} RuleInfo;

/* The number of rules. */
VARNEL_API size_t varnel_rule_count(void);

/* The rule at index (0 .. count - 1), in a fixed order; null outside. */
VARNEL_API const RuleInfo *varnel_rule_at(size_t index);

/* The rule with this id (precise mode's own rules included); null when
 * there is none. */
VARNEL_API const RuleInfo *varnel_rule_find(const char *id);

/* The rules only precise mode reports, after those above: their number,
 * and the rule at index (0 .. count - 1); null outside. */
VARNEL_API size_t varnel_precise_rule_count(void);
VARNEL_API const RuleInfo *varnel_precise_rule_at(size_t index);

/* The rules of the metric thresholds (--max-ccn and the like), listed only
 * where they are used. */
VARNEL_API size_t varnel_metric_rule_count(void);
VARNEL_API const RuleInfo *varnel_metric_rule_at(size_t index);

/* Rule ids of the findings that are not anti-patterns. */
#define VARNEL_RULE_UNREACHABLE "unreachable"
#define VARNEL_RULE_NO_BASE_CASE "no_base_case"
#define VARNEL_RULE_MEMOIZABLE "memoizable"
#define VARNEL_RULE_ESTIMATE_WARNING "estimate_warning"
#define VARNEL_RULE_DATA_STRUCTURE "data_structure"
/* Precise mode only: a loop none of whose exits is shown to be reached. */
#define VARNEL_RULE_UNBOUNDED_LOOP "unbounded_loop"
/* Not a finding: a function whose class reaches the threshold, as the
 * compiler-style and SARIF outputs name it. */
#define VARNEL_RULE_COMPLEXITY "complexity"
#define VARNEL_RULE_MAX_CCN "max_ccn"
#define VARNEL_RULE_MAX_COGNITIVE "max_cognitive"
#define VARNEL_RULE_MAX_NLOC "max_nloc"
#define VARNEL_RULE_MAX_PARAMS "max_params"

#ifdef __cplusplus
}
#endif

#endif
