// The default mode: the tree of the constructs the syntactic analyses look
// at, each function's estimate and findings, then the file's call graph.
#include <cstdlib>
#include <new>

#include "analyzers/call_graph.h"
#include "analyzers/data_structure_analyzer.h"
#include "analyzers/dead_code_detector.h"
#include "analyzers/pattern_matcher.h"
#include "modes/file_analysis.h"
#include "syntax/front_end.h"
#include "util/growth.h"

namespace {

// Holds references to the configuration and arena, so both must outlive it. The driver calls
// convert once, then analyze for each definition, then finish.
class DefaultFileAnalysis final : public varnel::FileAnalysis {
  public:
    DefaultFileAnalysis(const Config &config, varnel::Arena &arena) : config_(config), arena_(arena) {}

    const VarnelNode *convert(const char *text, int nesting_bound, TsParseStatus *status) override {
        return varnel::parse_c_in_arena(text, nesting_bound, status, arena_);
    }

    size_t analyze(VarnelNode *node, FileReport *file) override {
        FunctionReport *function = varnel::report_of(node);
        // Without a report, the function counts as one not analysed whole and nothing is added to
        // the file.
        if (function == nullptr) return 1;
        // Each detector runs only when the configuration enables it. keep_report later checks that
        // every enabled result came back non-null.
        function->complexity_result = estimate_complexity(node);
        if (config_.enable_patterns) function->patterns = detect_patterns(node);
        if (config_.enable_data_structures) function->data_structures = detect_data_structure_issues(node);
        if (config_.enable_dead_code) function->dead_code = detect_dead_code(node);
        return varnel::keep_report(file, function, config_);
    }

    size_t finish(FileReport *file, const VarnelNode *root) override {
        // The call graph pass adds no losses of its own, so finish always gives 0.
        varnel::resolve_file_call_graph(file, root);
        return 0;
    }

  private:
    const Config &config_;
    varnel::Arena &arena_;
};

}  // namespace

namespace varnel {

std::unique_ptr<FileAnalysis> default_file_analysis(const Config &config, Arena &arena) {
    // nothrow new yields null when memory runs out, and that null becomes an empty unique_ptr.
    return std::unique_ptr<FileAnalysis>(new (std::nothrow) DefaultFileAnalysis(config, arena));
}

FunctionReport *report_of(const VarnelNode *node) {
    return function_report_create(node->function.name != nullptr ? node->function.name : "<anonymous>",
                                  node->start_line, node->end_line);
}

size_t keep_report(FileReport *file, FunctionReport *function, const Config &config) {
    // A function is whole only when the estimate and every enabled analysis gave a record. With
    // patterns disabled, a null patterns field still counts as whole.
    bool whole = function->complexity_result != nullptr && (!config.enable_patterns || function->patterns != nullptr) &&
                 (!config.enable_data_structures || function->data_structures != nullptr) &&
                 (!config.enable_dead_code || function->dead_code != nullptr);
    size_t lost = whole ? 0 : 1;
    // A return of 0 means the file now owns the report. Otherwise the report is freed here, and
    // the result can reach 2.
    if (file_report_add_function(file, function) == 0) return lost;
    function_report_free(function);
    return lost + 1;
}

void resolve_file_call_graph(FileReport *file, const VarnelNode *root) {
    if (file == nullptr) return;
    CallGraphFunction *functions = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    for (size_t i = 0; i < file->function_count; i++) {
        const FunctionReport *function = file->functions[i];
        // The entries borrow the name pointers from the reports, so only the array is freed
        // afterwards. If growth fails, the loop stops and the graph is resolved over the functions
        // gathered so far.
        if (!append_grow(functions, count, capacity, size_t{16},
                         CallGraphFunction{function->name, function->start_line, function->complexity_result})) {
            break;
        }
    }
    resolve_call_graph(functions, count, root);
    std::free(functions);
}

}  // namespace varnel
