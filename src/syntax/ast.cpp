// The syntax tree: node creation, child lists, classification and release.
#include "syntax/ast.h"

#include <array>
#include <cstdlib>

#include "util/growth.h"

namespace {

constexpr std::array<const char *, 39> kNodeNames = {
    "program",    "function_def", "function_decl", "variable_decl", "struct_decl",
    "typedef",    "block",        "if",            "switch",        "case",
    "for",        "while",        "do_while",      "break",         "continue",
    "return",     "goto",         "label",         "expr_stmt",     "binary_op",
    "unary_op",   "call",         "identifier",    "int_literal",   "float_literal",
    "string_literal", "char_literal", "subscript", "member_access", "assignment",
    "ternary",    "sizeof",       "cast",          "comma",         "array_decl",
    "pointer_decl", "init_list",  "param_list",    "null"};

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

void push_list(FreeStack &stack, VarnelNodeList &list) {
    for (size_t i = 0; i < list.count; i++) stack.push(list.items[i]);
    std::free(list.items);
}

// Hands the node's children to the stack and releases its own texts.
void release_payload(VarnelNode *node, FreeStack &stack) {
    switch (node->type) {
        case NODE_PROGRAM:
        case NODE_BLOCK:
        case NODE_COMMA:
        case NODE_PARAM_LIST:
            push_list(stack, node->block.children);
            break;
        case NODE_FUNCTION_DEF:
            stack.push(node->function.body);
            std::free(node->function.name);
            break;
        case NODE_VARIABLE_DECL:
        case NODE_FUNCTION_DECL:
            stack.push(node->decl.init);
            std::free(node->decl.name);
            break;
        case NODE_IF:
            stack.push(node->if_stmt.condition);
            stack.push(node->if_stmt.then_branch);
            stack.push(node->if_stmt.else_branch);
            break;
        case NODE_FOR:
            stack.push(node->for_stmt.init);
            stack.push(node->for_stmt.condition);
            stack.push(node->for_stmt.update);
            stack.push(node->for_stmt.body);
            break;
        case NODE_WHILE:
        case NODE_DO_WHILE:
            stack.push(node->while_stmt.condition);
            stack.push(node->while_stmt.body);
            break;
        case NODE_RETURN:
            stack.push(node->return_stmt.value);
            break;
        case NODE_EXPR_STMT:
            stack.push(node->expr_stmt.expr);
            break;
        case NODE_BINARY_OP:
        case NODE_ASSIGNMENT:
            stack.push(node->binary.left);
            stack.push(node->binary.right);
            std::free(node->binary.op);
            break;
        case NODE_UNARY_OP:
            stack.push(node->unary.operand);
            std::free(node->unary.op);
            break;
        case NODE_CALL:
            push_list(stack, node->call.args);
            std::free(node->call.name);
            break;
        case NODE_SUBSCRIPT:
            stack.push(node->subscript.array);
            stack.push(node->subscript.index);
            break;
        case NODE_MEMBER_ACCESS:
            stack.push(node->member.object);
            std::free(node->member.field);
            break;
        case NODE_STRUCT_DECL:
            push_list(stack, node->struct_decl.members);
            std::free(node->struct_decl.name);
            break;
        case NODE_SWITCH:
        case NODE_CASE:
        case NODE_CAST:
            stack.push(node->pair.first);
            stack.push(node->pair.second);
            break;
        case NODE_TERNARY:
            stack.push(node->ternary.first);
            stack.push(node->ternary.second);
            stack.push(node->ternary.third);
            break;
        case NODE_GOTO:
        case NODE_LABEL:
            std::free(node->label.name);
            break;
        case NODE_IDENTIFIER:
            std::free(node->identifier.name);
            break;
        case NODE_STRING_LITERAL:
            std::free(node->string_literal.value);
            break;
        default:
            break;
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
    auto value = static_cast<unsigned>(type);
    if (value < kNodeNames.size() - 1) return kNodeNames[value];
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
