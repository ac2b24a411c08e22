// Reading a tree-sitter tree through the runtime's public interface: the
// grammar's symbols and fields resolved to small numbers once per grammar,
// children listed once per node with a tree cursor, positions, node texts
// and the nesting bound. It knows nothing of C: the front end hands it the
// names it dispatches on.
#ifndef VARNEL_SYNTAX_TS_TREE_H
#define VARNEL_SYNTAX_TS_TREE_H

#include <tree_sitter/api.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "util/arena.h"

namespace varnel {

inline bool node_is_null(TSNode node) { return ts_node_is_null(node); }

// A grammar's symbols and fields resolved to the indices of the names a
// front end dispatches on: built once per grammar, read by every tree of it.
class GrammarNames {
  public:
    static constexpr uint8_t kNoType = 0xff;
    static constexpr size_t kMaxNames = 64;
    // Symbols past this many have no type.
    static constexpr size_t kMaxSymbols = 1024;

    // types and fields name the grammar's node types and fields; a symbol's
    // type is its name's index in types, or kNoType.
    GrammarNames(const TSLanguage *language, const std::string_view *types, size_t type_count,
                 const std::string_view *fields, size_t field_count);

    uint8_t type_of(TSSymbol symbol) const {
        if (symbol < symbol_count_) return symbol_types_[symbol];
        return symbol == kErrorSymbol ? error_type_ : kNoType;
    }
    // The grammar's id of the field with the given index.
    TSFieldId field_id(size_t field_index) const { return field_ids_[field_index]; }

  private:
    // The runtime's own symbol for error nodes, outside the grammar's.
    static constexpr TSSymbol kErrorSymbol = static_cast<TSSymbol>(-1);

    uint8_t symbol_types_[kMaxSymbols];
    uint32_t symbol_count_ = 0;
    uint8_t error_type_ = kNoType;
    TSFieldId field_ids_[kMaxNames] = {};
};

// A set of type indices (kNoType among them when a node of no known type
// is to count).
class TypeSet {
  public:
    static constexpr TypeSet of(std::initializer_list<uint8_t> types) {
        TypeSet set;
        for (uint8_t type : types) set.bits_[type >> 6] |= uint64_t{1} << (type & 63);
        return set;
    }
    static constexpr TypeSet all_but(std::initializer_list<uint8_t> types) {
        TypeSet set = of(types);
        for (uint64_t &word : set.bits_) word = ~word;
        return set;
    }
    constexpr bool has(uint8_t type) const { return (bits_[type >> 6] >> (type & 63)) & 1; }

  private:
    uint64_t bits_[4] = {};
};

class TreeReader {
  public:
    static constexpr uint8_t kNoType = GrammarNames::kNoType;

    // Reads trees of the grammar names were built for; names and the text
    // must outlive the reader.
    TreeReader(const GrammarNames &names, const char *text) : names_(names), text_(text) {}
    ~TreeReader();
    // Gives back the lists the reading used, in the memory of the parse
    // that must outlive them.
    void release();
    TreeReader(const TreeReader &) = delete;
    TreeReader &operator=(const TreeReader &) = delete;

    // The index of the node's type among the grammar names' types, or kNoType.
    uint8_t type(TSNode node) const {
        if (node_is_null(node)) return kNoType;
        return names_.type_of(ts_node_symbol(node));
    }
    bool is(TSNode node, uint8_t type_index) const { return type(node) == type_index; }

    // The child in the field with the given index; a null node when absent.
    TSNode field(TSNode node, size_t field_index) const {
        return ts_node_child_by_field_id(node, names_.field_id(field_index));
    }

    // The children in several fields at once: out[i] is field(node,
    // field_indices[i]).
    template <typename... Index>
    std::array<TSNode, sizeof...(Index)> fields(TSNode node, Index... field_indices) const {
        return {field(node, static_cast<size_t>(field_indices))...};
    }

    // The first named child of node, in the order for_each_named lists them,
    // whose type index is in accepted; a null node when there is none. It
    // stops there, without listing the other children.
    TSNode first_named(TSNode node, const TypeSet &accepted) const { return first_child(node, accepted, true); }
    TSNode first_named(TSNode node) const { return first_named(node, TypeSet::all_but({})); }
    // As first_named, for anonymous children too (the order of
    // ts_node_child).
    TSNode first_child(TSNode node, const TypeSet &accepted, bool named_only = false) const;
    TSNode first_named_of_type(TSNode node, uint8_t type_index) const {
        return first_named(node, TypeSet::of({type_index}));
    }

    // A copy of the node's source bytes, from the arena when one is in use
    // and malloc'd otherwise; null when memory runs out (which is noted).
    char *text(TSNode node) const;

    // The node's source bytes, in place.
    std::string_view source(TSNode node) const {
        uint32_t start = ts_node_start_byte(node);
        uint32_t end = ts_node_end_byte(node);
        return std::string_view(text_ + start, end > start ? end - start : 0);
    }

    // Texts come from arena from now on (it must outlive their use).
    void use_arena(Arena *arena) { arena_ = arena; }
    Arena *arena() const { return arena_; }

    // Notes that memory ran out; failures() counts the notes.
    void note_out_of_memory() const { failures_++; }
    size_t failures() const { return failures_; }

    static int start_line(TSNode node) { return static_cast<int>(ts_node_start_point(node).row) + 1; }
    static int end_line(TSNode node) { return static_cast<int>(ts_node_end_point(node).row) + 1; }

    // False, and the first such line noted, when depth passes the nesting
    // bound.
    bool within_bound(TSNode node, size_t depth, size_t bound) {
        if (depth <= bound) return true;
        if (too_deep_line_ == 0) too_deep_line_ = start_line(node);
        return false;
    }
    int too_deep_line() const { return too_deep_line_; }

    // Calls visit(child) for every named child of node in order until it
    // returns true. depth picks the list, so that listing the children at
    // one level never disturbs the listing one level up.
    template <typename Visit>
    void for_each_named(TSNode node, size_t depth, Visit &&visit) {
        each_named<false>(node, depth, visit);
    }

    // As for_each_named, also telling visit(child, field) the grammar field
    // the child stands in (0 for none).
    template <typename Visit>
    void for_each_named_in_field(TSNode node, size_t depth, Visit &&visit) {
        each_named<true>(node, depth, visit);
    }

    // The grammar's id of the field with the given index.
    TSFieldId field_id(size_t field_index) const { return names_.field_id(field_index); }

  private:
    // A named child and the grammar field it stands in (0 for none).
    struct NamedChild {
        TSNode node;
        TSFieldId field;
    };
    // One level's list of named children, kept for the next listing there.
    struct Level {
        NamedChild *items = nullptr;
        size_t capacity = 0;
    };

    // The named children of node in the order a tree cursor visits them,
    // listed once at level depth. The list is valid until the next listing
    // at that depth; null (count 0) when memory ran out, which is noted.
    const NamedChild *named_children(TSNode node, size_t depth, bool with_fields, size_t &count);
    // The cursor, at the first child of node; false for a node without
    // children.
    bool first_child_of(TSNode node) const;

    // Appends value to one of the reader's lists, which come from the
    // thread's parse memory while the tree does (so that no large block is
    // asked of the allocator for each file); false when memory runs out.
    template <typename T>
    bool push(T *&items, size_t &count, size_t &capacity, const T &value) {
        if (count == capacity && !grow(items, capacity)) return false;
        items[count++] = value;
        return true;
    }
    template <typename T>
    [[gnu::noinline]] bool grow(T *&items, size_t &capacity);

    template <bool WithField, typename Visit>
    void each_named(TSNode node, size_t depth, Visit &visit) {
        size_t count = 0;
        const NamedChild *children = named_children(node, depth, WithField, count);
        for (size_t i = 0; i < count; i++) {
            bool done = false;
            if constexpr (WithField) {
                done = visit(children[i].node, children[i].field);
            } else {
                done = visit(children[i].node);
            }
            if (done) return;
        }
    }

    const GrammarNames &names_;
    const char *text_;
    // The lists by level: growing this array moves the records, never the
    // lists a shallower level is still reading.
    Level *levels_ = nullptr;
    size_t level_count_ = 0;
    size_t level_capacity_ = 0;
    // One cursor for every listing, made with the first (a listing leaves
    // nothing in it that the next one needs).
    mutable TSTreeCursor cursor_{};
    mutable bool have_cursor_ = false;
    int too_deep_line_ = 0;
    mutable size_t failures_ = 0;
    Arena *arena_ = nullptr;
};

}  // namespace varnel

#endif
