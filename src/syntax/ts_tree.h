// Reading a tree-sitter tree: the grammar's symbols and fields resolved to
// small numbers once per tree, children listed through a pool of cursors,
// positions, node texts and the nesting bound. It knows nothing of C: the
// front end hands it the names it dispatches on.
#ifndef VARNEL_SYNTAX_TS_TREE_H
#define VARNEL_SYNTAX_TS_TREE_H

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/arena.h"

namespace varnel {

class TreeReader {
  public:
    static constexpr uint8_t kNoType = 0xff;
    static constexpr size_t kMaxNames = 64;

    // types and fields name the grammar's node types and fields; a node's
    // type() is its index in types, or kNoType. The text must outlive the
    // reader. Without memory for the symbol map no node has a type.
    TreeReader(const TSLanguage *language, const char *text, const std::string_view *types, size_t type_count,
               const std::string_view *fields, size_t field_count);
    ~TreeReader();
    TreeReader(const TreeReader &) = delete;
    TreeReader &operator=(const TreeReader &) = delete;

    // The index of the node's type among the types given, or kNoType.
    uint8_t type(TSNode node) const {
        if (ts_node_is_null(node)) return kNoType;
        TSSymbol symbol = ts_node_symbol(node);
        if (symbol < symbol_count_) return symbol_types_[symbol];
        return symbol == kErrorSymbol ? error_type_ : kNoType;
    }
    bool is(TSNode node, uint8_t type_index) const { return type(node) == type_index; }

    // The child in the field with the given index; a null node when absent.
    TSNode field(TSNode node, size_t field_index) const {
        return ts_node_child_by_field_id(node, field_ids_[field_index]);
    }

    // The first named child of a small node whose type is type_index; a null
    // node when there is none.
    TSNode first_named_of_type(TSNode node, uint8_t type_index) const;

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
    // returns true. depth picks the cursor, so that listing the children at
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
    TSFieldId field_id(size_t field_index) const { return field_ids_[field_index]; }


  private:
    // The one listing behind both: the field is asked for only when wanted.
    template <bool WithField, typename Visit>
    void each_named(TSNode node, size_t depth, Visit &visit) {
        TSTreeCursor *cursor = cursor_at(depth, node);
        if (cursor == nullptr || !ts_tree_cursor_goto_first_child(cursor)) return;
        do {
            TSNode child = ts_tree_cursor_current_node(cursor);
            if (!ts_node_is_named(child)) continue;
            bool done = false;
            if constexpr (WithField) {
                done = visit(child, ts_tree_cursor_current_field_id(cursor));
            } else {
                done = visit(child);
            }
            if (done) return;
        } while (ts_tree_cursor_goto_next_sibling(cursor));
    }

    // The runtime's own symbol for error nodes, outside the grammar's.
    static constexpr TSSymbol kErrorSymbol = static_cast<TSSymbol>(-1);

    TSTreeCursor *cursor_at(size_t depth, TSNode node);

    const char *text_;
    // Each cursor lives in its own block so that growing the pool never moves
    // a cursor that a shallower level is still using.
    TSTreeCursor **cursors_ = nullptr;
    size_t cursor_count_ = 0;
    size_t cursor_capacity_ = 0;
    uint8_t *symbol_types_ = nullptr;
    uint32_t symbol_count_ = 0;
    uint8_t error_type_ = kNoType;
    TSFieldId field_ids_[kMaxNames] = {};
    int too_deep_line_ = 0;
    mutable size_t failures_ = 0;
    Arena *arena_ = nullptr;
};

}  // namespace varnel

#endif
