// The per-function data-structure record. No rule adds issues to it yet.
#include "analyzers/data_structure_analyzer.h"

#include <cstdlib>

#include "util/growth.h"

namespace {

// Frees each of the issue's six copied texts. It is used both when an issue cannot be appended and
// for every stored issue when the record is released.
void free_issue(DsIssue &issue) {
    for (char *text : {issue.text1, issue.text2, issue.text3, issue.text4, issue.text5, issue.text6}) {
        std::free(text);
    }
}

}  // namespace

extern "C" {

DsAnalysis *ds_analysis_create(const char *function_name) { return varnel::create_named<DsAnalysis>(function_name); }

// Gives null for a null or non-function node. Otherwise it gives a record named after the
// function, holding no issues.
DsAnalysis *detect_data_structure_issues(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    return ds_analysis_create(node->function.name);
}

int ds_analysis_add(DsAnalysis *analysis, const char *text1, const char *text2, const char *text3, int number,
                    const char *text4, const char *text5, const char *text6) {
    if (analysis == nullptr) return -1;
    // The issue owns fresh copies of all six texts, so callers may release their own strings
    // afterwards.
    DsIssue issue{varnel::copy_text(text1), varnel::copy_text(text2), varnel::copy_text(text3), number,
                  varnel::copy_text(text4), varnel::copy_text(text5), varnel::copy_text(text6)};
    if (!varnel::append_grow(analysis->issues, analysis->issue_count, analysis->issue_capacity, size_t{8}, issue)) {
        // The append failed, so the copies are released here and -1 is returned; the record is
        // left as it was.
        free_issue(issue);
        return -1;
    }
    return 0;
}

// Releases each issue's texts, then the issue array, the name and the record itself.
void ds_analysis_free(DsAnalysis *analysis) {
    if (analysis == nullptr) return;
    for (size_t i = 0; i < analysis->issue_count; i++) free_issue(analysis->issues[i]);
    std::free(analysis->issues);
    std::free(analysis->function_name);
    std::free(analysis);
}

}  // extern "C"
