// What precise mode needs of a file's declarations beyond the syntax tree:
// the parameters, calls and loops of every function definition and the names
// of the file's compile-time constants (object-like macros, enumerators,
// const globals with a literal value). Built by the front end; every array
// and text lives in the arena of the tree.
#ifndef VARNEL_SYNTAX_DECLARATIONS_H
#define VARNEL_SYNTAX_DECLARATIONS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syntax/ast.h"

namespace varnel {

// One parameter; name is null for an unnamed one. pointer is set for
// pointers and arrays (not for function pointers).
struct Parameter {
    const char *name;
    bool pointer;
};

// The parameters of one definition, in order, and where its sites stand in
// the file's list of sites.
struct Signature {
    const VarnelNode *definition;
    const Parameter *params;
    size_t count;
    size_t first_site;
    size_t site_count;
    // Its body changed after its sites were listed: they are not to be
    // read (the analyses walk the body instead).
    bool walk_only;
};

// A call or a loop of a function body, and the loops of the body around
// it: loop_depth counts those it runs inside (their conditions, updates and
// bodies; a for loop's initializer runs before its loop), body_depth those
// in whose body it stands, and in_header tells whether it stands in the
// initializer, condition or update of any.
struct Site {
    const VarnelNode *node;
    int loop_depth;
    uint16_t body_depth;
    bool in_header;
};

// The sites of one definition's body, nested definitions included, in the
// order a walk of every child of the body meets them. The tree's arena
// owns them.
struct SiteList {
    const Site *items;
    size_t count;
};

struct Declarations {
    Signature *functions = nullptr;
    size_t function_count = 0;
    size_t function_capacity = 0;
    const char **constants = nullptr;
    size_t constant_count = 0;
    size_t constant_capacity = 0;
    // The variables declared at file scope.
    const char **globals = nullptr;
    size_t global_count = 0;
    size_t global_capacity = 0;
    // Every site of the function bodies in the order the front end made
    // them; not to be read when memory ran out during the conversion
    // (sites_lost), as the tree may then miss some of them.
    Site *sites = nullptr;
    size_t site_count = 0;
    size_t site_capacity = 0;
    bool sites_lost = false;
    bool sorted = false;

    // Orders the tables for the lookups below; done by the front end.
    void sort();
    // The signature of a definition of this file; null for any other node.
    const Signature *signature_of(const VarnelNode *definition) const;
    // The sites of a definition's body; false when they are not known (no
    // signature, or memory ran out), and the body must be searched.
    bool sites_of(const Signature *signature, SiteList *out) const;
    // Whether name is one of the file's constants.
    bool is_constant(std::string_view name) const;
    // Whether name is a variable declared at file scope.
    bool is_global(std::string_view name) const;
};

}  // namespace varnel

#endif
