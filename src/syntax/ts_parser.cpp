// The C front end: which node of the C grammar becomes which node of the
// syntax tree. Constructs it does not list produce nothing, and nothing
// inside them is looked at. Reading the tree-sitter tree is TreeReader's.
#include "syntax/ts_parser.h"

#include <tree_sitter/api.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "precise/conversion.h"
#include "precise/declarations.h"
#include "syntax/front_end.h"
#include "syntax/ts_memory.h"
#include "syntax/ts_tree.h"
#include "util/growth.h"

extern "C" const TSLanguage *tree_sitter_c(void);

namespace {

using varnel::Arena;
using varnel::node_is_null;
using varnel::arena_append;
using varnel::Owned;
using varnel::TreeReader;

// The grammar node types the conversion knows, by index.
enum G : uint8_t {
    function_definition, declaration, init_declarator, function_declarator, compound_statement, else_clause,
    parenthesized_expression, if_statement, for_statement, while_statement, do_statement, return_statement,
    break_statement, continue_statement, expression_statement, labeled_statement, call_expression, identifier,
    number_literal, string_literal, binary_expression, assignment_expression, update_expression, unary_expression,
    pointer_expression, subscript_expression, field_expression, increment, decrement,
    // Known to the complete conversion only.
    preproc_if, preproc_ifdef, preproc_else, preproc_elif, preproc_elifdef, switch_statement, case_statement,
    goto_statement, cast_expression, conditional_expression, comma_expression, sizeof_expression,
    compound_literal_expression, initializer_list, initializer_pair, char_literal, concatenated_string,
    attributed_statement, parenthesized_declarator, statement_identifier, comment, linkage_specification,
    declaration_list,
    // Read for the declarations of precise mode.
    parameter_declaration, pointer_declarator, array_declarator, preproc_def, enum_specifier,
    enumerator, type_definition, type_qualifier, error,
};
constexpr std::string_view kTypes[] = {
    "function_definition", "declaration", "init_declarator", "function_declarator", "compound_statement",
    "else_clause", "parenthesized_expression", "if_statement", "for_statement", "while_statement", "do_statement",
    "return_statement", "break_statement", "continue_statement", "expression_statement", "labeled_statement",
    "call_expression", "identifier", "number_literal", "string_literal", "binary_expression",
    "assignment_expression", "update_expression", "unary_expression", "pointer_expression",
    "subscript_expression", "field_expression", "++", "--", "preproc_if", "preproc_ifdef", "preproc_else",
    "preproc_elif", "preproc_elifdef", "switch_statement", "case_statement", "goto_statement", "cast_expression",
    "conditional_expression", "comma_expression", "sizeof_expression", "compound_literal_expression",
    "initializer_list", "initializer_pair", "char_literal", "concatenated_string", "attributed_statement",
    "parenthesized_declarator", "statement_identifier", "comment", "linkage_specification", "declaration_list",
    "parameter_declaration", "pointer_declarator", "array_declarator", "preproc_def",
    "enum_specifier", "enumerator", "type_definition", "type_qualifier", "ERROR"};
static_assert(std::size(kTypes) == error + 1);

// The grammar fields the conversion reads, by index.
enum F : uint8_t {
    declarator_, body_, value_, condition_, consequence_, alternative_, initializer_, update_, function_,
    arguments_, argument_, operator_, left_, right_, field_, index_, label_, name_, parameters_, type_,
};
constexpr std::string_view kFields[] = {"declarator", "body",      "value",     "condition", "consequence",
                                        "alternative", "initializer", "update", "function",  "arguments",
                                        "argument",   "operator",  "left",      "right",     "field",
                                        "index",      "label",     "name",      "parameters", "type"};
static_assert(std::size(kFields) == type_ + 1);

// The C grammar's symbols and fields by the indices above, resolved once.
const varnel::GrammarNames &c_names() {
    static const varnel::GrammarNames names(tree_sitter_c(), kTypes, std::size(kTypes), kFields, std::size(kFields));
    return names;
}

struct Converter {
    TreeReader tree;
    size_t bound;
    // The complete conversion: every construct, every branch of a
    // preprocessor conditional.
    bool precise;
    // Where the declarations of precise mode go; null when not wanted.
    varnel::Declarations *declarations = nullptr;
    // The loops around what is being converted, as a site counts them.
    int loop_depth = 0;
    int body_depth = 0;
    int headers = 0;
    // The names assigned in the definition being converted so far.
    varnel::NameFilter assigned;
    Converter(const char *text, size_t nesting_bound, bool complete)
        : tree(c_names(), text),
          bound(nesting_bound),
          precise(complete) {}

    // A copy of a fixed text; a failed copy is noted.
    char *copy(const char *text) const {
        Arena *arena = tree.arena();
        char *result = arena != nullptr ? arena->copy(text, std::strlen(text)) : varnel::copy_text(text);
        if (result == nullptr) tree.note_out_of_memory();
        return result;
    }

    // A new zero-filled node; from the arena when one is in use.
    VarnelNode *create(NodeType type, int line) const {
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

    // Appends node to list (growing 0, 8, 16, ...); false when it cannot grow.
    bool list_add(VarnelNodeList &list, VarnelNode *node) const {
        Arena *arena = tree.arena();
        if (arena == nullptr) return varnel_node_list_add(&list, node) == 0;
        return arena_append(*arena, list.items, list.count, list.capacity, node);
    }

    // Gives up a converted node that has no place in the tree.
    void discard(VarnelNode *node) const {
        if (tree.arena() == nullptr) varnel_node_free(node);
    }
};

VarnelNode *walk(Converter &cv, TSNode node, size_t depth);

// The conversion of a child found one level below depth; null for none.
VarnelNode *walk_child(Converter &cv, TSNode child, size_t depth) {
    return node_is_null(child) ? nullptr : walk(cv, child, depth + 1);
}

VarnelNode *walk_field(Converter &cv, TSNode node, F name, size_t depth) {
    return walk_child(cv, cv.tree.field(node, name), depth);
}


void add_to(Converter &cv, VarnelNodeList &list, VarnelNode *converted) {
    if (converted != nullptr && !cv.list_add(list, converted)) {
        cv.discard(converted);
        cv.tree.note_out_of_memory();
    }
}

void convert_into(Converter &cv, TSNode node, size_t depth, VarnelNodeList &list, bool top_level = false);

// Appends the conversion of every named child of node to list.
void walk_children_into(Converter &cv, TSNode node, size_t depth, VarnelNodeList &list) {
    cv.tree.for_each_named(node, depth, [&](TSNode child) {
        if (cv.precise) {
            convert_into(cv, child, depth + 1, list);
        } else {
            add_to(cv, list, walk(cv, child, depth + 1));
        }
        return false;
    });
}

// The first non-null conversion among the named children. The first child
// is found without listing the others: it is nearly always the one.
VarnelNode *first_converted_child(Converter &cv, TSNode node, size_t depth) {
    TSNode first = cv.tree.first_named(node);
    if (node_is_null(first)) return nullptr;
    VarnelNode *result = walk(cv, first, depth + 1);
    if (result != nullptr) return result;
    bool past_first = false;
    cv.tree.for_each_named(node, depth, [&](TSNode child) {
        if (!past_first) {
            past_first = true;
            return false;
        }
        result = walk(cv, child, depth + 1);
        return result != nullptr;
    });
    return result;
}

VarnelNode *make(const Converter &cv, NodeType type, TSNode node) {
    VarnelNode *result = cv.create(type, TreeReader::start_line(node));
    if (result == nullptr) {
        cv.tree.note_out_of_memory();
        return nullptr;
    }
    result->end_line = TreeReader::end_line(node);
    return result;
}

// The declared identifier: the node itself when it is one, else its first
// identifier child; null when there is none.
char *declared_name(const Converter &cv, TSNode declarator) {
    if (cv.tree.is(declarator, identifier)) return cv.tree.text(declarator);
    if (node_is_null(declarator)) return nullptr;
    TSNode id = cv.tree.first_named_of_type(declarator, identifier);
    return node_is_null(id) ? nullptr : cv.tree.text(id);
}

// The name of a definition whose declarator field is declarator.
char *function_name(const Converter &cv, TSNode declarator) {
    char *name = nullptr;
    if (!node_is_null(declarator)) {
        TSNode inner = cv.tree.field(declarator, declarator_);
        if (!node_is_null(inner)) name = declared_name(cv, inner);
        if (name == nullptr && cv.tree.is(declarator, identifier)) name = cv.tree.text(declarator);
    }
    return name != nullptr ? name : cv.copy("<anonymous>");
}

VarnelNode *convert_init_declarator(Converter &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(cv, NODE_VARIABLE_DECL, node);
    if (result == nullptr) return nullptr;
    auto [declarator, value] = cv.tree.fields(node, declarator_, value_);
    result->decl.name = declared_name(cv, declarator);
    result->decl.init = walk_child(cv, value, depth);
    return result;
}

VarnelNode *convert_declaration(Converter &cv, TSNode node, size_t depth) {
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
        if (cv.tree.is(matched, init_declarator)) return walk(cv, matched, depth + 1);
        VarnelNode *result = make(cv, NODE_FUNCTION_DECL, node);
        if (result == nullptr) return nullptr;
        TSNode id = cv.tree.first_named_of_type(matched, identifier);
        if (!node_is_null(id)) result->decl.name = cv.tree.text(id);
        if (result->decl.name == nullptr) result->decl.name = cv.copy("<unknown>");
        return result;
    }
    if (!have_identifier) return nullptr;
    VarnelNode *result = make(cv, NODE_VARIABLE_DECL, node);
    if (result != nullptr) result->decl.name = cv.tree.text(first_identifier);
    return result;
}

VarnelNode *convert_number(const Converter &cv, TSNode node) {
    std::string_view text = cv.tree.source(node);
    // The usual literal, a few decimal digits without a leading zero (or a
    // lone zero), read here as strtoll reads it.
    if (!text.empty() && text.size() <= 18 && (text[0] != '0' || text.size() == 1) &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        long long value = 0;
        for (char c : text) value = value * 10 + (c - '0');
        VarnelNode *result = make(cv, NODE_INT_LITERAL, node);
        if (result != nullptr) result->int_literal.value = value;
        return result;
    }
    // The digits need an end for strtoll: a short literal is copied on the
    // stack, a long one to the heap.
    char small[64];
    varnel::OwnedText large;
    char *digits = small;
    if (text.size() >= sizeof small) {
        large.reset(varnel::copy_bytes(text.data(), text.size()));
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
    if (result != nullptr) result->int_literal.value = std::strtoll(digits, nullptr, 0);
    return result;
}

// Notes the name an assignment or a unary operator acts on, for the
// definition's signature.
void note_target(Converter &cv, const VarnelNode *target) {
    if (cv.declarations != nullptr && target != nullptr && target->type == NODE_IDENTIFIER &&
        target->identifier.name != nullptr) {
        cv.assigned.add(target->identifier.name);
    }
}

VarnelNode *convert_update(Converter &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(cv, NODE_UNARY_OP, node);
    if (result == nullptr) return nullptr;
    TSNode argument = cv.tree.field(node, argument_);
    if (!node_is_null(argument)) {
        result->unary.operand = walk(cv, argument, depth + 1);
    } else if (TSNode first = cv.tree.first_named(node); !node_is_null(first)) {
        result->unary.operand = walk(cv, first, depth + 1);
    }
    note_target(cv, result->unary.operand);
    TSNode op = cv.tree.first_child(node, varnel::TypeSet::of({increment, decrement}));
    result->unary.op = cv.copy(cv.tree.is(op, decrement) ? "--" : "++");
    return result;
}

VarnelNode *convert_binary(Converter &cv, TSNode node, NodeType type, size_t depth) {
    VarnelNode *result = make(cv, type, node);
    if (result == nullptr) return nullptr;
    auto [left, right, op] = cv.tree.fields(node, left_, right_, operator_);
    result->binary.left = walk_child(cv, left, depth);
    if (type == NODE_ASSIGNMENT) note_target(cv, result->binary.left);
    result->binary.right = walk_child(cv, right, depth);
    if (!node_is_null(op)) result->binary.op = cv.tree.text(op);
    return result;
}

VarnelNode *convert_return(Converter &cv, TSNode node, size_t depth) {
    VarnelNode *result = make(cv, NODE_RETURN, node);
    if (result == nullptr) return nullptr;
    constexpr varnel::TypeSet kAnyValue = varnel::TypeSet::all_but({comment});
    constexpr varnel::TypeSet kSimpleValue =
        varnel::TypeSet::of({identifier, call_expression, number_literal, string_literal, binary_expression});
    TSNode value = cv.tree.first_named(node, cv.precise ? kAnyValue : kSimpleValue);
    if (!node_is_null(value)) result->return_stmt.value = walk(cv, value, depth + 1);
    return result;
}

VarnelNode *convert_unary(Converter &cv, TSNode node, bool pointer, size_t depth) {
    VarnelNode *result = make(cv, NODE_UNARY_OP, node);
    if (result == nullptr) return nullptr;
    TSNode argument = pointer ? TSNode{} : cv.tree.field(node, argument_);
    if (node_is_null(argument)) argument = cv.tree.first_named(node);
    if (!node_is_null(argument)) result->unary.operand = walk(cv, argument, depth + 1);
    note_target(cv, result->unary.operand);
    if (pointer) result->unary.op = cv.copy("*");
    return result;
}

// ---- The complete conversion -------------------------------------------

// The name a declarator declares, behind any number of pointer levels,
// parentheses, arrays and function declarators; null when there is none.
char *deep_declared_name(const Converter &cv, TSNode declarator) {
    for (int steps = 0; steps < 64 && !node_is_null(declarator); steps++) {
        uint8_t type = cv.tree.type(declarator);
        if (type == identifier) return cv.tree.text(declarator);
        TSNode inner = cv.tree.field(declarator, declarator_);
        if (node_is_null(inner) && type == parenthesized_declarator) inner = cv.tree.first_named(declarator);
        declarator = inner;
    }
    return nullptr;
}

// A node with both lines of node and the statements of node's named
// children outside the skipped fields, converted in order.
VarnelNode *statements_block(Converter &cv, TSNode node, size_t depth, std::initializer_list<F> skipped) {
    VarnelNode *block = make(cv, NODE_BLOCK, node);
    if (block == nullptr) return nullptr;
    cv.tree.for_each_named_in_field(node, depth, [&](TSNode child, TSFieldId field) {
        for (F skip : skipped) {
            if (field != 0 && field == cv.tree.field_id(skip)) return false;
        }
        convert_into(cv, child, depth + 1, block->block.children);
        return false;
    });
    return block;
}

// Every declarator of a declaration, each as its own declaration node. At
// file scope a braced initializer is a constant table that costs nothing
// at run time, and is left out.
void declarators_into(Converter &cv, TSNode node, size_t depth, VarnelNodeList &list, bool top_level) {
    cv.tree.for_each_named_in_field(node, depth, [&](TSNode child, TSFieldId field) {
        if (field != cv.tree.field_id(declarator_)) return false;
        uint8_t type = cv.tree.type(child);
        if (type == init_declarator) {
            VarnelNode *decl = make(cv, NODE_VARIABLE_DECL, child);
            if (decl != nullptr) {
                auto [declarator, value] = cv.tree.fields(child, declarator_, value_);
                decl->decl.name = deep_declared_name(cv, declarator);
                if (!top_level || !cv.tree.is(value, initializer_list)) decl->decl.init = walk_child(cv, value, depth + 1);
            }
            add_to(cv, list, decl);
        } else {
            bool function = type == function_declarator;
            VarnelNode *decl = make(cv, function ? NODE_FUNCTION_DECL : NODE_VARIABLE_DECL, child);
            if (decl != nullptr) decl->decl.name = deep_declared_name(cv, child);
            if (decl != nullptr && function && decl->decl.name == nullptr) decl->decl.name = cv.copy("<unknown>");
            add_to(cv, list, decl);
        }
        return false;
    });
}

// A preprocessor conditional inside a body: an if without a condition
// whose branches are the conditional's branches, every one of them code.
VarnelNode *preprocessor_branches(Converter &cv, TSNode node, size_t depth) {
    if (cv.tree.is(node, preproc_else)) return statements_block(cv, node, depth, {});
    VarnelNode *branches = make(cv, NODE_IF, node);
    if (branches == nullptr) return nullptr;
    branches->if_stmt.then_branch = statements_block(cv, node, depth, {condition_, name_, alternative_});
    branches->if_stmt.else_branch = walk_field(cv, node, alternative_, depth);
    return branches;
}

bool is_preprocessor_conditional(uint8_t type) {
    return type == preproc_if || type == preproc_ifdef || type == preproc_elif || type == preproc_elifdef ||
           type == preproc_else;
}

// ---- The declarations of precise mode ----------------------------------

void add_constant(Converter &cv, TSNode name) {
    if (node_is_null(name)) return;
    char *text = cv.tree.text(name);
    varnel::Declarations &d = *cv.declarations;
    if (text == nullptr || !arena_append(*cv.tree.arena(), d.constants, d.constant_count, d.constant_capacity,
                                         static_cast<const char *>(text))) {
        cv.tree.note_out_of_memory();
    }
}

// The parameters of a function definition whose declarator field is
// declarator, in order; its calls are counted from the file's next one.
// Gives the signature's index, or SIZE_MAX when memory ran out.
[[gnu::noinline]] size_t add_signature(Converter &cv, TSNode declarator, const VarnelNode *converted, size_t depth) {
    for (int steps = 0; steps < 64 && !node_is_null(declarator) && !cv.tree.is(declarator, function_declarator);
         steps++) {
        TSNode inner = cv.tree.field(declarator, declarator_);
        if (node_is_null(inner)) inner = cv.tree.first_named(declarator);
        declarator = inner;
    }
    varnel::Signature signature{converted, nullptr, 0, cv.declarations->site_count, 0, {}};
    Arena &arena = *cv.tree.arena();
    TSNode parameters = node_is_null(declarator) ? TSNode{} : cv.tree.field(declarator, parameters_);
    if (!node_is_null(parameters)) {
        varnel::Parameter *params = nullptr;
        size_t capacity = 0;
        cv.tree.for_each_named(parameters, depth, [&](TSNode child) {
            if (!cv.tree.is(child, parameter_declaration)) return false;
            TSNode inner = cv.tree.field(child, declarator_);
            if (node_is_null(inner)) return false;
            bool pointer = false;
            // Whether every step went by the declarator field, as the
            // search for the declared name goes.
            bool by_field = true;
            int steps = 0;
            TSNode at = inner;
            for (; !node_is_null(at) && !cv.tree.is(at, identifier); steps++) {
                uint8_t type = cv.tree.type(at);
                if (type == function_declarator) {
                    pointer = false;
                    break;
                }
                if (type == pointer_declarator || type == array_declarator) pointer = true;
                TSNode next = cv.tree.field(at, declarator_);
                if (node_is_null(next)) {
                    next = cv.tree.first_named(at);
                    by_field = by_field && node_is_null(next);
                }
                at = next;
            }
            // That search would end at the same identifier.
            char *name = by_field && steps < 64 && cv.tree.is(at, identifier) ? cv.tree.text(at)
                                                                              : deep_declared_name(cv, inner);
            if (!arena_append(arena, params, signature.count, capacity, varnel::Parameter{name, pointer})) {
                cv.tree.note_out_of_memory();
            }
            return false;
        });
        signature.params = params;
    }
    varnel::Declarations &d = *cv.declarations;
    if (!arena_append(arena, d.functions, d.function_count, d.function_capacity, signature)) {
        cv.tree.note_out_of_memory();
        return SIZE_MAX;
    }
    return d.function_count - 1;
}

// A call or loop of a function body, listed for precise mode.
void add_site(Converter &cv, const VarnelNode *node) {
    varnel::Declarations &d = *cv.declarations;
    varnel::Site site{node, cv.loop_depth, static_cast<uint16_t>(cv.body_depth), cv.headers > 0};
    if (!arena_append(*cv.tree.arena(), d.sites, d.site_count, d.site_capacity, site)) {
        d.sites_lost = true;
        cv.tree.note_out_of_memory();
    }
}

void add_enumerators(Converter &cv, TSNode specifier, size_t depth) {
    TSNode list = cv.tree.field(specifier, body_);
    if (node_is_null(list)) return;
    cv.tree.for_each_named(list, depth, [&](TSNode child) {
        if (cv.tree.is(child, enumerator)) add_constant(cv, cv.tree.field(child, name_));
        return false;
    });
}

// The constants a top-level construct declares: an object-like macro, the
// enumerators of an enumeration, a const variable with a literal value.
void note_constants(Converter &cv, TSNode node, uint8_t type, size_t depth) {
    if (type == preproc_def) {
        add_constant(cv, cv.tree.field(node, name_));
        return;
    }
    if (type == enum_specifier) {
        add_enumerators(cv, node, depth);
        return;
    }
    if (type != declaration && type != type_definition) return;
    TSNode specifier = cv.tree.field(node, type_);
    if (cv.tree.is(specifier, enum_specifier)) add_enumerators(cv, specifier, depth + 1);
    if (type != declaration) return;
    bool constant = false;
    cv.tree.for_each_named(node, depth, [&](TSNode child) {
        if (cv.tree.is(child, type_qualifier) && cv.tree.source(child) == "const") constant = true;
        if (constant && cv.tree.is(child, init_declarator) && cv.tree.is(cv.tree.field(child, value_), number_literal)) {
            TSNode name = cv.tree.field(child, declarator_);
            if (cv.tree.is(name, identifier)) add_constant(cv, name);
        }
        return false;
    });
}

// Converts a node that stands in a list of statements (or of top-level
// constructs) into list: a declaration gives one node per declarator, a
// label is followed by the statement it labels, and a preprocessor
// conditional at the top level gives the constructs of all its branches.
void convert_into(Converter &cv, TSNode node, size_t depth, VarnelNodeList &list, bool top_level) {
    if (!cv.tree.within_bound(node, depth, cv.bound)) return;
    uint8_t type = cv.tree.type(node);
    if (top_level && cv.declarations != nullptr) note_constants(cv, node, type, depth);
    if (type == declaration) {
        declarators_into(cv, node, depth, list, top_level);
    } else if (type == labeled_statement) {
        VarnelNode *label = make(cv, NODE_LABEL, node);
        if (label != nullptr) {
            TSNode name = cv.tree.field(node, label_);
            if (!node_is_null(name)) label->label.name = cv.tree.text(name);
        }
        add_to(cv, list, label);
        cv.tree.for_each_named_in_field(node, depth, [&](TSNode child, TSFieldId field) {
            if (field != cv.tree.field_id(label_)) convert_into(cv, child, depth + 1, list);
            return false;
        });
    } else if ((type == linkage_specification || type == declaration_list || type == error) && top_level) {
        // extern "C" { ... }: its declarations stand at the top level; so do
        // the definitions the parser could place only inside an error.
        cv.tree.for_each_named_in_field(node, depth, [&](TSNode child, TSFieldId field) {
            if (type == linkage_specification && field != cv.tree.field_id(body_)) return false;
            convert_into(cv, child, depth + 1, list, true);
            return false;
        });
    } else if (is_preprocessor_conditional(type) && top_level) {
        cv.tree.for_each_named_in_field(node, depth, [&](TSNode child, TSFieldId field) {
            if (field == cv.tree.field_id(condition_) || field == cv.tree.field_id(name_)) return false;
            // The branches stay at the top level.
            convert_into(cv, child, depth + 1, list, true);
            return false;
        });
    } else {
        add_to(cv, list, walk(cv, node, depth));
    }
}

// The constructs only the complete conversion knows; null for the others.
VarnelNode *walk_complete(Converter &cv, TSNode node, uint8_t type, size_t depth) {
    VarnelNode *result = nullptr;
    switch (type) {
        case preproc_if:
        case preproc_ifdef:
        case preproc_elif:
        case preproc_elifdef:
        case preproc_else:
            return preprocessor_branches(cv, node, depth);
        case declaration:
        case labeled_statement: {
            // Outside a list of statements: the nodes they give, in a block.
            if ((result = make(cv, NODE_BLOCK, node)) == nullptr) return nullptr;
            convert_into(cv, node, depth, result->block.children);
            if (type == declaration && result->block.children.count == 1) {
                VarnelNode *only = result->block.children.items[0];
                result->block.children.count = 0;
                cv.discard(result);
                return only;
            }
            if (type == declaration) result->type = NODE_COMMA;
            return result;
        }
        case switch_statement:
            if ((result = make(cv, NODE_SWITCH, node)) == nullptr) return nullptr;
            result->pair.first = walk_field(cv, node, condition_, depth);
            result->pair.second = walk_field(cv, node, body_, depth);
            return result;
        case case_statement:
            if ((result = make(cv, NODE_CASE, node)) == nullptr) return nullptr;
            result->pair.first = walk_field(cv, node, value_, depth);
            result->pair.second = statements_block(cv, node, depth, {value_});
            return result;
        case goto_statement: {
            if ((result = make(cv, NODE_GOTO, node)) == nullptr) return nullptr;
            TSNode label = cv.tree.field(node, label_);
            if (!node_is_null(label)) result->label.name = cv.tree.text(label);
            return result;
        }
        case cast_expression:
            if ((result = make(cv, NODE_CAST, node)) == nullptr) return nullptr;
            result->pair.second = walk_field(cv, node, value_, depth);
            return result;
        case conditional_expression: {
            if ((result = make(cv, NODE_TERNARY, node)) == nullptr) return nullptr;
            auto [condition, consequence, alternative] = cv.tree.fields(node, condition_, consequence_, alternative_);
            result->ternary.first = walk_child(cv, condition, depth);
            result->ternary.second = walk_child(cv, consequence, depth);
            result->ternary.third = walk_child(cv, alternative, depth);
            return result;
        }
        case comma_expression:
            if ((result = make(cv, NODE_COMMA, node)) == nullptr) return nullptr;
            add_to(cv, result->block.children, walk_field(cv, node, left_, depth));
            add_to(cv, result->block.children, walk_field(cv, node, right_, depth));
            return result;
        case initializer_list:
            if ((result = make(cv, NODE_COMMA, node)) == nullptr) return nullptr;
            walk_children_into(cv, node, depth, result->block.children);
            return result;
        case sizeof_expression:
            // Its operand is not evaluated.
            return make(cv, NODE_SIZEOF, node);
        case compound_literal_expression:
        case initializer_pair:
            return walk_field(cv, node, value_, depth);
        case char_literal:
            return make(cv, NODE_CHAR_LITERAL, node);
        case concatenated_string:
            if ((result = make(cv, NODE_STRING_LITERAL, node)) == nullptr) return nullptr;
            result->string_literal.value = cv.tree.text(node);
            return result;
        case attributed_statement:
            return first_converted_child(cv, node, depth);
        default:
            return nullptr;
    }
}

VarnelNode *walk(Converter &cv, TSNode node, size_t depth) {
    if (!cv.tree.within_bound(node, depth, cv.bound)) return nullptr;
    VarnelNode *result = nullptr;
    switch (cv.tree.type(node)) {
        case function_definition:
        {
            if ((result = make(cv, NODE_FUNCTION_DEF, node)) == nullptr) return nullptr;
            auto [declarator, body] = cv.tree.fields(node, declarator_, body_);
            if (cv.precise) result->function.name = deep_declared_name(cv, declarator);
            if (result->function.name == nullptr) result->function.name = function_name(cv, declarator);
            if (cv.declarations == nullptr) {
                result->function.body = walk_child(cv, body, depth);
                return result;
            }
            size_t signature = add_signature(cv, declarator, result, depth);
            // The enclosing definition's names take this one's too.
            varnel::NameFilter outer = cv.assigned;
            cv.assigned = varnel::NameFilter{};
            result->function.body = walk_child(cv, body, depth);
            if (signature != SIZE_MAX) {
                varnel::Signature &s = cv.declarations->functions[signature];
                s.site_count = cv.declarations->site_count - s.first_site;
                s.assigned = cv.assigned;
            }
            cv.assigned.merge(outer);
            return result;
        }
        case declaration:
            if (cv.precise) return walk_complete(cv, node, declaration, depth);
            return convert_declaration(cv, node, depth);
        case init_declarator:
            return convert_init_declarator(cv, node, depth);
        case compound_statement:
            if ((result = make(cv, NODE_BLOCK, node)) == nullptr) return nullptr;
            walk_children_into(cv, node, depth, result->block.children);
            return result;
        case else_clause:
        case parenthesized_expression:
            return first_converted_child(cv, node, depth);
        case if_statement: {
            if ((result = make(cv, NODE_IF, node)) == nullptr) return nullptr;
            auto [condition, consequence, alternative] = cv.tree.fields(node, condition_, consequence_, alternative_);
            result->if_stmt.condition = walk_child(cv, condition, depth);
            result->if_stmt.then_branch = walk_child(cv, consequence, depth);
            result->if_stmt.else_branch = walk_child(cv, alternative, depth);
            return result;
        }
        case for_statement: {
            if ((result = make(cv, NODE_FOR, node)) == nullptr) return nullptr;
            if (cv.declarations != nullptr) add_site(cv, result);
            auto [initializer, condition, update, body] = cv.tree.fields(node, initializer_, condition_, update_, body_);
            cv.headers++;
            result->for_stmt.init = walk_child(cv, initializer, depth);
            cv.loop_depth++;
            result->for_stmt.condition = walk_child(cv, condition, depth);
            result->for_stmt.update = walk_child(cv, update, depth);
            cv.headers--;
            cv.body_depth++;
            result->for_stmt.body = walk_child(cv, body, depth);
            cv.body_depth--;
            cv.loop_depth--;
            return result;
        }
        case while_statement:
        case do_statement: {
            if ((result = make(cv, cv.tree.is(node, while_statement) ? NODE_WHILE : NODE_DO_WHILE, node)) == nullptr) {
                return nullptr;
            }
            if (cv.declarations != nullptr) add_site(cv, result);
            auto [condition, body] = cv.tree.fields(node, condition_, body_);
            cv.loop_depth++;
            cv.headers++;
            result->while_stmt.condition = walk_child(cv, condition, depth);
            cv.headers--;
            cv.body_depth++;
            result->while_stmt.body = walk_child(cv, body, depth);
            cv.body_depth--;
            cv.loop_depth--;
            return result;
        }
        case return_statement:
            return convert_return(cv, node, depth);
        case break_statement:
            return make(cv, NODE_BREAK, node);
        case continue_statement:
            return make(cv, NODE_CONTINUE, node);
        case expression_statement:
            if ((result = make(cv, NODE_EXPR_STMT, node)) == nullptr) return nullptr;
            result->expr_stmt.expr = first_converted_child(cv, node, depth);
            return result;
        case labeled_statement: {
            if (cv.precise) return walk_complete(cv, node, labeled_statement, depth);
            // The label stays in its block so that code after it counts as
            // reachable; the statement it labels is left out.
            if ((result = make(cv, NODE_LABEL, node)) == nullptr) return nullptr;
            TSNode label = cv.tree.field(node, label_);
            if (!node_is_null(label)) result->label.name = cv.tree.text(label);
            return result;
        }
        case call_expression: {
            if ((result = make(cv, NODE_CALL, node)) == nullptr) return nullptr;
            if (cv.declarations != nullptr) add_site(cv, result);
            auto [callee, arguments] = cv.tree.fields(node, function_, arguments_);
            if (!node_is_null(callee)) result->call.name = cv.tree.text(callee);
            if (!node_is_null(arguments)) walk_children_into(cv, arguments, depth, result->call.args);
            return result;
        }
        case identifier:
            if ((result = make(cv, NODE_IDENTIFIER, node)) == nullptr) return nullptr;
            result->identifier.name = cv.tree.text(node);
            return result;
        case number_literal:
            return convert_number(cv, node);
        case string_literal:
            if ((result = make(cv, NODE_STRING_LITERAL, node)) == nullptr) return nullptr;
            result->string_literal.value = cv.tree.text(node);
            return result;
        case binary_expression:
            return convert_binary(cv, node, NODE_BINARY_OP, depth);
        case assignment_expression:
            return convert_binary(cv, node, NODE_ASSIGNMENT, depth);
        case update_expression:
            return convert_update(cv, node, depth);
        case unary_expression:
            return convert_unary(cv, node, false, depth);
        case pointer_expression:
            return convert_unary(cv, node, true, depth);
        case subscript_expression: {
            if ((result = make(cv, NODE_SUBSCRIPT, node)) == nullptr) return nullptr;
            auto [argument, index] = cv.tree.fields(node, argument_, index_);
            result->subscript.array = walk_child(cv, argument, depth);
            result->subscript.index = walk_child(cv, index, depth);
            return result;
        }
        case field_expression: {
            if ((result = make(cv, NODE_MEMBER_ACCESS, node)) == nullptr) return nullptr;
            auto [argument, name] = cv.tree.fields(node, argument_, field_);
            result->member.object = walk_child(cv, argument, depth);
            if (!node_is_null(name)) result->member.field = cv.tree.text(name);
            return result;
        }
        default:
            return cv.precise ? walk_complete(cv, node, cv.tree.type(node), depth) : nullptr;
    }
}

}  // namespace

extern "C" {

const TSLanguage *ts_c_language(void) { return tree_sitter_c(); }

}  // extern "C"



namespace {

VarnelNode *parse_and_convert(const char *text, int nesting_bound, bool precise, TsParseStatus *status,
                              varnel::Arena *arena, varnel::Declarations *declarations = nullptr) {
    TsParseStatus ignored{};
    TsParseStatus &result = status != nullptr ? *status : ignored;
    result = TsParseStatus{};
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    if (length > UINT32_MAX) length = UINT32_MAX;
    // The parser and the tree live here and are released together when the
    // conversion is done.
    varnel::ParseMemory memory(arena != nullptr ? arena->pool() : nullptr);
    // Held back so that a parse that runs out of memory leaves room to say
    // so.
    varnel::MemoryReserve reserve(arena != nullptr ? arena->pool() : nullptr);
    TSTree *parsed = nullptr;
    bool pooled = false;
    varnel::ParseResult outcome =
        varnel::parse_recoverable(tree_sitter_c(), text, static_cast<uint32_t>(length), &parsed, &pooled);
    if (outcome == varnel::ParseResult::out_of_memory) result.parser_out_of_memory = true;
    if (outcome != varnel::ParseResult::parsed) return nullptr;
    reserve.release();
    // A tree outside the parse memory is deleted on the way out.
    struct TreeGuard {
        TSTree *tree;
        ~TreeGuard() { varnel::delete_tree_recoverable(tree); }
    } guard{pooled ? nullptr : parsed};
    TSNode root = ts_tree_root_node(parsed);
    size_t bound = nesting_bound < 0 ? 0 : static_cast<size_t>(nesting_bound);
    Converter cv(text, bound < VARNEL_MAX_NESTING ? bound : VARNEL_MAX_NESTING, precise);
    cv.tree.use_arena(arena);
    if (precise && arena != nullptr) cv.declarations = declarations;
    VarnelNode *program = cv.create(NODE_PROGRAM, 1);
    if (program == nullptr) {
        result.out_of_memory = true;
        return nullptr;
    }
    // The top level by hand, to tell which function definitions lost
    // something when memory ran out.
    cv.tree.for_each_named(root, 0, [&](TSNode child) {
        size_t failures = cv.tree.failures();
        if (precise) {
            convert_into(cv, child, 1, program->block.children, true);
        } else {
            add_to(cv, program->block.children, walk(cv, child, 1));
        }
        if (cv.tree.failures() != failures && cv.tree.is(child, function_definition)) result.damaged_functions++;
        return false;
    });
    result.too_deep_line = cv.tree.too_deep_line();
    result.out_of_memory = cv.tree.failures() > 0;
    if (cv.declarations != nullptr) {
        // A node given up for want of memory may still stand in the list.
        if (result.out_of_memory) cv.declarations->sites_lost = true;
        cv.declarations->sort();
    }
    return program;
}

}  // namespace

extern "C" {

VarnelNode *ts_parse_c_checked(const char *text, int nesting_bound, TsParseStatus *status) {
    return parse_and_convert(text, nesting_bound, false, status, nullptr);
}

VarnelNode *ts_parse_c_precise(const char *text, int nesting_bound, TsParseStatus *status) {
    return parse_and_convert(text, nesting_bound, true, status, nullptr);
}

VarnelNode *ts_parse_c_bounded(const char *text, int *too_deep_line) {
    TsParseStatus status{};
    VarnelNode *program = ts_parse_c_checked(text, VARNEL_MAX_NESTING, &status);
    if (too_deep_line != nullptr) *too_deep_line = status.too_deep_line;
    return program;
}

VarnelNode *ts_parse_c(const char *text) { return ts_parse_c_bounded(text, nullptr); }

}  // extern "C"

namespace varnel {

VarnelNode *parse_c_in_arena(const char *text, int nesting_bound, TsParseStatus *status, Arena &arena) {
    return parse_and_convert(text, nesting_bound, false, status, &arena);
}

VarnelNode *parse_c_complete_in_arena(const char *text, int nesting_bound, TsParseStatus *status, Arena &arena,
                                      Declarations *declarations) {
    return parse_and_convert(text, nesting_bound, true, status, &arena, declarations);
}

void Declarations::sort() {
    std::sort(functions, functions + function_count,
              [](const Signature &a, const Signature &b) { return std::less<>()(a.definition, b.definition); });
    std::sort(constants, constants + constant_count,
              [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    sorted = true;
}

const Signature *Declarations::signature_of(const VarnelNode *definition) const {
    if (!sorted) return nullptr;
    const Signature *begin = functions;
    const Signature *end = begin + function_count;
    const Signature *at = std::lower_bound(begin, end, definition, [](const Signature &s, const VarnelNode *d) {
        return std::less<>()(s.definition, d);
    });
    return at != end && at->definition == definition ? at : nullptr;
}

bool Declarations::sites_of(const Signature *signature, SiteList *out) const {
    if (signature == nullptr || sites_lost) return false;
    *out = SiteList{sites + signature->first_site, signature->site_count};
    return true;
}

bool Declarations::is_constant(std::string_view name) const {
    if (!sorted) return false;
    const char *const *begin = constants;
    const char *const *end = begin + constant_count;
    const char *const *at = std::lower_bound(begin, end, name,
                                             [](const char *c, std::string_view n) { return std::string_view(c) < n; });
    return at != end && std::string_view(*at) == name;
}

}  // namespace varnel
