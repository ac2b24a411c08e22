// The complexity estimate of one function: the loop share, the recursion
// share and the known library calls, combined with the class arithmetic.
#include "analyzers/complexity_estimator.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "syntax/node_access.h"
#include "util/growth.h"

namespace {

using varnel::in_table;
using varnel::loop_body;

using varnel::text_equals;

constexpr std::array<double, 10> kWeights = {0, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 100.0, 200.0, 0};

constexpr std::array<std::string_view, 2> kKnownONLogN = {"heapsort", "mergesort"};
constexpr std::array<std::string_view, 30> kKnownON = {
    "strlen", "strcpy",  "strncpy", "strcmp", "strncmp", "strcat",  "strncat", "memcpy",
    "memmove", "memset", "memchr",  "strdup", "strndup", "strchr",  "strrchr", "index",
    "rindex", "calloc",  "fgets",   "fread",  "fwrite",  "gets",    "printf",  "fprintf",
    "sprintf", "snprintf", "puts",  "atoi",   "atof",    "atol"};
constexpr std::array<std::string_view, 20> kKnownO1 = {
    "sizeof", "abs",     "labs",    "llabs",   "fabs",    "sqrt",    "cbrt",
    "isalnum", "isalpha", "iscntrl", "isdigit", "isgraph", "islower", "isprint",
    "ispunct", "isspace", "isupper", "isxdigit", "tolower", "toupper"};

ComplexityClass class_of_weight(double sum) {
    if (sum <= 0) return COMPLEXITY_O_1;
    if (sum <= 0.5) return COMPLEXITY_O_LOG_N;
    if (sum <= 1.0) return COMPLEXITY_O_N;
    if (sum <= 1.5) return COMPLEXITY_O_N_LOG_N;
    if (sum <= 2.0) return COMPLEXITY_O_N_SQUARED;
    if (sum <= 3.0) return COMPLEXITY_O_N_CUBED;
    if (sum <= 4.0) return COMPLEXITY_O_N_K;
    if (sum <= 100.0) return COMPLEXITY_O_2_N;
    return COMPLEXITY_O_N_FACTORIAL;
}

double weight_of(ComplexityClass c) {
    auto value = static_cast<int>(c);
    return value >= 1 && value <= 8 ? kWeights[static_cast<size_t>(value)] : 0.0;
}

// The higher-ranked of current and candidate; current on a tie.
ComplexityClass higher(ComplexityClass current, ComplexityClass candidate) {
    return complexity_class_compare(candidate, current) > 0 ? candidate : current;
}

void add_warning(ComplexityResult *result, const char *text) {
    char *copy = varnel::copy_text(text);
    if (copy != nullptr && !varnel::append_one(result->warnings, result->warning_count, copy)) std::free(copy);
}

// The known calls of a loop body other than linear ones; nested loops are
// not entered.
ComplexityClass find_max_known_call_complexity(const VarnelNode *node) {
    if (node == nullptr) return COMPLEXITY_O_1;
    auto above_one = [](ComplexityClass c) { return complexity_class_compare(c, COMPLEXITY_O_1) > 0; };
    ComplexityClass best = COMPLEXITY_O_1;
    switch (node->type) {
        case NODE_CALL: {
            ComplexityClass own = get_known_function_complexity(node->call.name);
            best = (own == COMPLEXITY_UNKNOWN || own == COMPLEXITY_O_N) ? COMPLEXITY_O_1 : own;
            for (size_t i = 0; i < node->call.args.count; i++) {
                best = higher(best, find_max_known_call_complexity(node->call.args.items[i]));
            }
            return best;
        }
        case NODE_BLOCK:
            for (size_t i = 0; i < node->block.children.count; i++) {
                best = higher(best, find_max_known_call_complexity(node->block.children.items[i]));
            }
            return best;
        case NODE_IF: {
            ComplexityClass condition = find_max_known_call_complexity(node->if_stmt.condition);
            if (above_one(condition)) best = condition;
            best = higher(best, find_max_known_call_complexity(node->if_stmt.then_branch));
            return higher(best, find_max_known_call_complexity(node->if_stmt.else_branch));
        }
        case NODE_RETURN:
        case NODE_EXPR_STMT: {
            ComplexityClass inner = find_max_known_call_complexity(
                node->type == NODE_RETURN ? node->return_stmt.value : node->expr_stmt.expr);
            return above_one(inner) ? inner : COMPLEXITY_O_1;
        }
        case NODE_BINARY_OP:
            return higher(find_max_known_call_complexity(node->binary.left),
                          find_max_known_call_complexity(node->binary.right));
        case NODE_ASSIGNMENT: {
            ComplexityClass inner = find_max_known_call_complexity(node->binary.right);
            return above_one(inner) ? inner : COMPLEXITY_O_1;
        }
        default:
            return COMPLEXITY_O_1;
    }
}

ComplexityClass calculate_single_loop_complexity(const LoopDetail *loop) {
    if (loop == nullptr) return COMPLEXITY_O_1;
    ComplexityClass own = estimate_loop_iterations(loop);
    if (loop->has_expensive_calls && own == COMPLEXITY_O_N) own = COMPLEXITY_O_N_SQUARED;
    own = combine_complexities(own, find_max_known_call_complexity(loop_body(loop->node)), "multiply");
    if (loop->child_count == 0) return own;
    ComplexityClass inner = COMPLEXITY_O_1;
    for (size_t i = 0; i < loop->child_count; i++) {
        ComplexityClass child = calculate_single_loop_complexity(loop->children[i]);
        if (complexity_class_rank(child) > complexity_class_rank(inner)) inner = child;
    }
    return combine_complexities(own, inner, "multiply");
}

ComplexityClass estimate_loop_complexity(const LoopAnalysis *analysis, ComplexityResult *result) {
    if (analysis == nullptr || analysis->total_loops == 0 || analysis->loop_count == 0) return COMPLEXITY_O_1;
    ComplexityClass worst = COMPLEXITY_O_1;
    for (size_t i = 0; i < analysis->loop_count; i++) {
        const LoopDetail *loop = analysis->loops[i];
        if (loop == nullptr || (loop->nesting_level != 1 && loop->parent != nullptr)) continue;
        ComplexityClass c = calculate_single_loop_complexity(loop);
        const char *kind = loop->kind == LOOP_FOR ? "For" : loop->kind == LOOP_WHILE ? "While" : "Do-while";
        char description[256];
        std::snprintf(description, sizeof description, "%s loop at line %d -> %s iterations", kind,
                      loop->start_line, complexity_class_to_string(c));
        complexity_result_add_explanation(result, "loop", c, loop->start_line, description, "");
        if (complexity_class_rank(c) > complexity_class_rank(worst)) worst = c;
    }
    return worst;
}

ComplexityClass estimate_recursion_complexity(const RecursionInfo *info, ComplexityResult *result) {
    if (info == nullptr || !info->is_recursive) return COMPLEXITY_O_1;
    std::string_view depth = info->depth_pattern != nullptr ? info->depth_pattern : "";
    int calls = info->recursive_call_count;
    ComplexityClass c = COMPLEXITY_O_N;
    if (depth == "logarithmic") {
        c = COMPLEXITY_O_LOG_N;
    } else if (depth == "linear") {
        if (calls == 2) c = info->has_overlapping_subproblems ? COMPLEXITY_O_2_N : COMPLEXITY_O_N;
        if (calls >= 3) c = COMPLEXITY_O_2_N;
    } else if (depth == "exponential") {
        c = COMPLEXITY_O_2_N;
    }
    char description[256];
    int written = std::snprintf(description, sizeof description, "Recursive function with %d branch(es), %s depth",
                                calls, info->depth_pattern != nullptr ? info->depth_pattern : "(null)");
    if (info->is_memoizable && written >= 0 && static_cast<size_t>(written) < sizeof description) {
        std::snprintf(description + written, sizeof description - static_cast<size_t>(written), " (memoizable)");
    }
    complexity_result_add_explanation(result, "recursion", c, info->start_line, description,
                                      info->memoization_hint != nullptr ? info->memoization_hint : "");
    const char *name = info->function_name != nullptr ? info->function_name : "(null)";
    char warning[256];
    if (!info->has_base_case) {
        std::snprintf(warning, sizeof warning, "Function '%s' at line %d: No clear base case detected.", name,
                      info->start_line);
        add_warning(result, warning);
    }
    if (info->is_memoizable) {
        std::snprintf(warning, sizeof warning, "Function '%s' at line %d: %s", name, info->start_line,
                      info->memoization_hint != nullptr ? info->memoization_hint
                                                        : "Memoization can improve performance.");
        add_warning(result, warning);
    }
    return c;
}

void analyze_body_calls(const VarnelNode *node, ComplexityResult *result, ComplexityClass &call_class) {
    while (node != nullptr) {
        switch (node->type) {
            case NODE_CALL: {
                if (node->call.name != nullptr) {
                    ComplexityClass c = get_known_function_complexity(node->call.name);
                    if (c != COMPLEXITY_UNKNOWN) {
                        if (complexity_class_rank(c) > complexity_class_rank(call_class)) call_class = c;
                        char description[256];
                        std::snprintf(description, sizeof description, "Call to '%s' has %s complexity",
                                      node->call.name, complexity_class_to_string(c));
                        complexity_result_add_explanation(result, "call", c, node->start_line, description, "");
                    }
                }
                for (size_t i = 0; i < node->call.args.count; i++) {
                    analyze_body_calls(node->call.args.items[i], result, call_class);
                }
                return;
            }
            case NODE_BLOCK:
                for (size_t i = 0; i < node->block.children.count; i++) {
                    analyze_body_calls(node->block.children.items[i], result, call_class);
                }
                return;
            case NODE_IF:
                analyze_body_calls(node->if_stmt.condition, result, call_class);
                analyze_body_calls(node->if_stmt.then_branch, result, call_class);
                node = node->if_stmt.else_branch;
                continue;
            case NODE_FOR:
                analyze_body_calls(node->for_stmt.init, result, call_class);
                analyze_body_calls(node->for_stmt.condition, result, call_class);
                analyze_body_calls(node->for_stmt.update, result, call_class);
                node = node->for_stmt.body;
                continue;
            case NODE_WHILE:
            case NODE_DO_WHILE:
                analyze_body_calls(node->while_stmt.condition, result, call_class);
                node = node->while_stmt.body;
                continue;
            case NODE_BINARY_OP:
                analyze_body_calls(node->binary.left, result, call_class);
                node = node->binary.right;
                continue;
            case NODE_RETURN:
                node = node->return_stmt.value;
                continue;
            case NODE_EXPR_STMT:
                node = node->expr_stmt.expr;
                continue;
            case NODE_ASSIGNMENT:
                node = node->binary.right;
                continue;
            default:
                return;
        }
    }
}

double confidence_of(const ComplexityResult *result) {
    const RecursionInfo *info = result->recursion_info;
    if (info != nullptr && info->is_recursive) {
        if (!info->has_base_case) return 0.5;
        return info->halves_input ? 0.8 : 0.7;
    }
    const LoopAnalysis *loops = result->loop_analysis;
    if (loops != nullptr && loops->total_loops > 0) return loops->max_depth <= 2 ? 0.85 : 0.75;
    return 0.95;
}

void pick_bottleneck(ComplexityResult *result) {
    if (result->explanation_count == 0) return;
    const ComplexityExplanation *best = &result->explanations[0];
    for (size_t i = 1; i < result->explanation_count; i++) {
        if (complexity_class_rank(result->explanations[i].complexity) > complexity_class_rank(best->complexity)) {
            best = &result->explanations[i];
        }
    }
    result->bottleneck_lines = static_cast<int *>(std::malloc(sizeof(int)));
    if (result->bottleneck_lines != nullptr) {
        result->bottleneck_lines[0] = best->line;
        result->bottleneck_line_count = 1;
    }
    result->bottleneck = varnel::copy_text(best->description);
}

}  // namespace

extern "C" {

ComplexityClass combine_complexities(ComplexityClass a, ComplexityClass b, const char *strategy) {
    if (text_equals(strategy, "max")) return complexity_class_rank(a) < complexity_class_rank(b) ? b : a;
    return class_of_weight(weight_of(a) + weight_of(b));
}

ComplexityClass get_known_function_complexity(const char *name) {
    if (name == nullptr) return COMPLEXITY_UNKNOWN;
    if (in_table(kKnownONLogN, name)) return COMPLEXITY_O_N_LOG_N;
    if (std::strcmp(name, "bsearch") == 0) return COMPLEXITY_O_LOG_N;
    if (in_table(kKnownON, name)) return COMPLEXITY_O_N;
    if (in_table(kKnownO1, name)) return COMPLEXITY_O_1;
    return COMPLEXITY_UNKNOWN;
}

ComplexityResult *complexity_result_create(const char *function_name, int line) {
    auto *result = varnel::create_named<ComplexityResult>(function_name);
    if (result == nullptr) return nullptr;
    result->start_line = line;
    result->end_line = line;
    result->complexity = COMPLEXITY_O_1;
    result->confidence = 1.0;
    return result;
}

void complexity_result_free(ComplexityResult *result) {
    if (result == nullptr) return;
    std::free(result->function_name);
    for (size_t i = 0; i < result->explanation_count; i++) {
        std::free(result->explanations[i].source);
        std::free(result->explanations[i].description);
        std::free(result->explanations[i].suggestion);
    }
    std::free(result->explanations);
    loop_analysis_free(result->loop_analysis);
    recursion_info_free(result->recursion_info);
    std::free(result->bottleneck_lines);
    std::free(result->bottleneck);
    for (size_t i = 0; i < result->warning_count; i++) std::free(result->warnings[i]);
    std::free(result->warnings);
    std::free(result);
}

void complexity_result_add_explanation(ComplexityResult *result, const char *source, ComplexityClass complexity,
                                       int line, const char *description, const char *suggestion) {
    if (result == nullptr || source == nullptr || description == nullptr) return;
    ComplexityExplanation entry{varnel::copy_text(source), complexity, line, varnel::copy_text(description),
                                varnel::copy_text(suggestion != nullptr ? suggestion : "")};
    if (entry.source == nullptr || entry.description == nullptr || entry.suggestion == nullptr ||
        !varnel::append_one(result->explanations, result->explanation_count, entry)) {
        std::free(entry.source);
        std::free(entry.description);
        std::free(entry.suggestion);
    }
}

ComplexityResult *estimate_complexity(VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    ComplexityResult *result = complexity_result_create(node->function.name, node->start_line);
    if (result == nullptr) return nullptr;
    result->end_line = node->end_line;
    result->loop_analysis = detect_loops(node);
    ComplexityClass loop_class = estimate_loop_complexity(result->loop_analysis, result);
    result->recursion_info = detect_recursion(node);
    ComplexityClass recursion_class = estimate_recursion_complexity(result->recursion_info, result);
    ComplexityClass call_class = COMPLEXITY_O_1;
    analyze_body_calls(node->function.body, result, call_class);
    result->complexity =
        combine_complexities(combine_complexities(loop_class, recursion_class, "max"), call_class, "max");
    result->confidence = confidence_of(result);
    pick_bottleneck(result);
    return result;
}

}  // extern "C"
