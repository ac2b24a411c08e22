// The cost model of precise mode. A function's integer inputs and the sizes
// behind its pointers are atoms; the value of an integer expression is an
// interval of linear forms over the atoms; a size is a normalised linear
// form (n, hi - lo, |s|); a cost is a bound over sizes.
#include "analyzers/cost_model.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <string_view>

#include "analyzers/bound.h"
#include "analyzers/c_library.h"
#include "analyzers/precise.h"
#include "analyzers/recurrence.h"
#include "syntax/node_table.h"
#include "util/arena.h"
#include "util/growth.h"
#include "util/utf8.h"

namespace varnel {

namespace {

// Cap on atoms per function; once it is reached intern_atom returns the last slot for every new
// name, so later names share one atom.
constexpr size_t kAtoms = 16;
// Cap on distinct sizes per function; past it intern_size reports -2, which size_bound turns into
// an unknown bound.
constexpr size_t kSizes = 16;
// Most atoms one linear form may mention; combine gives an invalid form when a result would need
// more.
constexpr size_t kParts = 4;
// Most variables one evaluation tracks.
constexpr size_t kEnv = 64;
// Most recursive call sites recorded per function; further recursive calls only raise the extra
// count.
constexpr size_t kSites = 12;
// Arguments recorded per call site; later arguments are not seen by the recursion solver.
constexpr size_t kArgs = 6;
// Notes past this count are dropped.
constexpr size_t kNotes = 24;
// Distinct unknown callees named in the final note; when the list is full the note adds "and
// others".
constexpr size_t kUnknownCallees = 4;
// Coefficients, ratios and divisors below this are treated as zero.
constexpr double kEpsilon = 1e-9;

using Text = char[256];

// ---- Atoms, linear forms and values ------------------------------------

enum class AtomKind : uint8_t {
    // The same name can exist once as each kind, since interning matches on both kind and name.
    value,  // an integer input, a global, a local of unknown value
    // Size atoms print between bars, as |s|.
    size,   // the size of what a pointer points at
};

struct Atom {
    // Borrowed from the syntax tree or from literals, never copied or freed.
    const char *name;
    AtomKind kind;
};

// A form is its constant plus the sum of coef x atom over its parts, with parts in increasing atom
// order; combine and same_form depend on that order.
struct Form {
    struct Part {
        uint16_t atom;
        double coef;
    };
    Part parts[kParts];
    uint8_t count = 0;
    double constant = 0;
    // An invalid form is a value that cannot be written as a linear form (a product of two
    // variables, too many atoms); every operation on it stays invalid.
    bool valid = true;

    static Form invalid() {
        Form f;
        f.valid = false;
        return f;
    }
    static Form of_constant(double c) {
        Form f;
        f.constant = c;
        return f;
    }
    static Form of_atom(uint16_t atom) {
        Form f;
        f.parts[0] = Part{atom, 1.0};
        f.count = 1;
        return f;
    }
    // Zero for an atom the form does not mention.
    double coef(uint16_t atom) const {
        for (uint8_t i = 0; i < count; i++) {
            if (parts[i].atom == atom) return parts[i].coef;
        }
        return 0.0;
    }
};

// a + scale * b, parts kept in atom order.
Form combine(const Form &a, const Form &b, double scale) {
    // Merges the two sorted part lists in one pass. Example: a = 2x + 1, b = x + y, scale -1: the
    // constant is 1, x gets 2 - 1 = 1 and y gets -1, so the result is 1 + x - y.
    if (!a.valid || !b.valid) return Form::invalid();
    Form result;
    result.constant = a.constant + scale * b.constant;
    uint8_t i = 0;
    uint8_t j = 0;
    while (i < a.count || j < b.count) {
        Form::Part part{};
        if (j >= b.count || (i < a.count && a.parts[i].atom < b.parts[j].atom)) {
            part = a.parts[i++];
        } else if (i >= a.count || b.parts[j].atom < a.parts[i].atom) {
            part = Form::Part{b.parts[j].atom, scale * b.parts[j].coef};
            j++;
        } else {
            part = Form::Part{a.parts[i].atom, a.parts[i].coef + scale * b.parts[j].coef};
            i++;
            j++;
        }
        // Cancelled parts are removed, so x - x leaves no part; count == 0 then means a plain
        // constant, which intern_size and shrink_of test for.
        if (std::fabs(part.coef) < kEpsilon) continue;
        // A result needing more than kParts atoms is given up as invalid rather than cut.
        if (result.count == kParts) return Form::invalid();
        result.parts[result.count++] = part;
    }
    return result;
}

Form scaled(const Form &a, double scale) {
    if (!a.valid) return a;
    Form result = a;
    result.constant *= scale;
    for (uint8_t i = 0; i < result.count; i++) result.parts[i].coef *= scale;
    // Scaling by about zero clears the parts so no zero coefficients remain.
    if (std::fabs(scale) < kEpsilon) result.count = 0;
    return result;
}

// Only atoms and coefficients are compared, not constants, so n + 1 and n match, as sizes do after
// normalisation.
bool same_form(const Form &a, const Form &b) {
    if (a.count != b.count) return false;
    for (uint8_t i = 0; i < a.count; i++) {
        if (a.parts[i].atom != b.parts[i].atom || std::fabs(a.parts[i].coef - b.parts[i].coef) > 1e-6) return false;
    }
    return true;
}

// An integer between lo and hi (the same for a known value).
struct Value {
    // For an exact value lo and hi are the same form; the arithmetic below keeps lo at or below
    // hi.
    Form lo;
    Form hi;
    bool valid() const { return lo.valid && hi.valid; }
    static Value of(const Form &f) { return Value{f, f}; }
    static Value invalid() { return Value{Form::invalid(), Form::invalid()}; }
};

Value value_add(const Value &a, const Value &b, double sign) {
    // Subtraction pairs opposite ends. Example: [0, n] minus [1, 1] gives [0 - 1, n - 1] = [-1, n
    // - 1].
    if (sign > 0) return Value{combine(a.lo, b.lo, 1), combine(a.hi, b.hi, 1)};
    return Value{combine(a.lo, b.hi, -1), combine(a.hi, b.lo, -1)};
}

Value value_scale(const Value &a, double scale) {
    // A negative scale swaps the ends, since it turns the largest value into the smallest.
    if (scale >= 0) return Value{scaled(a.lo, scale), scaled(a.hi, scale)};
    return Value{scaled(a.hi, scale), scaled(a.lo, scale)};
}

// ---- Functions of the file ----------------------------------------------

struct Function {
    // The definition whose body is costed; its result is overwritten by evaluate.
    const VarnelNode *definition;
    ComplexityResult *result;
    const Signature *signature;
    const char *name;
    // The parameters are the first atoms, interned in derive_costs before anything else.
    Atom atoms[kAtoms];
    uint8_t atom_count;
    // Sizes are normalised forms over the atoms; a Bound names them by index into this table, so
    // entries are only appended, never changed.
    Form sizes[kSizes];
    uint8_t size_count;
    // Valid once done is set; substitute rewrites it in a caller's sizes.
    Bound bound;
    bool done;
    // The call graph: callees by index, and Tarjan's bookkeeping.
    uint32_t *callees;
    size_t callee_count;
    size_t callee_capacity;
    // -1 until components first visits the function.
    int order;
    int low;
    // Functions in one component call each other in a cycle; calls between them are treated as
    // recursive sites.
    int component;
    bool on_stack;
};

// Looks a name up linearly by kind and name; indexes stay valid because atoms are only appended.
// Example: "n" as a value and "n" as a size are two atoms.
uint16_t intern_atom(Function &fn, const char *name, AtomKind kind, bool *full = nullptr) {
    for (uint8_t i = 0; i < fn.atom_count; i++) {
        if (fn.atoms[i].kind == kind && std::strcmp(fn.atoms[i].name, name) == 0) return i;
    }
    if (fn.atom_count == kAtoms) {
        if (full != nullptr) *full = true;
        // With the table full the last atom is returned, so the caller always gets a usable index.
        return kAtoms - 1;
    }
    fn.atoms[fn.atom_count] = Atom{name, kind};
    return fn.atom_count++;
}

// The size a linear form measures: constants dropped, scaled so that the
// largest coefficient is 1. -1 for a constant; -2 when the table is full.
int intern_size(Function &fn, const Form &form) {
    // -2 also for an invalid form.
    if (!form.valid) return -2;
    // Example: 2n - 2lo + 3 drops its constant, has largest coefficient 2, and becomes n - lo; n,
    // 2n and n + 5 therefore all name one size.
    Form f = form;
    f.constant = 0;
    double largest = 0;
    bool positive = false;
    for (uint8_t i = 0; i < f.count; i++) {
        largest = std::fmax(largest, std::fabs(f.parts[i].coef));
        if (f.parts[i].coef > 0) positive = true;
    }
    // A form with no positive coefficient, such as -n, never grows and counts as constant.
    if (f.count == 0 || largest < kEpsilon || !positive) return -1;
    f = scaled(f, 1.0 / largest);
    f.constant = 0;
    for (uint8_t i = 0; i < fn.size_count; i++) {
        if (same_form(fn.sizes[i], f)) return i;
    }
    if (fn.size_count == kSizes) return -2;
    fn.sizes[fn.size_count] = f;
    return fn.size_count++;
}

// The name of a size, into out: "n", "|s|", "(hi - lo)".
void size_name(const Function &fn, uint16_t size, char *out, size_t room) {
    // Indexes past the table print as the generic "n".
    if (size >= fn.size_count) {
        std::snprintf(out, room, "n");
        return;
    }
    const Form &f = fn.sizes[size];
    size_t used = 0;
    bool first = true;
    auto put = [&](const char *text) {
        // used counts what snprintf wanted to write even past room, so once cut, later pieces see
        // no room and write nothing.
        int n = std::snprintf(out + used, used < room ? room - used : 0, "%s", text);
        if (n > 0) used += static_cast<size_t>(n);
    };
    if (f.count > 1) put("(");
    // Positive parts first, then negative, so a difference prints as "(hi - lo)" whatever the atom
    // order.
    for (int pass = 0; pass < 2; pass++) {
        for (uint8_t i = 0; i < f.count; i++) {
            const Form::Part &p = f.parts[i];
            if ((pass == 0) != (p.coef > 0)) continue;
            const Atom &atom = fn.atoms[p.atom];
            char part[64];
            double magnitude = std::fabs(p.coef);
            const char *sign = first ? (p.coef < 0 ? "-" : "") : (p.coef < 0 ? " - " : " + ");
            if (atom.kind == AtomKind::size) {
                std::snprintf(part, sizeof part, "%s|%s|", sign, atom.name);
            } else if (std::fabs(magnitude - 1.0) < 1e-6) {
                std::snprintf(part, sizeof part, "%s%s", sign, atom.name);
            } else {
                std::snprintf(part, sizeof part, "%s%g %s", sign, magnitude, atom.name);
            }
            put(part);
            first = false;
        }
    }
    if (f.count > 1) put(")");
    // Ends the text at the last byte when pieces were cut.
    if (used >= room && room > 0) out[room - 1] = '\0';
}

// Names for printing a function's bounds, each made when first asked for.
// Sizes are only ever added, so a name once made stays right.
struct NameTable {
    // The function whose sizes are named; fill_names clears the cache when it changes.
    const Function *fn = nullptr;
    // The slot at index kSizes holds the name used for every out-of-range index.
    mutable char names[kSizes + 1][72];
    mutable bool made[kSizes + 1] = {};

    SizeNames view() const {
        return SizeNames{[](const void *context, uint16_t size) -> const char * {
                             const auto *table = static_cast<const NameTable *>(context);
                             // Out-of-range sizes share the last slot; it is never marked made, so
                             // it is rendered again on each request.
                             size_t at = size < kSizes ? size : kSizes;
                             if (!table->made[at]) {
                                 size_name(*table->fn, static_cast<uint16_t>(at), table->names[at],
                                           sizeof table->names[at]);
                                 // Only names of sizes already in the table are kept; a size added
                                 // later fills its own slot when first asked for.
                                 table->made[at] = at < table->fn->size_count;
                             }
                             return table->names[at];
                         },
                         this};
    }
};

void fill_names(const Function &fn, NameTable &table) {
    // Moving to another function discards every cached name; staying on one function keeps them.
    if (table.fn != &fn) {
        table.fn = &fn;
        for (bool &made : table.made) made = false;
    }
}

// ---- The evaluation of one function ---------------------------------------

struct Calls {
    // Up to kRoom site indexes are kept; the rest are only counted in extra, and total counts
    // both.
    static constexpr size_t kRoom = 8;
    uint8_t sites[kRoom];
    uint8_t count = 0;
    uint8_t extra = 0;
    size_t total() const { return count + extra; }
    // Appends the other list's sites, spilling into extra once full, then adds its extra.
    void add(const Calls &other) {
        for (uint8_t i = 0; i < other.count; i++) {
            if (count < kRoom) {
                sites[count++] = other.sites[i];
            } else {
                extra++;
            }
        }
        extra = static_cast<uint8_t>(extra + other.extra);
    }
};

struct Cost {
    // The non-recursive work of a piece of code, kept apart from the recursive calls it makes so
    // solve_recursion can build a recurrence from the two.
    Bound bound;
    Calls calls;
};

// A recursive call: its callee, its arguments' values and nodes, and the
// loops around it.
struct Site {
    // Index into File::functions of the function called.
    uint32_t callee;
    // Argument values read where the call stands, so loop variables hold their loop ranges.
    Value args[kArgs];
    const VarnelNode *nodes[kArgs];
    uint8_t argc;
    // Product of the constant counts of the loops with a numeric count around the call.
    double calls;
    // True when a loop whose count depends on a size surrounds the call.
    bool per_choice;
    // Whether a condition stands between the function's entry and the call.
    bool guarded;
    // Product of the iteration bounds of every loop around the call.
    Bound multiplier;
};

struct Variable {
    const char *name;
    // The latest value assigned; a new assignment overwrites it in place.
    Value value;
};

struct Note {
    // Names the part of the model that made the note (loop, call, recursion); notes replace the
    // estimator's explanations in replace_explanations.
    const char *source;
    ComplexityClass complexity;
    int line;
    Text text;
};

struct LoopFrame {
    // The loop this frame is for.
    const VarnelNode *node;
    // The loop variable shape_of read; null when none was found.
    const char *var;
    Bound iterations;
    // Cost of inner loops spread over this loop, added once to its total rather than per pass.
    Bound amortised;
    // The pass count when it is a plain number; used by loop_multiplier only while symbolic is
    // false.
    double constant_count;
    bool symbolic;
    // The heaviest inner loop: its derivation and class.
    Text chain;
    ComplexityClass chain_class;
    // The heaviest call of the body.
    const char *call;
    ComplexityClass call_class;
    // The printed bound of call, for the derivation text.
    char call_bound[96];
    // The enclosing loop's frame; null for an outermost loop.
    LoopFrame *parent;
};

struct File;

// Scratch state for evaluating one function; a single instance serves every function and evaluate
// resets its counts first.
struct Evaluation {
    File *file;
    Function *fn;
    Variable env[kEnv];
    size_t env_count;
    Site sites[kSites];
    size_t site_count;
    // The innermost loop around the point being evaluated.
    LoopFrame *frame;
    int loop_depth;
    // Counts the conditions and loop bodies around the point; a recursive call met while it is
    // positive counts as guarded.
    int guard;
    Note notes[kNotes];
    size_t note_count;
    const char *unknown_callees[kUnknownCallees];
    size_t unknown_callee_count;
    // Assumptions made; each lowers the confidence evaluate gives.
    size_t assumptions;
    // A part was assumed rather than derived; confidence then falls to 0.6.
    bool guessed;
    bool unknown_progress;
    // Set by out_of_stack and kept for the rest of the function.
    bool too_deep;
    Text warnings[4];
    size_t warning_count;
    NameTable names;
};

// State of one derive_costs call; every allocation comes from arena.
struct File {
    Function *functions;
    size_t count;
    // Indexes of functions sorted by name, for call lookups.
    uint32_t *by_name;
    size_t name_count;
    const Declarations *declarations;
    const VarnelNode *globals_root;
    // One loop frame per nesting depth, shared by every function of the file.
    LoopFrame **frames;
    size_t frame_count;
    size_t frame_capacity;
    // Where the stack stood when the model began, and how much it may use.
    uintptr_t stack_base;
    size_t stack_budget;
    Arena arena;
    // Set on any allocation failure; derive_costs returns its negation.
    bool failed;
};

// Whether the walk has used up the stack it may use; what lies deeper is
// then not costed, and the function says so.
bool out_of_stack(Evaluation &ev) {
    // The distance between a local's address and stack_base is the stack used since the model
    // began; the absolute difference works whichever way the stack grows.
    char here = 0;
    auto at = reinterpret_cast<uintptr_t>(&here);
    uintptr_t base = ev.file->stack_base;
    size_t used = base > at ? base - at : at - base;
    if (used <= ev.file->stack_budget) return false;
    // too_deep stays set for the function, so evaluate adds a note that the innermost constructs
    // were not costed.
    ev.too_deep = true;
    return true;
}

// The format attribute lets the compiler check arguments against the format string.
void add_note(Evaluation &ev, const char *source, ComplexityClass c, int line, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

void add_note(Evaluation &ev, const char *source, ComplexityClass c, int line, const char *format, ...) {
    // Past kNotes, notes are dropped rather than overwriting older ones.
    if (ev.note_count == kNotes) return;
    Note &note = ev.notes[ev.note_count++];
    note.source = source;
    note.complexity = c;
    note.line = line;
    // Formatted in a larger buffer first, then cut to fit the note's text with format_cut.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    format_cut(note.text, sizeof note.text, "%s", text);
}

void add_warning(Evaluation &ev, const char *text) {
    // Only four warnings per function are kept.
    if (ev.warning_count == 4) return;
    format_cut(ev.warnings[ev.warning_count++], sizeof(Text), "%s", text);
}

// Drops the parentheses around a text that is one parenthesised size.
void strip_parentheses(char *text) {
    // Example: "(n - m)" becomes "n - m", while "(a) + (b)" stays because the first parenthesis
    // closes before the end.
    size_t length = std::strlen(text);
    if (length < 2 || text[0] != '(' || text[length - 1] != ')') return;
    int depth = 0;
    for (size_t i = 0; i < length; i++) {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        if (depth == 0 && i + 1 < length) return;
    }
    std::memmove(text, text + 1, length - 2);
    text[length - 2] = '\0';
}

// Appends suffix to the text in buffer, cut to fit.
void append_cut(char *buffer, size_t size, const char *suffix) {
    // Nothing is appended when the buffer is already full.
    size_t used = std::strlen(buffer);
    if (used + 1 < size) format_cut(buffer + used, size - used, "%s", suffix);
}

void print_bound(Evaluation &ev, const Bound &bound, char *out, size_t room) {
    // The names must belong to the function being evaluated, since a bound's sizes are indexes
    // into its table.
    fill_names(*ev.fn, ev.names);
    bound_print(bound, ev.names.view(), out, room);
    strip_parentheses(out);
}

// ---- Reading expressions ----------------------------------------------------

bool is_identifier(const VarnelNode *node, const char *name = nullptr) {
    // With name null any identifier matches.
    return node != nullptr && node->type == NODE_IDENTIFIER && node->identifier.name != nullptr &&
           (name == nullptr || std::strcmp(node->identifier.name, name) == 0);
}

bool op_is(const VarnelNode *node, const char *op) {
    // Matches assignments too, so op_is(node, "+=") finds compound assignments.
    return node != nullptr && (node->type == NODE_BINARY_OP || node->type == NODE_ASSIGNMENT) &&
           node->binary.op != nullptr && std::strcmp(node->binary.op, op) == 0;
}

bool unary_is(const VarnelNode *node, const char *op) {
    return node != nullptr && node->type == NODE_UNARY_OP && node->unary.op != nullptr &&
           std::strcmp(node->unary.op, op) == 0;
}

// Whether the identifier name appears anywhere in node.
bool mentions(const VarnelNode *node, const char *name) {
    // Searches the whole subtree, without a depth limit.
    if (node == nullptr) return false;
    if (is_identifier(node, name)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found && mentions(child, name)) found = true;
    });
    return found;
}

// Integer literals, negated ones and casts of them count; floating literals and named constants do
// not.
bool literal_value(const VarnelNode *node, double *value) {
    if (node == nullptr) return false;
    if (node->type == NODE_INT_LITERAL) {
        *value = static_cast<double>(node->int_literal.value);
        return true;
    }
    if (node->type == NODE_UNARY_OP && unary_is(node, "-") && literal_value(node->unary.operand, value)) {
        *value = -*value;
        return true;
    }
    if (node->type == NODE_CAST) return literal_value(node->pair.second, value);
    return false;
}

// The identifier at the root of a member access, subscript or dereference.
const char *root_name(const VarnelNode *node) {
    // Follows object, array, operand, cast target or left operand, so p->next[i], *p, (T)p and p +
    // k all lead to p; at most 32 steps are taken.
    for (int steps = 0; node != nullptr && steps < 32; steps++) {
        switch (node->type) {
            case NODE_IDENTIFIER:
                return node->identifier.name;
            case NODE_MEMBER_ACCESS:
                node = node->member.object;
                break;
            case NODE_SUBSCRIPT:
                node = node->subscript.array;
                break;
            case NODE_UNARY_OP:
                node = node->unary.operand;
                break;
            case NODE_CAST:
                node = node->pair.second;
                break;
            case NODE_BINARY_OP:
                node = node->binary.left;
                break;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

// How tightly an operator binds, for printing; 100 for what is not one.
int precedence(const VarnelNode *node) {
    // Levels follow C's binary operators; assignments and unlisted operators get 1, and anything
    // that is no operator gets 100 so it is never wrapped in parentheses.
    if (node == nullptr || (node->type != NODE_BINARY_OP && node->type != NODE_ASSIGNMENT)) return 100;
    if (node->type == NODE_ASSIGNMENT || node->binary.op == nullptr) return 1;
    std::string_view op = node->binary.op;
    constexpr std::pair<std::string_view, int> kLevels[] = {
        {"*", 13}, {"/", 13}, {"%", 13}, {"+", 12}, {"-", 12}, {"<<", 11}, {">>", 11}, {"<", 10}, {"<=", 10},
        {">", 10}, {">=", 10}, {"==", 9}, {"!=", 9}, {"&", 8}, {"^", 7}, {"|", 6}, {"&&", 5}, {"||", 4}};
    for (const auto &[text, level] : kLevels) {
        if (op == text) return level;
    }
    return 1;
}

// A short rendering of an expression for explanations.
void print_expr(const VarnelNode *node, char *out, size_t room, int depth = 0) {
    // Past depth 6 the text is left empty; literals other than integers print as fixed
    // placeholders and calls as name(...).
    if (room == 0) return;
    out[0] = '\0';
    if (node == nullptr || depth > 6) return;
    char a[96];
    char b[96];
    switch (node->type) {
        case NODE_IDENTIFIER:
            format_cut(out, room, "%s", node->identifier.name != nullptr ? node->identifier.name : "?");
            return;
        case NODE_INT_LITERAL:
            format_cut(out, room, "%lld", static_cast<long long>(node->int_literal.value));
            return;
        case NODE_CHAR_LITERAL:
            format_cut(out, room, "'c'");
            return;
        case NODE_STRING_LITERAL:
            format_cut(out, room, "\"...\"");
            return;
        case NODE_SIZEOF:
            format_cut(out, room, "sizeof(...)");
            return;
        case NODE_BINARY_OP:
        case NODE_ASSIGNMENT: {
            print_expr(node->binary.left, a, sizeof a, depth + 1);
            print_expr(node->binary.right, b, sizeof b, depth + 1);
            // Operands that bind less tightly than their operator keep
            // their parentheses.
            int own = precedence(node);
            auto grouped_left = [own](const VarnelNode *n) { return precedence(n) < own; };
            // On the right an operand of equal level also keeps its parentheses for -, / and %,
            // which do not associate: a - (b - c) keeps them, a + b + c needs none.
            auto grouped_right = [own, node](const VarnelNode *n) {
                return precedence(n) < own ||
                       (precedence(n) == own && (op_is(node, "-") || op_is(node, "/") || op_is(node, "%")));
            };
            const char *lo = grouped_left(node->binary.left) ? "(" : "";
            const char *lc = grouped_left(node->binary.left) ? ")" : "";
            const char *ro = grouped_right(node->binary.right) ? "(" : "";
            const char *rc = grouped_right(node->binary.right) ? ")" : "";
            format_cut(out, room, "%s%s%s %s %s%s%s", lo, a, lc, node->binary.op != nullptr ? node->binary.op : "?", ro,
                       b, rc);
            return;
        }
        case NODE_UNARY_OP:
            print_expr(node->unary.operand, a, sizeof a, depth + 1);
            format_cut(out, room, "%s%s", node->unary.op != nullptr ? node->unary.op : "", a);
            return;
        case NODE_CALL:
            format_cut(out, room, "%s(...)", node->call.name != nullptr ? node->call.name : "?");
            return;
        case NODE_SUBSCRIPT:
            print_expr(node->subscript.array, a, sizeof a, depth + 1);
            print_expr(node->subscript.index, b, sizeof b, depth + 1);
            format_cut(out, room, "%s[%s]", a, b);
            return;
        case NODE_MEMBER_ACCESS:
            print_expr(node->member.object, a, sizeof a, depth + 1);
            format_cut(out, room, "%s->%s", a, node->member.field != nullptr ? node->member.field : "?");
            return;
        case NODE_CAST:
            // A cast prints as its operand.
            print_expr(node->pair.second, out, room, depth + 1);
            return;
        default:
            format_cut(out, room, "...");
            return;
    }
}

// True when the name has at least one capital letter and no lower-case one: "N_MAX" is, "_1" is
// not.
bool uppercase_name(const char *name) {
    bool letter = false;
    for (const char *p = name; *p != '\0'; p++) {
        if (std::islower(static_cast<unsigned char>(*p))) return false;
        if (std::isupper(static_cast<unsigned char>(*p))) letter = true;
    }
    return letter;
}

Variable *find_variable(Evaluation &ev, const char *name) {
    // Searched from the newest entry.
    for (size_t i = ev.env_count; i-- > 0;) {
        if (std::strcmp(ev.env[i].name, name) == 0) return &ev.env[i];
    }
    return nullptr;
}

void set_variable(Evaluation &ev, const char *name, const Value &value) {
    if (name == nullptr) return;
    Variable *at = find_variable(ev, name);
    if (at == nullptr) {
        // A full table drops the new name, so later reads of it fall through to parameters,
        // constants or a fresh atom.
        if (ev.env_count == kEnv) return;
        at = &ev.env[ev.env_count++];
        at->name = name;
    }
    at->value = value;
}

// Sets index to the parameter's position when asked.
const Parameter *parameter_named(const Function &fn, const char *name, size_t *index = nullptr) {
    if (fn.signature == nullptr || name == nullptr) return nullptr;
    for (size_t i = 0; i < fn.signature->count; i++) {
        const Parameter &p = fn.signature->params[i];
        if (p.name != nullptr && std::strcmp(p.name, name) == 0) {
            if (index != nullptr) *index = i;
            return &p;
        }
    }
    return nullptr;
}

// A value standing for what the named variable holds when nothing better is
// known about it.
Value named_value(Evaluation &ev, const char *name, bool pointer) {
    // A pointer gets a size atom, |p|; anything else a value atom. Interning returns the same atom
    // for the same name and kind.
    return Value::of(Form::of_atom(intern_atom(*ev.fn, name, pointer ? AtomKind::size : AtomKind::value)));
}

// Declared constants and all-caps names both count as constants and set assumed.
bool is_constant_name(Evaluation &ev, const char *name, bool *assumed) {
    if (ev.file->declarations->is_constant(name)) {
        *assumed = true;
        return true;
    }
    if (uppercase_name(name)) {
        *assumed = true;
        return true;
    }
    return false;
}

Value value_of(Evaluation &ev, const VarnelNode *node, int depth = 0);

Value identifier_value(Evaluation &ev, const char *name) {
    // Lookup order: an assigned variable, then a parameter, then a constant, then a fresh value
    // atom for globals and locals of unknown value.
    if (Variable *v = find_variable(ev, name)) return v->value;
    if (const Parameter *p = parameter_named(*ev.fn, name)) return named_value(ev, p->name, p->pointer);
    bool assumed = false;
    // Constants read as 1, so a loop up to a constant bound counts as constant work.
    if (is_constant_name(ev, name, &assumed)) return Value::of(Form::of_constant(1));
    return named_value(ev, name, false);
}

Value value_of(Evaluation &ev, const VarnelNode *node, int depth) {
    // Nesting past 24 levels reads as unknown.
    if (node == nullptr || depth > 24) return Value::invalid();
    double literal = 0;
    if (literal_value(node, &literal)) return Value::of(Form::of_constant(literal));
    switch (node->type) {
        case NODE_CHAR_LITERAL:
        case NODE_SIZEOF:
        case NODE_STRING_LITERAL:
        case NODE_FLOAT_LITERAL:
            // These read as 1, a value that does not depend on any input size.
            return Value::of(Form::of_constant(1));
        case NODE_IDENTIFIER:
            return node->identifier.name != nullptr ? identifier_value(ev, node->identifier.name) : Value::invalid();
        case NODE_CAST:
            return value_of(ev, node->pair.second, depth + 1);
        case NODE_ASSIGNMENT:
            // An assignment's value is what it assigns.
            return value_of(ev, node->binary.right, depth + 1);
        case NODE_UNARY_OP:
            if (unary_is(node, "-")) return value_scale(value_of(ev, node->unary.operand, depth + 1), -1);
            // Increments and decrements read as their operand; the step is not applied here.
            if (unary_is(node, "++") || unary_is(node, "--") || unary_is(node, "+")) {
                return value_of(ev, node->unary.operand, depth + 1);
            }
            return Value::invalid();
        case NODE_MEMBER_ACCESS: {
            // A field of a structure: its size stands for the structure's.
            const char *root = root_name(node);
            return root != nullptr ? named_value(ev, root, true) : Value::invalid();
        }
        case NODE_CALL:
            // strlen(s) reads as the size of s, |s|.
            if (text_equals(node->call.name, "strlen") && node->call.args.count == 1) {
                return value_of(ev, node->call.args.items[0], depth + 1);
            }
            return Value::invalid();
        case NODE_BINARY_OP: {
            const char *op = node->binary.op != nullptr ? node->binary.op : "";
            Value left = value_of(ev, node->binary.left, depth + 1);
            Value right = value_of(ev, node->binary.right, depth + 1);
            double c = 0;
            bool right_constant = literal_value(node->binary.right, &c);
            if (std::strcmp(op, "+") == 0 || std::strcmp(op, "-") == 0) {
                double sign = op[0] == '+' ? 1 : -1;
                // Pointer arithmetic: p + k leaves k fewer elements ahead.
                auto has_size = [&ev](const Value &v) {
                    // Only the upper end is checked for size atoms.
                    for (uint8_t i = 0; v.hi.valid && i < v.hi.count; i++) {
                        if (ev.fn->atoms[v.hi.parts[i].atom].kind == AtomKind::size) return true;
                    }
                    return false;
                };
                // Example: s + 1, 1 + s and s - 1 all read as |s| - 1; p - q with both sides sizes
                // falls to plain subtraction.
                if (has_size(left) && !has_size(right)) return value_add(left, right, -1);
                if (has_size(right) && !has_size(left) && sign > 0) return value_add(right, left, -1);
                return value_add(left, right, sign);
            }
            if (std::strcmp(op, "*") == 0) {
                double k = 0;
                // Only a product with a literal stays linear; x * y is unknown.
                if (right_constant) return value_scale(left, c);
                if (literal_value(node->binary.left, &k)) return value_scale(right, k);
                return Value::invalid();
            }
            // Division by a literal scales by its reciprocal, so n / 2 reads as 0.5 n; a zero
            // divisor gives unknown.
            if (std::strcmp(op, "/") == 0 && right_constant && std::fabs(c) > kEpsilon) return value_scale(left, 1 / c);
            // A right shift by c scales by 2^-c, so n >> 1 reads as 0.5 n, for c from 0 to 61.
            if (std::strcmp(op, ">>") == 0 && right_constant && c >= 0 && c < 62) {
                return value_scale(left, 1 / std::ldexp(1.0, static_cast<int>(c)));
            }
            if (std::strcmp(op, "<<") == 0 && right_constant && c >= 0 && c < 62) {
                return value_scale(left, std::ldexp(1.0, static_cast<int>(c)));
            }
            // x % m lies between 0 and the upper end of m, whatever x is.
            if (std::strcmp(op, "%") == 0 && right.valid()) return Value{Form::of_constant(0), right.hi};
            return Value::invalid();
        }
        default:
            return Value::invalid();
    }
}

// The size measured by the upper end of a value; constant when it has no
// atoms.
Bound size_bound(Evaluation &ev, const Form &form, double poly = 1.0, uint8_t log = 0) {
    // -1 is a constant form; -2 an invalid form or a full size table, which makes the bound
    // unknown.
    int size = intern_size(*ev.fn, form);
    if (size == -1) return Bound::constant();
    if (size < 0) return Bound::of_unknown();
    return Bound::of_size(static_cast<uint16_t>(size), poly, log);
}

// The size of an expression used as a bound or an argument.
Bound expression_size(Evaluation &ev, const VarnelNode *node, int depth = 0) {
    if (node == nullptr || depth > 16) return Bound::constant();
    // A linear value decides when there is one: its upper end is the size.
    Value v = value_of(ev, node);
    if (v.valid()) return size_bound(ev, v.hi);
    // Otherwise the expression is taken apart, starting with products, whose operand sizes
    // multiply.
    if (op_is(node, "*")) {
        Bound left = expression_size(ev, node->binary.left, depth + 1);
        Bound right = expression_size(ev, node->binary.right, depth + 1);
        return bound_multiply(left, right);
    }
    if (op_is(node, "/") || op_is(node, ">>") || op_is(node, "-") || op_is(node, "+")) {
        Bound left = expression_size(ev, node->binary.left, depth + 1);
        // For /, >> and - only the left operand's size is kept; + adds both.
        Bound right = op_is(node, "+") ? expression_size(ev, node->binary.right, depth + 1) : Bound::zero();
        return bound_add(left, right);
    }
    // x % m is bounded by the size of m.
    if (op_is(node, "%")) return expression_size(ev, node->binary.right, depth + 1);
    if (node->type == NODE_CAST) return expression_size(ev, node->pair.second, depth + 1);
    double base = 0;
    // 1 << e counts as a power only with a literal on the left; pow(b, e) only with a literal b of
    // at least 2.
    bool power = op_is(node, "<<") && literal_value(node->binary.left, &base);
    const VarnelNode *exponent = power ? node->binary.right : nullptr;
    if (node->type == NODE_CALL && text_equals(node->call.name, "pow") && node->call.args.count == 2 &&
        literal_value(node->call.args.items[0], &base)) {
        exponent = node->call.args.items[1];
        power = base >= 2;
    }
    if (power) {
        // 1 << n, pow(2, n): exponential in the size of the exponent.
        Bound e = expression_size(ev, exponent, depth + 1);
        // A constant exponent makes the power constant.
        if (e.is_constant()) return Bound::constant();
        Bound result = Bound::constant();
        result.terms[0].growth = Growth::exponential;
        result.terms[0].base = 2;
        // The growth is in the first size of the exponent's bound, size 0 when it has none.
        result.terms[0].growth_size = e.count > 0 && e.terms[0].count > 0 ? e.terms[0].powers[0].size : 0;
        return result;
    }
    const char *root = root_name(node);
    // An unreadable expression falls back to its root variable, read as a size when reached
    // through a member, subscript or dereference.
    if (root != nullptr) return size_bound(ev, named_value(ev, root, node->type != NODE_IDENTIFIER).hi);
    // With no root at all, the generic value atom "n" is used.
    return size_bound(ev, named_value(ev, "n", false).hi);
}

// ---- Calls ----------------------------------------------------------------

int find_function(const File &file, const char *name) {
    // A lower-bound binary search over the first name_count entries of by_name, one per name, so a
    // name defined twice resolves to its first definition.
    if (name == nullptr) return -1;
    size_t low = 0;
    size_t high = file.name_count;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (std::strcmp(file.functions[file.by_name[mid]].name, name) < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < file.name_count && std::strcmp(file.functions[file.by_name[low]].name, name) == 0
               ? static_cast<int>(file.by_name[low])
               : -1;
}

// The callee's bound with its sizes written in the caller's: each size of
// the callee is a linear form over its atoms, and each atom takes the value
// of the argument (or global) it stands for.
Bound substitute(Evaluation &ev, const Function &callee, const VarnelNode *call) {
    // Example: a callee f(int m) whose bound is m^2 over size m, called as f(2 * k): m takes the
    // value 2k, which normalises to the caller's size k, so the call costs k^2 in the caller.
    int mapped[kSizes];
    for (uint8_t s = 0; s < callee.size_count; s++) {
        const Form &size = callee.sizes[s];
        Form total = Form::of_constant(0);
        for (uint8_t i = 0; i < size.count && total.valid; i++) {
            const Atom &atom = callee.atoms[size.parts[i].atom];
            double coef = size.parts[i].coef;
            size_t index = 0;
            Value v;
            // A parameter atom takes the matching argument's value; an unreadable argument falls
            // back to its root variable, and a missing argument or an atom that is no parameter (a
            // global) to the caller's atom of the same name.
            if (parameter_named(callee, atom.name, &index) != nullptr) {
                if (index < call->call.args.count) {
                    v = value_of(ev, call->call.args.items[index]);
                    if (!v.valid()) {
                        const char *root = root_name(call->call.args.items[index]);
                        v = named_value(ev, root != nullptr ? root : atom.name, atom.kind == AtomKind::size);
                    }
                } else {
                    v = named_value(ev, atom.name, atom.kind == AtomKind::size);
                }
            } else {
                v = named_value(ev, atom.name, atom.kind == AtomKind::size);
            }
            // Positive coefficients take the argument's upper end and negative ones its lower end,
            // so the mapped size is an upper bound. Example: size hi - lo called with lo = 0 and
            // hi = n maps to n.
            total = combine(total, coef > 0 ? v.hi : v.lo, coef);
        }
        mapped[s] = intern_size(*ev.fn, total);
    }
    Bound result;
    result.unknown = callee.bound.unknown;
    for (uint8_t t = 0; t < callee.bound.count; t++) {
        const Term &term = callee.bound.terms[t];
        Bound product = Bound::constant();
        for (uint8_t p = 0; p < term.count; p++) {
            const Power &power = term.powers[p];
            int to = power.size < callee.size_count ? mapped[power.size] : -2;
            // A size that maps to a constant drops out of the product.
            if (to == -1) continue;
            // A size that cannot be mapped marks the product unknown but keeps its other factors.
            if (to < 0) {
                product.unknown = true;
                continue;
            }
            product = bound_multiply(product, Bound::of_size(static_cast<uint16_t>(to), power.poly, power.log));
        }
        // Exponential and other growth factors move their growth size the same way; one mapping to
        // a constant drops the factor.
        if (term.growth != Growth::polynomial) {
            int to = term.growth_size < callee.size_count ? mapped[term.growth_size] : -2;
            if (to >= 0) {
                Bound growth = Bound::constant();
                growth.terms[0].growth = term.growth;
                growth.terms[0].base = term.base;
                growth.terms[0].growth_size = static_cast<uint16_t>(to);
                product = bound_multiply(product, growth);
            } else if (to == -2) {
                product.unknown = true;
            }
        }
        // The mapped terms are summed, giving the callee's bound in the caller's sizes term by
        // term.
        result = bound_add(result, product);
    }
    return result;
}

Bound library_cost(Evaluation &ev, const c_library::LibraryCall &lib, const VarnelNode *call) {
    // An argument past the end costs nothing.
    auto arg = [&](int index) -> Bound {
        if (index < 0 || static_cast<size_t>(index) >= call->call.args.count) return Bound::constant();
        return expression_size(ev, call->call.args.items[index]);
    };
    switch (lib.cost) {
        case c_library::CallCost::constant:
            return Bound::constant();
        case c_library::CallCost::linear:
            return arg(lib.first);
        case c_library::CallCost::linear_sum: {
            // Sizes are numbered in the order they are met: the arguments
            // are read in order.
            Bound first = arg(lib.first);
            Bound second = arg(lib.second);
            return bound_add(first, second);
        }
        case c_library::CallCost::product: {
            Bound first = arg(lib.first);
            Bound second = arg(lib.second);
            return bound_multiply(first, second);
        }
        // Each power of the first argument's size gains one log factor, so sorting a costs |a| log
        // |a|.
        case c_library::CallCost::n_log_n: {
            Bound n = arg(lib.first);
            Bound result = n;
            for (uint8_t i = 0; i < result.count; i++) {
                for (uint8_t p = 0; p < result.terms[i].count; p++) result.terms[i].powers[p].log++;
            }
            return result;
        }
        case c_library::CallCost::logarithmic: {
            // Each power is replaced by one log of its size.
            Bound result = arg(lib.first);
            for (uint8_t i = 0; i < result.count; i++) {
                for (uint8_t p = 0; p < result.terms[i].count; p++) {
                    result.terms[i].powers[p].poly = 0;
                    result.terms[i].powers[p].log = 1;
                }
            }
            return result;
        }
    }
    return Bound::constant();
}

void note_unknown_callee(Evaluation &ev, const char *name) {
    // Each name is kept once; names past the cap are dropped, though the final note says others
    // exist.
    for (size_t i = 0; i < ev.unknown_callee_count; i++) {
        if (std::strcmp(ev.unknown_callees[i], name) == 0) return;
    }
    if (ev.unknown_callee_count < kUnknownCallees) ev.unknown_callees[ev.unknown_callee_count++] = name;
}

void eval_expr(Evaluation &ev, const VarnelNode *node, Cost &out, int depth);

// The product of the iterations of the loops around the current point.
Bound loop_multiplier(const Evaluation &ev, double *constant, bool *symbolic) {
    // Example: inside for (i = 0; i < 3; i++) inside for (j = 0; j < n; j++), the product is n
    // since the numeric loop's bound is constant, constant is 3, and symbolic is true because of
    // the outer loop.
    Bound product = Bound::constant();
    *constant = 1;
    *symbolic = false;
    for (const LoopFrame *f = ev.frame; f != nullptr; f = f->parent) {
        product = bound_multiply(product, f->iterations);
        if (f->symbolic) {
            *symbolic = true;
        } else {
            *constant *= f->constant_count;
        }
    }
    return product;
}

void eval_call(Evaluation &ev, const VarnelNode *node, Cost &out, int depth) {
    // Arguments are costed first, so calls nested in them count as work of this call's caller.
    for (size_t i = 0; i < node->call.args.count; i++) eval_expr(ev, node->call.args.items[i], out, depth + 1);
    const char *name = node->call.name;
    if (name == nullptr) return;
    // A definition's own name is itself, whichever definition of the name
    // the others see.
    int index = std::strcmp(name, ev.fn->name) == 0 ? static_cast<int>(ev.fn - ev.file->functions)
                                                    : find_function(*ev.file, name);
    Bound cost = Bound::constant();
    if (index >= 0) {
        Function &callee = ev.file->functions[index];
        // A callee in the caller's component belongs to the same recursion: the call is recorded
        // as a site for solve_recursion and adds no cost here.
        if (callee.component == ev.fn->component) {
            // Past kSites the call is only counted.
            if (ev.site_count == kSites) {
                out.calls.extra++;
                return;
            }
            Site &site = ev.sites[ev.site_count];
            site.callee = static_cast<uint32_t>(index);
            site.argc = static_cast<uint8_t>(node->call.args.count < kArgs ? node->call.args.count : kArgs);
            for (uint8_t i = 0; i < site.argc; i++) {
                site.nodes[i] = node->call.args.items[i];
                // Argument values are read now, while loop variables still hold their loop ranges.
                site.args[i] = value_of(ev, node->call.args.items[i]);
            }
            site.multiplier = loop_multiplier(ev, &site.calls, &site.per_choice);
            // Any condition or loop around the call counts as a guard; evaluate uses this to
            // recognise a base case.
            site.guarded = ev.guard > 0 || ev.loop_depth > 0;
            Calls one;
            one.sites[0] = static_cast<uint8_t>(ev.site_count++);
            one.count = 1;
            out.calls.add(one);
            return;
        }
        // Components are evaluated callees first, so a callee outside the caller's component is
        // normally done; one that is not costs O(1).
        cost = callee.done ? substitute(ev, callee, node) : Bound::constant();
    } else if (const c_library::LibraryCall *lib = c_library::find_call_cost(name)) {
        cost = library_cost(ev, *lib, node);
    } else {
        // Unknown callees cost O(1) and are named in a note by evaluate.
        note_unknown_callee(ev, name);
    }
    ComplexityClass c = bound_class(cost);
    // The heaviest call inside the current loop feeds that loop's derivation text.
    if (ev.frame != nullptr && complexity_class_rank(c) > complexity_class_rank(ev.frame->call_class)) {
        ev.frame->call = name;
        ev.frame->call_class = c;
        print_bound(ev, cost, ev.frame->call_bound, sizeof ev.frame->call_bound);
    }
    // Outside loops a call of non-constant cost gets its own note; inside a loop the loop's note
    // covers it.
    if (ev.frame == nullptr && !cost.is_constant()) {
        char text[96];
        print_bound(ev, cost, text, sizeof text);
        add_note(ev, "call", c, node->start_line, "Call to '%s' costs O(%s) -> %s", name, text,
                 complexity_class_to_string(c));
    }
    out.bound = bound_add(out.bound, cost);
}

void eval_stmt(Evaluation &ev, const VarnelNode *node, Cost &out, int depth);

// The larger of two exclusive sets of recursive calls.
void add_exclusive(Cost &out, const Cost &a, const Cost &b) {
    // Example: one branch with two recursive calls and one with none keeps the two calls, as only
    // one branch runs per call; the work of both is added as an upper bound.
    out.bound = bound_add(out.bound, bound_add(a.bound, b.bound));
    out.calls.add(a.calls.total() >= b.calls.total() ? a.calls : b.calls);
}

// A condition and two exclusive branches (if/else, ?:): the work of both
// counts, the recursive calls of the larger branch only.
void eval_branches(Evaluation &ev, const VarnelNode *condition, const VarnelNode *first, const VarnelNode *second,
                   Cost &out, int depth) {
    // The condition always runs, so its cost goes straight to out; the branches are costed under a
    // guard.
    eval_expr(ev, condition, out, depth + 1);
    Cost a;
    Cost b;
    ev.guard++;
    eval_stmt(ev, first, a, depth + 1);
    eval_stmt(ev, second, b, depth + 1);
    ev.guard--;
    add_exclusive(out, a, b);
}

void eval_expr(Evaluation &ev, const VarnelNode *node, Cost &out, int depth) {
    // Past 600 levels or the stack budget, the subtree is not costed.
    if (node == nullptr || depth > 600 || out_of_stack(ev)) return;
    switch (node->type) {
        case NODE_CALL:
            eval_call(ev, node, out, depth);
            return;
        case NODE_TERNARY:
            eval_branches(ev, node->ternary.first, node->ternary.second, node->ternary.third, out, depth);
            return;
        case NODE_ASSIGNMENT:
            // The right side is evaluated first, as its value is what the left side receives.
            eval_expr(ev, node->binary.right, out, depth + 1);
            eval_expr(ev, node->binary.left, out, depth + 1);
            // A plain assignment to a name records its new value, or a fresh atom when the value
            // is not linear, so later reads see the change.
            if (is_identifier(node->binary.left) && op_is(node, "=")) {
                Value v = value_of(ev, node->binary.right);
                set_variable(ev, node->binary.left->identifier.name,
                             v.valid() ? v : named_value(ev, node->binary.left->identifier.name, false));
            } else if (is_identifier(node->binary.left) && !op_is(node, "=") &&
                       (ev.frame == nullptr || !text_equals(ev.frame->var, node->binary.left->identifier.name))) {
                // sum += x: no longer the value it started with.
                const char *name = node->binary.left->identifier.name;
                // The loop's own variable is left alone, keeping the range eval_loop gave it.
                set_variable(ev, name, named_value(ev, name, false));
            }
            return;
        case NODE_BINARY_OP:
            // The right side of && or || runs only on some passes, so recursive calls there count
            // as guarded.
            if (op_is(node, "&&") || op_is(node, "||")) {
                eval_expr(ev, node->binary.left, out, depth + 1);
                ev.guard++;
                eval_expr(ev, node->binary.right, out, depth + 1);
                ev.guard--;
                return;
            }
            break;
        case NODE_VARIABLE_DECL:
            eval_expr(ev, node->decl.init, out, depth + 1);
            if (node->decl.name != nullptr) {
                // A declaration without a readable initialiser gets a fresh value atom, so later
                // uses of the name still have a value.
                Value v = node->decl.init != nullptr ? value_of(ev, node->decl.init) : Value::invalid();
                bool pointer = node->decl.init != nullptr && node->decl.init->type != NODE_INT_LITERAL &&
                               v.valid() && v.hi.count > 0 &&
                               ev.fn->atoms[v.hi.parts[0].atom].kind == AtomKind::size;
                set_variable(ev, node->decl.name, v.valid() ? v : named_value(ev, node->decl.name, pointer));
            }
            return;
        default:
            break;
    }
    // Loops, blocks and ifs met inside an expression go to eval_stmt so they are costed as
    // statements.
    if (varnel_node_is_loop(node->type) || node->type == NODE_BLOCK || node->type == NODE_IF) {
        eval_stmt(ev, node, out, depth + 1);
        return;
    }
    // Any other node adds nothing itself; each of its children is costed.
    for_each_child(node, [&](const VarnelNode *child) { eval_expr(ev, child, out, depth + 1); });
}

// ---- Loops ----------------------------------------------------------------

enum class Step : uint8_t { inc, dec, mul, div, chase, bisect, jump, recompute };

struct Progress {
    // Which kinds of step the loop applies to var, seen being indexed by Step's eight members, and
    // how many updates were found.
    const char *var;
    bool seen[8];
    int count;
};

bool has(const Progress &p, Step s) { return p.seen[static_cast<int>(s)]; }

// How the value of an expression relates to var: identity (var itself),
// a step, a scaling, or none of those.
enum class Shape : uint8_t { identity, inc, dec, mul, div, chase, bisect, jump, recompute };

// identity and jump both map to jump: neither moves var towards a bound.
Step step_of(Shape shape) {
    switch (shape) {
        case Shape::inc: return Step::inc;
        case Shape::dec: return Step::dec;
        case Shape::mul: return Step::mul;
        case Shape::div: return Step::div;
        case Shape::chase: return Step::chase;
        case Shape::bisect: return Step::bisect;
        case Shape::recompute: return Step::recompute;
        default: return Step::jump;
    }
}

Shape shape_of_expr(const VarnelNode *e, const char *var, const VarnelNode *scope, int depth);

// Gathers up to two distinct identifier names into seen and returns how many there are; the search
// stops once two are known.
size_t count_identifiers(const VarnelNode *e, const char **seen, size_t count, int depth = 0) {
    if (e == nullptr || depth > 16 || count >= 2) return count;
    if (is_identifier(e)) {
        for (size_t i = 0; i < count; i++) {
            if (std::strcmp(seen[i], e->identifier.name) == 0) return count;
        }
        seen[count++] = e->identifier.name;
        return count;
    }
    for_each_child(e, [&](const VarnelNode *c) { count = count_identifiers(c, seen, count, depth + 1); });
    return count;
}

// A midpoint: a halving of a sum or difference of two variables.
bool midpoint(const VarnelNode *e, int depth = 0) {
    // Examples: (lo + hi) / 2 and lo + (hi - lo) / 2 both count, the second through its right
    // operand; n / 2 does not, having one name.
    if (e == nullptr || depth > 8) return false;
    if (op_is(e, "/") || op_is(e, ">>")) {
        const char *seen[2];
        return count_identifiers(e->binary.left, seen, 0) >= 2;
    }
    if (e->type == NODE_BINARY_OP) return midpoint(e->binary.left, depth + 1) || midpoint(e->binary.right, depth + 1);
    if (e->type == NODE_CAST) return midpoint(e->pair.second, depth + 1);
    return false;
}

// The shapes of what the loop assigns to the variable name: its
// definitions and steps inside scope, each read against var.
Shape shape_through(const char *name, const char *var, const VarnelNode *scope, int depth) {
    // Example: with int t = i; t++; i = t;, the declaration reads as identity with i and the
    // increment as inc, so i = t is a step upward.
    Shape result = Shape::jump;
    bool seen_identity = false;
    auto merge = [&](Shape s) {
        if (s == Shape::identity) {
            seen_identity = true;
        } else if (s != Shape::jump &&
                   (result == Shape::jump || s == Shape::mul || s == Shape::div || s == Shape::bisect)) {
            // Multiplicative shapes override an earlier one; otherwise the first non-jump shape
            // found is kept.
            result = s;
        }
    };
    auto visit = [&](auto &self, const VarnelNode *n, int level) -> void {
        if (n == nullptr || level > 400) return;
        const VarnelNode *value = nullptr;
        if (n->type == NODE_VARIABLE_DECL && text_equals(n->decl.name, name)) value = n->decl.init;
        if (n->type == NODE_ASSIGNMENT && is_identifier(n->binary.left, name) && op_is(n, "=")) value = n->binary.right;
        if (value != nullptr) {
            merge(midpoint(value) && mentions(value, var) ? Shape::bisect : shape_of_expr(value, var, scope, depth + 1));
        } else if (n->type == NODE_UNARY_OP && is_identifier(n->unary.operand, name) && seen_identity) {
            // Increments of the name count only once a definition has copied var into it.
            if (unary_is(n, "++")) merge(Shape::inc);
            if (unary_is(n, "--")) merge(Shape::dec);
        }
        for_each_child(n, [&](const VarnelNode *c) { self(self, c, level + 1); });
    };
    visit(visit, scope, 0);
    if (result == Shape::jump && seen_identity) return Shape::jump;
    return result;
}

Shape shape_of_expr(const VarnelNode *e, const char *var, const VarnelNode *scope, int depth) {
    if (e == nullptr || depth > 10) return Shape::jump;
    double k = 0;
    // Examples: i + 1 is inc, i * 2 mul, i / 2 div, p->next chase, a[i] jump, i * i recompute.
    if (is_identifier(e, var)) return Shape::identity;
    if (e->type == NODE_CAST) return shape_of_expr(e->pair.second, var, scope, depth + 1);
    // An expression without var may still derive from it through a local copy, or be a midpoint of
    // two other variables.
    if (!mentions(e, var)) {
        if (is_identifier(e)) return shape_through(e->identifier.name, var, scope, depth + 1);
        if ((op_is(e, "+") || op_is(e, "-")) && is_identifier(e->binary.left) && literal_value(e->binary.right, &k)) {
            Shape inner = shape_through(e->binary.left->identifier.name, var, scope, depth + 1);
            return inner == Shape::identity ? (k < 0 ? Shape::dec : Shape::inc) : inner;
        }
        return midpoint(e) ? Shape::bisect : Shape::jump;
    }
    // A field of var itself, as p->next, is a pointer chase.
    if (e->type == NODE_MEMBER_ACCESS && text_equals(root_name(e), var)) return Shape::chase;
    // An index table such as next[i] moves var with no known direction.
    if (e->type == NODE_SUBSCRIPT) return Shape::jump;
    // Any other non-binary form, such as a call taking var, is a recomputation.
    if (e->type != NODE_BINARY_OP) return Shape::recompute;
    const VarnelNode *l = e->binary.left;
    const VarnelNode *r = e->binary.right;
    bool in_left = mentions(l, var);
    bool in_right = mentions(r, var);
    // var on both sides, as in i * i or i + i / 2, has no simple shape.
    if (in_left && in_right) return Shape::recompute;
    const VarnelNode *with = in_left ? l : r;
    const VarnelNode *other = in_left ? r : l;
    Shape inner = shape_of_expr(with, var, scope, depth + 1);
    bool literal = literal_value(other, &k);
    if (op_is(e, "+")) {
        // i + -1 counts as a decrement; adding anything else counts as an increment.
        if (inner == Shape::identity) return literal && k < 0 ? Shape::dec : Shape::inc;
        return inner == Shape::mul || inner == Shape::div ? inner : Shape::recompute;
    }
    if (op_is(e, "-")) {
        // k - i moves against var's own direction and is read as a recomputation.
        if (!in_left) return Shape::recompute;
        if (inner == Shape::identity) return literal && k < 0 ? Shape::inc : Shape::dec;
        return inner == Shape::mul || inner == Shape::div ? inner : Shape::recompute;
    }
    if (op_is(e, "*") || op_is(e, "<<")) {
        if (op_is(e, "<<") && !in_left) return Shape::recompute;
        // A literal factor below 2 does not grow var and reads as a recomputation; a non-literal
        // factor is taken to grow it.
        if ((inner == Shape::identity || inner == Shape::mul) && (!literal || k >= 2 || op_is(e, "<<"))) {
            return Shape::mul;
        }
        return Shape::recompute;
    }
    if (op_is(e, "/") || op_is(e, ">>")) {
        if (in_left && (inner == Shape::identity || inner == Shape::dec || inner == Shape::div)) return Shape::div;
        return Shape::recompute;
    }
    // A remainder never exceeds its divisor and a mask never exceeds var, so both count as
    // shrinking.
    if (op_is(e, "%")) return Shape::div;
    if (op_is(e, "&") && in_left && inner == Shape::identity) return Shape::div;
    return Shape::recompute;
}

// How an assignment or increment moves var; scope is the loop's body.
bool classify_update(const VarnelNode *node, const char *var, const VarnelNode *scope, Step *step) {
    // False when node is no update of var; compound assignments are classified by operator alone,
    // and += by a non-literal counts as an increment.
    if (node->type == NODE_UNARY_OP && (unary_is(node, "++") || unary_is(node, "--")) &&
        is_identifier(node->unary.operand, var)) {
        *step = unary_is(node, "++") ? Step::inc : Step::dec;
        return true;
    }
    if (node->type != NODE_ASSIGNMENT || !is_identifier(node->binary.left, var)) return false;
    const char *op = node->binary.op != nullptr ? node->binary.op : "=";
    const VarnelNode *rhs = node->binary.right;
    double c = 0;
    bool constant = literal_value(rhs, &c);
    if (std::strcmp(op, "+=") == 0) {
        *step = constant && c < 0 ? Step::dec : Step::inc;
        return true;
    }
    if (std::strcmp(op, "-=") == 0) {
        *step = constant && c < 0 ? Step::inc : Step::dec;
        return true;
    }
    if (std::strcmp(op, "*=") == 0 || std::strcmp(op, "<<=") == 0) {
        *step = Step::mul;
        return true;
    }
    if (std::strcmp(op, "/=") == 0 || std::strcmp(op, ">>=") == 0 || std::strcmp(op, "%=") == 0 ||
        std::strcmp(op, "&=") == 0) {
        *step = Step::div;
        return true;
    }
    if (std::strcmp(op, "=") != 0) {
        *step = Step::recompute;
        return true;
    }
    // A plain assignment is read through shape_of_expr; i = i is a jump.
    Shape shape = shape_of_expr(rhs, var, scope, 0);
    *step = shape == Shape::identity ? Step::jump : step_of(shape);
    return true;
}

void collect_progress(const VarnelNode *node, Progress &p, const VarnelNode *scope, int depth = 0) {
    // Every update of var anywhere in node counts and adds to count; past depth 400 the search
    // stops.
    if (node == nullptr || depth > 400) return;
    Step step{};
    if (classify_update(node, p.var, scope, &step)) {
        p.seen[static_cast<int>(step)] = true;
        p.count++;
    }
    for_each_child(node, [&](const VarnelNode *child) { collect_progress(child, p, scope, depth + 1); });
}

// Whether var moves one way only; a midpoint step counts as either way.
bool monotone(const Progress &p, bool *up) {
    // Example: i++ together with i /= 2 is not monotone; a bisect, jump or chase step alone is,
    // with up false.
    bool inc = has(p, Step::inc);
    bool dec = has(p, Step::dec);
    if (has(p, Step::recompute)) return false;
    if (inc && dec) return false;
    if ((has(p, Step::mul) && (has(p, Step::div) || dec)) || (has(p, Step::div) && inc)) return false;
    *up = inc || has(p, Step::mul);
    return true;
}

// How a comparison bounds var: upper (var < b), lower (var > b), truthy (var nonzero), square (var
// * var < b), walk (a string walked to its end), pair (two variables closing in), equal (var ==
// other).
enum class Relation : uint8_t { none, upper, lower, truthy, square, walk, pair, equal };

struct Condition {
    Relation relation = Relation::none;
    const VarnelNode *var_node = nullptr;
    const char *var = nullptr;
    const char *other = nullptr;  // the second variable of a pair
    // The expression var is compared against.
    const VarnelNode *bound = nullptr;
    // The comparison admits equality (<= or >=).
    bool inclusive = false;
    const char *walked = nullptr;  // the string a[i] walks
};

// Reads one comparison of a loop condition.
Condition read_condition(const VarnelNode *node) {
    // Examples: while (p) is truthy in p, while (s[i]) a walk of s by i, while (lo < hi) a pair, i
    // * i <= n a square, while (n > 1) a lower bound on n.
    Condition c;
    if (node == nullptr) return c;
    if (node->type == NODE_CAST) return read_condition(node->pair.second);
    if (is_identifier(node)) {
        c.relation = Relation::truthy;
        c.var = node->identifier.name;
        return c;
    }
    if (unary_is(node, "--") || unary_is(node, "++")) {
        if (is_identifier(node->unary.operand)) {
            c.relation = Relation::truthy;
            c.var = node->unary.operand->identifier.name;
        }
        return c;
    }
    if (unary_is(node, "*") || node->type == NODE_SUBSCRIPT) {
        c.relation = Relation::walk;
        if (node->type == NODE_SUBSCRIPT) {
            c.var = is_identifier(node->subscript.index) ? node->subscript.index->identifier.name : nullptr;
            c.walked = root_name(node->subscript.array);
        } else {
            c.var = root_name(node->unary.operand);
            c.walked = c.var;
        }
        return c;
    }
    if (node->type != NODE_BINARY_OP || node->binary.op == nullptr) return c;
    std::string_view op = node->binary.op;
    const VarnelNode *l = node->binary.left;
    const VarnelNode *r = node->binary.right;
    if (op == "==" && is_identifier(l) && is_identifier(r)) {
        // Runs until two variables meet: only the one that moves tells.
        c.relation = Relation::equal;
        c.var = l->identifier.name;
        c.other = r->identifier.name;
        return c;
    }
    if (op == "!=" || op == ">" || op == "<" || op == ">=" || op == "<=") {
        double zero = 1;
        // *p != 0 and s[i] != '\0' read as the walk on their left side.
        if (op == "!=" && (unary_is(l, "*") || l->type == NODE_SUBSCRIPT) && literal_value(r, &zero) && zero == 0) {
            return read_condition(l);
        }
        if (op == "!=" && (unary_is(l, "*") || l->type == NODE_SUBSCRIPT) && r != nullptr &&
            r->type == NODE_CHAR_LITERAL) {
            return read_condition(l);
        }
        // x != 0, x != NULL and x != with no right side read as x being truthy.
        if (op == "!=" && is_identifier(l) &&
            (r == nullptr || is_identifier(r, "NULL") || (literal_value(r, &zero) && zero == 0))) {
            c.relation = Relation::truthy;
            c.var = l->identifier.name;
            return c;
        }
        if (op_is(l, "*") && is_identifier(l->binary.left) && is_identifier(l->binary.right) &&
            std::strcmp(l->binary.left->identifier.name, l->binary.right->identifier.name) == 0 &&
            (op == "<" || op == "<=")) {
            c.relation = Relation::square;
            c.var = l->binary.left->identifier.name;
            c.bound = r;
            return c;
        }
        auto scaled_identifier = [](const VarnelNode *n) {
            double k = 0;
            return is_identifier(n) || (n != nullptr && n->type == NODE_BINARY_OP && is_identifier(n->binary.left) &&
                                        literal_value(n->binary.right, &k));
        };
        // n > i turns into i < n: when the right side is a plain name and the left is not a name,
        // scaled or not, the sides swap and the operator turns round.
        bool flip = !scaled_identifier(l) && is_identifier(r);
        const VarnelNode *var = flip ? r : l;
        const VarnelNode *bound = flip ? l : r;
        std::string_view o = op;
        if (flip) o = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
        if (op_is(var, "-") && is_identifier(var->binary.left) && is_identifier(var->binary.right)) {
            // hi - lo > 1: a pair closing in.
            c.relation = Relation::pair;
            c.var = var->binary.right->identifier.name;
            c.other = var->binary.left->identifier.name;
            return c;
        }
        if (!is_identifier(var) && var != nullptr && var->type == NODE_BINARY_OP && !flip) {
            // i * 2 <= n, i + 1 < n: the variable scaled or moved by a constant.
            double k = 0;
            // The constant is dropped and the name read alone, so i * 2 <= n bounds i by n.
            if (is_identifier(var->binary.left) && literal_value(var->binary.right, &k)) var = var->binary.left;
        }
        if (!is_identifier(var)) return c;
        c.var = var->identifier.name;
        c.var_node = var;
        c.bound = bound;
        // Two names compared with < or <= form a pair; shape_of then checks which of them move.
        if (is_identifier(bound) && (o == "<" || o == "<=")) {
            c.relation = Relation::pair;
            c.other = bound->identifier.name;
            c.inclusive = o == "<=";
            return c;
        }
        c.relation = (o == "<" || o == "<=") ? Relation::upper : (o == ">" || o == ">=") ? Relation::lower
                                                                                          : Relation::pair;
        if (o == "!=") c.relation = Relation::upper;  // direction settled by the update
        c.inclusive = o == "<=" || o == ">=";
        return c;
    }
    return c;
}

// True when the condition calls a reading function anywhere, so the count depends on the input
// rather than on a bound.
bool input_call(const VarnelNode *node) {
    if (node == nullptr) return false;
    if (node->type == NODE_CALL) {
        constexpr std::string_view kReads[] = {"getchar", "fgets", "scanf", "fscanf", "getc", "fgetc",
                                               "fread", "getline", "read", "gets"};
        for (std::string_view name : kReads) {
            if (text_equals(node->call.name, name.data())) return true;
        }
    }
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found && child != nullptr && child->type != NODE_CALL) found = input_call(child);
        if (!found && child != nullptr && child->type == NODE_CALL) found = input_call(child);
    });
    return found;
}

// The comparisons of a condition joined by &&.
void conjuncts(const VarnelNode *node, const VarnelNode **out, size_t &count, size_t room) {
    // Parts past room are dropped; || is not split, so a disjunction is read as one comparison.
    if (node == nullptr || count == room) return;
    if (op_is(node, "&&")) {
        conjuncts(node->binary.left, out, count, room);
        conjuncts(node->binary.right, out, count, room);
        return;
    }
    out[count++] = node;
}

// The condition of the first "if (c) break;" (or return) of a body, for
// loops without a condition of their own.
const VarnelNode *exit_condition(const VarnelNode *body, bool *negated) {
    // Only an if with no else whose then part is a break or return, alone or as the only statement
    // of a block, counts; the loop stops when its condition holds, hence negated.
    if (body == nullptr || body->type != NODE_BLOCK) return nullptr;
    for (size_t i = 0; i < body->block.children.count; i++) {
        const VarnelNode *s = body->block.children.items[i];
        if (s == nullptr || s->type != NODE_IF || s->if_stmt.else_branch != nullptr) continue;
        const VarnelNode *then = s->if_stmt.then_branch;
        if (then != nullptr && then->type == NODE_BLOCK && then->block.children.count == 1) {
            then = then->block.children.items[0];
        }
        if (then != nullptr && (then->type == NODE_BREAK || then->type == NODE_RETURN)) {
            *negated = true;
            return s->if_stmt.condition;
        }
    }
    return nullptr;
}

// Only upper and lower swap; inclusive and every other relation are left as they were.
Condition negate(Condition c) {
    if (c.relation == Relation::upper) {
        c.relation = Relation::lower;
    } else if (c.relation == Relation::lower) {
        c.relation = Relation::upper;
    }
    return c;
}

struct LoopShape {
    // Bound on the passes of the loop.
    Bound iterations;
    // A path down a tree, assumed balanced.
    bool balanced = false;
    // Stepped by an enclosing loop's variable.
    bool harmonic = false;
    const char *var = nullptr;
    // The pass count when it is a plain number.
    double constant_count = 1;
    // The count depends on a size.
    bool symbolic = false;
    // No comparison could be read; the loop is taken as linear.
    bool assumed = false;
    // A variable moves both ways; the count is unknown.
    bool unknown = false;
    // The range the variable takes inside the body.
    Value var_value = Value::invalid();
};

const char *kind_word(NodeType type) {
    return type == NODE_FOR ? "for" : type == NODE_WHILE ? "while" : "do-while";
}

const VarnelNode *loop_condition(const VarnelNode *loop) {
    // Do-while loops keep their condition in while_stmt as well.
    return loop->type == NODE_FOR ? loop->for_stmt.condition : loop->while_stmt.condition;
}

// Whether the loop moves var down a field other than a list's link
// (t = t->left, t = t->child[i]).
bool chases_tree(const VarnelNode *node, const char *var, int depth = 0) {
    // Example: t = t->left or t = t->child[i] is a tree step; t = t->next is not, its field being
    // in the list of links.
    if (node == nullptr || depth > 400) return false;
    if (node->type == NODE_ASSIGNMENT && is_identifier(node->binary.left, var) && node->binary.right != nullptr) {
        const VarnelNode *rhs = node->binary.right;
        if (rhs->type == NODE_SUBSCRIPT) rhs = rhs->subscript.array;
        if (rhs != nullptr && rhs->type == NODE_MEMBER_ACCESS && text_equals(root_name(rhs), var)) {
            constexpr std::string_view kLinks[] = {"next", "prev", "link", "tail", "rest", "nxt", "succ", "pred"};
            bool link = false;
            for (std::string_view name : kLinks) link = link || text_equals(rhs->member.field, name.data());
            if (!link) return true;
        }
    }
    bool found = false;
    for_each_child(node, [&](const VarnelNode *c) {
        if (!found) found = chases_tree(c, var, depth + 1);
    });
    return found;
}

// Whether the loop steps var by a variable of an enclosing loop (j += i):
// over the enclosing loop, n/1 + n/2 + ... iterations.
bool harmonic_step(const Evaluation &ev, const VarnelNode *node, const char *var, int depth = 0) {
    // Example: for (i = 1; i < n; i++) for (j = 0; j < n; j += i) runs n/1 + n/2 + ... passes in
    // all, about n log n, so the inner loop is given log n and multiplied by the outer n.
    if (node == nullptr || depth > 64) return false;
    if (node->type == NODE_ASSIGNMENT && op_is(node, "+=") && is_identifier(node->binary.left, var) &&
        is_identifier(node->binary.right)) {
        for (const LoopFrame *f = ev.frame; f != nullptr; f = f->parent) {
            if (text_equals(f->var, node->binary.right->identifier.name)) return true;
        }
    }
    bool found = false;
    for_each_child(node, [&](const VarnelNode *c) {
        if (!found) found = harmonic_step(ev, c, var, depth + 1);
    });
    return found;
}

// Iterations of one loop from its variable's start, its condition and its
// steps.
LoopShape shape_of(Evaluation &ev, const VarnelNode *loop) {
    // Each comparison joined by && is read on its own and the bounds of all readable ones are
    // added, an upper bound on the passes; the loop variable kept is the last one read.
    LoopShape shape;
    const VarnelNode *body = loop_body(loop);
    const VarnelNode *condition = loop_condition(loop);
    const VarnelNode *update = loop->type == NODE_FOR ? loop->for_stmt.update : nullptr;
    bool negated = false;
    double truth = 0;
    // With no condition, or a true literal (for (;;), while (1)), the loop is bounded by its first
    // if (...) break;, read negated.
    if (condition == nullptr || (literal_value(condition, &truth) && truth != 0)) {
        condition = exit_condition(body, &negated);
    }
    if (condition != nullptr && input_call(condition)) {
        // A loop that reads input runs as often as the input is long, the size atom |input|.
        shape.iterations = size_bound(ev, named_value(ev, "input", true).hi);
        shape.symbolic = true;
        return shape;
    }
    const VarnelNode *parts[6];
    size_t part_count = 0;
    conjuncts(condition, parts, part_count, 6);
    Bound total = Bound::zero();
    bool found = false;
    bool blocked = false;
    char blocked_var[64] = "";
    for (size_t i = 0; i < part_count; i++) {
        Condition c = read_condition(parts[i]);
        if (negated) c = negate(c);
        if (c.relation == Relation::none || c.var == nullptr) continue;
        // When the header's update alone moves var one way it decides; the body and the condition
        // are read only when it does not.
        Progress p{c.var, {}, 0};
        collect_progress(update, p, body);
        bool stepped_by_header = false;
        bool header_up = true;
        if (p.count > 0 && monotone(p, &header_up)) stepped_by_header = true;
        if (!stepped_by_header) {
            collect_progress(body, p, body);
            collect_progress(parts[i], p, body);
        }
        // A for loop's own step drives it; the body may step back now and
        // then (i-- after removing an element).
        if (c.relation == Relation::equal) {
            // An equality needs a doubling or halving step; if the first name has none, the other
            // name is tried.
            bool grows = true;
            if (p.count == 0 || !monotone(p, &grows) || !(has(p, Step::mul) || has(p, Step::div))) {
                std::swap(c.var, c.other);
                p = Progress{c.var, {}, 0};
                collect_progress(update, p, body);
                collect_progress(body, p, body);
            }
            if (p.count == 0 || !monotone(p, &grows) || !(has(p, Step::mul) || has(p, Step::div))) continue;
            // Doubling or halving until it stops: logarithmic in the
            // function's first size.
            const Signature *sig = ev.fn->signature;
            // The first non-pointer parameter other than var names the size a doubling variable
            // climbs to.
            const char *size_name = nullptr;
            for (size_t k = 0; sig != nullptr && k < sig->count && size_name == nullptr; k++) {
                if (!sig->params[k].pointer && sig->params[k].name != nullptr && !text_equals(sig->params[k].name, c.var)) {
                    size_name = sig->params[k].name;
                }
            }
            // Halving runs the log of var's start; doubling the log of that size, or of the
            // generic n when there is no such parameter.
            Form range = has(p, Step::div) ? identifier_value(ev, c.var).hi
                                           : named_value(ev, size_name != nullptr ? size_name : "n", false).hi;
            total = bound_add(total, size_bound(ev, range, 0.0, 1));
            shape.symbolic = true;
            shape.var = c.var;
            found = true;
            continue;
        }
        // A walk whose index never moves does not drive the loop.
        if (c.relation == Relation::walk && c.var != nullptr && p.count == 0) continue;
        // A comparison whose variable never moves is skipped, except a pair, whose other variable
        // may be the one that moves.
        if (p.count == 0 && c.relation != Relation::pair) continue;
        Value start = identifier_value(ev, c.var);
        if (c.relation == Relation::pair && c.bound != nullptr && c.var_node != nullptr) {
            // Two variables compared: a pair closing in only when both move.
            Progress q{c.other, {}, 0};
            // If the other name never moves, var just runs up to it; if only the other moves, the
            // two change places and the mover is bounded from below.
            collect_progress(update, q, body);
            collect_progress(body, q, body);
            collect_progress(parts[i], q, body);
            if (q.count == 0) {
                c.relation = Relation::upper;
            } else if (p.count == 0) {
                c.relation = Relation::lower;
                std::swap(c.var, c.other);
                std::swap(c.var_node, c.bound);
                p = q;
                p.var = c.var;
                start = identifier_value(ev, c.var);
            }
        }
        bool up = true;
        if (c.relation == Relation::pair) {
            Progress q{c.other, {}, 0};
            collect_progress(update, q, body);
            collect_progress(body, q, body);
            bool q_up = true;
            // Neither side moves: this comparison says nothing.
            if (p.count + q.count == 0) continue;
            // A side moving both ways blocks the reading; the name is kept for the warning.
            if ((p.count > 0 && !monotone(p, &up)) || (q.count > 0 && !monotone(q, &q_up))) {
                blocked = true;
                std::snprintf(blocked_var, sizeof blocked_var, "%s", p.count > 0 && !monotone(p, &up) ? c.var : c.other);
                continue;
            }
            Value hi = identifier_value(ev, c.other);
            // The distance other - var bounds the passes: for lo < hi, hi's upper end less lo's
            // lower end.
            Form range = combine(hi.hi, start.lo, -1);
            bool halving = has(p, Step::bisect) || has(q, Step::bisect) || has(p, Step::div) || has(q, Step::div);
            // A midpoint or halving step makes it logarithmic: a binary search over [lo, hi] costs
            // log(hi - lo).
            Bound b = size_bound(ev, range, halving ? 0.0 : 1.0, halving ? 1 : 0);
            if (!halving && range.valid && range.count == 0) {
                // A distance that is a plain number is a constant count of at least 1.
                shape.constant_count *= std::fmax(1.0, range.constant);
            } else {
                shape.symbolic = true;
            }
            total = bound_add(total, b);
            shape.var = c.var;
            found = true;
            continue;
        }
        // One variable moving both ways blocks this comparison; another comparison may still bound
        // the loop.
        if (!monotone(p, &up)) {
            blocked = true;
            std::snprintf(blocked_var, sizeof blocked_var, "%s", c.var);
            continue;
        }
        Bound b;
        Form range;
        bool log = false;
        bool root = false;
        if (c.relation == Relation::walk) {
            // A walk runs as long as the walked string; a parameter or an undeclared name is read
            // through its size atom, |s|.
            range = identifier_value(ev, c.walked != nullptr ? c.walked : c.var).hi;
            if (c.walked != nullptr && c.walked != c.var && parameter_named(*ev.fn, c.walked) == nullptr &&
                find_variable(ev, c.walked) == nullptr) {
                range = named_value(ev, c.walked, true).hi;
            }
            if (c.walked != nullptr && parameter_named(*ev.fn, c.walked) != nullptr) {
                range = named_value(ev, c.walked, true).hi;
            }
        } else if (c.relation == Relation::truthy) {
            if (has(p, Step::chase)) {
                // A list walk runs as long as the list: var's start, or var's size atom when the
                // start is a plain number.
                range = start.hi;
                if (range.valid && range.count == 0) range = named_value(ev, c.var, true).hi;
                if (chases_tree(body, c.var)) {
                    // One path down a tree: its height, balanced assumed.
                    log = true;
                    shape.balanced = true;
                }
            } else {
                // while (n) n /= 2 counts log n; while (n) n-- counts n.
                range = start.hi;
                log = has(p, Step::div);
            }
        } else if (c.relation == Relation::square) {
            // i * i <= n runs about sqrt(n) times: the range is n, raised to 0.5 below.
            range = value_of(ev, c.bound).hi;
            root = true;
        } else {
            Value limit = value_of(ev, c.bound);
            if (!limit.valid()) {
                // With an unreadable limit the limit's size is used directly; a multiplying or
                // dividing step turns each of its powers into one log.
                b = expression_size(ev, c.bound);
                if (has(p, Step::mul) || has(p, Step::div)) {
                    for (uint8_t t = 0; t < b.count; t++) {
                        for (uint8_t q = 0; q < b.terms[t].count; q++) {
                            b.terms[t].powers[q].poly = 0;
                            b.terms[t].powers[q].log = 1;
                        }
                    }
                }
                total = bound_add(total, b);
                shape.symbolic = true;
                shape.var = c.var;
                found = true;
                continue;
            }
            bool upward = up;
            // A variable moving only by jumps takes its direction from the comparison: upward for
            // an upper bound.
            if (has(p, Step::jump) && !has(p, Step::inc) && !has(p, Step::dec)) {
                upward = c.relation == Relation::upper;
            }
            if (upward) {
                // Upward the range is limit - start, or just the limit under a log when var
                // multiplies. Example: for (i = 0; i < n; i++) gives n - 0 = n; for (i = 1; i < n;
                // i *= 2) gives log n.
                range = has(p, Step::mul) ? limit.hi : combine(limit.hi, start.lo, -1);
                log = has(p, Step::mul);
                if (!log && harmonic_step(ev, update != nullptr ? update : body, c.var)) {
                    log = true;
                    shape.harmonic = true;
                }
            } else {
                // Downward the range is start - limit, or the start under a log when var divides.
                range = has(p, Step::div) ? start.hi : combine(start.hi, limit.lo, -1);
                log = has(p, Step::div);
            }
            if (range.valid && range.count == 0 && !log) {
                // A numeric range is a constant count, one more when inclusive. Example: for (i =
                // 0; i <= 9; i++) gives 9 + 1 = 10 passes.
                shape.constant_count *= std::fmax(1.0, range.constant + (c.inclusive ? 1 : 0));
            }
            // Inside the body var lies between its start and the limit, in whichever direction it
            // moves.
            shape.var_value = upward ? Value{start.lo, limit.hi} : Value{limit.lo, start.hi};
        }
        // The power of the range: 0.5 for a square root, 0 with one log for logarithmic steps, 1
        // otherwise.
        b = size_bound(ev, range, root ? 0.5 : log ? 0.0 : 1.0, log ? 1 : 0);
        if (!b.is_constant()) shape.symbolic = true;
        total = bound_add(total, b);
        shape.var = c.var;
        found = true;
    }
    if (found) {
        shape.iterations = total;
        return shape;
    }
    if (blocked) {
        // No comparison was readable but one was blocked by a variable moving both ways: the count
        // is unknown and a warning names it.
        shape.unknown = true;
        shape.iterations = Bound::of_unknown();
        char text[256];
        format_cut(text, sizeof text,
                   "Loop at line %d: cannot show progress: '%s' is recomputed with no monotone step towards the bound",
                   loop->start_line, blocked_var);
        add_warning(ev, text);
        return shape;
    }
    // A loop the model cannot read: taken as linear.
    shape.assumed = true;
    // Nothing readable at all: linear in the generic n, and eval_loop marks the function as
    // guessed.
    shape.symbolic = true;
    shape.iterations = size_bound(ev, named_value(ev, "n", false).hi);
    return shape;
}

// Whether var is given a new value in node outside the loop skip.
bool reset_in(const VarnelNode *node, const char *var, const VarnelNode *skip, int depth = 0) {
    // A plain assignment or a declaration of var counts; compound steps do not, and the skip
    // subtree is not searched.
    if (node == nullptr || node == skip || depth > 400) return false;
    if (node->type == NODE_ASSIGNMENT && op_is(node, "=") && is_identifier(node->binary.left, var)) return true;
    if (node->type == NODE_VARIABLE_DECL && text_equals(node->decl.name, var)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found) found = reset_in(child, var, skip, depth + 1);
    });
    return found;
}

// A variable stepped by ++ or -- in node; null when there is none.
const char *stepped_variable(const VarnelNode *node, int depth = 0) {
    // The first ++ or -- target met in a depth-first walk.
    if (node == nullptr || depth > 400) return nullptr;
    if ((unary_is(node, "++") || unary_is(node, "--")) && is_identifier(node->unary.operand)) {
        return node->unary.operand->identifier.name;
    }
    const char *found = nullptr;
    for_each_child(node, [&](const VarnelNode *child) {
        if (found == nullptr) found = stepped_variable(child, depth + 1);
    });
    return found;
}

// Whether var is used as a subscript index in node.
bool indexes(const VarnelNode *node, const char *var, int depth = 0) {
    // An index mentioning var anywhere counts, as in a[i + 1].
    if (node == nullptr || depth > 400) return false;
    if (node->type == NODE_SUBSCRIPT && mentions(node->subscript.index, var)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found) found = indexes(child, var, depth + 1);
    });
    return found;
}

// Whether node assigns var from other (i = j, i = j + 1): the outer loop
// resumes where the inner one stopped.
bool jumps_to(const VarnelNode *node, const char *var, const char *other, int depth = 0) {
    // i = j, i = j + 1 and i = j - 1 all count.
    if (node == nullptr || depth > 400) return false;
    if (node->type == NODE_ASSIGNMENT && op_is(node, "=") && is_identifier(node->binary.left, var)) {
        const VarnelNode *rhs = node->binary.right;
        if (rhs != nullptr && (op_is(rhs, "+") || op_is(rhs, "-"))) rhs = rhs->binary.left;
        if (is_identifier(rhs, other)) return true;
    }
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found) found = jumps_to(child, var, other, depth + 1);
    });
    return found;
}

// An inner loop whose variable the enclosing loop never resets runs, over
// the whole enclosing loop, at most as often as the enclosing loop does.
bool amortised(const LoopFrame *parent, const VarnelNode *loop, const char *var, bool own_bound) {
    // Example: for (i = 0; i < n; i++) while (j < n && a[j] < a[i]) j++; never resets j, so the
    // while loop runs n times over the whole for loop, not n times per pass.
    if (parent == nullptr || parent->var == nullptr) return false;
    const VarnelNode *inner_body = loop_body(loop);
    const char *candidates[2] = {var, stepped_variable(inner_body)};
    for (const char *v : candidates) {
        // An inner loop with no bound of its own that steps the enclosing
        // loop's variable shares the enclosing loop's iterations.
        if (v != nullptr && v == candidates[1] && !own_bound && std::strcmp(v, parent->var) == 0 && indexes(loop, v)) {
            return true;
        }
        if (v == nullptr || std::strcmp(v, parent->var) == 0) continue;
        // A variable the inner loop only steps counts when it indexes
        // something there and starts outside it.
        if (v == candidates[1] && (!indexes(loop, v) || reset_in(loop, v, nullptr))) continue;
        // A for loop that sets its variable in its own header runs fully on every pass.
        if (loop->type == NODE_FOR && reset_in(loop->for_stmt.init, v, nullptr)) continue;
        // A reset elsewhere in the enclosing body rules it out, unless the enclosing loop then
        // jumps its own variable to it (i = j), which still spreads the work.
        if (reset_in(loop_body(parent->node), v, loop) && !jumps_to(loop_body(parent->node), parent->var, v)) continue;
        return true;
    }
    return false;
}

// The frame of the loops at one depth: loops nest strictly, so each depth
// needs one frame at a time, allocated once per file.
LoopFrame *frame_at(Evaluation &ev, int depth) {
    // Frames are allocated in the arena as deeper loops are first met and reused by later loops
    // and functions; null on allocation failure.
    File &file = *ev.file;
    auto index = static_cast<size_t>(depth);
    while (file.frame_count <= index) {
        auto *frame = static_cast<LoopFrame *>(file.arena.allocate(sizeof(LoopFrame)));
        if (frame == nullptr ||
            !arena_append(file.arena, file.frames, file.frame_count, file.frame_capacity, frame)) {
            return nullptr;
        }
    }
    return file.frames[index];
}

void eval_loop(Evaluation &ev, const VarnelNode *loop, Cost &out, int depth) {
    Cost setup;
    // The initialiser runs once, so its cost is kept out of the multiplication by iterations.
    if (loop->type == NODE_FOR) eval_expr(ev, loop->for_stmt.init, setup, depth + 1);
    out.bound = bound_add(out.bound, setup.bound);
    out.calls.add(setup.calls);
    LoopShape shape = shape_of(ev, loop);
    if (shape.assumed) ev.guessed = true;
    if (shape.unknown) ev.unknown_progress = true;
    LoopFrame *frame = frame_at(ev, ev.loop_depth);
    if (frame == nullptr) {
        ev.file->failed = true;
        return;
    }
    // The frame at this depth may have served any earlier loop, so it is reset in full before use.
    new (frame) LoopFrame{};
    frame->node = loop;
    frame->var = shape.var;
    frame->iterations = shape.iterations;
    frame->constant_count = shape.constant_count;
    frame->symbolic = shape.symbolic;
    frame->parent = ev.frame;
    frame->chain_class = COMPLEXITY_O_1;
    frame->call_class = COMPLEXITY_O_1;
    // Read before the frame is switched, since it looks at the enclosing loop's frame.
    bool spread = amortised(ev.frame, loop, shape.var, !shape.assumed);
    // The body sees the loop variable as the range shape_of found, such as i in [0, n].
    if (shape.var != nullptr && shape.var_value.valid()) set_variable(ev, shape.var, shape.var_value);
    ev.frame = frame;
    ev.loop_depth++;
    Cost body;
    eval_stmt(ev, loop_body(loop), body, depth + 1);
    // The condition and the update run on every pass, so they are costed as part of the body.
    eval_expr(ev, loop_condition(loop), body, depth + 1);
    if (loop->type == NODE_FOR) eval_expr(ev, loop->for_stmt.update, body, depth + 1);
    ev.loop_depth--;
    ev.frame = frame->parent;
    // An empty body still costs one step per pass, so the iteration count shows.
    Bound per_pass = body.bound.is_zero() ? Bound::constant() : body.bound;
    // Amortised inner loops add once, not per pass. Example: n passes of an O(1) body plus an
    // inner loop spread over n passes in all give n + n, O(n), rather than n^2.
    Bound total = bound_add(bound_multiply(shape.iterations, per_pass), frame->amortised);
    out.calls.add(body.calls);
    // The derivation: this loop's iterations times the heaviest inner loop,
    // or the call that dominates the body.
    char iterations[96];
    print_bound(ev, shape.iterations, iterations, sizeof iterations);
    char condition[96];
    print_expr(loop_condition(loop), condition, sizeof condition);
    ComplexityClass own = bound_class(shape.iterations);
    ComplexityClass whole = bound_class(total);
    Text chain;
    // The derivation shows the dominant call when it outranks the heaviest inner loop, otherwise
    // the chain of inner loops, otherwise this loop alone.
    if (complexity_class_rank(frame->call_class) > complexity_class_rank(frame->chain_class) &&
        frame->call_class != COMPLEXITY_O_1) {
        format_cut(chain, sizeof chain, "loop at line %d calls %s (O(%s)) %s times", loop->start_line, frame->call,
                   frame->call_bound, iterations);
    } else if (frame->chain_class != COMPLEXITY_O_1) {
        format_cut(chain, sizeof chain, "%s %s (%s) x %s", kind_word(loop->type), condition[0] != '\0' ? condition : "(;;)",
                   complexity_class_to_string(own), frame->chain);
    } else {
        format_cut(chain, sizeof chain, "%s %s (%s)", kind_word(loop->type), condition[0] != '\0' ? condition : "(;;)",
                   complexity_class_to_string(own));
    }
    if (spread) append_cut(chain, sizeof chain, ", amortised over the enclosing loop");
    if (shape.harmonic) append_cut(chain, sizeof chain, ", steps growing with the enclosing loop (harmonic sum)");
    if (shape.balanced) {
        append_cut(chain, sizeof chain, ", one path down a tree (balanced assumed)");
        ev.assumptions++;
    }
    LoopFrame *parent = ev.frame;
    if (parent != nullptr) {
        // This loop's text becomes the parent's chain when it ranks at least as high, so of equal
        // loops the later one is shown.
        if (complexity_class_rank(whole) >= complexity_class_rank(parent->chain_class) && whole != COMPLEXITY_O_1) {
            std::memcpy(parent->chain, chain, sizeof chain);
            parent->chain_class = whole;
        }
        // An amortised loop adds to the parent's amortised share as parent passes times its
        // per-pass work and is kept out of out, so the parent does not multiply it again.
        if (spread) {
            parent->amortised = bound_add(parent->amortised, bound_multiply(parent->iterations, per_pass));
            return;
        }
    } else {
        // Outermost loops write a note; nested ones reach the report only through their parent's
        // chain.
        const char *assumption = shape.assumed ? " (iterations assumed linear)" : "";
        add_note(ev, "loop", whole, loop->start_line, "%s -> %s%s", chain, complexity_class_to_string(whole),
                 assumption);
    }
    out.bound = bound_add(out.bound, total);
}

// ---- Statements -------------------------------------------------------------

bool ends_in_return(const VarnelNode *node) {
    // Only the last statement of a block is checked, recursively, so an if whose block ends in
    // return counts.
    if (node == nullptr) return false;
    if (node->type == NODE_RETURN) return true;
    if (node->type == NODE_BLOCK && node->block.children.count > 0) {
        return ends_in_return(node->block.children.items[node->block.children.count - 1]);
    }
    return false;
}

void eval_list(Evaluation &ev, const VarnelNodeList &list, size_t from, Cost &out, int depth) {
    for (size_t i = from; i < list.count; i++) {
        const VarnelNode *s = list.items[i];
        if (s != nullptr && s->type == NODE_IF && s->if_stmt.else_branch == nullptr &&
            ends_in_return(s->if_stmt.then_branch)) {
            // What follows runs only when the branch did not return.
            eval_expr(ev, s->if_stmt.condition, out, depth + 1);
            // Example: if (n <= 1) return 1; return f(n - 1) + f(n - 2);: the branch and the rest
            // exclude each other, so the rest's two calls are kept, and being costed under the
            // guard they count as guarded.
            Cost then;
            Cost rest;
            ev.guard++;
            eval_stmt(ev, s->if_stmt.then_branch, then, depth + 1);
            // The rest of the list is costed here as the other branch, so the loop ends after it.
            eval_list(ev, list, i + 1, rest, depth + 1);
            ev.guard--;
            add_exclusive(out, then, rest);
            return;
        }
        eval_stmt(ev, s, out, depth + 1);
    }
}

void eval_stmt(Evaluation &ev, const VarnelNode *node, Cost &out, int depth) {
    // Same depth and stack limits as eval_expr.
    if (node == nullptr || depth > 600 || out_of_stack(ev)) return;
    switch (node->type) {
        case NODE_BLOCK:
            eval_list(ev, node->block.children, 0, out, depth);
            return;
        case NODE_IF:
            eval_branches(ev, node->if_stmt.condition, node->if_stmt.then_branch, node->if_stmt.else_branch, out,
                          depth);
            return;
        case NODE_FOR:
        case NODE_WHILE:
        case NODE_DO_WHILE:
            eval_loop(ev, node, out, depth);
            return;
        case NODE_RETURN:
            eval_expr(ev, node->return_stmt.value, out, depth + 1);
            return;
        case NODE_EXPR_STMT:
            eval_expr(ev, node->expr_stmt.expr, out, depth + 1);
            return;
        default:
            eval_expr(ev, node, out, depth + 1);
            return;
    }
}

// ---- Recursion ------------------------------------------------------------

struct Measure {
    Form form;
    bool found;
};

// The parameter atom of position index in the function being evaluated.
int parameter_atom(Evaluation &ev, size_t index, bool *pointer) {
    // -1 when the position has no named parameter.
    const Signature *sig = ev.fn->signature;
    if (sig == nullptr || index >= sig->count || sig->params[index].name == nullptr) return -1;
    *pointer = sig->params[index].pointer;
    return intern_atom(*ev.fn, sig->params[index].name, *pointer ? AtomKind::size : AtomKind::value);
}

// The measure after a call: each parameter atom replaced by the argument.
Form measure_after(Evaluation &ev, const Form &measure, const Site &site) {
    // Example: measure n with the call f(n - 1): n takes the argument's value n - 1, so after is n
    // - 1. An atom that is no parameter, or an unreadable argument, makes it invalid.
    Form result = Form::of_constant(measure.constant);
    const Signature *sig = ev.fn->signature;
    for (uint8_t i = 0; i < measure.count; i++) {
        const Atom &atom = ev.fn->atoms[measure.parts[i].atom];
        size_t index = 0;
        if (parameter_named(*ev.fn, atom.name, &index) == nullptr || sig == nullptr || index >= site.argc) {
            return Form::invalid();
        }
        const Value &v = site.args[index];
        if (!v.valid()) return Form::invalid();
        double coef = measure.parts[i].coef;
        result = combine(result, coef > 0 ? v.hi : v.lo, coef);
    }
    return result;
}

// How a call shrinks the measure; false when it does not.
bool shrink_of(const Form &measure, const Form &after, Shrink *shrink, double *factor) {
    // Subtractive when the difference is a negative constant, as n to n - 2 (factor 2); divisive
    // when after is a fraction strictly between 0 and 1 of the measure plus a constant, as hi - lo
    // to half of it (ratio 0.5). No change, or growth, is no shrink.
    if (!after.valid) return false;
    Form diff = combine(after, measure, -1);
    if (diff.valid && diff.count == 0) {
        if (diff.constant < -kEpsilon) {
            *shrink = Shrink::subtract;
            *factor = -diff.constant;
            return true;
        }
        return false;
    }
    if (after.count == 0 || measure.count == 0) return false;
    // The ratio is read from the measure's first atom; the next check confirms the whole form
    // scales by it.
    double ratio = after.coef(measure.parts[0].atom) / measure.parts[0].coef;
    if (ratio <= kEpsilon || ratio >= 1 - kEpsilon) return false;
    Form rest = combine(after, measure, -ratio);
    if (!rest.valid || rest.count != 0) return false;
    *shrink = Shrink::divide;
    *factor = ratio;
    return true;
}

bool site_uses_remainder(const Site &site) {
    // Euclid's pattern, as in gcd(b, a % b): a remainder among the arguments.
    for (uint8_t i = 0; i < site.argc; i++) {
        if (op_is(site.nodes[i], "%")) return true;
    }
    return false;
}

// Two calls on either side of a pivot: (lo, p - 1) and (p + 1, hi).
bool partition_pair(Evaluation &ev, const Site &a, const Site &b) {
    // Example: qsort(a, lo, p - 1) and qsort(a, p + 1, hi): lo passes through in one place, hi in
    // another, and the inner ends both root in p, a local that is no parameter.
    const Signature *sig = ev.fn->signature;
    if (sig == nullptr) return false;
    for (uint8_t j = 0; j < a.argc && j < b.argc; j++) {
        for (uint8_t k = 0; k < a.argc && k < b.argc; k++) {
            if (j == k || j >= sig->count || k >= sig->count) continue;
            const char *lo = sig->params[j].name;
            const char *hi = sig->params[k].name;
            if (lo == nullptr || hi == nullptr) continue;
            if (!is_identifier(a.nodes[j], lo) || !is_identifier(b.nodes[k], hi)) continue;
            // The inner ends are variables of the function (a pivot, or the
            // two indices a partition loop stopped at).
            const char *pa = root_name(a.nodes[k]);
            const char *pb = root_name(b.nodes[j]);
            if (pa != nullptr && pb != nullptr && parameter_named(*ev.fn, pa) == nullptr &&
                parameter_named(*ev.fn, pb) == nullptr) {
                return true;
            }
        }
    }
    return false;
}

// Whether every active call passes a field of a pointer parameter in its
// place (t->left, t->next, t->child[i]); the fields are noted.
bool structural(Evaluation &ev, const Calls &active, const char **field, const char **pointer) {
    // Each active call must pass, in a pointer parameter's place, a field of that same parameter,
    // as walk(t->left); the field and pointer noted are those of the last match.
    const Signature *sig = ev.fn->signature;
    if (sig == nullptr || active.count == 0) return false;
    for (uint8_t i = 0; i < active.count; i++) {
        const Site &site = ev.sites[active.sites[i]];
        bool ok = false;
        for (uint8_t a = 0; a < site.argc && a < sig->count; a++) {
            const VarnelNode *arg = site.nodes[a];
            if (arg != nullptr && arg->type == NODE_SUBSCRIPT) arg = arg->subscript.array;
            if (arg == nullptr || arg->type != NODE_MEMBER_ACCESS || !sig->params[a].pointer) continue;
            const char *root = root_name(arg);
            if (root != nullptr && text_equals(root, sig->params[a].name)) {
                ok = true;
                *field = arg->member.field;
                *pointer = root;
            }
        }
        if (!ok) return false;
    }
    return true;
}

// A table consulted before the recursion and filled after it: the name of
// the table and the size of its index space.
bool memoised(Evaluation &ev, const VarnelNode *body, Bound *states, const char **table) {
    // Example: if (memo[i][j] != -1) return memo[i][j]; ... memo[i][j] = r; gives the table memo
    // and a state space of size(j) x size(i), indices multiplied from the outermost subscript node
    // inward.
    if (body == nullptr || body->type != NODE_BLOCK) return false;
    for (size_t i = 0; i < body->block.children.count; i++) {
        const VarnelNode *s = body->block.children.items[i];
        if (s == nullptr || s->type != NODE_IF || !ends_in_return(s->if_stmt.then_branch)) continue;
        // The condition reads the table at the state's indices.
        const VarnelNode *lookup = nullptr;
        auto find_subscript = [&](auto &self, const VarnelNode *n, int depth) -> void {
            if (n == nullptr || lookup != nullptr || depth > 32) return;
            if (n->type == NODE_SUBSCRIPT) {
                lookup = n;
                return;
            }
            for_each_child(n, [&](const VarnelNode *c) { self(self, c, depth + 1); });
        };
        find_subscript(find_subscript, s->if_stmt.condition, 0);
        if (lookup == nullptr) continue;
        const char *name = root_name(lookup);
        if (name == nullptr) continue;
        // The table is written somewhere in the body.
        bool stored = false;
        auto find_store = [&](auto &self, const VarnelNode *n, int depth) -> void {
            if (n == nullptr || stored || depth > 400) return;
            if (n->type == NODE_ASSIGNMENT && n->binary.left != nullptr && n->binary.left->type == NODE_SUBSCRIPT &&
                text_equals(root_name(n->binary.left), name)) {
                stored = true;
                return;
            }
            for_each_child(n, [&](const VarnelNode *c) { self(self, c, depth + 1); });
        };
        find_store(find_store, body, 0);
        if (!stored) continue;
        Bound space = Bound::constant();
        for (const VarnelNode *at = lookup; at != nullptr && at->type == NODE_SUBSCRIPT; at = at->subscript.array) {
            space = bound_multiply(space, expression_size(ev, at->subscript.index));
        }
        *states = space;
        *table = name;
        return true;
    }
    return false;
}

struct RecursionOutcome {
    Bound bound;
    bool solved;
    bool expected;
    bool balanced;
    char recurrence[128];
};

// Every power becomes size^poly log^log, so scaled_to(b, 0, 1) turns n into log n.
Bound scaled_to(const Bound &bound, double poly, uint8_t log) {
    Bound result = bound;
    for (uint8_t i = 0; i < result.count; i++) {
        for (uint8_t p = 0; p < result.terms[i].count; p++) {
            result.terms[i].powers[p].poly = poly;
            result.terms[i].powers[p].log = log;
        }
    }
    return result;
}

// Methods are tried in order: a memo table, structural recursion over fields, a measure every call
// shrinks, an index doubling towards a fixed bound, then a partition or Euclid pattern; the first
// that applies gives the bound, and solved stays false when none does.
RecursionOutcome solve_recursion(Evaluation &ev, const Cost &body) {
    RecursionOutcome outcome{};
    const Calls &active = body.calls;
    Bound work = body.bound.is_zero() ? Bound::constant() : body.bound;
    int line = ev.fn->definition->start_line;
    char work_text[96];
    print_bound(ev, work, work_text, sizeof work_text);
    // Memoised: each state once.
    Bound states;
    const char *table = nullptr;
    if (memoised(ev, ev.fn->definition->function.body, &states, &table)) {
        Bound per_state = work;
        // Each state does the body's work plus the loop passes around each recursive call.
        for (uint8_t i = 0; i < active.count; i++) per_state = bound_add(per_state, ev.sites[active.sites[i]].multiplier);
        outcome.bound = bound_multiply(states, per_state);
        char states_text[96];
        char per_state_text[96];
        char total[96];
        print_bound(ev, states, states_text, sizeof states_text);
        print_bound(ev, per_state, per_state_text, sizeof per_state_text);
        print_bound(ev, outcome.bound, total, sizeof total);
        add_note(ev, "recursion", bound_class(outcome.bound), line,
                 "memoised in %s: %s states x O(%s) per state -> %s", table, states_text, per_state_text,
                 complexity_class_to_string(bound_class(outcome.bound)));
        outcome.solved = true;
        return outcome;
    }
    // One call per field of a node: each node once.
    const char *field = nullptr;
    const char *pointer = nullptr;
    if (structural(ev, active, &field, &pointer)) {
        Bound size = size_bound(ev, named_value(ev, pointer, true).hi);
        // Two or more calls, or one under a symbolic loop, visit every node, as does one call down
        // a list link; one call down any other field follows a single path, logarithmic for a
        // balanced tree.
        bool several = active.total() >= 2;
        for (uint8_t i = 0; i < active.count; i++) several = several || ev.sites[active.sites[i]].per_choice;
        constexpr std::string_view kChains[] = {"next", "prev", "link", "tail", "rest", "nxt"};
        bool chain = false;
        for (std::string_view c : kChains) chain = chain || (field != nullptr && c == field);
        if (several || chain) {
            outcome.bound = bound_multiply(size, work);
            add_note(ev, "recursion", bound_class(outcome.bound), line,
                     "structural recursion: each node of %s once, O(%s) per node -> %s", pointer, work_text,
                     complexity_class_to_string(bound_class(outcome.bound)));
        } else {
            outcome.bound = bound_multiply(scaled_to(size, 0, 1), work);
            outcome.balanced = true;
            add_note(ev, "recursion", bound_class(outcome.bound), line,
                     "one path down %s through '%s', O(%s) per level -> %s (balanced tree assumed; O(n) when "
                     "degenerate)",
                     pointer, field != nullptr ? field : "?", work_text,
                     complexity_class_to_string(bound_class(outcome.bound)));
        }
        outcome.solved = true;
        return outcome;
    }
    // A measure every active call shrinks.
    Form candidates[24];
    // Candidates are each parameter, then each difference of two non-pointer parameters both ways
    // (a - b and b - a), at most 24.
    size_t candidate_count = 0;
    const Signature *sig = ev.fn->signature;
    size_t params = sig != nullptr ? sig->count : 0;
    int atoms[kArgs];
    for (size_t i = 0; i < params && i < kArgs; i++) {
        bool pointer_param = false;
        atoms[i] = parameter_atom(ev, i, &pointer_param);
        if (atoms[i] >= 0 && candidate_count < 24) candidates[candidate_count++] = Form::of_atom(static_cast<uint16_t>(atoms[i]));
    }
    for (size_t i = 0; i < params && i < kArgs; i++) {
        for (size_t j = i + 1; j < params && j < kArgs; j++) {
            if (atoms[i] < 0 || atoms[j] < 0 || candidate_count + 2 > 24) continue;
            if (sig->params[i].pointer || sig->params[j].pointer) continue;
            candidates[candidate_count++] = combine(Form::of_atom(static_cast<uint16_t>(atoms[j])),
                                                    Form::of_atom(static_cast<uint16_t>(atoms[i])), -1);
            candidates[candidate_count++] = combine(Form::of_atom(static_cast<uint16_t>(atoms[i])),
                                                    Form::of_atom(static_cast<uint16_t>(atoms[j])), -1);
        }
    }
    Recurrence r;
    // Euclid applies only when every active call uses a remainder.
    bool euclid = active.count > 0;
    for (uint8_t i = 0; i < active.count; i++) euclid = euclid && site_uses_remainder(ev.sites[active.sites[i]]);
    bool partition = active.count == 2 && partition_pair(ev, ev.sites[active.sites[0]], ev.sites[active.sites[1]]);
    int chosen = -1;
    // The first candidate every active call shrinks wins. Example: f(n - 1) + f(n - 2) over n
    // gives two branches, subtract 1 and subtract 2; two calls on n / 2 merge into one divide
    // branch with calls 2.
    for (size_t c = 0; c < candidate_count && chosen < 0 && !euclid; c++) {
        Recurrence trial;
        bool all = active.count > 0;
        for (uint8_t i = 0; i < active.count && all; i++) {
            const Site &site = ev.sites[active.sites[i]];
            Shrink shrink{};
            double factor = 0;
            if (!shrink_of(candidates[c], measure_after(ev, candidates[c], site), &shrink, &factor)) {
                all = false;
                break;
            }
            bool merged = false;
            for (uint8_t b = 0; b < trial.count && !merged; b++) {
                RecursiveBranch &same = trial.branches[b];
                // Calls shrinking the measure the same way under the same kind of loop merge,
                // adding their counts.
                if (same.shrink == shrink && std::fabs(same.factor - factor) < 1e-9 && same.per_choice == site.per_choice) {
                    same.calls += site.calls;
                    merged = true;
                }
            }
            // Branches past kRoom are not kept.
            if (!merged && trial.count < Recurrence::kRoom) {
                trial.branches[trial.count++] = RecursiveBranch{shrink, factor, site.calls, site.per_choice};
            }
        }
        if (all) {
            r = trial;
            chosen = static_cast<int>(c);
        }
    }
    int measure = -1;
    // An index that at least doubles in every call (heap children 2i + 1)
    // while a bound stays: logarithmic in the bound.
    double doubling = 0;
    // Example: heapify(a, 2 * i + 1, n) and heapify(a, 2 * i + 2, n): i's coefficient is 2 in both
    // and n passes unchanged, so n is the measure, divided by 2 on each of the two calls.
    int bound_param = -1;
    if (chosen < 0 && !partition && !euclid) {
        for (size_t i = 0; i < params && i < kArgs && bound_param < 0; i++) {
            if (atoms[i] < 0 || sig->params[i].pointer) continue;
            double least = 0;
            bool grows = active.count > 0;
            for (uint8_t k = 0; k < active.count && grows; k++) {
                const Site &site = ev.sites[active.sites[k]];
                double coef = i < site.argc && site.args[i].valid() ? site.args[i].hi.coef(static_cast<uint16_t>(atoms[i])) : 0;
                // The growing argument must be a single atom times at least 2, plus any constant.
                grows = coef >= 2 - kEpsilon && site.args[i].hi.count == 1;
                least = k == 0 ? coef : std::fmin(least, coef);
            }
            if (!grows) continue;
            for (size_t q = 0; q < params && q < kArgs && bound_param < 0; q++) {
                if (q == i || atoms[q] < 0 || sig->params[q].pointer) continue;
                bool stays = true;
                for (uint8_t k = 0; k < active.count && stays; k++) {
                    const Site &site = ev.sites[active.sites[k]];
                    stays = q < site.argc && site.args[q].valid() &&
                            same_form(site.args[q].hi, Form::of_atom(static_cast<uint16_t>(atoms[q])));
                }
                if (stays) {
                    bound_param = static_cast<int>(q);
                    doubling = least;
                }
            }
        }
    }
    if (chosen >= 0) {
        measure = intern_size(*ev.fn, candidates[chosen]);
    } else if (bound_param >= 0) {
        measure = intern_size(*ev.fn, Form::of_atom(static_cast<uint16_t>(atoms[bound_param])));
        r.count = 1;
        // Each call divides the measure by the least growth factor; every call counts, overflow
        // included.
        r.branches[0] = RecursiveBranch{Shrink::divide, 1.0 / doubling, static_cast<double>(active.total()), false};
    } else if (partition || euclid) {
        const Site &site = ev.sites[active.sites[0]];
        (void)site;
        Form m = candidate_count > 0 ? candidates[0] : Form::invalid();
        // A partition measures the entry after the single-parameter candidates, a difference of
        // two parameters when every parameter gave one.
        if (partition && candidate_count > params) m = candidates[params];
        measure = intern_size(*ev.fn, m);
        r.count = 1;
        // A partition is two calls on half each, a balanced split; Euclid is one call that halves.
        r.branches[0] = RecursiveBranch{partition ? Shrink::partition : Shrink::euclid, 0.5,
                                        partition ? 2.0 : 1.0, false};
    }
    // Calls past kSites join the last branch so they still count.
    if (measure >= 0 && active.extra > 0 && r.count > 0) r.branches[r.count - 1].calls += active.extra;
    if (measure >= 0 && r.count > 0) {
        r.measure = static_cast<uint16_t>(measure);
        r.work = work;
        RecurrenceSolution solution;
        fill_names(*ev.fn, ev.names);
        // The solver writes the recurrence with the function's own size names.
        if (solve_recurrence(r, ev.names.view(), &solution)) {
            outcome.bound = solution.bound;
            outcome.solved = true;
            outcome.expected = solution.expected;
            std::snprintf(outcome.recurrence, sizeof outcome.recurrence, "%s", solution.equation);
            char name[72];
            size_name(*ev.fn, r.measure, name, sizeof name);
            strip_parentheses(name);
            char with[96] = "";
            // The note names the measure when it is anything but "n".
            if (std::strcmp(name, "n") != 0) std::snprintf(with, sizeof with, ", n = %s", name);
            add_note(ev, "recursion", bound_class(outcome.bound), line, "%s -> %s (%s%s)", solution.equation,
                     complexity_class_to_string(bound_class(outcome.bound)), solution.method, with);
            return outcome;
        }
    }
    return outcome;
}

// ---- One function ---------------------------------------------------------

void replace_explanations(ComplexityResult *result, const Evaluation &ev) {
    // The estimator's explanations are dropped and the model's notes take their place; the
    // bottleneck is then picked again from the notes.
    for (size_t i = 0; i < result->explanation_count; i++) {
        std::free(result->explanations[i].source);
        std::free(result->explanations[i].description);
        std::free(result->explanations[i].suggestion);
    }
    std::free(result->explanations);
    result->explanations = nullptr;
    result->explanation_count = 0;
    for (size_t i = 0; i < ev.note_count; i++) {
        const Note &note = ev.notes[i];
        const char *suggestion = "";
        // An exponential recursion note carries the detector's memoisation hint as its suggestion.
        if (std::strcmp(note.source, "recursion") == 0 && note.complexity == COMPLEXITY_O_2_N &&
            result->recursion_info != nullptr && result->recursion_info->memoization_hint != nullptr) {
            suggestion = result->recursion_info->memoization_hint;
        }
        complexity_result_add_explanation(result, note.source, note.complexity, note.line, note.text, suggestion);
    }
    std::free(result->bottleneck_lines);
    result->bottleneck_lines = nullptr;
    result->bottleneck_line_count = 0;
    std::free(result->bottleneck);
    result->bottleneck = nullptr;
    pick_bottleneck(result);
}

void add_result_warning(ComplexityResult *result, const char *text) {
    // A copy that cannot be appended is freed.
    char *copy = copy_text(text);
    if (copy != nullptr && !append_one(result->warnings, result->warning_count, copy)) std::free(copy);
}

void evaluate(File &file, Function &fn, Evaluation &ev) {
    // Only the counts start again; the records behind them are written
    // before they are read.
    ev.file = &file;
    ev.fn = &fn;
    ev.env_count = 0;
    ev.site_count = 0;
    ev.frame = nullptr;
    ev.loop_depth = 0;
    ev.guard = 0;
    ev.note_count = 0;
    ev.unknown_callee_count = 0;
    ev.assumptions = 0;
    ev.guessed = false;
    ev.unknown_progress = false;
    ev.too_deep = false;
    ev.warning_count = 0;
    ev.names.fn = nullptr;
    Cost body;
    eval_stmt(ev, fn.definition->function.body, body, 0);
    ComplexityResult *result = fn.result;
    RecursionInfo *info = result->recursion_info;
    // An empty body still costs a constant.
    Bound total = body.bound.is_zero() ? Bound::constant() : body.bound;
    RecursionOutcome recursion{};
    if (ev.site_count > 0) {
        recursion = solve_recursion(ev, body);
        if (recursion.solved) {
            total = recursion.bound;
        } else {
            // No shrinking argument the model can follow: the recursion
            // detector's reading of the depth, times the work of a call.
            ev.guessed = true;
            // The depth is linear in the generic n, logarithmic when the detector saw the input
            // halved and there is one call; two or more calls make it 2^n.
            Bound depth = size_bound(ev, named_value(ev, "n", false).hi);
            bool several = body.calls.total() >= 2;
            if (info != nullptr && info->halves_input && !several) depth = scaled_to(depth, 0, 1);
            if (several) {
                Bound exponential = Bound::constant();
                exponential.terms[0].growth = Growth::exponential;
                exponential.terms[0].base = 2;
                exponential.terms[0].growth_size = depth.count > 0 && depth.terms[0].count > 0
                                                       ? depth.terms[0].powers[0].size
                                                       : 0;
                depth = exponential;
            }
            // With several calls the exponential is the total; a single call multiplies the depth
            // by one call's work.
            total = several ? depth : bound_multiply(depth, total);
            add_note(ev, "recursion", bound_class(total), fn.definition->start_line,
                     "recursion with %zu call(s) and no argument the model can follow -> %s (assumed)",
                     body.calls.total(), complexity_class_to_string(bound_class(total)));
        }
    }
    // done is set here so callers evaluated later can substitute this bound.
    fn.bound = total;
    fn.done = true;
    // The result.
    ComplexityClass c = bound_class(total);
    if (ev.too_deep) {
        add_note(ev, "loop", c, fn.definition->start_line,
                 "Nested too deep for the cost model: the innermost constructs were not costed");
        ev.guessed = true;
    }
    if (ev.unknown_callee_count > 0) {
        char names[160] = "";
        size_t used = 0;
        for (size_t i = 0; i < ev.unknown_callee_count; i++) {
            int n = std::snprintf(names + used, used < sizeof names ? sizeof names - used : 0, "%s'%s'",
                                  i > 0 ? ", " : "", ev.unknown_callees[i]);
            if (n > 0) used += static_cast<size_t>(n);
        }
        add_note(ev, "call", COMPLEXITY_O_1, fn.definition->start_line,
                 "Calls to %s%s (not defined in this file) counted as O(1)", names,
                 ev.unknown_callee_count == kUnknownCallees ? " and others" : "");
        ev.assumptions++;
    }
    if (recursion.expected || recursion.balanced) ev.assumptions++;
    replace_explanations(result, ev);
    result->complexity = c;
    // Confidence falls with assumptions: 0.95 for none, 0.85 for one, 0.75 for more; a guess gives
    // 0.6, an unknown class or a recursion without base case 0.5.
    double confidence = ev.assumptions == 0 ? 0.95 : ev.assumptions == 1 ? 0.85 : 0.75;
    if (ev.guessed) confidence = 0.6;
    if (c == COMPLEXITY_UNKNOWN) confidence = 0.5;
    if (info != nullptr && info->is_recursive && !info->has_base_case) confidence = 0.5;
    result->confidence = confidence;
    // Every recursive call behind a condition: the way around them is the
    // base case.
    bool all_guarded = ev.site_count > 0;
    // When every recursive call sits behind a condition or loop, the way around them is taken as
    // the base case: the no-base-case warning, placed first by start_estimate, is removed and
    // confidence worked out again.
    for (size_t i = 0; i < ev.site_count; i++) all_guarded = all_guarded && ev.sites[i].guarded;
    if (info != nullptr && info->is_recursive && !info->has_base_case && all_guarded) {
        if (result->warning_count > 0) {
            std::free(result->warnings[0]);
            for (size_t i = 1; i < result->warning_count; i++) result->warnings[i - 1] = result->warnings[i];
            result->warning_count--;
        }
        info->has_base_case = true;
        if (confidence == 0.5 && c != COMPLEXITY_UNKNOWN) {
            confidence = ev.assumptions == 0 ? 0.95 : ev.assumptions == 1 ? 0.85 : 0.75;
            if (ev.guessed) confidence = 0.6;
        }
        result->confidence = confidence;
    }
    // A memoised or structural recursion needs no memoisation hint.
    if (info != nullptr && info->is_memoizable && c != COMPLEXITY_O_2_N && c != COMPLEXITY_O_N_FACTORIAL) {
        // The memoisation warning is second only while the no-base-case warning is still first.
        size_t index = info->has_base_case ? 0 : 1;
        if (index < result->warning_count) {
            std::free(result->warnings[index]);
            for (size_t i = index + 1; i < result->warning_count; i++) result->warnings[i - 1] = result->warnings[i];
            result->warning_count--;
        }
        info->is_memoizable = false;
    }
    // The model's own warnings follow the recursion warnings.
    for (size_t i = 0; i < ev.warning_count; i++) add_result_warning(result, ev.warnings[i]);
    char text[256];
    // The bound text and recurrence replace earlier ones; an unsolved recursion leaves the
    // recurrence null.
    print_bound(ev, total, text, sizeof text);
    std::free(result->bound);
    result->bound = copy_text(text);
    std::free(result->recurrence);
    result->recurrence = recursion.recurrence[0] != '\0' ? copy_text(recursion.recurrence) : nullptr;
}

// ---- The call graph -------------------------------------------------------

void collect_callees(File &file, uint32_t self, const VarnelNode *node, int depth = 0) {
    // Records each distinct function called anywhere in node; a self-call resolves to self even
    // when the name is defined more than once.
    if (node == nullptr || depth > 600) return;
    if (node->type == NODE_CALL) {
        Function &fn = file.functions[self];
        int callee = text_equals(node->call.name, fn.name) ? static_cast<int>(self) : find_function(file, node->call.name);
        if (callee >= 0) {
            bool known = false;
            for (size_t i = 0; i < fn.callee_count && !known; i++) known = fn.callees[i] == static_cast<uint32_t>(callee);
            if (!known && !arena_append(file.arena, fn.callees, fn.callee_count, fn.callee_capacity,
                                        static_cast<uint32_t>(callee))) {
                file.failed = true;
            }
        }
    }
    for_each_child(node, [&](const VarnelNode *child) { collect_callees(file, self, child, depth + 1); });
}

// Tarjan's algorithm without recursion; components come out callees first
// and each is evaluated as it completes.
void components(File &file, Evaluation &ev) {
    // Iterative Tarjan: frames hold each visited function and its next callee; order is the visit
    // number and low the lowest order reachable while still on the stack. A function whose low
    // equals its order closes a component, and components close callees first, so every callee
    // outside a component is done before its callers are evaluated.
    struct Frame {
        uint32_t function;
        size_t next;
    };
    auto *stack = static_cast<uint32_t *>(file.arena.allocate(file.count * sizeof(uint32_t) + 1));
    auto *frames = static_cast<Frame *>(file.arena.allocate(file.count * sizeof(Frame) + 1));
    auto *members = static_cast<uint32_t *>(file.arena.allocate(file.count * sizeof(uint32_t) + 1));
    if (stack == nullptr || frames == nullptr || members == nullptr) {
        file.failed = true;
        return;
    }
    size_t stack_size = 0;
    int counter = 0;
    int component = 0;
    for (uint32_t start = 0; start < file.count; start++) {
        // Functions reached from an earlier start are already visited.
        if (file.functions[start].order >= 0) continue;
        size_t depth = 0;
        frames[depth++] = Frame{start, 0};
        Function &first = file.functions[start];
        first.order = first.low = counter++;
        stack[stack_size++] = start;
        first.on_stack = true;
        while (depth > 0) {
            Frame &top = frames[depth - 1];
            Function &fn = file.functions[top.function];
            if (top.next < fn.callee_count) {
                uint32_t callee = fn.callees[top.next++];
                Function &next = file.functions[callee];
                if (next.order < 0) {
                    next.order = next.low = counter++;
                    stack[stack_size++] = callee;
                    next.on_stack = true;
                    frames[depth++] = Frame{callee, 0};
                } else if (next.on_stack && next.order < fn.low) {
                    fn.low = next.order;
                }
                continue;
            }
            if (fn.low == fn.order) {
                size_t count = 0;
                uint32_t member = 0;
                do {
                    // Pops members down to and including the function that closed the component.
                    member = stack[--stack_size];
                    file.functions[member].on_stack = false;
                    file.functions[member].component = component;
                    members[count++] = member;
                } while (member != top.function);
                component++;
                // Members in file order, so that a callee inside the
                // component is ready when it can be.
                for (size_t i = 1; i < count; i++) {
                    // Insertion sort by index, so members are evaluated in file order.
                    for (size_t j = i; j > 0 && members[j] < members[j - 1]; j--) {
                        uint32_t swap = members[j];
                        members[j] = members[j - 1];
                        members[j - 1] = swap;
                    }
                }
                for (size_t i = 0; i < count; i++) evaluate(file, file.functions[members[i]], ev);
            }
            uint32_t finished = top.function;
            depth--;
            if (depth > 0) {
                Function &caller = file.functions[frames[depth - 1].function];
                // A finished function's low lowers its caller's, as a recursive version would
                // after the call returns.
                if (file.functions[finished].low < caller.low) caller.low = file.functions[finished].low;
            }
        }
    }
}

}  // namespace

// Builds the function table, the name index and the call graph, then evaluates every function
// through components; false when an allocation failed, the functions already evaluated keeping
// their results.
bool derive_costs(const CostFunction *functions, size_t count, const Declarations &declarations) {
    if (functions == nullptr || count == 0) return true;
    File file{};
    char base = 0;
    file.stack_base = reinterpret_cast<uintptr_t>(&base);
    // The thread's stack limit, less room for the callers and the
    // reporters.
    struct rlimit limit {};
    // Without a finite limit 8 MiB is assumed. Example: 8 MiB leaves a budget of 8 MiB less 192
    // KiB; a limit of 384 KiB or less is halved instead.
    size_t stack = 8u << 20;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) stack = limit.rlim_cur;
    constexpr size_t kReserve = 192u << 10;
    file.stack_budget = stack > 2 * kReserve ? stack - kReserve : stack / 2;
    file.count = count;
    file.declarations = &declarations;
    file.functions = static_cast<Function *>(file.arena.allocate(count * sizeof(Function)));
    file.by_name = static_cast<uint32_t *>(file.arena.allocate(count * sizeof(uint32_t)));
    // One evaluation, holding all its tables inline, is allocated in the arena and reused for
    // every function.
    auto *ev = static_cast<Evaluation *>(file.arena.allocate(sizeof(Evaluation)));
    if (file.functions == nullptr || file.by_name == nullptr || ev == nullptr) return false;
    new (ev) Evaluation{};
    for (size_t i = 0; i < count; i++) {
        Function &fn = file.functions[i];
        fn.definition = functions[i].definition;
        fn.result = functions[i].result;
        fn.signature = declarations.signature_of(fn.definition);
        fn.name = fn.definition->function.name != nullptr ? fn.definition->function.name : "";
        // -1 marks a function not yet visited and with no component, so components visits each
        // one.
        fn.order = -1;
        fn.component = -1;
        file.by_name[i] = static_cast<uint32_t>(i);
        // The parameters are the first atoms, in order.
        if (fn.signature != nullptr) {
            // Parameters become the first atoms in order, as size atoms when they are pointers.
            for (size_t p = 0; p < fn.signature->count && fn.atom_count < kAtoms; p++) {
                const Parameter &param = fn.signature->params[p];
                if (param.name != nullptr) {
                    intern_atom(fn, param.name, param.pointer ? AtomKind::size : AtomKind::value);
                }
            }
        }
    }
    // By name, the first definition of a name first.
    std::sort(file.by_name, file.by_name + count, [&file](uint32_t a, uint32_t b) {
        // Ties by index put the first definition of a name first; the pass below keeps one entry
        // per name.
        int order = std::strcmp(file.functions[a].name, file.functions[b].name);
        return order != 0 ? order < 0 : a < b;
    });
    size_t unique = 0;
    for (size_t i = 0; i < count; i++) {
        if (unique == 0 ||
            std::strcmp(file.functions[file.by_name[unique - 1]].name, file.functions[file.by_name[i]].name) != 0) {
            file.by_name[unique++] = file.by_name[i];
        }
    }
    // Lookups see each name once (its first definition); the graph spans
    // every definition.
    file.name_count = unique;
    // The call graph spans every definition, duplicates included, while lookups see only the first
    // of each name.
    for (uint32_t i = 0; i < file.count; i++) collect_callees(file, i, file.functions[i].definition->function.body);
    components(file, *ev);
    return !file.failed;
}

}  // namespace varnel
