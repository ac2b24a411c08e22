// The syntax tree: node creation, child lists, classification and release.
#include "syntax/ast.h"

#include <cstdlib>

#include "syntax/node_table.h"
#include "util/growth.h"

namespace {

using varnel::SlotShape;

// Release uses an explicit stack so that no tree depth can exhaust the
// call stack.
struct FreeStack {
    VarnelNode **items = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    ~FreeStack() { std::free(items); }
    void push(VarnelNode *node) {
        if (node == nullptr) return;
        if (!varnel::append_grow(items, count, capacity, size_t{64}, node)) {
            // Out of memory: release this subtree recursively instead.
            varnel_node_free(node);
        }
    }
};

// Hands the node's children to the stack and releases its own texts and
// lists, as the kind's row of the node table lists them.
void release_payload(VarnelNode *node, FreeStack &stack) {
    const varnel::KindInfo *info = varnel::kind_info(node->type);
    if (info == nullptr) return;
    for (uint8_t i = 0; i < info->slot_count; i++) {
        const varnel::SlotInfo &slot = info->slots[i];
        switch (slot.shape) {
            case SlotShape::node: stack.push(varnel::slot_node(node, slot)); break;
            case SlotShape::list: {
                VarnelNodeList &list = varnel::slot_list(node, slot);
                for (size_t j = 0; j < list.count; j++) stack.push(list.items[j]);
                std::free(list.items);
                break;
            }
            case SlotShape::text: std::free(varnel::slot_text(node, slot)); break;
        }
    }
}

}  // namespace

extern "C" {

VarnelNode *varnel_node_create(NodeType type, int line) {
    auto *node = static_cast<VarnelNode *>(std::calloc(1, sizeof(VarnelNode)));
    if (node == nullptr) return nullptr;
    node->type = type;
    node->start_line = line;
    node->end_line = line;
    return node;
}

int varnel_node_list_add(VarnelNodeList *list, VarnelNode *node) {
    if (list == nullptr || node == nullptr) return -1;
    return varnel::append_grow(list->items, list->count, list->capacity, size_t{8}, node) ? 0 : -1;
}

void varnel_node_free(VarnelNode *node) {
    if (node == nullptr) return;
    FreeStack stack;
    stack.push(node);
    while (stack.count > 0) {
        VarnelNode *current = stack.items[--stack.count];
        release_payload(current, stack);
        std::free(current);
    }
}

void varnel_node_list_free(VarnelNodeList *list) {
    if (list == nullptr) return;
    std::free(list->items);
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
}

const char *varnel_node_type_string(NodeType type) {
    // NODE_NULL has a row but no display name of its own.
    auto value = static_cast<unsigned>(type);
    if (value < varnel::kKindCount - 1) return varnel::kKinds[value].name;
    return "unknown";
}

bool varnel_node_is_loop(NodeType type) {
    auto value = static_cast<unsigned>(type);
    return value >= NODE_FOR && value <= NODE_DO_WHILE;
}

bool varnel_node_is_jump(NodeType type) {
    auto value = static_cast<unsigned>(type);
    return value >= NODE_BREAK && value <= NODE_GOTO;
}

}  // extern "C"
