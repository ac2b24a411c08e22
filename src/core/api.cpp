// The analysis driver (files, directories, in-memory texts), the call graph
// pass over each file's recursive functions, and the class vocabulary.
#include "core/api.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "core/call_graph.h"
#include "core/config.h"
#include "input/source_loader.h"
#include "report/report.h"
#include "syntax/ts_parser.h"
#include "util/growth.h"
#include "util/hashmap.h"

namespace {

using varnel::Owned;

constexpr std::array<const char *, 10> kClassNames = {"O(1)",   "O(log n)", "O(n)",   "O(n log n)", "O(n^2)",
                                                      "O(n^3)", "O(n^k)",   "O(2^n)", "O(n!)",      "Unknown"};

using OwnedConfig = Owned<Config, config_free>;
using OwnedReport = Owned<AnalysisReport, analysis_report_free>;
using OwnedFile = Owned<FileReport, file_report_free>;
using OwnedFunction = Owned<FunctionReport, function_report_free>;
using OwnedTree = Owned<VarnelNode, varnel_node_free>;
void free_map(HashMap *map) { hashmap_free(map, nullptr); }
using OwnedMap = Owned<HashMap, free_map>;

double processor_seconds() { return static_cast<double>(std::clock()) / 1000000.0; }

// Calls visit(child) for every child slot of node, in source order.
template <typename Visit>
void for_each_child(const VarnelNode *node, Visit visit) {
    auto list = [&](const VarnelNodeList &children) {
        for (size_t i = 0; i < children.count; i++) visit(children.items[i]);
    };
    switch (node->type) {
        case NODE_PROGRAM:
        case NODE_BLOCK:
        case NODE_COMMA:
        case NODE_PARAM_LIST:
            list(node->block.children);
            break;
        case NODE_FUNCTION_DEF:
            visit(node->function.body);
            break;
        case NODE_FUNCTION_DECL:
        case NODE_VARIABLE_DECL:
            visit(node->decl.init);
            break;
        case NODE_IF:
            visit(node->if_stmt.condition);
            visit(node->if_stmt.then_branch);
            visit(node->if_stmt.else_branch);
            break;
        case NODE_FOR:
            visit(node->for_stmt.init);
            visit(node->for_stmt.condition);
            visit(node->for_stmt.update);
            visit(node->for_stmt.body);
            break;
        case NODE_WHILE:
        case NODE_DO_WHILE:
            visit(node->while_stmt.condition);
            visit(node->while_stmt.body);
            break;
        case NODE_RETURN:
            visit(node->return_stmt.value);
            break;
        case NODE_EXPR_STMT:
            visit(node->expr_stmt.expr);
            break;
        case NODE_BINARY_OP:
        case NODE_ASSIGNMENT:
            visit(node->binary.left);
            visit(node->binary.right);
            break;
        case NODE_UNARY_OP:
            visit(node->unary.operand);
            break;
        case NODE_CALL:
            list(node->call.args);
            break;
        case NODE_SUBSCRIPT:
            visit(node->subscript.array);
            visit(node->subscript.index);
            break;
        case NODE_MEMBER_ACCESS:
            visit(node->member.object);
            break;
        default:
            break;
    }
}

// Name lookups of one file, built once: the first definition of each name
// and the first function report of each name that has a result.
struct CallGraphIndex {
    OwnedMap definitions{hashmap_create(64)};
    OwnedMap reports{hashmap_create(64)};
};

void find_max_helper_complexity(const VarnelNode *node, const CallGraphIndex &index, const char *self,
                                ComplexityClass &maximum) {
    if (node == nullptr) return;
    if (node->type == NODE_CALL && node->call.name != nullptr && !varnel::text_equals(node->call.name, self)) {
        auto *helper = static_cast<const FunctionReport *>(hashmap_get(index.reports.get(), node->call.name));
        if (helper != nullptr) {
            ComplexityClass c = helper->complexity_result->complexity;
            if (complexity_class_rank(c) > complexity_class_rank(maximum)) maximum = c;
        }
    }
    for_each_child(node, [&](const VarnelNode *child) { find_max_helper_complexity(child, index, self, maximum); });
}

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
    varnel::resolve_call_graph(file.get(), root.get());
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

// Raises each recursive function's class by the worst same-file helper it
// calls (recursion depth times work per level).
void resolve_call_graph(FileReport *file, const VarnelNode *root) {
    if (file == nullptr || root == nullptr) return;
    if ((root->type != NODE_PROGRAM && root->type != NODE_BLOCK) || root->block.children.count == 0) return;
    auto is_recursive = [](const FunctionReport *function) {
        const ComplexityResult *result = function->complexity_result;
        return result != nullptr && result->recursion_info != nullptr && result->recursion_info->is_recursive &&
               function->name != nullptr;
    };
    bool any_recursive = false;
    for (size_t i = 0; i < file->function_count && !any_recursive; i++) any_recursive = is_recursive(file->functions[i]);
    if (!any_recursive) return;  // the lookups are built only for files that need them
    CallGraphIndex index;
    if (!index.definitions || !index.reports) return;
    const VarnelNodeList &children = root->block.children;
    for (size_t i = 0; i < children.count; i++) {
        const VarnelNode *child = children.items[i];
        if (child == nullptr || child->type != NODE_FUNCTION_DEF || child->function.name == nullptr) continue;
        if (!hashmap_contains(index.definitions.get(), child->function.name)) {
            hashmap_put(index.definitions.get(), child->function.name, const_cast<VarnelNode *>(child));
        }
    }
    for (size_t i = 0; i < file->function_count; i++) {
        FunctionReport *function = file->functions[i];
        if (function->complexity_result != nullptr && !hashmap_contains(index.reports.get(), function->name)) {
            hashmap_put(index.reports.get(), function->name, function);
        }
    }
    for (size_t i = 0; i < file->function_count; i++) {
        FunctionReport *function = file->functions[i];
        if (!is_recursive(function)) continue;
        ComplexityResult *result = function->complexity_result;
        auto *definition = static_cast<const VarnelNode *>(hashmap_get(index.definitions.get(), function->name));
        if (definition == nullptr || definition->function.body == nullptr) continue;
        ComplexityClass helper = COMPLEXITY_O_1;
        find_max_helper_complexity(definition->function.body, index, function->name, helper);
        if (helper == COMPLEXITY_O_1) continue;
        ComplexityClass current = result->complexity;
        ComplexityClass combined = combine_complexities(current, helper, "multiply");
        if (complexity_class_rank(combined) <= complexity_class_rank(current)) continue;
        result->complexity = combined;
        char description[256];
        std::snprintf(description, sizeof description, "Master Theorem applied: %s recursion depth * %s helper work = %s",
                      complexity_class_to_string(current), complexity_class_to_string(helper),
                      complexity_class_to_string(combined));
        complexity_result_add_explanation(result, "call_graph", combined, function->start_line, description, "");
    }
}

}  // namespace varnel

extern "C" {

const char *complexity_class_to_string(ComplexityClass c) {
    auto value = static_cast<int>(c);
    return value >= 0 && value <= 9 ? kClassNames[static_cast<size_t>(value)] : "?";
}

int complexity_class_rank(ComplexityClass c) {
    auto value = static_cast<int>(c);
    return value >= 0 && value <= 9 ? value : 9;
}

int complexity_class_compare(ComplexityClass a, ComplexityClass b) {
    int ra = complexity_class_rank(a);
    int rb = complexity_class_rank(b);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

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
