// What the conversions of the C grammar's tree share: the grammar's node
// types and fields by index, the state of one conversion and the steps of
// converting a construct. The default conversion and the complete one are
// its two kinds; they differ where Conversion's virtual members say.
#ifndef VARNEL_SYNTAX_CONVERSION_H
#define VARNEL_SYNTAX_CONVERSION_H

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "syntax/ast.h"
#include "syntax/ts_parser.h"
#include "syntax/ts_tree.h"
#include "util/arena.h"

namespace varnel::grammar {

// The grammar node types the conversion knows, by index.
enum G : uint8_t {
    function_definition,
    declaration,
    init_declarator,
    function_declarator,
    compound_statement,
    else_clause,
    parenthesized_expression,
    if_statement,
    for_statement,
    while_statement,
    do_statement,
    return_statement,
    break_statement,
    continue_statement,
    expression_statement,
    labeled_statement,
    call_expression,
    identifier,
    number_literal,
    string_literal,
    binary_expression,
    assignment_expression,
    update_expression,
    unary_expression,
    pointer_expression,
    subscript_expression,
    field_expression,
    increment,
    decrement,
    // Known to the complete conversion only.
    preproc_if,
    preproc_ifdef,
    preproc_else,
    preproc_elif,
    preproc_elifdef,
    switch_statement,
    case_statement,
    goto_statement,
    cast_expression,
    conditional_expression,
    comma_expression,
    sizeof_expression,
    compound_literal_expression,
    initializer_list,
    initializer_pair,
    char_literal,
    concatenated_string,
    attributed_statement,
    null,
    parenthesized_declarator,
    statement_identifier,
    comment,
    linkage_specification,
    declaration_list,
    // Read for the declarations of a file.
    parameter_declaration,
    pointer_declarator,
    array_declarator,
    preproc_def,
    enum_specifier,
    enumerator,
    type_definition,
    type_qualifier,
    error,
};
inline constexpr std::string_view kTypes[] = {"function_definition",
                                              "declaration",
                                              "init_declarator",
                                              "function_declarator",
                                              "compound_statement",
                                              "else_clause",
                                              "parenthesized_expression",
                                              "if_statement",
                                              "for_statement",
                                              "while_statement",
                                              "do_statement",
                                              "return_statement",
                                              "break_statement",
                                              "continue_statement",
                                              "expression_statement",
                                              "labeled_statement",
                                              "call_expression",
                                              "identifier",
                                              "number_literal",
                                              "string_literal",
                                              "binary_expression",
                                              "assignment_expression",
                                              "update_expression",
                                              "unary_expression",
                                              "pointer_expression",
                                              "subscript_expression",
                                              "field_expression",
                                              "++",
                                              "--",
                                              "preproc_if",
                                              "preproc_ifdef",
                                              "preproc_else",
                                              "preproc_elif",
                                              "preproc_elifdef",
                                              "switch_statement",
                                              "case_statement",
                                              "goto_statement",
                                              "cast_expression",
                                              "conditional_expression",
                                              "comma_expression",
                                              "sizeof_expression",
                                              "compound_literal_expression",
                                              "initializer_list",
                                              "initializer_pair",
                                              "char_literal",
                                              "concatenated_string",
                                              "attributed_statement",
                                              "null",
                                              "parenthesized_declarator",
                                              "statement_identifier",
                                              "comment",
                                              "linkage_specification",
                                              "declaration_list",
                                              "parameter_declaration",
                                              "pointer_declarator",
                                              "array_declarator",
                                              "preproc_def",
                                              "enum_specifier",
                                              "enumerator",
                                              "type_definition",
                                              "type_qualifier",
                                              "ERROR"};
static_assert(std::size(kTypes) == error + 1);

// The grammar fields the conversion reads, by index.
enum F : uint8_t {
    declarator_,
    body_,
    value_,
    condition_,
    consequence_,
    alternative_,
    initializer_,
    update_,
    function_,
    arguments_,
    argument_,
    operator_,
    left_,
    right_,
    field_,
    index_,
    label_,
    name_,
    parameters_,
    type_,
};
inline constexpr std::string_view kFields[] = {"declarator",  "body",        "value",  "condition",  "consequence",
                                               "alternative", "initializer", "update", "function",   "arguments",
                                               "argument",    "operator",    "left",   "right",      "field",
                                               "index",       "label",       "name",   "parameters", "type"};
static_assert(std::size(kFields) == type_ + 1);

// The C grammar's symbols and fields by the indices above, resolved once.
const GrammarNames &c_names();

}  // namespace varnel::grammar

namespace varnel {

// One conversion of a tree-sitter tree into the syntax tree.
class Conversion {
  public:
    Conversion(const char *text, size_t nesting_bound);
    virtual ~Conversion() = default;
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;

    TreeReader tree;
    size_t bound;
    // Where the construct being converted stands: the loops around it, the
    // loop bodies around it, and the loop headers it is inside.
    int loop_depth = 0;
    int body_depth = 0;
    int headers = 0;

    // ---- What each kind of conversion decides -------------------------
    // A construct of the top level, into the program's list.
    virtual void convert_top_level(TSNode node, VarnelNodeList &list);
    // A child that stands in a list (a block's statements, a call's
    // arguments, an initializer's values), found at depth.
    virtual void convert_listed(TSNode node, size_t depth, VarnelNodeList &list);
    // A declaration, and a labeled statement, where a statement stands.
    virtual VarnelNode *convert_declaration(TSNode node, size_t depth);
    virtual VarnelNode *convert_labeled(TSNode node, size_t depth);
    // A construct of none of the kinds the walk knows; null by default.
    virtual VarnelNode *convert_other(TSNode node, uint8_t type, size_t depth);
    // Which named child of a return statement is its value.
    virtual TypeSet return_values() const;
    // The name of a definition whose declarator field is declarator.
    virtual char *definition_name(TSNode declarator);
    // The operator of a unary or pointer expression (pointer set); the
    // default tree keeps "*" for a pointer expression and no other.
    virtual char *unary_operator(TSNode node, bool pointer);
    // The body of definition, from the definition's declarator and body.
    virtual void convert_definition(VarnelNode *definition, TSNode declarator, TSNode body, size_t depth);
    // A loop or call was made (before its parts).
    virtual void note_site(const VarnelNode *) {}
    // The whole tree is done.
    virtual void finish(TsParseStatus &) {}

    // ---- Memory ---------------------------------------------------------
    // A copy of a fixed text; a failed copy is noted.
    char *copy(const char *text) const;
    // A new zero-filled node; from the arena when one is in use.
    VarnelNode *create(NodeType type, int line) const;
    // Appends node to list (growing 0, 8, 16, ...); false when it cannot grow.
    bool list_add(VarnelNodeList &list, VarnelNode *node) const;
    // Gives up a converted node that has no place in the tree.
    void discard(VarnelNode *node) const;
};

// The conversion of node found at depth; null for a construct the
// conversion leaves out.
VarnelNode *convert(Conversion &cv, TSNode node, size_t depth);
// The conversion of a child found one level below depth; null for none.
VarnelNode *convert_child(Conversion &cv, TSNode child, size_t depth);
VarnelNode *convert_field(Conversion &cv, TSNode node, grammar::F name, size_t depth);
// Appends converted to list; a node that cannot be added is given up.
void add_to(Conversion &cv, VarnelNodeList &list, VarnelNode *converted);
// Every named child of node into list, each as convert_listed takes it.
void convert_children_into(Conversion &cv, TSNode node, size_t depth, VarnelNodeList &list);
// The first non-null conversion among the named children.
VarnelNode *first_converted_child(Conversion &cv, TSNode node, size_t depth);
// A new node of type with the lines of node; null (noted) when memory ran
// out.
VarnelNode *make(const Conversion &cv, NodeType type, TSNode node);
// The name of a definition whose declarator field is declarator, as the
// default conversion finds it.
char *function_name(const Conversion &cv, TSNode declarator);

// Parses text and converts its tree with cv, which must have been made for
// the same text; the tree's nodes come from arena when one is given. status
// is as for ts_parse_c_checked.
VarnelNode *parse_and_convert(Conversion &cv, const char *text, TsParseStatus *status, Arena *arena);

// The nesting bound a conversion enters at most.
size_t conversion_bound(int nesting_bound);

}  // namespace varnel

#endif
