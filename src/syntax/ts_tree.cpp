// Reading a tree-sitter tree through the runtime's public interface:
// symbol and field maps, child lists from a tree cursor, node texts.
#include "syntax/ts_tree.h"

#include <cstdlib>
#include <type_traits>

#include "syntax/ts_memory.h"
#include "util/growth.h"

namespace varnel {

GrammarNames::GrammarNames(const TSLanguage *language, const std::string_view *types, size_t type_count,
                           const std::string_view *fields, size_t field_count) {
    // An "ERROR" entry lets the runtime's error symbol dispatch like any other type; when several
    // match, the last index wins, and only indices below kNoType are looked at, so a type never
    // takes the value kNoType.
    for (size_t i = 0; i < type_count && i < kNoType; i++) {
        if (types[i] == "ERROR") error_type_ = static_cast<uint8_t>(i);
    }
    // Field names past kMaxNames are left out, and their ids keep the zero they start with.
    for (size_t i = 0; i < field_count && i < kMaxNames; i++) {
        field_ids_[i] =
            ts_language_field_id_for_name(language, fields[i].data(), static_cast<uint32_t>(fields[i].size()));
    }
    // Every symbol whose name is one of the types maps to it, so that the
    // dispatch agrees with comparing type names. The types are chained by
    // name length, so each symbol is compared with a few only.
    constexpr size_t kLengths = 40;
    uint8_t first_of_length[kLengths];
    uint8_t next_of_same_length[kNoType];
    for (uint8_t &entry : first_of_length) entry = kNoType;
    // Types are chained from the last index down, so each chain runs in ascending index order and
    // a duplicate name resolves to its lowest index. Names of 39 bytes or more share the final
    // bucket but are still compared in full.
    for (size_t i = type_count < kNoType ? type_count : kNoType; i-- > 0;) {
        size_t length = types[i].size() < kLengths ? types[i].size() : kLengths - 1;
        next_of_same_length[i] = first_of_length[length];
        first_of_length[length] = static_cast<uint8_t>(i);
    }
    uint32_t count = ts_language_symbol_count(language);
    // Symbols past the cap get no entry; type_of then gives them kNoType, except the runtime's
    // error symbol.
    if (count > kMaxSymbols) count = kMaxSymbols;
    symbol_count_ = count;
    for (uint32_t symbol = 0; symbol < count; symbol++) {
        symbol_types_[symbol] = kNoType;
        const char *text = ts_language_symbol_name(language, static_cast<TSSymbol>(symbol));
        // A symbol without a name keeps kNoType.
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
    // Capacity doubles from 16 (16, 32, 64, ...), and the check comes before multiplying so that
    // next * sizeof(T) cannot overflow.
    size_t next = capacity == 0 ? 16 : capacity * 2;
    if (next > SIZE_MAX / sizeof(T)) return false;
    void *grown = thread_resize(static_cast<void *>(items), next * sizeof(T));
    // On failure the old block and capacity stay as they were, so the list already built remains
    // readable.
    if (grown == nullptr) return false;
    items = static_cast<T *>(grown);
    capacity = next;
    return true;
}

TreeReader::~TreeReader() { release(); }

void TreeReader::release() {
    // Every level's list goes back before the array that holds them, and the counters are reset,
    // so a later call or the destructor gives nothing back twice.
    for (size_t i = 0; i < level_count_; i++) thread_give_back(levels_[i].items);
    thread_give_back(levels_);
    levels_ = nullptr;
    level_count_ = 0;
    level_capacity_ = 0;
    if (have_cursor_) ts_tree_cursor_delete(&cursor_);
    have_cursor_ = false;
}

bool TreeReader::first_child_of(TSNode node) const {
    if (have_cursor_) {
        // Resetting reuses the one cursor rather than making a new one for each listing.
        ts_tree_cursor_reset(&cursor_, node);
    } else {
        cursor_ = ts_tree_cursor_new(node);
        have_cursor_ = true;
    }
    return ts_tree_cursor_goto_first_child(&cursor_);
}

TSNode TreeReader::first_child(TSNode node, const TypeSet &accepted, bool named_only) const {
    if (node_is_null(node) || !first_child_of(node)) return TSNode{};
    do {
        TSNode child = ts_tree_cursor_current_node(&cursor_);
        if ((!named_only || ts_node_is_named(child)) && accepted.has(type(child))) return child;
    } while (ts_tree_cursor_goto_next_sibling(&cursor_));
    return TSNode{};
}

char *TreeReader::text(TSNode node) const {
    uint32_t start = ts_node_start_byte(node);
    uint32_t end = ts_node_end_byte(node);
    // An inverted range yields an empty copy instead of a huge length.
    if (end < start) end = start;
    size_t length = end - start;
    char *copy = arena_ != nullptr ? arena_->copy(text_ + start, length) : copy_bytes(text_ + start, length);
    if (copy == nullptr) note_out_of_memory();
    return copy;
}

const TreeReader::NamedChild *TreeReader::named_children(TSNode node, size_t depth, bool with_fields, size_t &count) {
    count = 0;
    // Empty levels are added up to and including depth; at depth 2 with none yet, three are
    // pushed.
    while (level_count_ <= depth) {
        if (!push(levels_, level_count_, level_capacity_, Level{})) {
            note_out_of_memory();
            return nullptr;
        }
    }
    // The reference is taken only after the growing above, which may move levels_.
    Level &level = levels_[depth];
    if (node_is_null(node) || !first_child_of(node)) return level.items;
    do {
        TSNode child = ts_tree_cursor_current_node(&cursor_);
        if (!ts_node_is_named(child)) continue;
        // Without with_fields the field is recorded as 0.
        TSFieldId field = with_fields ? ts_tree_cursor_current_field_id(&cursor_) : 0;
        if (!push(level.items, count, level.capacity, NamedChild{child, field})) {
            note_out_of_memory();
            return level.items;
        }
    } while (ts_tree_cursor_goto_next_sibling(&cursor_));
    return level.items;
}

}  // namespace varnel
