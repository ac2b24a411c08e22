// The call graph pass: recursion depth times the work of the helpers.
#include "analyzers/call_graph.h"

#include <cstdio>

#include "syntax/node_table.h"
#include "util/growth.h"
#include "util/hashmap.h"

namespace {

using varnel::CallGraphFunction;
using varnel::Owned;

void free_map(HashMap *map) { hashmap_free(map, nullptr); }
using OwnedMap = Owned<HashMap, free_map>;

// Name lookups of one file, built once: the first definition of each name
// and the first function of each name that has a result.
struct CallGraphIndex {
    OwnedMap definitions{hashmap_create(64)};
    OwnedMap functions{hashmap_create(64)};
};

// The helper walk enters every child slot; calls to the function's own
// name are not helpers (their arguments are still walked).
void find_max_helper_complexity(const VarnelNode *node, const CallGraphIndex &index, const char *self,
                                ComplexityClass &maximum) {
    if (node == nullptr) return;
    if (node->type == NODE_CALL && node->call.name != nullptr && !varnel::text_equals(node->call.name, self)) {
        auto *helper = static_cast<const CallGraphFunction *>(hashmap_get(index.functions.get(), node->call.name));
        if (helper != nullptr) {
            ComplexityClass c = helper->result->complexity;
            if (complexity_class_rank(c) > complexity_class_rank(maximum)) maximum = c;
        }
    }
    varnel::for_each_child(node,
                           [&](const VarnelNode *child) { find_max_helper_complexity(child, index, self, maximum); });
}

bool is_recursive(const CallGraphFunction &function) {
    const ComplexityResult *result = function.result;
    return result != nullptr && result->recursion_info != nullptr && result->recursion_info->is_recursive &&
           function.name != nullptr;
}

}  // namespace

namespace varnel {

void resolve_call_graph(const CallGraphFunction *functions, size_t count, const VarnelNode *root) {
    if (functions == nullptr || root == nullptr) return;
    if ((root->type != NODE_PROGRAM && root->type != NODE_BLOCK) || root->block.children.count == 0) return;
    bool any_recursive = false;
    for (size_t i = 0; i < count && !any_recursive; i++) any_recursive = is_recursive(functions[i]);
    if (!any_recursive) return;  // the lookups are built only for files that need them
    CallGraphIndex index;
    if (!index.definitions || !index.functions) return;
    const VarnelNodeList &children = root->block.children;
    for (size_t i = 0; i < children.count; i++) {
        const VarnelNode *child = children.items[i];
        if (child == nullptr || child->type != NODE_FUNCTION_DEF || child->function.name == nullptr) continue;
        if (!hashmap_contains(index.definitions.get(), child->function.name)) {
            hashmap_put(index.definitions.get(), child->function.name, const_cast<VarnelNode *>(child));
        }
    }
    for (size_t i = 0; i < count; i++) {
        const CallGraphFunction &function = functions[i];
        if (function.result != nullptr && function.name != nullptr &&
            !hashmap_contains(index.functions.get(), function.name)) {
            hashmap_put(index.functions.get(), function.name, const_cast<CallGraphFunction *>(&function));
        }
    }
    for (size_t i = 0; i < count; i++) {
        const CallGraphFunction &function = functions[i];
        if (!is_recursive(function)) continue;
        ComplexityResult *result = function.result;
        auto *definition = static_cast<const VarnelNode *>(hashmap_get(index.definitions.get(), function.name));
        if (definition == nullptr || definition->function.body == nullptr) continue;
        ComplexityClass helper = COMPLEXITY_O_1;
        find_max_helper_complexity(definition->function.body, index, function.name, helper);
        if (helper == COMPLEXITY_O_1) continue;
        ComplexityClass current = result->complexity;
        ComplexityClass combined = combine_complexities(current, helper, "multiply");
        if (complexity_class_rank(combined) <= complexity_class_rank(current)) continue;
        result->complexity = combined;
        char description[256];
        std::snprintf(description, sizeof description, "Master Theorem applied: %s recursion depth * %s helper work = %s",
                      complexity_class_to_string(current), complexity_class_to_string(helper),
                      complexity_class_to_string(combined));
        complexity_result_add_explanation(result, "call_graph", combined, function.start_line, description, "");
    }
}

}  // namespace varnel
