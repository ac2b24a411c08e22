// The regression gate of the command line: an earlier JSON report of the
// same code against the current run.
#ifndef VARNEL_CLI_BASELINE_H
#define VARNEL_CLI_BASELINE_H

#include <string>
#include <vector>

#include "report/report.h"

namespace varnel {

// One function of a report: where, which, how bad.
struct BaselineFunction {
    std::string path;
    std::string name;
    int line = 0;
    int line_count = 0;
    ComplexityClass complexity = COMPLEXITY_UNKNOWN;
    Severity severity = SEVERITY_INFO;
};

// Reads the functions of a JSON report; false (with the reason in error)
// when the text is not one.
// precise tells whether the report was made in precise mode.
bool read_baseline(std::string_view text, std::vector<BaselineFunction> &functions, bool &precise, std::string &error);

// One regression: a class that got worse, a new function at or above the
// threshold, or a function newly critical.
struct Regression {
    std::string path;
    int line;
    std::string message;
};

// The regressions of the current report against the baseline. Functions
// are matched by name and place among same-named ones in files whose paths
// agree once the analysed roots (roots, and whatever the baseline's paths
// start with) are set aside. A function without such a match is no new
// cost when it moved (a function of the same name and length elsewhere in
// the baseline, at least as costly) or only calls what the baseline already
// had at its cost (an extracted wrapper).
std::vector<Regression> find_regressions(const std::vector<BaselineFunction> &baseline, const AnalysisReport *report,
                                         const std::vector<std::string> &roots, ComplexityClass threshold);

// How each function of the report stands against the baseline, as SARIF's
// baselineState says it: "new" (no match, not moved), "updated" (its class
// changed) or "unchanged".
struct BaselineState {
    const FunctionReport *function;
    const char *state;
};
std::vector<BaselineState> baseline_states(const std::vector<BaselineFunction> &baseline, const AnalysisReport *report,
                                           const std::vector<std::string> &roots);

}  // namespace varnel

#endif
