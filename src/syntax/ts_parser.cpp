// The C front end: tree-sitter parse, then one selective walk that converts
// the node types the analyzers know and drops everything else.
#include "syntax/ts_parser.h"

#include <tree_sitter/api.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "util/growth.h"

extern "C" const TSLanguage *tree_sitter_c(void);

namespace {

using varnel::Owned;

// State of one conversion: the text, one reusable cursor per depth (so that
// children are listed in linear time), and the first line that was too deep.
// The grammar fields the conversion reads, looked up once per conversion.
enum class F { declarator_, body_, value_, condition_, consequence_, alternative_, initializer_, update_, function_, arguments_, argument_, operator_, left_, right_, field_, index_ };
constexpr std::string_view kFieldNames[] = {"declarator", "body", "value", "condition", "consequence", "alternative", "initializer", "update", "function", "arguments", "argument", "operator", "left", "right", "field", "index"};

struct Converter {
    const char *text;
    // Each cursor lives in its own block so that growing the pool never moves
    // a cursor that a shallower level is still using.
    TSTreeCursor **cursors = nullptr;
    size_t cursor_count = 0;
    size_t cursor_capacity = 0;
    int too_deep_line = 0;
    TSFieldId field_ids[std::size(kFieldNames)] = {};

    explicit Converter(const char *source) : text(source) {
        const TSLanguage *language = tree_sitter_c();
        for (size_t i = 0; i < std::size(kFieldNames); i++) {
            field_ids[i] = ts_language_field_id_for_name(language, kFieldNames[i].data(),
                                                         static_cast<uint32_t>(kFieldNames[i].size()));
        }
    }

    ~Converter() {
        for (size_t i = 0; i < cursor_count; i++) {
            ts_tree_cursor_delete(cursors[i]);
            std::free(cursors[i]);
        }
        std::free(cursors);
    }

    // A cursor for listing the children of node at the given depth; null when
    // memory runs out.
    TSTreeCursor *cursor_at(size_t depth, TSNode node) {
        while (cursor_count <= depth) {
            auto *fresh = static_cast<TSTreeCursor *>(std::malloc(sizeof(TSTreeCursor)));
            if (fresh == nullptr) return nullptr;
            *fresh = ts_tree_cursor_new(node);
            if (!varnel::append_grow(cursors, cursor_count, cursor_capacity, size_t{16}, fresh)) {
                ts_tree_cursor_delete(fresh);
                std::free(fresh);
                return nullptr;
            }
        }
        ts_tree_cursor_reset(cursors[depth], node);
        return cursors[depth];
    }
};

VarnelNode *walk(Converter &cv, TSNode node, size_t depth);

bool type_is(TSNode node, std::string_view name) {
    return !ts_node_is_null(node) && name == ts_node_type(node);
}

TSNode field(const Converter &cv, TSNode node, F name) {
    return ts_node_child_by_field_id(node, cv.field_ids[static_cast<size_t>(name)]);
}

char *node_text(const Converter &cv, TSNode node) {
    uint32_t start = ts_node_start_byte(node);
    uint32_t end = ts_node_end_byte(node);
    if (end < start) end = start;
    return varnel::copy_bytes(cv.text + start, end - start);
}

// Calls visit(child) for every named child in order until it returns true.
template <typename Visit>
void for_each_named(Converter &cv, TSNode node, size_t depth, Visit visit) {
    TSTreeCursor *cursor = cv.cursor_at(depth, node);
    if (cursor == nullptr || !ts_tree_cursor_goto_first_child(cursor)) return;
    do {
        TSNode child = ts_tree_cursor_current_node(cursor);
        if (ts_node_is_named(child) && visit(child)) return;
    } while (ts_tree_cursor_goto_next_sibling(cursor));
}

// The first named child of a small node whose type is name; a null node
// when there is none.
TSNode first_named_of_type(TSNode node, std::string_view name) {
    uint32_t count = ts_node_named_child_count(node);
    for (uint32_t i = 0; i < count; i++) {
        TSNode child = ts_node_named_child(node, i);
        if (type_is(child, name)) return child;
    }
    return TSNode{};
}

VarnelNode *walk_field(Converter &cv, TSNode node, F name, size_t depth) {
    TSNode child = field(cv, node, name);
    return ts_node_is_null(child) ? nullptr : walk(cv, child, depth + 1);
}

// Appends the conversion of every named child of node to list.
void walk_children_into(Converter &cv, TSNode node, size_t depth, VarnelNodeList &list) {
    for_each_named(cv, node, depth, [&](TSNode child) {
        VarnelNode *converted = walk(cv, child, depth + 1);
        if (converted != nullptr && varnel_node_list_add(&list, converted) != 0) {
            varnel_node_free(converted);
        }
        return false;
    });
}

// The first non-null conversion among the named children.
VarnelNode *first_converted_child(Converter &cv, TSNode node, size_t depth) {
    VarnelNode *result = nullptr;
    for_each_named(cv, node, depth, [&](TSNode child) {
        result = walk(cv, child, depth + 1);
        return result != nullptr;
    });
    return result;
}

VarnelNode *make(NodeType type, TSNode node) {
    VarnelNode *result = varnel_node_create(type, static_cast<int>(ts_node_start_point(node).row) + 1);
    if (result != nullptr) result->end_line = static_cast<int>(ts_node_end_point(node).row) + 1;
    return result;
}

char *function_name(const Converter &cv, TSNode definition) {
    TSNode declarator = field(cv, definition, F::declarator_);
    char *name = nullptr;
    if (!ts_node_is_null(declarator)) {
        TSNode inner = field(cv, declarator, F::declarator_);
        if (!ts_node_is_null(inner)) {
            if (type_is(inner, "identifier")) {
                name = node_text(cv, inner);
            } else {
                TSNode id = first_named_of_type(inner, "identifier");
                if (!ts_node_is_null(id)) name = node_text(cv, id);
            }
        }
        if (name == nullptr && type_is(declarator, "identifier")) name = node_text(cv, declarator);
    }
    return name != nullptr ? name : varnel::copy_text("<anonymous>");
}

VarnelNode *convert_init_declarator(Converter &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(NODE_VARIABLE_DECL, node);
    if (result == nullptr) return nullptr;
    TSNode declarator = field(cv, node, F::declarator_);
    if (type_is(declarator, "identifier")) {
        result->decl.name = node_text(cv, declarator);
    } else if (!ts_node_is_null(declarator)) {
        TSNode id = first_named_of_type(declarator, "identifier");
        if (!ts_node_is_null(id)) result->decl.name = node_text(cv, id);
    }
    result->decl.init = walk_field(cv, node, F::value_, depth);
    return result;
}

VarnelNode *convert_declaration(Converter &cv, TSNode node, size_t depth) {
    TSNode matched{};
    TSNode first_identifier{};
    bool have_identifier = false;
    for_each_named(cv, node, depth, [&](TSNode child) {
        if (type_is(child, "init_declarator") || type_is(child, "function_declarator")) {
            matched = child;
            return true;
        }
        if (!have_identifier && type_is(child, "identifier")) {
            first_identifier = child;
            have_identifier = true;
        }
        return false;
    });
    if (!ts_node_is_null(matched)) {
        if (type_is(matched, "init_declarator")) return walk(cv, matched, depth + 1);
        VarnelNode *result = make(NODE_FUNCTION_DECL, node);
        if (result == nullptr) return nullptr;
        TSNode id = first_named_of_type(matched, "identifier");
        if (!ts_node_is_null(id)) result->decl.name = node_text(cv, id);
        if (result->decl.name == nullptr) result->decl.name = varnel::copy_text("<unknown>");
        return result;
    }
    if (!have_identifier) return nullptr;
    VarnelNode *result = make(NODE_VARIABLE_DECL, node);
    if (result != nullptr) result->decl.name = node_text(cv, first_identifier);
    return result;
}

VarnelNode *convert_number(const Converter &cv, TSNode node) {
    varnel::OwnedText digits(node_text(cv, node));
    if (!digits) return nullptr;
    VarnelNode *result = make(NODE_INT_LITERAL, node);
    if (result != nullptr) result->int_literal.value = std::strtoll(digits.get(), nullptr, 0);
    return result;
}

VarnelNode *convert_update(Converter &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(NODE_UNARY_OP, node);
    if (result == nullptr) return nullptr;
    TSNode argument = field(cv, node, F::argument_);
    if (!ts_node_is_null(argument)) {
        result->unary.operand = walk(cv, argument, depth + 1);
    } else if (ts_node_named_child_count(node) > 0) {
        result->unary.operand = walk(cv, ts_node_named_child(node, 0), depth + 1);
    }
    const char *op = "++";
    uint32_t count = ts_node_child_count(node);
    for (uint32_t i = 0; i < count; i++) {
        TSNode child = ts_node_child(node, i);
        if (type_is(child, "++") || type_is(child, "--")) {
            op = ts_node_type(child);
            break;
        }
    }
    result->unary.op = varnel::copy_text(op);
    return result;
}

VarnelNode *convert_binary(Converter &cv, TSNode node, NodeType type, size_t depth) {
    VarnelNode *result = make(type, node);
    if (result == nullptr) return nullptr;
    result->binary.left = walk_field(cv, node, F::left_, depth);
    result->binary.right = walk_field(cv, node, F::right_, depth);
    TSNode op = field(cv, node, F::operator_);
    if (!ts_node_is_null(op)) result->binary.op = node_text(cv, op);
    return result;
}

VarnelNode *walk(Converter &cv, TSNode node, size_t depth) {
    if (depth > VARNEL_MAX_NESTING) {
        if (cv.too_deep_line == 0) cv.too_deep_line = static_cast<int>(ts_node_start_point(node).row) + 1;
        return nullptr;
    }
    std::string_view type = ts_node_type(node);
    VarnelNode *result = nullptr;
    if (type == "function_definition") {
        if ((result = make(NODE_FUNCTION_DEF, node)) == nullptr) return nullptr;
        result->function.name = function_name(cv, node);
        result->function.body = walk_field(cv, node, F::body_, depth);
    } else if (type == "declaration") {
        result = convert_declaration(cv, node, depth);
    } else if (type == "init_declarator") {
        result = convert_init_declarator(cv, node, depth);
    } else if (type == "compound_statement") {
        if ((result = make(NODE_BLOCK, node)) == nullptr) return nullptr;
        walk_children_into(cv, node, depth, result->block.children);
    } else if (type == "else_clause" || type == "parenthesized_expression") {
        result = first_converted_child(cv, node, depth);
    } else if (type == "if_statement") {
        if ((result = make(NODE_IF, node)) == nullptr) return nullptr;
        result->if_stmt.condition = walk_field(cv, node, F::condition_, depth);
        result->if_stmt.then_branch = walk_field(cv, node, F::consequence_, depth);
        result->if_stmt.else_branch = walk_field(cv, node, F::alternative_, depth);
    } else if (type == "for_statement") {
        if ((result = make(NODE_FOR, node)) == nullptr) return nullptr;
        result->for_stmt.init = walk_field(cv, node, F::initializer_, depth);
        result->for_stmt.condition = walk_field(cv, node, F::condition_, depth);
        result->for_stmt.update = walk_field(cv, node, F::update_, depth);
        result->for_stmt.body = walk_field(cv, node, F::body_, depth);
    } else if (type == "while_statement" || type == "do_statement") {
        if ((result = make(type == "while_statement" ? NODE_WHILE : NODE_DO_WHILE, node)) == nullptr) {
            return nullptr;
        }
        result->while_stmt.condition = walk_field(cv, node, F::condition_, depth);
        result->while_stmt.body = walk_field(cv, node, F::body_, depth);
    } else if (type == "return_statement") {
        if ((result = make(NODE_RETURN, node)) == nullptr) return nullptr;
        for_each_named(cv, node, depth, [&](TSNode child) {
            std::string_view kind = ts_node_type(child);
            if (kind == "identifier" || kind == "call_expression" || kind == "number_literal" ||
                kind == "string_literal" || kind == "binary_expression") {
                result->return_stmt.value = walk(cv, child, depth + 1);
                return true;
            }
            return false;
        });
    } else if (type == "break_statement") {
        result = make(NODE_BREAK, node);
    } else if (type == "continue_statement") {
        result = make(NODE_CONTINUE, node);
    } else if (type == "expression_statement") {
        if ((result = make(NODE_EXPR_STMT, node)) == nullptr) return nullptr;
        result->expr_stmt.expr = first_converted_child(cv, node, depth);
    } else if (type == "call_expression") {
        if ((result = make(NODE_CALL, node)) == nullptr) return nullptr;
        TSNode callee = field(cv, node, F::function_);
        if (!ts_node_is_null(callee)) result->call.name = node_text(cv, callee);
        TSNode arguments = field(cv, node, F::arguments_);
        if (!ts_node_is_null(arguments)) walk_children_into(cv, arguments, depth, result->call.args);
    } else if (type == "identifier") {
        if ((result = make(NODE_IDENTIFIER, node)) == nullptr) return nullptr;
        result->identifier.name = node_text(cv, node);
    } else if (type == "number_literal") {
        result = convert_number(cv, node);
    } else if (type == "string_literal") {
        if ((result = make(NODE_STRING_LITERAL, node)) == nullptr) return nullptr;
        result->string_literal.value = node_text(cv, node);
    } else if (type == "binary_expression") {
        result = convert_binary(cv, node, NODE_BINARY_OP, depth);
    } else if (type == "assignment_expression") {
        result = convert_binary(cv, node, NODE_ASSIGNMENT, depth);
    } else if (type == "update_expression") {
        result = convert_update(cv, node, depth);
    } else if (type == "unary_expression" || type == "pointer_expression") {
        if ((result = make(NODE_UNARY_OP, node)) == nullptr) return nullptr;
        TSNode argument = type == "unary_expression" ? field(cv, node, F::argument_) : TSNode{};
        if (ts_node_is_null(argument) && ts_node_named_child_count(node) > 0) {
            argument = ts_node_named_child(node, 0);
        }
        if (!ts_node_is_null(argument)) result->unary.operand = walk(cv, argument, depth + 1);
        if (type == "pointer_expression") result->unary.op = varnel::copy_text("*");
    } else if (type == "subscript_expression") {
        if ((result = make(NODE_SUBSCRIPT, node)) == nullptr) return nullptr;
        result->subscript.array = walk_field(cv, node, F::argument_, depth);
        result->subscript.index = walk_field(cv, node, F::index_, depth);
    } else if (type == "field_expression") {
        if ((result = make(NODE_MEMBER_ACCESS, node)) == nullptr) return nullptr;
        result->member.object = walk_field(cv, node, F::argument_, depth);
        TSNode name = field(cv, node, F::field_);
        if (!ts_node_is_null(name)) result->member.field = node_text(cv, name);
    }
    return result;
}

void delete_parser(TSParser *parser) { ts_parser_delete(parser); }
void delete_tree(TSTree *tree) { ts_tree_delete(tree); }

}  // namespace

extern "C" {

const TSLanguage *ts_c_language(void) { return tree_sitter_c(); }

VarnelNode *ts_parse_c_bounded(const char *text, int *too_deep_line) {
    if (too_deep_line != nullptr) *too_deep_line = 0;
    if (text == nullptr) return nullptr;
    Owned<TSParser, delete_parser> parser(ts_parser_new());
    if (!parser) return nullptr;
    ts_parser_set_language(parser.get(), tree_sitter_c());
    size_t length = std::strlen(text);
    if (length > UINT32_MAX) length = UINT32_MAX;
    Owned<TSTree, delete_tree> tree(
        ts_parser_parse_string(parser.get(), nullptr, text, static_cast<uint32_t>(length)));
    if (!tree) return nullptr;
    // The tree stands on its own: releasing the parser's working memory now
    // keeps it from adding to the conversion's peak.
    parser.reset();
    TSNode root = ts_tree_root_node(tree.get());
    VarnelNode *program = varnel_node_create(NODE_PROGRAM, 1);
    if (program == nullptr) return nullptr;
    {
        Converter cv(text);
        walk_children_into(cv, root, 0, program->block.children);
        if (too_deep_line != nullptr) *too_deep_line = cv.too_deep_line;
    }
    return program;
}

VarnelNode *ts_parse_c(const char *text) { return ts_parse_c_bounded(text, nullptr); }

}  // extern "C"
