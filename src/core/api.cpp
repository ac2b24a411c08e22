// The analysis pipeline: load, parse, analyse each function, call graph,
// rate, collect into the report.
#include "core/api.h"

#include <cstdlib>
#include <cstdio>
#include <ctime>

#include "analyzers/call_graph.h"
#include "core/pipeline.h"
#include "input/source_loader.h"
#include "model/config.h"
#include "report/report.h"
#include "syntax/ts_parser.h"
#include "util/growth.h"

namespace {

using varnel::Owned;

using OwnedConfig = Owned<Config, config_free>;
using OwnedReport = Owned<AnalysisReport, analysis_report_free>;
using OwnedFile = Owned<FileReport, file_report_free>;
using OwnedFunction = Owned<FunctionReport, function_report_free>;
using OwnedTree = Owned<VarnelNode, varnel_node_free>;

double processor_seconds() { return static_cast<double>(std::clock()) / 1000000.0; }

FunctionReport *analyze_function(VarnelNode *node, const Config &config) {
    OwnedFunction function(function_report_create(node->function.name != nullptr ? node->function.name : "<anonymous>",
                                                  node->start_line, node->end_line));
    if (!function) return nullptr;
    function->complexity_result = estimate_complexity(node);
    if (config.enable_patterns) function->patterns = detect_patterns(node);
    if (config.enable_data_structures) function->data_structures = detect_data_structure_issues(node);
    if (config.enable_dead_code) function->dead_code = detect_dead_code(node);
    return function.release();
}

FileReport *analyze_file(const Source *source, const Config *config) {
    if (source == nullptr || config == nullptr) return nullptr;
    OwnedFile file(file_report_create(source->path, source->line_count));
    if (!file) return nullptr;
    int too_deep_line = 0;
    OwnedTree root(ts_parse_c_bounded(source->text, &too_deep_line));
    if (!root) {
        file_report_add_error(file.get(), "Failed to parse file with Tree-sitter");
        return file.release();
    }
    if (too_deep_line > 0) {
        char message[128];
        std::snprintf(message, sizeof message, "Nesting too deep at line %d: inner constructs were not analysed",
                      too_deep_line);
        file_report_add_error(file.get(), message);
    }
    const VarnelNodeList &children = root->block.children;
    for (size_t i = 0; i < children.count; i++) {
        VarnelNode *child = children.items[i];
        if (child == nullptr || child->type != NODE_FUNCTION_DEF) continue;
        FunctionReport *function = analyze_function(child, *config);
        if (function != nullptr && file_report_add_function(file.get(), function) != 0) function_report_free(function);
    }
    varnel::resolve_file_call_graph(file.get(), root.get());
    // Severity is rated from the final classes, after the call graph pass.
    for (size_t i = 0; i < file->function_count; i++) {
        file->functions[i]->severity = determine_severity(file->functions[i], config);
    }
    return file.release();
}

void add_file(AnalysisReport *report, const Source *source, const Config *config) {
    FileReport *file = analyze_file(source, config);
    if (file != nullptr && analysis_report_add_file(report, file) != 0) file_report_free(file);
}

// Runs body(report, config) with the caller's configuration or a default
// one, timing it in processor milliseconds.
template <typename Body>
AnalysisReport *run_analysis(const Config *config, Body body) {
    OwnedConfig fallback;
    if (config == nullptr) {
        fallback.reset(config_create_default());
        if (!fallback) return nullptr;
        config = fallback.get();
    }
    double started = processor_seconds();
    OwnedReport report(analysis_report_create());
    if (!report) return nullptr;
    body(report.get(), config);
    double elapsed = (processor_seconds() - started) * 1000.0;
    report->duration_ms = elapsed > 0 ? elapsed : 0.0;
    return report.release();
}

}  // namespace

namespace varnel {

void resolve_file_call_graph(FileReport *file, const VarnelNode *root) {
    if (file == nullptr) return;
    CallGraphFunction *functions = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    for (size_t i = 0; i < file->function_count; i++) {
        const FunctionReport *function = file->functions[i];
        if (!append_grow(functions, count, capacity, size_t{16},
                         CallGraphFunction{function->name, function->start_line, function->complexity_result})) {
            break;
        }
    }
    resolve_call_graph(functions, count, root);
    std::free(functions);
}

}  // namespace varnel

extern "C" {

AnalysisReport *varnel_analyze(const char *path, const Config *config) {
    if (path == nullptr) return nullptr;
    return run_analysis(config, [path](AnalysisReport *report, const Config *cfg) {
        if (Owned<Source, source_free> source{source_load(path)}) {
            add_file(report, source.get(), cfg);
            return;
        }
        Owned<Source *, source_scan_free> sources(
            source_scan_directory(path, const_cast<const char *const *>(cfg->extensions), cfg->extension_count));
        if (!sources) return;
        for (Source **p = sources.get(); *p != nullptr; p++) add_file(report, *p, cfg);
    });
}

AnalysisReport *varnel_analyze_source(const char *source, const char *name, const Config *config) {
    if (source == nullptr) return nullptr;
    return run_analysis(config, [source, name](AnalysisReport *report, const Config *cfg) {
        Owned<Source, source_free> loaded(source_from_string(source, name));
        if (loaded) add_file(report, loaded.get(), cfg);
    });
}

}  // extern "C"
