// Reading a tree-sitter tree: symbol and field maps, the cursor pool and
// node texts.
#include "syntax/ts_tree.h"

#include <cstdlib>

#include "util/growth.h"

namespace varnel {

TreeReader::TreeReader(const TSLanguage *language, const char *text, const std::string_view *types,
                       size_t type_count, const std::string_view *fields, size_t field_count)
    : text_(text) {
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
    symbol_types_ = static_cast<uint8_t *>(std::malloc(count > 0 ? count : 1));
    if (symbol_types_ == nullptr) {
        note_out_of_memory();
        return;
    }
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

TreeReader::~TreeReader() {
    for (size_t i = 0; i < cursor_count_; i++) {
        ts_tree_cursor_delete(cursors_[i]);
        std::free(cursors_[i]);
    }
    std::free(cursors_);
    std::free(symbol_types_);
}

TSNode TreeReader::first_named_of_type(TSNode node, uint8_t type_index) const {
    uint32_t count = ts_node_named_child_count(node);
    for (uint32_t i = 0; i < count; i++) {
        TSNode child = ts_node_named_child(node, i);
        if (is(child, type_index)) return child;
    }
    return TSNode{};
}

char *TreeReader::text(TSNode node) const {
    uint32_t start = ts_node_start_byte(node);
    uint32_t end = ts_node_end_byte(node);
    if (end < start) end = start;
    size_t length = end - start;
    char *copy = arena_ != nullptr ? arena_->copy(text_ + start, length) : copy_bytes(text_ + start, length);
    if (copy == nullptr) note_out_of_memory();
    return copy;
}

TSTreeCursor *TreeReader::cursor_at(size_t depth, TSNode node) {
    while (cursor_count_ <= depth) {
        auto *fresh = static_cast<TSTreeCursor *>(std::malloc(sizeof(TSTreeCursor)));
        if (fresh == nullptr) {
            note_out_of_memory();
            return nullptr;
        }
        *fresh = ts_tree_cursor_new(node);
        if (!append_grow(cursors_, cursor_count_, cursor_capacity_, size_t{16}, fresh)) {
            ts_tree_cursor_delete(fresh);
            std::free(fresh);
            note_out_of_memory();
            return nullptr;
        }
    }
    ts_tree_cursor_reset(cursors_[depth], node);
    return cursors_[depth];
}

}  // namespace varnel
