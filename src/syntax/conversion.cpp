// The conversion of the C grammar's tree into the syntax tree: the
// constructs every conversion knows, and how a file is parsed and
// converted.
#include "syntax/conversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "syntax/ts_memory.h"
#include "util/growth.h"

// The C grammar's language object, declared with C linkage; both the name table below and the
// parser in parse_and_convert use it.
extern "C" const TSLanguage *tree_sitter_c(void);

namespace varnel::grammar {

// The table is built against the language on the first call, and every later call gets that same
// object; C++ runs this local static initialization once, even when threads call at the same
// moment.
const GrammarNames &c_names() {
    static const GrammarNames names(tree_sitter_c(), kTypes, std::size(kTypes), kFields, std::size(kFields));
    return names;
}

}  // namespace varnel::grammar

namespace varnel {

using namespace grammar;

// The nesting bound is stored as given; conversion_bound below is the function that clamps an int
// setting into range.
Conversion::Conversion(const char *text, size_t nesting_bound) : tree(c_names(), text), bound(nesting_bound) {}

// With an arena the copy lives as long as the arena; without one it is a separate heap block. A
// null result is noted on the tree, so it is counted in failures() and ends up in the status's
// out_of_memory flag.
char *Conversion::copy(const char *text) const {
    Arena *arena = tree.arena();
    char *result = arena != nullptr ? arena->copy(text, std::strlen(text)) : copy_text(text);
    if (result == nullptr) tree.note_out_of_memory();
    return result;
}

// Without an arena the node comes from varnel_node_create and its subtree must go through
// varnel_node_free. With one, only the type and both lines are set here, and the node lives until
// the arena goes.
VarnelNode *Conversion::create(NodeType type, int line) const {
    Arena *arena = tree.arena();
    if (arena == nullptr) return varnel_node_create(type, line);
    auto *node = static_cast<VarnelNode *>(arena->allocate(sizeof(VarnelNode)));
    if (node != nullptr) {
        node->type = type;
        node->start_line = line;
        node->end_line = line;
    }
    return node;
}

// Returns true when the node was appended. The heap path grows the list through
// varnel_node_list_add, which starts at 8 slots. The arena path grows the list inside the arena.
bool Conversion::list_add(VarnelNodeList &list, VarnelNode *node) const {
    Arena *arena = tree.arena();
    if (arena == nullptr) return varnel_node_list_add(&list, node) == 0;
    return arena_append(*arena, list.items, list.count, list.capacity, node);
}

// Nothing is freed under an arena: the node stays until the arena goes. Without one the whole
// subtree is released.
void Conversion::discard(VarnelNode *node) const {
    if (tree.arena() == nullptr) varnel_node_free(node);
}

// Top-level children start at depth 1. A child that converts to null adds nothing to the list.
void Conversion::convert_top_level(TSNode node, VarnelNodeList &list) { add_to(*this, list, convert(*this, node, 1)); }

// The depth given here is already one below the parent, as convert_children_into passes it.
void Conversion::convert_listed(TSNode node, size_t depth, VarnelNodeList &list) {
    add_to(*this, list, convert(*this, node, depth));
}

// The default for every grammar type the switch in convert does not name: the node and all below
// it are left out of the result.
VarnelNode *Conversion::convert_other(TSNode, uint8_t, size_t) { return nullptr; }

// A return statement's value is the first named child of one of these types. A return whose only
// value is of any other type gets no value node.
TypeSet Conversion::return_values() const {
    return TypeSet::of({identifier, call_expression, number_literal, string_literal, binary_expression});
}

// Delegates to function_name, which falls back to "<anonymous>", so a definition always gets a
// name unless that copy fails.
char *Conversion::definition_name(TSNode declarator) { return function_name(*this, declarator); }

// The default converts only the body, one level down. The declarator is not used here.
void Conversion::convert_definition(VarnelNode *definition, TSNode, TSNode body, size_t depth) {
    definition->function.body = convert_child(*this, body, depth);
}

// The conversion of a child found one level below depth; null for none.
VarnelNode *convert_child(Conversion &cv, TSNode child, size_t depth) {
    // A null child never reaches convert, so it is not checked against the nesting bound.
    return node_is_null(child) ? nullptr : convert(cv, child, depth + 1);
}

// A missing field yields a null child and so a null conversion.
VarnelNode *convert_field(Conversion &cv, TSNode node, grammar::F name, size_t depth) {
    return convert_child(cv, cv.tree.field(node, name), depth);
}

// A null conversion is skipped and is not a failure. When the append fails, the converted subtree
// is discarded so it does not leak, and the failure is counted.
void add_to(Conversion &cv, VarnelNodeList &list, VarnelNode *converted) {
    if (converted != nullptr && !cv.list_add(list, converted)) {
        cv.discard(converted);
        cv.tree.note_out_of_memory();
    }
}

void convert_children_into(Conversion &cv, TSNode node, size_t depth, VarnelNodeList &list) {
    // Returning false keeps the walk going, so every named child is offered to convert_listed.
    cv.tree.for_each_named(node, depth, [&](TSNode child) {
        cv.convert_listed(child, depth + 1, list);
        return false;
    });
}

// The first non-null conversion among the named children. The first child
// is found without listing the others: it is nearly always the one.
VarnelNode *first_converted_child(Conversion &cv, TSNode node, size_t depth) {
    TSNode first = cv.tree.first_named(node);
    if (node_is_null(first)) return nullptr;
    VarnelNode *result = convert(cv, first, depth + 1);
    if (result != nullptr) return result;
    // for_each_named starts again from the first child, so past_first skips the child already
    // tried above. Returning true stops the walk at the first child that converts to something.
    bool past_first = false;
    cv.tree.for_each_named(node, depth, [&](TSNode child) {
        if (!past_first) {
            past_first = true;
            return false;
        }
        result = convert(cv, child, depth + 1);
        return result != nullptr;
    });
    return result;
}

// Both lines come from the grammar node, so a multi-line construct spans from its first line to
// its last. The failure is noted here because create does not note one itself.
VarnelNode *make(const Conversion &cv, NodeType type, TSNode node) {
    VarnelNode *result = cv.create(type, TreeReader::start_line(node));
    if (result == nullptr) {
        cv.tree.note_out_of_memory();
        return nullptr;
    }
    result->end_line = TreeReader::end_line(node);
    return result;
}

namespace {

// The declared identifier: the node itself when it is one, else its first
// identifier child; null when there is none.
char *declared_name(const Conversion &cv, TSNode declarator) {
    // A bare identifier declarator is used as it is; otherwise only its first identifier child is
    // taken.
    if (cv.tree.is(declarator, identifier)) return cv.tree.text(declarator);
    if (node_is_null(declarator)) return nullptr;
    TSNode id = cv.tree.first_named_of_type(declarator, identifier);
    return node_is_null(id) ? nullptr : cv.tree.text(id);
}

// For int x = 5 this gives a NODE_VARIABLE_DECL named x whose init is the converted literal 5.
// With no value field the init stays null.
VarnelNode *convert_init_declarator(Conversion &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(cv, NODE_VARIABLE_DECL, node);
    if (result == nullptr) return nullptr;
    auto [declarator, value] = cv.tree.fields(node, declarator_, value_);
    result->decl.name = declared_name(cv, declarator);
    result->decl.init = convert_child(cv, value, depth);
    return result;
}

// The scan stops at the first init_declarator or function_declarator, so int a = 1, b = 2; yields
// only the declaration of a. A plain identifier, as in int x;, gives a variable with no init. A
// declaration with neither gives null.
VarnelNode *default_declaration(Conversion &cv, TSNode node, size_t depth) {
    TSNode matched{};
    TSNode first_identifier{};
    bool have_identifier = false;
    cv.tree.for_each_named(node, depth, [&](TSNode child) {
        uint8_t type = cv.tree.type(child);
        if (type == init_declarator || type == function_declarator) {
            matched = child;
            return true;
        }
        if (!have_identifier && type == identifier) {
            first_identifier = child;
            have_identifier = true;
        }
        return false;
    });
    if (!node_is_null(matched)) {
        if (cv.tree.is(matched, init_declarator)) return convert(cv, matched, depth + 1);
        VarnelNode *result = make(cv, NODE_FUNCTION_DECL, node);
        if (result == nullptr) return nullptr;
        TSNode id = cv.tree.first_named_of_type(matched, identifier);
        if (!node_is_null(id)) result->decl.name = cv.tree.text(id);
        // Reached when the function declarator has no identifier child, or when copying its text
        // failed.
        if (result->decl.name == nullptr) result->decl.name = cv.copy("<unknown>");
        return result;
    }
    if (!have_identifier) return nullptr;
    VarnelNode *result = make(cv, NODE_VARIABLE_DECL, node);
    if (result != nullptr) result->decl.name = cv.tree.text(first_identifier);
    return result;
}

VarnelNode *convert_number(const Conversion &cv, TSNode node) {
    // The digits need an end for strtoll: a short literal is copied on the
    // stack, a long one to the heap.
    std::string_view text = cv.tree.source(node);
    char small[64];
    OwnedText large;
    char *digits = small;
    // The buffer needs one byte for the terminator: a 63-character literal fits in small, and a
    // 64-character one goes to the heap.
    if (text.size() >= sizeof small) {
        large.reset(copy_bytes(text.data(), text.size()));
        if (!large) {
            cv.tree.note_out_of_memory();
            return nullptr;
        }
        digits = large.get();
    } else {
        std::memcpy(small, text.data(), text.size());
        small[text.size()] = '\0';
    }
    VarnelNode *result = make(cv, NODE_INT_LITERAL, node);
    // Base 0 lets strtoll read prefixes: "0x1F" gives 31 and "010" gives 8. A suffix stops the
    // parse, so "10UL" gives 10, and "1.5" gives 1. Values out of range saturate at LLONG_MAX or
    // LLONG_MIN.
    if (result != nullptr) result->int_literal.value = std::strtoll(digits, nullptr, 0);
    return result;
}

// The operand comes from the argument field, or else the first named child.
VarnelNode *convert_update(Conversion &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(cv, NODE_UNARY_OP, node);
    if (result == nullptr) return nullptr;
    TSNode argument = cv.tree.field(node, argument_);
    if (!node_is_null(argument)) {
        result->unary.operand = convert(cv, argument, depth + 1);
    } else if (TSNode first = cv.tree.first_named(node); !node_is_null(first)) {
        result->unary.operand = convert(cv, first, depth + 1);
    }
    TSNode op = cv.tree.first_child(node, TypeSet::of({increment, decrement}));
    // "--" is used only when a decrement token is found; otherwise, including when no operator
    // token is found, the text is "++".
    result->unary.op = cv.copy(cv.tree.is(op, decrement) ? "--" : "++");
    // The operator of i++ starts after the node's first byte, so it is postfix. In ++i it starts
    // at that byte, so it is prefix.
    result->unary.postfix = !node_is_null(op) && ts_node_start_byte(op) > ts_node_start_byte(node);
    return result;
}

// Used for both plain binary expressions and assignments, so a += 1 gives a NODE_ASSIGNMENT whose
// op text is "+=".
VarnelNode *convert_binary(Conversion &cv, TSNode node, NodeType type, size_t depth) {
    VarnelNode *result = make(cv, type, node);
    if (result == nullptr) return nullptr;
    auto [left, right, op] = cv.tree.fields(node, left_, right_, operator_);
    result->binary.left = convert_child(cv, left, depth);
    result->binary.right = convert_child(cv, right, depth);
    if (!node_is_null(op)) result->binary.op = cv.tree.text(op);
    return result;
}

VarnelNode *convert_return(Conversion &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(cv, NODE_RETURN, node);
    if (result == nullptr) return nullptr;
    // Only the first named child of a type listed by return_values is converted; other children
    // are ignored.
    TSNode value = cv.tree.first_named(node, cv.return_values());
    if (!node_is_null(value)) result->return_stmt.value = convert(cv, value, depth + 1);
    return result;
}

// Pointer expressions skip the argument field and take the first named child. The operator text
// comes from the unary_operator hook.
VarnelNode *convert_unary(Conversion &cv, TSNode node, bool pointer, size_t depth) {
    VarnelNode *result = make(cv, NODE_UNARY_OP, node);
    if (result == nullptr) return nullptr;
    TSNode argument = pointer ? TSNode{} : cv.tree.field(node, argument_);
    if (node_is_null(argument)) argument = cv.tree.first_named(node);
    if (!node_is_null(argument)) result->unary.operand = convert(cv, argument, depth + 1);
    result->unary.op = cv.unary_operator(node, pointer);
    return result;
}

}  // namespace

// The name of a definition whose declarator field is declarator.
char *function_name(const Conversion &cv, TSNode declarator) {
    // For int main(void) the declarator is a function_declarator whose own declarator field is the
    // identifier main, so the name is "main".
    char *name = nullptr;
    if (!node_is_null(declarator)) {
        TSNode inner = cv.tree.field(declarator, declarator_);
        if (!node_is_null(inner)) name = declared_name(cv, inner);
        if (name == nullptr && cv.tree.is(declarator, identifier)) name = cv.tree.text(declarator);
    }
    return name != nullptr ? name : cv.copy("<anonymous>");
}

VarnelNode *Conversion::convert_declaration(TSNode node, size_t depth) {
    return default_declaration(*this, node, depth);
}

// By default pointer expressions get "*" and other unary expressions get no operator text.
char *Conversion::unary_operator(TSNode, bool pointer) { return pointer ? copy("*") : nullptr; }

VarnelNode *Conversion::convert_labeled(TSNode node, size_t) {
    // The label stays in its block so that code after it counts as
    // reachable; the statement it labels is left out.
    VarnelNode *result = make(*this, NODE_LABEL, node);
    if (result == nullptr) return nullptr;
    // A labeled statement without a label field leaves the name null.
    TSNode label = tree.field(node, label_);
    if (!node_is_null(label)) result->label.name = tree.text(label);
    return result;
}

VarnelNode *convert(Conversion &cv, TSNode node, size_t depth) {
    // Nodes past the nesting bound convert to null, so their whole subtree is left out. No node is
    // made for them.
    if (!cv.tree.within_bound(node, depth, cv.bound)) return nullptr;
    VarnelNode *result = nullptr;
    switch (cv.tree.type(node)) {
        case function_definition: {
            if ((result = make(cv, NODE_FUNCTION_DEF, node)) == nullptr) return nullptr;
            auto [declarator, body] = cv.tree.fields(node, declarator_, body_);
            // The name is read before the body is converted, so a hook can use it in
            // convert_definition.
            result->function.name = cv.definition_name(declarator);
            cv.convert_definition(result, declarator, body, depth);
            return result;
        }
        case declaration: return cv.convert_declaration(node, depth);
        case init_declarator: return convert_init_declarator(cv, node, depth);
        case compound_statement:
            if ((result = make(cv, NODE_BLOCK, node)) == nullptr) return nullptr;
            convert_children_into(cv, node, depth, result->block.children);
            return result;
        case else_clause:
        // These constructs add no node of their own: (a + b) yields the binary node directly.
        case parenthesized_expression: return first_converted_child(cv, node, depth);
        case if_statement: {
            if ((result = make(cv, NODE_IF, node)) == nullptr) return nullptr;
            auto [condition, consequence, alternative] = cv.tree.fields(node, condition_, consequence_, alternative_);
            result->if_stmt.condition = convert_child(cv, condition, depth);
            result->if_stmt.then_branch = convert_child(cv, consequence, depth);
            result->if_stmt.else_branch = convert_child(cv, alternative, depth);
            return result;
        }
        case for_statement: {
            if ((result = make(cv, NODE_FOR, node)) == nullptr) return nullptr;
            cv.note_site(result);
            auto [initializer, condition, update, body] =
                cv.tree.fields(node, initializer_, condition_, update_, body_);
            // headers is raised around the initializer, condition and update. loop_depth is raised
            // only after the initializer, so the initializer does not count as inside the loop
            // while the condition, update and body do. Each counter is lowered in reverse order
            // and no path returns in between, so all three end at their earlier values.
            cv.headers++;
            result->for_stmt.init = convert_child(cv, initializer, depth);
            cv.loop_depth++;
            result->for_stmt.condition = convert_child(cv, condition, depth);
            result->for_stmt.update = convert_child(cv, update, depth);
            cv.headers--;
            cv.body_depth++;
            result->for_stmt.body = convert_child(cv, body, depth);
            cv.body_depth--;
            cv.loop_depth--;
            return result;
        }
        case while_statement:
        case do_statement: {
            if ((result = make(cv, cv.tree.is(node, while_statement) ? NODE_WHILE : NODE_DO_WHILE, node)) == nullptr) {
                return nullptr;
            }
            cv.note_site(result);
            auto [condition, body] = cv.tree.fields(node, condition_, body_);
            // Unlike for, loop_depth is raised before the condition, so the condition counts as
            // inside the loop.
            cv.loop_depth++;
            cv.headers++;
            result->while_stmt.condition = convert_child(cv, condition, depth);
            cv.headers--;
            cv.body_depth++;
            result->while_stmt.body = convert_child(cv, body, depth);
            cv.body_depth--;
            cv.loop_depth--;
            return result;
        }
        case return_statement: return convert_return(cv, node, depth);
        // Break and continue carry only a type and lines.
        case break_statement: return make(cv, NODE_BREAK, node);
        case continue_statement: return make(cv, NODE_CONTINUE, node);
        case expression_statement:
            if ((result = make(cv, NODE_EXPR_STMT, node)) == nullptr) return nullptr;
            // A statement whose children all convert to null gives an expression statement with a
            // null expr.
            result->expr_stmt.expr = first_converted_child(cv, node, depth);
            return result;
        case labeled_statement: return cv.convert_labeled(node, depth);
        case call_expression: {
            if ((result = make(cv, NODE_CALL, node)) == nullptr) return nullptr;
            cv.note_site(result);
            auto [callee, arguments] = cv.tree.fields(node, function_, arguments_);
            // The name is the callee's text as written, so a call through a member or a pointer
            // keeps the whole expression text.
            if (!node_is_null(callee)) result->call.name = cv.tree.text(callee);
            if (!node_is_null(arguments)) convert_children_into(cv, arguments, depth, result->call.args);
            return result;
        }
        case identifier:
            if ((result = make(cv, NODE_IDENTIFIER, node)) == nullptr) return nullptr;
            result->identifier.name = cv.tree.text(node);
            return result;
        case number_literal: return convert_number(cv, node);
        case string_literal:
            if ((result = make(cv, NODE_STRING_LITERAL, node)) == nullptr) return nullptr;
            result->string_literal.value = cv.tree.text(node);
            return result;
        case binary_expression: return convert_binary(cv, node, NODE_BINARY_OP, depth);
        case assignment_expression: return convert_binary(cv, node, NODE_ASSIGNMENT, depth);
        case update_expression: return convert_update(cv, node, depth);
        case unary_expression: return convert_unary(cv, node, false, depth);
        case pointer_expression: return convert_unary(cv, node, true, depth);
        case subscript_expression: {
            if ((result = make(cv, NODE_SUBSCRIPT, node)) == nullptr) return nullptr;
            auto [argument, index] = cv.tree.fields(node, argument_, index_);
            result->subscript.array = convert_child(cv, argument, depth);
            result->subscript.index = convert_child(cv, index, depth);
            return result;
        }
        case field_expression: {
            if ((result = make(cv, NODE_MEMBER_ACCESS, node)) == nullptr) return nullptr;
            auto [argument, name, op] = cv.tree.fields(node, argument_, field_, operator_);
            result->member.object = convert_child(cv, argument, depth);
            if (!node_is_null(name)) result->member.field = cv.tree.text(name);
            // A one-byte operator is the dot; a two-byte one is the arrow.
            result->member.dot = !node_is_null(op) && ts_node_end_byte(op) - ts_node_start_byte(op) == 1;
            return result;
        }
        default: return cv.convert_other(node, cv.tree.type(node), depth);
    }
}

// A negative setting becomes 0, and anything above VARNEL_MAX_NESTING becomes that maximum. For
// example, -5 gives 0.
size_t conversion_bound(int nesting_bound) {
    size_t bound = nesting_bound < 0 ? 0 : static_cast<size_t>(nesting_bound);
    return bound < VARNEL_MAX_NESTING ? bound : VARNEL_MAX_NESTING;
}

namespace {

// The function definitions below node when it is a region the conversion
// leaves out (a preprocessor branch, an extern "C" block, an error region),
// with those of the regions inside it.
size_t hidden_definitions(TreeReader &tree, TSNode node, size_t depth) {
    using namespace grammar;
    constexpr uint8_t kRegions[] = {preproc_if,      preproc_ifdef,         preproc_else,     preproc_elif,
                                    preproc_elifdef, linkage_specification, declaration_list, error};
    bool region = false;
    for (uint8_t type : kRegions) region = region || tree.is(node, type);
    // A node that is not one of these regions counts nothing and is not searched. The depth cap
    // ends the recursion past 64 levels of nested regions.
    if (!region || depth > 64) return 0;
    size_t count = 0;
    tree.for_each_named(node, depth, [&](TSNode child) {
        // An #ifdef region holding two definitions and an #else region with one more gives 2 + 1 =
        // 3.
        count += tree.is(child, function_definition) ? 1 : hidden_definitions(tree, child, depth + 1);
        return false;
    });
    return count;
}

}  // namespace

// A null status is replaced by a local one, so the status is always reset. A null text returns
// null with every status field clear.
VarnelNode *parse_and_convert(Conversion &cv, const char *text, TsParseStatus *status, Arena *arena) {
    TsParseStatus ignored{};
    TsParseStatus &result = status != nullptr ? *status : ignored;
    result = TsParseStatus{};
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    // The parser takes a 32-bit length, so text past UINT32_MAX bytes is not parsed.
    if (length > UINT32_MAX) length = UINT32_MAX;
    // The parser and the tree live here and are released together when the
    // conversion is done.
    ParseMemory memory(arena != nullptr ? arena->pool() : nullptr);
    // Held back so that a parse that runs out of memory leaves room to say
    // so.
    MemoryReserve reserve(arena != nullptr ? arena->pool() : nullptr);
    // The reader's lists live in the parse memory too.
    struct ListsGuard {
        // Declared after the parse memory, so it is destroyed first and the reader's lists are
        // released before that memory goes.
        TreeReader &tree;
        ~ListsGuard() { tree.release(); }
    } lists{cv.tree};
    TSTree *parsed = nullptr;
    bool pooled = false;
    ParseResult outcome = parse_recoverable(tree_sitter_c(), text, static_cast<uint32_t>(length), &parsed, &pooled);
    if (outcome == ParseResult::out_of_memory) result.parser_out_of_memory = true;
    // Only an out-of-memory parse sets the parser flag. Any other failed outcome returns null with
    // the status left clear.
    if (outcome != ParseResult::parsed) return nullptr;
    reserve.release();
    // A tree outside the parse memory is deleted on the way out.
    struct TreeGuard {
        // Destroyed before the lists guard, the reserve and the parse memory, because C++ destroys
        // locals in reverse order.
        TSTree *tree;
        ~TreeGuard() { delete_tree_recoverable(tree); }
    } guard{pooled ? nullptr : parsed};
    TSNode root = ts_tree_root_node(parsed);
    // From here on, create, copy and list_add see this arena through the reader.
    cv.tree.use_arena(arena);
    VarnelNode *program = cv.create(NODE_PROGRAM, 1);
    if (program == nullptr) {
        // Set directly because create notes no failure.
        result.out_of_memory = true;
        return nullptr;
    }
    // The top level by hand, to tell which function definitions lost
    // something when memory ran out, and how many stand where this
    // conversion does not look.
    cv.tree.for_each_named(root, 0, [&](TSNode child) {
        // Failures are counted before each child, so a rise means that definition lost part of its
        // conversion.
        size_t failures = cv.tree.failures();
        cv.convert_top_level(child, program->block.children);
        if (cv.tree.failures() != failures && cv.tree.is(child, function_definition)) result.damaged_functions++;
        // Only children other than definitions are searched, starting one level down.
        if (!cv.tree.is(child, function_definition)) result.hidden_functions += hidden_definitions(cv.tree, child, 1);
        return false;
    });
    result.too_deep_line = cv.tree.too_deep_line();
    // Any failure noted during conversion, including a failed copy, marks the whole result as
    // having run out of memory.
    result.out_of_memory = cv.tree.failures() > 0;
    // The finish hook runs last, so it sees the status fully filled in.
    cv.finish(result);
    return program;
}

}  // namespace varnel
