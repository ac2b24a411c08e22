#ifndef VARNEL_ANALYZERS_DATA_STRUCTURE_ANALYZER_H
#define VARNEL_ANALYZERS_DATA_STRUCTURE_ANALYZER_H

/* A per-function record for findings about data-structure use. No rule
 * fills it yet. */

#include <stddef.h>

#include "../syntax/ast.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One stored issue; its six texts are owned. */
typedef struct DsIssue {
    char *text1;
    char *text2;
    char *text3;
    int number;
    char *text4;
    char *text5;
    char *text6;
} DsIssue;

/* The data-structure record of one function. */
typedef struct DsAnalysis {
    char *function_name;
    DsIssue *issues;
    size_t issue_count;
    size_t issue_capacity;
} DsAnalysis;

/* The record of a NODE_FUNCTION_DEF (its name, no issues), owned by the
 * caller; null for a null node, another kind, or exhausted memory. */
DsAnalysis *detect_data_structure_issues(const VarnelNode *node);

/* An empty record holding a copy of the name. */
VARNEL_API DsAnalysis *ds_analysis_create(const char *function_name);

/* Appends copies of one issue (no text may be null). 0, or -1. */
VARNEL_API int ds_analysis_add(DsAnalysis *analysis, const char *text1, const char *text2, const char *text3,
                               int number, const char *text4, const char *text5, const char *text6);

/* Releases the record and everything it owns; null is ignored. */
VARNEL_API void ds_analysis_free(DsAnalysis *analysis);

#ifdef __cplusplus
}
#endif

#endif
