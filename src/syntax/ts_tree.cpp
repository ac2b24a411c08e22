// Reading a tree-sitter tree: symbol and field maps, child lists and node
// texts. Children and fields are read from the runtime's subtree records
// (the layout of the pinned runtime version), in the order and with the
// results of its own cursor and field lookup, without their per-step cost.
#include "syntax/ts_tree.h"

#include <cstdlib>
#include <type_traits>

extern "C" {
#include "language.h"
#include "subtree.h"
#include "tree.h"
}

#include "syntax/ts_memory.h"
#include "util/growth.h"

namespace varnel {

namespace {

TSNode make_node(const TSTree *tree, const Subtree *subtree, Length position, TSSymbol alias) {
    return TSNode{{position.bytes, position.extent.row, position.extent.column, alias}, subtree, tree};
}

const Subtree &subtree_of(TSNode node) { return *static_cast<const Subtree *>(node.id); }

// The field a non-inherited entry of the production's map gives the child
// at structural index, or 0.
TSFieldId field_at(const TSLanguage *language, uint16_t production, uint32_t structural) {
    const TSFieldMapEntry *map = nullptr;
    const TSFieldMapEntry *end = nullptr;
    ts_language_field_map(language, production, &map, &end);
    for (; map < end; map++) {
        if (!map->inherited && map->child_index == structural) return map->field_id;
    }
    return 0;
}

// The children of a node one by one, as the runtime's node iterator gives
// them: each child's start and, when it is not an extra, its structural
// index and the alias its production gives it.
class ChildSteps {
  public:
    explicit ChildSteps(TSNode node) : tree_(node.tree) {
        Subtree self = subtree_of(node);
        if (ts_subtree_child_count(self) == 0) return;
        children_ = ts_subtree_children(self);
        count_ = self.ptr->child_count;
        production_ = self.ptr->production_id;
        aliases_ = ts_language_alias_sequence(node.tree->language, production_);
        position_ = Length{node_start_byte(node), node_start_point(node)};
    }

    // False after the last child.
    bool next() {
        if (index_ == count_) return false;
        child_ = &children_[index_];
        if (index_ > 0) position_ = length_add(position_, ts_subtree_padding(*child_));
        start_ = position_;
        position_ = length_add(position_, ts_subtree_size(*child_));
        index_++;
        alias_ = 0;
        extra_ = ts_subtree_extra(*child_);
        if (!extra_) {
            if (aliases_ != nullptr) alias_ = aliases_[structural_];
            structural_++;
        }
        return true;
    }

    // The production of the node whose children these are.
    uint16_t production() const { return production_; }
    const Subtree &child() const { return *child_; }
    bool extra() const { return extra_; }
    // The structural index of the child (not for an extra).
    uint32_t structural() const { return structural_ - 1; }
    bool visible() const { return ts_subtree_visible(*child_) || alias_ != 0; }
    bool named() const {
        return alias_ != 0 ? ts_language_symbol_metadata(tree_->language, alias_).named : ts_subtree_named(*child_);
    }
    // A hidden child with visible children of its own.
    bool opens() const { return ts_subtree_child_count(*child_) > 0 && ts_subtree_visible_child_count(*child_) > 0; }
    TSNode node() const { return make_node(tree_, child_, start_, alias_); }

  private:
    const TSTree *tree_;
    const Subtree *children_ = nullptr;
    uint32_t count_ = 0;
    uint32_t index_ = 0;
    uint32_t structural_ = 0;
    uint16_t production_ = 0;
    const TSSymbol *aliases_ = nullptr;
    Length position_{};
    const Subtree *child_ = nullptr;
    Length start_{};
    TSSymbol alias_ = 0;
    bool extra_ = false;
};

// As ts_node_child(node, 0): the first visible child, anonymous or not,
// looking inside hidden children that have visible ones.
TSNode first_visible_child(TSNode node) {
    // Most often the first child itself, at the node's own start.
    Subtree self = subtree_of(node);
    if (ts_subtree_child_count(self) > 0) {
        const Subtree *first = ts_subtree_children(self);
        TSSymbol alias = 0;
        if (!ts_subtree_extra(*first)) {
            const TSSymbol *aliases = ts_language_alias_sequence(node.tree->language, self.ptr->production_id);
            if (aliases != nullptr) alias = aliases[0];
        }
        if (ts_subtree_visible(*first) || alias != 0) {
            return make_node(node.tree, first, Length{node_start_byte(node), node_start_point(node)}, alias);
        }
    }
    for (;;) {
        ChildSteps steps(node);
        bool descend = false;
        while (!descend && steps.next()) {
            if (steps.visible()) return steps.node();
            if (steps.opens()) {
                node = steps.node();
                descend = true;
            }
        }
        if (!descend) return TSNode{};
    }
}

}  // namespace

TSSymbol node_symbol(TSNode node) {
    TSSymbol symbol = static_cast<TSSymbol>(node.context[3]);
    if (symbol == 0) symbol = ts_subtree_symbol(subtree_of(node));
    return symbol == ts_builtin_sym_error ? symbol : node.tree->language->public_symbol_map[symbol];
}

uint32_t node_end_byte(TSNode node) { return node_start_byte(node) + ts_subtree_size(subtree_of(node)).bytes; }

TSPoint node_end_point(TSNode node) {
    return point_add(node_start_point(node), ts_subtree_size(subtree_of(node)).extent);
}

// A node whose children are being listed (the node itself, or a hidden
// node opened in place), and the field it stands in, which the children of
// a hidden node inherit.
struct TreeReader::Frame {
    ChildSteps steps;
    TSFieldId field;
};

GrammarNames::GrammarNames(const TSLanguage *language, const std::string_view *types, size_t type_count,
                           const std::string_view *fields, size_t field_count) {
    for (size_t i = 0; i < type_count && i < kNoType; i++) {
        if (types[i] == "ERROR") error_type_ = static_cast<uint8_t>(i);
    }
    for (size_t i = 0; i < field_count && i < kMaxNames; i++) {
        field_ids_[i] = ts_language_field_id_for_name(language, fields[i].data(), static_cast<uint32_t>(fields[i].size()));
    }
    // Every symbol whose name is one of the types maps to it, so that the
    // dispatch agrees with comparing type names. The types are chained by
    // name length, so each symbol is compared with a few only.
    constexpr size_t kLengths = 40;
    uint8_t first_of_length[kLengths];
    uint8_t next_of_same_length[kNoType];
    for (uint8_t &entry : first_of_length) entry = kNoType;
    for (size_t i = type_count < kNoType ? type_count : kNoType; i-- > 0;) {
        size_t length = types[i].size() < kLengths ? types[i].size() : kLengths - 1;
        next_of_same_length[i] = first_of_length[length];
        first_of_length[length] = static_cast<uint8_t>(i);
    }
    uint32_t count = ts_language_symbol_count(language);
    if (count > kMaxSymbols) count = kMaxSymbols;
    symbol_count_ = count;
    for (uint32_t symbol = 0; symbol < count; symbol++) {
        symbol_types_[symbol] = kNoType;
        const char *text = ts_language_symbol_name(language, static_cast<TSSymbol>(symbol));
        if (text == nullptr) continue;
        std::string_view name(text);
        size_t length = name.size() < kLengths ? name.size() : kLengths - 1;
        for (uint8_t i = first_of_length[length]; i != kNoType; i = next_of_same_length[i]) {
            if (types[i] == name) {
                symbol_types_[symbol] = i;
                break;
            }
        }
    }
}

template <typename T>
bool TreeReader::grow(T *&items, size_t &capacity) {
    static_assert(std::is_trivially_copyable_v<T>, "the lists hold plain records");
    size_t next = capacity == 0 ? 16 : capacity * 2;
    if (next > SIZE_MAX / sizeof(T)) return false;
    void *grown = thread_resize(static_cast<void *>(items), next * sizeof(T));
    if (grown == nullptr) return false;
    items = static_cast<T *>(grown);
    capacity = next;
    return true;
}

TreeReader::~TreeReader() { release(); }

void TreeReader::release() {
    for (size_t i = 0; i < level_count_; i++) thread_give_back(levels_[i].items);
    thread_give_back(levels_);
    thread_give_back(frames_);
    levels_ = nullptr;
    level_count_ = 0;
    level_capacity_ = 0;
    frames_ = nullptr;
    frame_capacity_ = 0;
}

namespace {

// Hidden nodes nested deeper than this below one node (a repetition's
// balanced tree of a million items is about twenty deep) are left to the
// runtime's own child lookup.
constexpr int kScanDepth = 48;

// The first visible child (named, when named_only) under steps' node for
// which accepted(child) holds, opening hidden children in place; found is
// false when the nesting went past the scan depth.
template <typename Accepted>
TSNode scan_visible(ChildSteps steps, const Accepted &accepted, bool named_only, int level, bool &found) {
    while (steps.next()) {
        if (steps.visible()) {
            if ((!named_only || steps.named()) && accepted(steps.node())) return steps.node();
        } else if (steps.opens()) {
            if (level == kScanDepth) {
                found = false;
                return TSNode{};
            }
            TSNode inner = scan_visible(ChildSteps(steps.node()), accepted, named_only, level + 1, found);
            if (!found || !node_is_null(inner)) return inner;
        }
    }
    return TSNode{};
}

}  // namespace

TSNode TreeReader::first_child(TSNode node, const TypeSet &accepted, bool named_only) const {
    auto accept = [&](TSNode child) { return accepted.has(type(child)); };
    bool found = true;
    TSNode first = scan_visible(ChildSteps(node), accept, named_only, 0, found);
    if (found) return first;
    uint32_t count = named_only ? ts_node_named_child_count(node) : ts_node_child_count(node);
    for (uint32_t i = 0; i < count; i++) {
        TSNode child = named_only ? ts_node_named_child(node, i) : ts_node_child(node, i);
        if (accept(child)) return child;
    }
    return TSNode{};
}

char *TreeReader::text(TSNode node) const {
    uint32_t start = node_start_byte(node);
    uint32_t end = node_end_byte(node);
    if (end < start) end = start;
    size_t length = end - start;
    char *copy = arena_ != nullptr ? arena_->copy(text_ + start, length) : copy_bytes(text_ + start, length);
    if (copy == nullptr) note_out_of_memory();
    return copy;
}

// As the runtime's cursor: a child is visible when its subtree is or the
// production aliases it; a hidden child with visible children is opened in
// place; positions advance by each child's size and the next one's padding.
const TreeReader::NamedChild *TreeReader::named_children(TSNode node, size_t depth, bool with_fields, size_t &count) {
    count = 0;
    while (level_count_ <= depth) {
        if (!push(levels_, level_count_, level_capacity_, Level{})) {
            note_out_of_memory();
            return nullptr;
        }
    }
    if (ts_subtree_child_count(subtree_of(node)) == 0) return nullptr;
    const TSLanguage *language = node.tree->language;
    Level &level = levels_[depth];
    // The node's own children are stepped through here; a hidden one is
    // opened in place.
    ChildSteps steps(node);
    while (steps.next()) {
        TSFieldId field = 0;
        if (with_fields && !steps.extra()) field = field_at(language, steps.production(), steps.structural());
        bool added = true;
        if (steps.visible() && steps.named()) {
            added = push(level.items, count, level.capacity, NamedChild{steps.node(), field});
        } else if (!steps.visible() && steps.opens()) {
            added = list_hidden(steps.node(), field, with_fields, level, count);
        }
        if (!added) {
            note_out_of_memory();
            return level.items;
        }
    }
    return level.items;
}

bool TreeReader::list_hidden(TSNode hidden, TSFieldId field, bool with_fields, Level &level, size_t &count) {
    const TSLanguage *language = hidden.tree->language;
    size_t open = 0;
    if (!push(frames_, open, frame_capacity_, Frame{ChildSteps(hidden), field})) return false;
    while (open > 0) {
        Frame &frame = frames_[open - 1];
        ChildSteps &steps = frame.steps;
        if (!steps.next()) {
            open--;
            continue;
        }
        TSFieldId own = 0;
        if (with_fields && !steps.extra()) {
            own = field_at(language, steps.production(), steps.structural());
            if (own == 0) own = frame.field;
        }
        bool added = true;
        if (steps.visible() && steps.named()) {
            added = push(level.items, count, level.capacity, NamedChild{steps.node(), own});
        } else if (!steps.visible() && steps.opens()) {
            added = push(frames_, open, frame_capacity_, Frame{ChildSteps(steps.node()), own});
        }
        if (!added) return false;
    }
    return true;
}

// The common case in one pass: each field's first entry names a child
// directly. Any other case (an inherited entry, a hidden child without
// visible children) is left to child_in_field.
void TreeReader::fields_into(TSNode node, const uint8_t *field_indices, size_t count, TSNode *out) const {
    constexpr uint32_t kDone = UINT32_MAX;
    uint32_t wanted[4];
    size_t pending = 0;
    Subtree self = subtree_of(node);
    bool leaf = ts_subtree_child_count(self) == 0;
    const TSLanguage *language = node.tree->language;
    const TSFieldMapEntry *map = nullptr;
    const TSFieldMapEntry *end = nullptr;
    if (!leaf) ts_language_field_map(language, self.ptr->production_id, &map, &end);
    for (size_t i = 0; i < count && i < 4; i++) {
        out[i] = TSNode{};
        wanted[i] = kDone;
        TSFieldId field = names_.field_id(field_indices[i]);
        if (leaf || field == 0) continue;
        const TSFieldMapEntry *entry = map;
        while (entry < end && entry->field_id != field) entry++;
        if (entry == end) continue;
        if (entry->inherited) {
            out[i] = child_in_field(node, field);
            continue;
        }
        wanted[i] = entry->child_index;
        pending++;
    }
    if (pending == 0) return;
    ChildSteps steps(node);
    while (pending > 0 && steps.next()) {
        if (steps.extra()) continue;
        uint32_t index = steps.structural();
        for (size_t i = 0; i < count && i < 4; i++) {
            if (wanted[i] != index) continue;
            wanted[i] = kDone;
            pending--;
            if (steps.visible()) {
                out[i] = steps.node();
            } else if (steps.opens()) {
                out[i] = first_visible_child(steps.node());
            } else {
                out[i] = child_in_field(node, names_.field_id(field_indices[i]));
            }
        }
    }
}

// As ts_node_child_by_field_id, step for step.
TSNode TreeReader::child_in_field(TSNode node, TSFieldId field) const {
    for (;;) {
        Subtree self = subtree_of(node);
        if (field == 0 || ts_subtree_child_count(self) == 0) return TSNode{};
        const TSLanguage *language = node.tree->language;
        const TSFieldMapEntry *map = nullptr;
        const TSFieldMapEntry *end = nullptr;
        ts_language_field_map(language, self.ptr->production_id, &map, &end);
        if (map == end) return TSNode{};
        while (map->field_id < field) {
            if (++map == end) return TSNode{};
        }
        while (end[-1].field_id > field) {
            if (--end == map) return TSNode{};
        }
        ChildSteps steps(node);
        bool descend = false;
        while (!descend && steps.next()) {
            if (steps.extra() || steps.structural() < map->child_index) continue;
            if (map->inherited) {
                // The last entry for the field: look inside this child alone.
                if (map + 1 == end) {
                    node = steps.node();
                    descend = true;
                    break;
                }
                TSNode found = child_in_field(steps.node(), field);
                if (found.id != nullptr) return found;
                if (++map == end) return TSNode{};
            } else if (steps.visible()) {
                return steps.node();
            } else if (steps.opens()) {
                return first_visible_child(steps.node());
            } else if (++map == end) {
                return TSNode{};
            }
        }
        if (!descend) return TSNode{};
    }
}

}  // namespace varnel
