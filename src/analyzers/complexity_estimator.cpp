// The complexity estimate of one function: the loop share, the recursion
// share and the known library calls, combined with the class arithmetic.
#include "analyzers/complexity_estimator.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "analyzers/c_library.h"
#include "analyzers/estimate_parts.h"
#include "analyzers/rules.h"
#include "syntax/walk.h"
#include "util/growth.h"
#include "util/utf8.h"

namespace {

using varnel::in_table;
using varnel::loop_body;

using varnel::make_walk;
using varnel::Slot;
using varnel::Step;
using varnel::walk;
using varnel::WalkTable;

// A warning about a missing base case ends with this text, and complexity_warning_rule classifies
// warnings by their endings, so editing it here changes both the warning and how it is classified.
constexpr std::string_view kNoBaseCase = "No clear base case detected.";
constexpr std::string_view kMemoizationFallback = "Memoization can improve performance.";
// The detector's memoisation hint is matched by its ending too, alongside the fallback text above.
constexpr std::string_view kMemoizationHint = RECURSION_MEMOIZATION_HINT;

// The higher-ranked of current and candidate; current on a tie.
ComplexityClass higher(ComplexityClass current, ComplexityClass candidate) {
    // On a tie current is kept, so a fold over several equally ranked classes keeps the first one
    // met.
    return complexity_class_compare(candidate, current) > 0 ? candidate : current;
}

// Where the known calls of a loop body are looked for; nested loops are
// not entered.
constexpr WalkTable kLoopCallWalk = make_walk({
    {NODE_CALL, {Slot::args}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::condition, Slot::then_branch, Slot::else_branch}},
    {NODE_RETURN, {Slot::value}},
    {NODE_EXPR_STMT, {Slot::expr}},
    {NODE_BINARY_OP, {Slot::left, Slot::right}},
    {NODE_ASSIGNMENT, {Slot::right}},
});

// The worst known class of a call in a loop body other than linear ones
// (those count through the loop's call notes).
ComplexityClass find_max_known_call_complexity(const VarnelNode *node) {
    ComplexityClass best = COMPLEXITY_O_1;
    walk(kLoopCallWalk, node, [&best](const VarnelNode *at) {
        if (at->type == NODE_CALL) {
            ComplexityClass own = get_known_function_complexity(at->call.name);
            // Calls of unknown class are passed over, so an unknown callee never raises a loop's
            // class here.
            if (own != COMPLEXITY_UNKNOWN && own != COMPLEXITY_O_N) best = higher(best, own);
        }
        return Step::enter;
    });
    return best;
}

// A loop's class is its iteration class, raised for expensive calls, times the worst known call of
// its own body, times the worst of its direct child loops, each costed the same way. Example: a
// linear for loop holding one linear for loop gives O(n) x O(n) = O(n^2); with two such inner
// loops side by side it is still O(n^2), not a sum.
ComplexityClass calculate_single_loop_complexity(const LoopDetail *loop) {
    if (loop == nullptr) return COMPLEXITY_O_1;
    ComplexityClass own = estimate_loop_iterations(loop);
    // Only a linear count is raised to quadratic; a logarithmic or constant loop with expensive
    // calls keeps its class.
    if (loop->has_expensive_calls && own == COMPLEXITY_O_N) own = COMPLEXITY_O_N_SQUARED;
    own = combine_complexities(own, find_max_known_call_complexity(loop_body(loop->node)), "multiply");
    if (loop->child_count == 0) return own;
    ComplexityClass inner = COMPLEXITY_O_1;
    for (size_t i = 0; i < loop->child_count; i++) {
        ComplexityClass child = calculate_single_loop_complexity(loop->children[i]);
        // Sibling loops run one after another, and in this class arithmetic a sum is its largest
        // term, so the highest rank stands for all of them.
        if (complexity_class_rank(child) > complexity_class_rank(inner)) inner = child;
    }
    return combine_complexities(own, inner, "multiply");
}

ComplexityClass estimate_loop_complexity(const LoopAnalysis *analysis, ComplexityResult *result) {
    // No loops, or no loop details, make the loop share constant and add no loop explanation.
    if (analysis == nullptr || analysis->total_loops == 0 || analysis->loop_count == 0) return COMPLEXITY_O_1;
    ComplexityClass worst = COMPLEXITY_O_1;
    for (size_t i = 0; i < analysis->loop_count; i++) {
        const LoopDetail *loop = analysis->loops[i];
        // Only outermost loops are costed here (nesting level 1, or no parent); nested loops reach
        // the total through calculate_single_loop_complexity, so taking them again would report
        // them twice.
        if (loop == nullptr || (loop->nesting_level != 1 && loop->parent != nullptr)) continue;
        ComplexityClass c = calculate_single_loop_complexity(loop);
        // Any kind other than for or while is labelled a do-while.
        const char *kind = loop->kind == LOOP_FOR ? "For" : loop->kind == LOOP_WHILE ? "While" : "Do-while";
        char description[256];
        std::snprintf(description, sizeof description, "%s loop at line %d -> %s iterations", kind, loop->start_line,
                      complexity_class_to_string(c));
        // One explanation per outermost loop; the function's loop share is the highest of them.
        complexity_result_add_explanation(result, "loop", c, loop->start_line, description, "");
        if (complexity_class_rank(c) > complexity_class_rank(worst)) worst = c;
    }
    return worst;
}

ComplexityClass estimate_recursion_complexity(const RecursionInfo *info, ComplexityResult *result) {
    if (info == nullptr || !info->is_recursive) return COMPLEXITY_O_1;
    // A null depth pattern reads as empty and matches no branch, leaving the default linear class.
    std::string_view depth = info->depth_pattern != nullptr ? info->depth_pattern : "";
    int calls = info->recursive_call_count;
    ComplexityClass c = COMPLEXITY_O_N;
    if (depth == "logarithmic") {
        c = COMPLEXITY_O_LOG_N;
    } else if (depth == "linear") {
        // Two calls at linear depth are exponential only with overlapping subproblems; three or
        // more always are. Example: two calls flagged as overlapping give O(2^n), a two-call
        // recursion without overlap stays O(n).
        if (calls == 2) c = info->has_overlapping_subproblems ? COMPLEXITY_O_2_N : COMPLEXITY_O_N;
        if (calls >= 3) c = COMPLEXITY_O_2_N;
    } else if (depth == "exponential") {
        c = COMPLEXITY_O_2_N;
    }
    char description[256];
    int written = std::snprintf(description, sizeof description, "Recursive function with %d branch(es), %s depth",
                                calls, info->depth_pattern != nullptr ? info->depth_pattern : "(null)");
    // snprintf returns the length it wanted to write, so the suffix is appended only when the
    // first text fit whole and the call did not fail; a cut text goes out without it.
    if (info->is_memoizable && written >= 0 && static_cast<size_t>(written) < sizeof description) {
        std::snprintf(description + written, sizeof description - static_cast<size_t>(written), " (memoizable)");
    }
    complexity_result_add_explanation(result, "recursion", c, info->start_line, description,
                                      info->memoization_hint != nullptr ? info->memoization_hint : "");
    return c;
}

// The recursion's warnings: no base case, then memoisation.
void add_recursion_warnings(const RecursionInfo *info, ComplexityResult *result) {
    // The no-base-case warning is written before the memoisation one; complexity_warning_rule here
    // and evaluate in the cost model both find these warnings by that order.
    if (info == nullptr || !info->is_recursive) return;
    const char *name = info->function_name != nullptr ? info->function_name : "(null)";
    char warning[256];
    if (!info->has_base_case) {
        varnel::format_cut(warning, sizeof warning, "Function '%s' at line %d: %s", name, info->start_line,
                           kNoBaseCase.data());
        varnel::add_result_warning(result, warning);
    }
    // The detector's own hint is used when there is one, the fallback text otherwise.
    if (info->is_memoizable) {
        varnel::format_cut(warning, sizeof warning, "Function '%s' at line %d: %s", name, info->start_line,
                           info->memoization_hint != nullptr ? info->memoization_hint : kMemoizationFallback.data());
        varnel::add_result_warning(result, warning);
    }
}

// Where the known calls of a whole body are looked for: statements, loop
// headers and bodies, conditions, operands, return values and right-hand
// sides; not declarations.
constexpr WalkTable kBodyCallWalk = make_walk({
    {NODE_CALL, {Slot::args}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::condition, Slot::then_branch, Slot::else_branch}},
    {NODE_FOR, {Slot::init, Slot::condition, Slot::update, Slot::body}},
    {NODE_WHILE, {Slot::condition, Slot::body}},
    {NODE_DO_WHILE, {Slot::condition, Slot::body}},
    {NODE_BINARY_OP, {Slot::left, Slot::right}},
    {NODE_RETURN, {Slot::value}},
    {NODE_EXPR_STMT, {Slot::expr}},
    {NODE_ASSIGNMENT, {Slot::right}},
});

// Every call of known class adds an explanation and may raise call_class; calls of unknown class
// are still entered, so known calls among their arguments count. Which node kinds are entered at
// all is up to table.
void analyze_body_calls(const VarnelNode *node, ComplexityResult *result, ComplexityClass &call_class,
                        const WalkTable &table) {
    walk(table, node, [&](const VarnelNode *at) {
        if (at->type != NODE_CALL || at->call.name == nullptr) return Step::enter;
        ComplexityClass c = get_known_function_complexity(at->call.name);
        if (c != COMPLEXITY_UNKNOWN) {
            if (complexity_class_rank(c) > complexity_class_rank(call_class)) call_class = c;
            char description[256];
            varnel::format_cut(description, sizeof description, "Call to '%s' has %s complexity", at->call.name,
                               complexity_class_to_string(c));
            complexity_result_add_explanation(result, "call", c, at->start_line, description, "");
            // The callee is written to the newest explanation, so this must follow the add it
            // belongs to.
            complexity_result_set_callee(result, at->call.name);
        }
        return Step::enter;
    });
}

// Recursion decides first: no base case gives 0.5, a recursion that halves its input 0.8, any
// other 0.7. Otherwise loops nested at most two deep give 0.85, deeper ones 0.75, and code without
// loops 0.95.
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

}  // namespace

namespace varnel {

// The text is copied; a copy that cannot be appended is freed, so the warning is simply dropped.
void add_result_warning(ComplexityResult *result, const char *text) {
    char *copy = copy_text(text);
    if (copy != nullptr && !append_one(result->warnings, result->warning_count, copy)) std::free(copy);
}

// May be called again: the previous pick is freed first. With no explanations the old pick is left
// as it is.
void pick_bottleneck(ComplexityResult *result) {
    if (result->explanation_count == 0) return;
    // Picked anew: the last pick goes.
    std::free(result->bottleneck_lines);
    std::free(result->bottleneck);
    result->bottleneck_lines = nullptr;
    result->bottleneck_line_count = 0;
    result->bottleneck = nullptr;
    // The comparison is strict, so among equally ranked explanations the earliest wins.
    const ComplexityExplanation *best = &result->explanations[0];
    for (size_t i = 1; i < result->explanation_count; i++) {
        if (complexity_class_rank(result->explanations[i].complexity) > complexity_class_rank(best->complexity)) {
            best = &result->explanations[i];
        }
    }
    // One line is recorded; if the allocation fails the line count stays 0 while the description
    // is still copied.
    result->bottleneck_lines = static_cast<int *>(std::malloc(sizeof(int)));
    if (result->bottleneck_lines != nullptr) {
        result->bottleneck_lines[0] = best->line;
        result->bottleneck_line_count = 1;
    }
    result->bottleneck = varnel::copy_text(best->description);
}

}  // namespace varnel

namespace {

void release_explanation(ComplexityExplanation &e) {
    std::free(e.source);
    std::free(e.description);
    std::free(e.suggestion);
    std::free(e.callee);
}

}  // namespace

extern "C" {

// Returns the rule of the warning at index, or null when index is past the warnings.
const char *complexity_warning_rule(const ComplexityResult *result, size_t index) {
    if (result == nullptr || index >= result->warning_count) return nullptr;
    // The recursion warnings come first, in this order; their texts may be
    // cut, so their place tells them apart.
    const RecursionInfo *info = result->recursion_info;
    // The recursion warnings present are worked out from the recursion info in the order
    // add_recursion_warnings wrote them. Example: a recursion with no base case that is memoizable
    // has the no-base-case rule at index 0 and the memoisation rule at index 1.
    const char *recursion[2] = {};
    size_t count = 0;
    if (info != nullptr && info->is_recursive && !info->has_base_case) recursion[count++] = VARNEL_RULE_NO_BASE_CASE;
    if (info != nullptr && info->is_recursive && info->is_memoizable) recursion[count++] = VARNEL_RULE_MEMOIZABLE;
    // Warnings after the recursion ones are told apart by how their texts end.
    if (result->warning_count >= count && index < count) return recursion[index];
    auto ends_with = [](std::string_view text, std::string_view end) {
        return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
    };
    // A null warning reads as empty and falls to the general estimate rule.
    std::string_view text = result->warnings[index] != nullptr ? result->warnings[index] : "";
    if (ends_with(text, kNoBaseCase)) return VARNEL_RULE_NO_BASE_CASE;
    if (ends_with(text, kMemoizationHint) || ends_with(text, kMemoizationFallback)) return VARNEL_RULE_MEMOIZABLE;
    if (ends_with(text, "its iterations are unknown")) return VARNEL_RULE_UNBOUNDED_LOOP;
    return VARNEL_RULE_ESTIMATE_WARNING;
}

// Tables are tried from the costliest class down and the first match wins; a name in none of them
// is unknown rather than constant. Example: "mergesort" gives O(n log n), "strlen" O(n), "abs"
// O(1) and "strstr" unknown.
ComplexityClass get_known_function_complexity(const char *name) {
    if (name == nullptr) return COMPLEXITY_UNKNOWN;
    namespace lib = varnel::c_library;
    if (in_table(lib::kNLogN, name)) return COMPLEXITY_O_N_LOG_N;
    if (lib::kLogN == name) return COMPLEXITY_O_LOG_N;
    if (in_table(lib::kLinear, name)) return COMPLEXITY_O_N;
    if (in_table(lib::kConstant, name)) return COMPLEXITY_O_1;
    return COMPLEXITY_UNKNOWN;
}

// A new result is a one-line O(1) function with full confidence; finish_estimate or the cost model
// overwrite these fields later.
ComplexityResult *complexity_result_create(const char *function_name, int line) {
    auto *result = varnel::create_named<ComplexityResult>(function_name);
    if (result == nullptr) return nullptr;
    result->start_line = line;
    result->end_line = line;
    result->complexity = COMPLEXITY_O_1;
    result->confidence = 1.0;
    return result;
}

// The loop analysis and recursion info belong to the result and are freed with it, so they must
// not be freed apart once attached.
void complexity_result_free(ComplexityResult *result) {
    if (result == nullptr) return;
    std::free(result->function_name);
    for (size_t i = 0; i < result->explanation_count; i++) release_explanation(result->explanations[i]);
    std::free(result->explanations);
    loop_analysis_free(result->loop_analysis);
    recursion_info_free(result->recursion_info);
    std::free(result->bottleneck_lines);
    std::free(result->bottleneck);
    for (size_t i = 0; i < result->warning_count; i++) std::free(result->warnings[i]);
    std::free(result->warnings);
    std::free(result->bound);
    std::free(result->recurrence);
    std::free(result);
}

// All three texts are copied, a null suggestion becoming empty; if a copy or the append fails, the
// copies are freed and the explanation is dropped without notice. The callee starts null and is
// set only through complexity_result_set_callee.
void complexity_result_add_explanation(ComplexityResult *result, const char *source, ComplexityClass complexity,
                                       int line, const char *description, const char *suggestion) {
    if (result == nullptr || source == nullptr || description == nullptr) return;
    ComplexityExplanation entry{varnel::copy_text(source),
                                complexity,
                                line,
                                varnel::copy_text(description),
                                varnel::copy_text(suggestion != nullptr ? suggestion : ""),
                                nullptr};
    if (entry.source == nullptr || entry.description == nullptr || entry.suggestion == nullptr ||
        !varnel::append_one(result->explanations, result->explanation_count, entry)) {
        std::free(entry.source);
        std::free(entry.description);
        std::free(entry.suggestion);
    }
}

// Later entries move down one place in order; an index past the end changes nothing.
void complexity_result_remove_explanation(ComplexityResult *result, size_t index) {
    if (result == nullptr || index >= result->explanation_count) return;
    release_explanation(result->explanations[index]);
    for (size_t k = index + 1; k < result->explanation_count; k++)
        result->explanations[k - 1] = result->explanations[k];
    result->explanation_count--;
}

// Replaces the callee of the newest explanation; when the copy fails the old callee stays.
void complexity_result_set_callee(ComplexityResult *result, const char *callee) {
    if (result == nullptr || callee == nullptr || result->explanation_count == 0) return;
    ComplexityExplanation &last = result->explanations[result->explanation_count - 1];
    char *copy = varnel::copy_text(callee);
    if (copy == nullptr) return;
    std::free(last.callee);
    last.callee = copy;
}

// Anything but a function definition gives null. The loop and recursion detectors run first and
// their results pass to the new result.
ComplexityResult *estimate_complexity(VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    ComplexityResult *result = varnel::start_estimate(node, detect_loops(node), detect_recursion(node));
    if (result != nullptr) varnel::finish_estimate(result, node, kBodyCallWalk);
    return result;
}

}  // extern "C"

namespace varnel {

// Takes ownership of loops and recursion: they are freed here when no result can be made, and by
// complexity_result_free afterwards.
ComplexityResult *start_estimate(const VarnelNode *node, LoopAnalysis *loops, RecursionInfo *recursion) {
    ComplexityResult *result = complexity_result_create(node->function.name, node->start_line);
    if (result == nullptr) {
        loop_analysis_free(loops);
        recursion_info_free(recursion);
        return nullptr;
    }
    result->end_line = node->end_line;
    result->loop_analysis = loops;
    result->recursion_info = recursion;
    // Recursion warnings go in before any other warning, the order complexity_warning_rule
    // expects.
    add_recursion_warnings(recursion, result);
    return result;
}

// Loops, recursion and calls add their explanations in that order; the class is the highest of the
// three shares, and confidence and bottleneck are read from the finished result, so the bottleneck
// pick must come last.
void finish_estimate(ComplexityResult *result, const VarnelNode *node, const WalkTable &calls) {
    ComplexityClass loop_class = estimate_loop_complexity(result->loop_analysis, result);
    ComplexityClass recursion_class = estimate_recursion_complexity(result->recursion_info, result);
    ComplexityClass call_class = COMPLEXITY_O_1;
    analyze_body_calls(node->function.body, result, call_class, calls);
    result->complexity =
        combine_complexities(combine_complexities(loop_class, recursion_class, "max"), call_class, "max");
    result->confidence = confidence_of(result);
    pick_bottleneck(result);
}

}  // namespace varnel
