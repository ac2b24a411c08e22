// The measures of a file's functions, as fields and limit findings.
#include "core/file_metrics.h"

#include <string>

#include "analyzers/metrics.h"
#include "analyzers/pattern_matcher.h"
#include "analyzers/rules.h"
#include "util/growth.h"

namespace varnel {

// Returns false only when memory runs out: creating the source, adding a field, or making or
// adding a finding.
bool add_metrics(const char *text, size_t length, const Config *config, FileReport *file) {
    // With neither metrics nor any positive limit there is nothing to add, which counts as
    // success.
    if (config == nullptr || text == nullptr ||
        (!config->metrics && config->max_ccn <= 0 && config->max_cognitive <= 0 && config->max_nloc <= 0 &&
         config->max_params <= 0)) {
        return true;
    }
    // With no functions the text is never read.
    if (file->function_count == 0) return true;
    // The file read once for all its functions, with the macros it can use.
    Owned<MetricsSource, metrics_source_free> source(metrics_source_create(text, length, file->path, true));
    if (source == nullptr) return false;
    for (size_t f = 0; f < file->function_count; f++) {
        FunctionReport *function = file->functions[f];
        FunctionMetrics m{};
        // A function the source cannot measure is skipped and not counted as a failure.
        if (!metrics_source_function(source.get(), function->start_line, function->end_line, function->name, &m)) {
            continue;
        }
        if (config->metrics) {
            const struct {
                const char *key;
                const char *label;
                int value;
            } kFields[] = {{"ccn", "CCN", m.cyclomatic},
                           {"cognitive", "cognitive", m.cognitive},
                           {"nloc", "NLOC", m.nloc},
                           {"tokens", "tokens", m.tokens},
                           {"params", "parameters", m.parameters},
                           {"max_nesting", "nesting", m.max_nesting}};
            // Each of the six measures is stored as decimal text under its key and label.
            for (const auto &field : kFields) {
                std::string value = std::to_string(field.value);
                if (function_report_add_field(function, field.key, field.label, value.c_str()) != 0) return false;
            }
        }
        const struct {
            const char *rule;
            int limit;
            int value;
            const char *before;
            const char *after;
            const char *fix;
        } kLimits[] = {
            {VARNEL_RULE_MAX_CCN, config->max_ccn, m.cyclomatic, "cyclomatic complexity ", "",
             "Split the function: move branches into helpers, or replace a chain of ifs by a table."},
            {VARNEL_RULE_MAX_COGNITIVE, config->max_cognitive, m.cognitive, "cognitive complexity ", "",
             "Return early instead of nesting, and move nested loops and conditions into named helpers."},
            {VARNEL_RULE_MAX_NLOC, config->max_nloc, m.nloc, "", " lines of code",
             "Split the function into steps with names of their own."},
            {VARNEL_RULE_MAX_PARAMS, config->max_params, m.parameters, "", " parameters",
             "Group related parameters in a struct passed by pointer."},
        };
        for (const auto &limit : kLimits) {
            // A limit of zero or less is off, and only a value above it counts: with max_ccn 10, a
            // complexity of 10 passes and 11 is reported.
            if (limit.limit <= 0 || limit.value <= limit.limit) continue;
            // The text joins before, value and after, e.g. "'parse' has 80 lines of code (more
            // than 60)" or "'parse' has cyclomatic complexity 12 (more than 10)".
            std::string message = "'" + std::string(function->name != nullptr ? function->name : "") + "' has " +
                                  limit.before + std::to_string(limit.value) + limit.after + " (more than " +
                                  std::to_string(limit.limit) + ")";
            // The pattern analysis is made only when the first finding needs it.
            if (function->patterns == nullptr) function->patterns = pattern_analysis_create(function->name);
            if (function->patterns == nullptr ||
                pattern_analysis_add(function->patterns, limit.rule, PATTERN_OTHER, SEVERITY_WARNING,
                                     function->start_line, function->start_line, message.c_str(), limit.fix, "") != 0) {
                // A memory failure stops at once; fields and findings added before it stay on the
                // report.
                return false;
            }
        }
    }
    return true;
}

}  // namespace varnel
