// The complete conversion: every construct, every branch of a
// preprocessor conditional, and the file's declarations (signatures,
// constants, the calls and loops of each body) for the analyses that read
// them.
#include "precise/conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "precise/complete_tree.h"
#include "precise/goto_loops.h"
#include "syntax/conversion.h"
#include "util/growth.h"

namespace varnel {

namespace {

using namespace grammar;

class CompleteConversion;

VarnelNode *walk_complete(CompleteConversion &cv, TSNode node, uint8_t type, size_t depth);
void convert_into(CompleteConversion &cv, TSNode node, size_t depth, VarnelNodeList &list, bool top_level = false);
char *deep_declared_name(const CompleteConversion &cv, TSNode declarator);
size_t add_signature(CompleteConversion &cv, TSNode declarator, const VarnelNode *converted, size_t depth);
void add_site(CompleteConversion &cv, const VarnelNode *node);

class CompleteConversion final : public Conversion {
  public:
    // declarations, when given, receives the file's declarations; the
    // conversion must then build the tree in an arena.
    CompleteConversion(const char *text, size_t nesting_bound, Declarations *file_declarations)
        : Conversion(text, nesting_bound), declarations(file_declarations) {}

    Declarations *declarations;

    void convert_top_level(TSNode node, VarnelNodeList &list) override { convert_into(*this, node, 1, list, true); }
    void convert_listed(TSNode node, size_t depth, VarnelNodeList &list) override {
        convert_into(*this, node, depth, list);
    }
    VarnelNode *convert_declaration(TSNode node, size_t depth) override {
        return walk_complete(*this, node, declaration, depth);
    }
    VarnelNode *convert_labeled(TSNode node, size_t depth) override {
        return walk_complete(*this, node, labeled_statement, depth);
    }
    VarnelNode *convert_other(TSNode node, uint8_t type, size_t depth) override {
        return walk_complete(*this, node, type, depth);
    }
    // Any value.
    TypeSet return_values() const override { return TypeSet::all_but({comment}); }
    // As written: !, -, ~, +, * and &.
    char *unary_operator(TSNode node, bool pointer) override {
        TSNode op = tree.field(node, operator_);
        if (node_is_null(op)) return Conversion::unary_operator(node, pointer);
        return tree.text(op);
    }
    // Behind any declarators.
    char *definition_name(TSNode declarator) override {
        char *name = deep_declared_name(*this, declarator);
        return name != nullptr ? name : function_name(*this, declarator);
    }
    void convert_definition(VarnelNode *definition, TSNode declarator, TSNode body, size_t depth) override {
        if (declarations == nullptr) {
            Conversion::convert_definition(definition, declarator, body, depth);
            make_goto_loops(*this, definition->function.body);
            return;
        }
        size_t signature = add_signature(*this, declarator, definition, depth);
        Conversion::convert_definition(definition, declarator, body, depth);
        bool rewritten = make_goto_loops(*this, definition->function.body);
        if (signature != SIZE_MAX) {
            Signature &s = declarations->functions[signature];
            s.site_count = declarations->site_count - s.first_site;
            // The sites were listed before the loops made of jumps were.
            s.walk_only = rewritten;
        }
    }
    void note_site(const VarnelNode *node) override {
        if (declarations != nullptr) add_site(*this, node);
    }
    void finish(TsParseStatus &status) override {
        if (declarations == nullptr) return;
        // A node given up for want of memory may still stand in the list.
        if (status.out_of_memory) declarations->sites_lost = true;
        declarations->sort();
    }
};

// The name a declarator declares, behind any number of pointer levels,
// parentheses, arrays and function declarators; null when there is none.
char *deep_declared_name(const CompleteConversion &cv, TSNode declarator) {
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
VarnelNode *statements_block(CompleteConversion &cv, TSNode node, size_t depth, std::initializer_list<F> skipped) {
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
void declarators_into(CompleteConversion &cv, TSNode node, size_t depth, VarnelNodeList &list, bool top_level) {
    cv.tree.for_each_named_in_field(node, depth, [&](TSNode child, TSFieldId field) {
        if (field != cv.tree.field_id(declarator_)) return false;
        uint8_t type = cv.tree.type(child);
        if (type == init_declarator) {
            VarnelNode *decl = make(cv, NODE_VARIABLE_DECL, child);
            if (decl != nullptr) {
                auto [declarator, value] = cv.tree.fields(child, declarator_, value_);
                decl->decl.name = deep_declared_name(cv, declarator);
                if (!top_level || !cv.tree.is(value, initializer_list))
                    decl->decl.init = convert_child(cv, value, depth + 1);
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
VarnelNode *preprocessor_branches(CompleteConversion &cv, TSNode node, size_t depth) {
    if (cv.tree.is(node, preproc_else)) return statements_block(cv, node, depth, {});
    VarnelNode *branches = make(cv, NODE_IF, node);
    if (branches == nullptr) return nullptr;
    branches->if_stmt.then_branch = statements_block(cv, node, depth, {condition_, name_, alternative_});
    branches->if_stmt.else_branch = convert_field(cv, node, alternative_, depth);
    return branches;
}

bool is_preprocessor_conditional(uint8_t type) {
    return type == preproc_if || type == preproc_ifdef || type == preproc_elif || type == preproc_elifdef ||
           type == preproc_else;
}

// ---- The declarations ----------------------------------------------------

void add_constant(CompleteConversion &cv, TSNode name) {
    if (node_is_null(name)) return;
    char *text = cv.tree.text(name);
    Declarations &d = *cv.declarations;
    if (text == nullptr || !arena_append(*cv.tree.arena(), d.constants, d.constant_count, d.constant_capacity,
                                         static_cast<const char *>(text))) {
        cv.tree.note_out_of_memory();
    }
}

// The parameters of a function definition whose declarator field is
// declarator, in order; its calls are counted from the file's next one.
// Gives the signature's index, or SIZE_MAX when memory ran out.
size_t add_signature(CompleteConversion &cv, TSNode declarator, const VarnelNode *converted, size_t depth) {
    for (int steps = 0; steps < 64 && !node_is_null(declarator) && !cv.tree.is(declarator, function_declarator);
         steps++) {
        TSNode inner = cv.tree.field(declarator, declarator_);
        if (node_is_null(inner)) inner = cv.tree.first_named(declarator);
        declarator = inner;
    }
    Signature signature{converted, nullptr, 0, cv.declarations->site_count, 0, false};
    Arena &arena = *cv.tree.arena();
    TSNode parameters = node_is_null(declarator) ? TSNode{} : cv.tree.field(declarator, parameters_);
    if (!node_is_null(parameters)) {
        Parameter *params = nullptr;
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
            char *name =
                by_field && steps < 64 && cv.tree.is(at, identifier) ? cv.tree.text(at) : deep_declared_name(cv, inner);
            if (!arena_append(arena, params, signature.count, capacity, Parameter{name, pointer})) {
                cv.tree.note_out_of_memory();
            }
            return false;
        });
        signature.params = params;
    }
    Declarations &d = *cv.declarations;
    if (!arena_append(arena, d.functions, d.function_count, d.function_capacity, signature)) {
        cv.tree.note_out_of_memory();
        return SIZE_MAX;
    }
    return d.function_count - 1;
}

// A call or loop of a function body, listed for the analyses.
void add_site(CompleteConversion &cv, const VarnelNode *node) {
    Declarations &d = *cv.declarations;
    Site site{node, cv.loop_depth, static_cast<uint16_t>(cv.body_depth), cv.headers > 0};
    if (!arena_append(*cv.tree.arena(), d.sites, d.site_count, d.site_capacity, site)) {
        d.sites_lost = true;
        cv.tree.note_out_of_memory();
    }
}

void add_enumerators(CompleteConversion &cv, TSNode specifier, size_t depth) {
    TSNode list = cv.tree.field(specifier, body_);
    if (node_is_null(list)) return;
    cv.tree.for_each_named(list, depth, [&](TSNode child) {
        if (cv.tree.is(child, enumerator)) add_constant(cv, cv.tree.field(child, name_));
        return false;
    });
}

// The constants a top-level construct declares: an object-like macro, the
// enumerators of an enumeration, a const variable with a literal value.
void note_constants(CompleteConversion &cv, TSNode node, uint8_t type, size_t depth) {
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
        // Every variable it declares is a global.
        if (TypeSet::of({identifier, init_declarator, array_declarator, pointer_declarator}).has(cv.tree.type(child))) {
            char *name =
                deep_declared_name(cv, cv.tree.is(child, init_declarator) ? cv.tree.field(child, declarator_) : child);
            Declarations &d = *cv.declarations;
            if (name != nullptr && !arena_append(*cv.tree.arena(), d.globals, d.global_count, d.global_capacity,
                                                 static_cast<const char *>(name))) {
                cv.tree.note_out_of_memory();
            }
        }
        if (cv.tree.is(child, type_qualifier) && cv.tree.source(child) == "const") constant = true;
        if (constant && cv.tree.is(child, init_declarator) &&
            cv.tree.is(cv.tree.field(child, value_), number_literal)) {
            TSNode name = cv.tree.field(child, declarator_);
            if (cv.tree.is(name, identifier)) add_constant(cv, name);
        }
        // A constant table: an array (or pointer) given a string or a list
        // of values; its size is fixed.
        if (constant && cv.tree.is(child, init_declarator) &&
            TypeSet::of({string_literal, concatenated_string, initializer_list})
                .has(cv.tree.type(cv.tree.field(child, value_)))) {
            TSNode name = cv.tree.field(child, declarator_);
            while (TypeSet::of({array_declarator, pointer_declarator}).has(cv.tree.type(name))) {
                name = cv.tree.field(name, declarator_);
            }
            if (cv.tree.is(name, identifier)) add_constant(cv, name);
        }
        return false;
    });
}

// Converts a node that stands in a list of statements (or of top-level
// constructs) into list: a declaration gives one node per declarator, a
// label is followed by the statement it labels, and a preprocessor
// conditional at the top level gives the constructs of all its branches.
void convert_into(CompleteConversion &cv, TSNode node, size_t depth, VarnelNodeList &list, bool top_level) {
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
        add_to(cv, list, convert(cv, node, depth));
    }
}

// The constructs only the complete conversion knows; null for the others.
VarnelNode *walk_complete(CompleteConversion &cv, TSNode node, uint8_t type, size_t depth) {
    VarnelNode *result = nullptr;
    switch (type) {
        case preproc_if:
        case preproc_ifdef:
        case preproc_elif:
        case preproc_elifdef:
        case preproc_else: return preprocessor_branches(cv, node, depth);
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
            result->pair.first = convert_field(cv, node, condition_, depth);
            result->pair.second = convert_field(cv, node, body_, depth);
            return result;
        case case_statement:
            if ((result = make(cv, NODE_CASE, node)) == nullptr) return nullptr;
            result->pair.first = convert_field(cv, node, value_, depth);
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
            result->pair.second = convert_field(cv, node, value_, depth);
            return result;
        case conditional_expression: {
            if ((result = make(cv, NODE_TERNARY, node)) == nullptr) return nullptr;
            auto [condition, consequence, alternative] = cv.tree.fields(node, condition_, consequence_, alternative_);
            result->ternary.first = convert_child(cv, condition, depth);
            result->ternary.second = convert_child(cv, consequence, depth);
            result->ternary.third = convert_child(cv, alternative, depth);
            return result;
        }
        case comma_expression:
            if ((result = make(cv, NODE_COMMA, node)) == nullptr) return nullptr;
            add_to(cv, result->block.children, convert_field(cv, node, left_, depth));
            add_to(cv, result->block.children, convert_field(cv, node, right_, depth));
            return result;
        case initializer_list:
            if ((result = make(cv, NODE_COMMA, node)) == nullptr) return nullptr;
            convert_children_into(cv, node, depth, result->block.children);
            return result;
        case sizeof_expression:
            // Its operand is not evaluated; the text is kept for
            // explanations.
            if ((result = make(cv, NODE_SIZEOF, node)) == nullptr) return nullptr;
            result->string_literal.value = cv.tree.text(node);
            return result;
        case compound_literal_expression:
        case initializer_pair: return convert_field(cv, node, value_, depth);
        case char_literal:
            // Kept as written, for explanations and for telling '\0' apart.
            if ((result = make(cv, NODE_CHAR_LITERAL, node)) == nullptr) return nullptr;
            result->string_literal.value = cv.tree.text(node);
            return result;
        case null:
            if ((result = make(cv, NODE_IDENTIFIER, node)) == nullptr) return nullptr;
            result->identifier.name = cv.tree.text(node);
            return result;
        case concatenated_string:
            if ((result = make(cv, NODE_STRING_LITERAL, node)) == nullptr) return nullptr;
            result->string_literal.value = cv.tree.text(node);
            return result;
        case attributed_statement: return first_converted_child(cv, node, depth);
        default: return nullptr;
    }
}

}  // namespace

VarnelNode *parse_c_complete_in_arena(const char *text, int nesting_bound, TsParseStatus *status, Arena &arena,
                                      Declarations *declarations) {
    CompleteConversion conversion(text, conversion_bound(nesting_bound), declarations);
    return parse_and_convert(conversion, text, status, &arena);
}

void Declarations::sort() {
    std::sort(functions, functions + function_count,
              [](const Signature &a, const Signature &b) { return std::less<>()(a.definition, b.definition); });
    std::sort(constants, constants + constant_count,
              [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    std::sort(globals, globals + global_count, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    sorted = true;
}

const Signature *Declarations::signature_of(const VarnelNode *definition) const {
    if (!sorted) return nullptr;
    const Signature *begin = functions;
    const Signature *end = begin + function_count;
    const Signature *at = std::lower_bound(
        begin, end, definition, [](const Signature &s, const VarnelNode *d) { return std::less<>()(s.definition, d); });
    return at != end && at->definition == definition ? at : nullptr;
}

bool Declarations::sites_of(const Signature *signature, SiteList *out) const {
    if (signature == nullptr || sites_lost || signature->walk_only) return false;
    *out = SiteList{sites + signature->first_site, signature->site_count};
    return true;
}

namespace {

// Whether a sorted table of names holds name.
bool holds(const char *const *names, size_t count, std::string_view name) {
    const char *const *end = names + count;
    const char *const *at =
        std::lower_bound(names, end, name, [](const char *c, std::string_view n) { return std::string_view(c) < n; });
    return at != end && std::string_view(*at) == name;
}

}  // namespace

bool Declarations::is_global(std::string_view name) const { return sorted && holds(globals, global_count, name); }

bool Declarations::is_constant(std::string_view name) const { return sorted && holds(constants, constant_count, name); }

}  // namespace varnel

extern "C" VarnelNode *ts_parse_c_precise(const char *text, int nesting_bound, TsParseStatus *status) {
    varnel::CompleteConversion conversion(text, varnel::conversion_bound(nesting_bound), nullptr);
    return varnel::parse_and_convert(conversion, text, status, nullptr);
}
