// The one description of the syntax tree: for every node kind, its display
// name and the payload slots it owns, in order. Release, child iteration,
// the walks of the analyzers and the test printer all read this table.
#ifndef VARNEL_SYNTAX_NODE_TABLE_H
#define VARNEL_SYNTAX_NODE_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "syntax/ast.h"

namespace varnel {

// The payload slots by role; a kind has each role at most once.
enum class Slot : uint8_t {
    // child nodes
    body,
    init,
    condition,
    then_branch,
    else_branch,
    update,
    value,
    expr,
    left,
    right,
    operand,
    array,
    index,
    object,
    first,
    second,
    third,
    // child lists
    children,
    args,
    members,
    // owned texts
    name,
    op,
    field,
    text,
};

enum class SlotShape : uint8_t { node, list, text };

// Where one slot lives inside a node: four bytes, so that the walk tables
// built from it stay small.
struct SlotInfo {
    Slot slot;
    SlotShape shape;
    uint16_t offset;
};

static_assert(sizeof(VarnelNode) <= UINT16_MAX, "every slot offset fits the table's 16 bits");

struct KindInfo {
    NodeType kind;
    const char *name;
    std::array<SlotInfo, 4> slots;
    uint8_t slot_count;
};

constexpr size_t kKindCount = 39;

#define VARNEL_NODE_SLOT(role, member) \
    SlotInfo { Slot::role, SlotShape::node, static_cast<uint16_t>(offsetof(VarnelNode, member)) }
#define VARNEL_LIST_SLOT(role, member) \
    SlotInfo { Slot::role, SlotShape::list, static_cast<uint16_t>(offsetof(VarnelNode, member)) }
#define VARNEL_TEXT_SLOT(role, member) \
    SlotInfo { Slot::role, SlotShape::text, static_cast<uint16_t>(offsetof(VarnelNode, member)) }

namespace node_table_detail {

template <typename... Slots>
constexpr KindInfo kind(NodeType type, const char *name, Slots... slots) {
    return KindInfo{type, name, {slots...}, static_cast<uint8_t>(sizeof...(Slots))};
}

}  // namespace node_table_detail

// Texts are listed where a reader of the kind expects them (an operator
// before its operands), child nodes in source order.
inline constexpr std::array<KindInfo, kKindCount> kKinds = [] {
    using node_table_detail::kind;
    const SlotInfo children = VARNEL_LIST_SLOT(children, block.children);
    return std::array<KindInfo, kKindCount>{
        kind(NODE_PROGRAM, "program", children),
        kind(NODE_FUNCTION_DEF, "function_def", VARNEL_TEXT_SLOT(name, function.name),
             VARNEL_NODE_SLOT(body, function.body)),
        kind(NODE_FUNCTION_DECL, "function_decl", VARNEL_TEXT_SLOT(name, decl.name), VARNEL_NODE_SLOT(init, decl.init)),
        kind(NODE_VARIABLE_DECL, "variable_decl", VARNEL_TEXT_SLOT(name, decl.name), VARNEL_NODE_SLOT(init, decl.init)),
        kind(NODE_STRUCT_DECL, "struct_decl", VARNEL_TEXT_SLOT(name, struct_decl.name),
             VARNEL_LIST_SLOT(members, struct_decl.members)),
        kind(NODE_TYPEDEF, "typedef"),
        kind(NODE_BLOCK, "block", children),
        kind(NODE_IF, "if", VARNEL_NODE_SLOT(condition, if_stmt.condition),
             VARNEL_NODE_SLOT(then_branch, if_stmt.then_branch), VARNEL_NODE_SLOT(else_branch, if_stmt.else_branch)),
        kind(NODE_SWITCH, "switch", VARNEL_NODE_SLOT(first, pair.first), VARNEL_NODE_SLOT(second, pair.second)),
        kind(NODE_CASE, "case", VARNEL_NODE_SLOT(first, pair.first), VARNEL_NODE_SLOT(second, pair.second)),
        kind(NODE_FOR, "for", VARNEL_NODE_SLOT(init, for_stmt.init), VARNEL_NODE_SLOT(condition, for_stmt.condition),
             VARNEL_NODE_SLOT(update, for_stmt.update), VARNEL_NODE_SLOT(body, for_stmt.body)),
        kind(NODE_WHILE, "while", VARNEL_NODE_SLOT(condition, while_stmt.condition),
             VARNEL_NODE_SLOT(body, while_stmt.body)),
        kind(NODE_DO_WHILE, "do_while", VARNEL_NODE_SLOT(condition, while_stmt.condition),
             VARNEL_NODE_SLOT(body, while_stmt.body)),
        kind(NODE_BREAK, "break"),
        kind(NODE_CONTINUE, "continue"),
        kind(NODE_RETURN, "return", VARNEL_NODE_SLOT(value, return_stmt.value)),
        kind(NODE_GOTO, "goto", VARNEL_TEXT_SLOT(name, label.name)),
        kind(NODE_LABEL, "label", VARNEL_TEXT_SLOT(name, label.name)),
        kind(NODE_EXPR_STMT, "expr_stmt", VARNEL_NODE_SLOT(expr, expr_stmt.expr)),
        kind(NODE_BINARY_OP, "binary_op", VARNEL_TEXT_SLOT(op, binary.op), VARNEL_NODE_SLOT(left, binary.left),
             VARNEL_NODE_SLOT(right, binary.right)),
        kind(NODE_UNARY_OP, "unary_op", VARNEL_TEXT_SLOT(op, unary.op), VARNEL_NODE_SLOT(operand, unary.operand)),
        kind(NODE_CALL, "call", VARNEL_TEXT_SLOT(name, call.name), VARNEL_LIST_SLOT(args, call.args)),
        kind(NODE_IDENTIFIER, "identifier", VARNEL_TEXT_SLOT(name, identifier.name)),
        kind(NODE_INT_LITERAL, "int_literal"),
        kind(NODE_FLOAT_LITERAL, "float_literal"),
        kind(NODE_STRING_LITERAL, "string_literal", VARNEL_TEXT_SLOT(text, string_literal.value)),
        kind(NODE_CHAR_LITERAL, "char_literal", VARNEL_TEXT_SLOT(text, string_literal.value)),
        kind(NODE_SUBSCRIPT, "subscript", VARNEL_NODE_SLOT(array, subscript.array),
             VARNEL_NODE_SLOT(index, subscript.index)),
        kind(NODE_MEMBER_ACCESS, "member_access", VARNEL_NODE_SLOT(object, member.object),
             VARNEL_TEXT_SLOT(field, member.field)),
        kind(NODE_ASSIGNMENT, "assignment", VARNEL_TEXT_SLOT(op, binary.op), VARNEL_NODE_SLOT(left, binary.left),
             VARNEL_NODE_SLOT(right, binary.right)),
        kind(NODE_TERNARY, "ternary", VARNEL_NODE_SLOT(first, ternary.first), VARNEL_NODE_SLOT(second, ternary.second),
             VARNEL_NODE_SLOT(third, ternary.third)),
        kind(NODE_SIZEOF, "sizeof", VARNEL_TEXT_SLOT(text, string_literal.value)),
        kind(NODE_CAST, "cast", VARNEL_NODE_SLOT(first, pair.first), VARNEL_NODE_SLOT(second, pair.second)),
        kind(NODE_COMMA, "comma", children),
        kind(NODE_ARRAY_DECL, "array_decl"),
        kind(NODE_POINTER_DECL, "pointer_decl"),
        kind(NODE_INIT_LIST, "init_list"),
        kind(NODE_PARAM_LIST, "param_list", children),
        kind(NODE_NULL, "null"),
    };
}();

#undef VARNEL_NODE_SLOT
#undef VARNEL_LIST_SLOT
#undef VARNEL_TEXT_SLOT

static_assert(
    [] {
        for (size_t i = 0; i < kKindCount; i++) {
            if (static_cast<size_t>(kKinds[i].kind) != i) return false;
        }
        return true;
    }(),
    "the kind table is in enumeration order");

// The table row of a kind; null for a value outside the enumeration.
inline const KindInfo *kind_info(NodeType type) {
    auto value = static_cast<unsigned>(type);
    return value < kKindCount ? &kKinds[value] : nullptr;
}

inline VarnelNode *&slot_node(VarnelNode *node, const SlotInfo &slot) {
    return *reinterpret_cast<VarnelNode **>(reinterpret_cast<char *>(node) + slot.offset);
}
inline const VarnelNode *slot_node(const VarnelNode *node, const SlotInfo &slot) {
    return *reinterpret_cast<VarnelNode *const *>(reinterpret_cast<const char *>(node) + slot.offset);
}
inline VarnelNodeList &slot_list(VarnelNode *node, const SlotInfo &slot) {
    return *reinterpret_cast<VarnelNodeList *>(reinterpret_cast<char *>(node) + slot.offset);
}
inline const VarnelNodeList &slot_list(const VarnelNode *node, const SlotInfo &slot) {
    return *reinterpret_cast<const VarnelNodeList *>(reinterpret_cast<const char *>(node) + slot.offset);
}
inline char *&slot_text(VarnelNode *node, const SlotInfo &slot) {
    return *reinterpret_cast<char **>(reinterpret_cast<char *>(node) + slot.offset);
}
inline const char *slot_text(const VarnelNode *node, const SlotInfo &slot) {
    return *reinterpret_cast<char *const *>(reinterpret_cast<const char *>(node) + slot.offset);
}

// Calls visit(child) for every child node of node (lists expanded), in slot
// order; null slots are passed too.
template <typename Visit>
void for_each_child(const VarnelNode *node, Visit &&visit) {
    const KindInfo *info = kind_info(node->type);
    if (info == nullptr) return;
    for (uint8_t i = 0; i < info->slot_count; i++) {
        const SlotInfo &slot = info->slots[i];
        if (slot.shape == SlotShape::node) {
            visit(slot_node(node, slot));
        } else if (slot.shape == SlotShape::list) {
            const VarnelNodeList &list = slot_list(node, slot);
            for (size_t j = 0; j < list.count; j++) visit(list.items[j]);
        }
    }
}

// The slot of a role in a kind's row; null when the kind has no such slot.
constexpr const SlotInfo *find_slot(NodeType type, Slot role) {
    auto value = static_cast<size_t>(type);
    if (value >= kKindCount) return nullptr;
    const KindInfo &info = kKinds[value];
    for (uint8_t i = 0; i < info.slot_count; i++) {
        if (info.slots[i].slot == role) return &info.slots[i];
    }
    return nullptr;
}

// The condition of a for, while or do-while statement; null for other
// kinds and for `for (;;)`.
inline const VarnelNode *loop_condition(const VarnelNode *loop) {
    if (loop == nullptr || !varnel_node_is_loop(loop->type)) return nullptr;
    return loop->type == NODE_FOR ? loop->for_stmt.condition : loop->while_stmt.condition;
}

// The body of a for, while or do-while statement; null for other kinds.
inline const VarnelNode *loop_body(const VarnelNode *loop) {
    if (loop == nullptr || !varnel_node_is_loop(loop->type)) return nullptr;
    return slot_node(loop, *find_slot(loop->type, Slot::body));
}

}  // namespace varnel

#endif
