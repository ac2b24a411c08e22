// The call graph pass: recursion depth times the work of the helpers.
#include "analyzers/call_graph.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "syntax/node_table.h"
#include "util/growth.h"

namespace {

using varnel::CallGraphFunction;

// A lookup by name that costs the same whatever names the file holds: the
// entries sorted by name (then by their order in the file), searched by
// halving, so the first entry of a name is found first.
struct NameIndex {
    struct Entry {
        const char *name;
        size_t order;
        const void *value;
    };
    Entry *entries = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    bool complete = true;

    NameIndex() = default;
    NameIndex(const NameIndex &) = delete;
    NameIndex &operator=(const NameIndex &) = delete;
    ~NameIndex() { std::free(entries); }

    void add(const char *name, const void *value) {
        if (!varnel::append_grow(entries, count, capacity, size_t{64}, Entry{name, count, value})) complete = false;
    }

    void sort() {
        std::sort(entries, entries + count, [](const Entry &a, const Entry &b) {
            int order = std::strcmp(a.name, b.name);
            return order != 0 ? order < 0 : a.order < b.order;
        });
    }

    // The value of the first entry named name; null when there is none.
    const void *find(const char *name) const {
        const Entry *begin = entries;
        const Entry *end = entries + count;
        const Entry *at = std::lower_bound(
            begin, end, name, [](const Entry &entry, const char *key) { return std::strcmp(entry.name, key) < 0; });
        return at != end && std::strcmp(at->name, name) == 0 ? at->value : nullptr;
    }
};

// Name lookups of one file, built once: the first definition of each name
// and the first function of each name that has a result.
struct CallGraphIndex {
    NameIndex definitions;
    NameIndex functions;
};

// The helper walk enters every child slot; calls to the function's own
// name are not helpers (their arguments are still walked).
void find_max_helper_complexity(const VarnelNode *node, const CallGraphIndex &index, const char *self,
                                ComplexityClass &maximum) {
    if (node == nullptr) return;
    if (node->type == NODE_CALL && node->call.name != nullptr && !varnel::text_equals(node->call.name, self)) {
        auto *helper = static_cast<const CallGraphFunction *>(index.functions.find(node->call.name));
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
    const VarnelNodeList &children = root->block.children;
    for (size_t i = 0; i < children.count; i++) {
        const VarnelNode *child = children.items[i];
        if (child == nullptr || child->type != NODE_FUNCTION_DEF || child->function.name == nullptr) continue;
        index.definitions.add(child->function.name, child);
    }
    for (size_t i = 0; i < count; i++) {
        const CallGraphFunction &function = functions[i];
        if (function.result != nullptr && function.name != nullptr) index.functions.add(function.name, &function);
    }
    if (!index.definitions.complete || !index.functions.complete) return;
    index.definitions.sort();
    index.functions.sort();
    for (size_t i = 0; i < count; i++) {
        const CallGraphFunction &function = functions[i];
        if (!is_recursive(function)) continue;
        ComplexityResult *result = function.result;
        auto *definition = static_cast<const VarnelNode *>(index.definitions.find(function.name));
        if (definition == nullptr || definition->function.body == nullptr) continue;
        ComplexityClass helper = COMPLEXITY_O_1;
        find_max_helper_complexity(definition->function.body, index, function.name, helper);
        if (helper == COMPLEXITY_O_1) continue;
        ComplexityClass current = result->complexity;
        ComplexityClass combined = combine_complexities(current, helper, "multiply");
        if (complexity_class_rank(combined) <= complexity_class_rank(current)) continue;
        result->complexity = combined;
        // (The report's own words; the class is the plain product of the
        // two.)
        char description[256];
        std::snprintf(description, sizeof description,
                      "Master Theorem applied: %s recursion depth * %s helper work = %s",
                      complexity_class_to_string(current), complexity_class_to_string(helper),
                      complexity_class_to_string(combined));
        complexity_result_add_explanation(result, "call_graph", combined, function.start_line, description, "");
    }
}

}  // namespace varnel
