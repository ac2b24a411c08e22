// Table-driven walks over the syntax tree. An analysis states which slots
// of which kinds it enters as a constant table, and what it does at a node
// as a visitor; the walker does the descent.
#ifndef VARNEL_SYNTAX_WALK_H
#define VARNEL_SYNTAX_WALK_H

#include <array>
#include <cstdint>
#include <initializer_list>

#include "syntax/node_table.h"

namespace varnel {

// What the visitor asks for at a node.
enum class Step : uint8_t {
    enter,  // go on into the slots the table lists for this kind
    skip,   // leave this node's children out
    stop,   // end the whole walk
};

// A set of node kinds, for slots that accept only some kinds of child.
using KindSet = uint64_t;
constexpr KindSet kAnyKind = ~KindSet{0};
constexpr KindSet kinds(std::initializer_list<NodeType> types) {
    KindSet set = 0;
    for (NodeType type : types) set |= KindSet{1} << static_cast<unsigned>(type);
    return set;
}

// One line of a walk table: at kind, enter these slots in this order,
// and only children whose kind is in accept.
struct WalkRule {
    NodeType kind;
    std::initializer_list<Slot> slots;
    KindSet accept = kAnyKind;
};

struct WalkEntry {
    KindSet accept = kAnyKind;
    std::array<SlotInfo, 4> slots{};
    uint8_t count = 0;
};

using WalkTable = std::array<WalkEntry, kKindCount>;

// Not constexpr: reaching it while building a table stops the compile.
inline void walk_rule_names_a_slot_its_kind_does_not_have() {}

// Builds a walk table at compile time; naming a slot the kind does not have
// is a compile error.
template <size_t N>
consteval WalkTable make_walk(const WalkRule (&rules)[N]) {
    WalkTable table{};
    for (const WalkRule &rule : rules) {
        WalkEntry &entry = table[static_cast<size_t>(rule.kind)];
        for (Slot role : rule.slots) {
            const SlotInfo *slot = find_slot(rule.kind, role);
            if (slot == nullptr || slot->shape == SlotShape::text || entry.count == entry.slots.size()) {
                walk_rule_names_a_slot_its_kind_does_not_have();
            }
            entry.slots[entry.count++] = *slot;
        }
        entry.accept = rule.accept;
    }
    return table;
}

// Every child slot of every kind, in order: for walks that must see all of
// a function.
inline constexpr WalkTable kEveryChild = [] {
    WalkTable table{};
    for (size_t kind = 0; kind < kKindCount; kind++) {
        const KindInfo &info = kKinds[kind];
        for (uint8_t i = 0; i < info.slot_count; i++) {
            if (info.slots[i].shape != SlotShape::text) table[kind].slots[table[kind].count++] = info.slots[i];
        }
    }
    return table;
}();

template <typename Visit>
bool walk(const WalkTable &table, const VarnelNode *node, Visit &visit);

// Walks the children that the table lists for node, in order; true when the
// walk was stopped.
template <typename Visit>
bool walk_children(const WalkTable &table, const VarnelNode *node, Visit &visit) {
    auto value = static_cast<unsigned>(node->type);
    if (value >= kKindCount) return false;
    const WalkEntry &entry = table[value];
    auto accepted = [&entry](const VarnelNode *child) {
        return child != nullptr && static_cast<unsigned>(child->type) < 64 &&
               (entry.accept >> static_cast<unsigned>(child->type) & 1) != 0;
    };
    for (uint8_t i = 0; i < entry.count; i++) {
        const SlotInfo &slot = entry.slots[i];
        if (slot.shape == SlotShape::node) {
            const VarnelNode *child = slot_node(node, slot);
            if (accepted(child) && walk(table, child, visit)) return true;
        } else {
            const VarnelNodeList &list = slot_list(node, slot);
            for (size_t j = 0; j < list.count; j++) {
                if (accepted(list.items[j]) && walk(table, list.items[j], visit)) return true;
            }
        }
    }
    return false;
}

// Pre-order walk from node: visit(node) decides, then the table's slots are
// entered. True when the visitor stopped the walk. A null node is not
// visited.
template <typename Visit>
bool walk(const WalkTable &table, const VarnelNode *node, Visit &visit) {
    if (node == nullptr) return false;
    switch (visit(node)) {
        case Step::stop: return true;
        case Step::skip: return false;
        case Step::enter: break;
    }
    return walk_children(table, node, visit);
}

template <typename Visit>
bool walk(const WalkTable &table, const VarnelNode *node, Visit &&visit) {
    return walk(table, node, visit);
}

}  // namespace varnel

#endif
