// What the parts of the cost model share: the records of a file being
// costed (its functions, their atoms and sizes), of one function's
// evaluation (its variables, recursive calls, loop frames and notes), and
// the operations one part lends another. Internal to the analyzers.
#ifndef VARNEL_ANALYZERS_COST_CONTEXT_H
#define VARNEL_ANALYZERS_COST_CONTEXT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "precise/bound.h"
#include "analyzers/complexity_estimator.h"
#include "syntax/ast.h"
#include "syntax/node_table.h"
#include "precise/cost_model.h"
#include "precise/declarations.h"
#include "util/arena.h"

namespace varnel {
struct OuterCall;
}

namespace varnel::cost {

struct LoopWrites;

constexpr size_t kAtoms = 16;
constexpr size_t kSizes = 16;
constexpr size_t kParts = 4;
constexpr size_t kSites = 12;
constexpr size_t kArgs = 6;
// The name of the size of what a program reads (getchar, va_arg, ...): the
// caller's and the callee's alike.
constexpr const char *kInput = "input";
constexpr size_t kNotes = 24;
constexpr size_t kUnknownCallees = 4;
constexpr double kEpsilon = 1e-9;

using Text = char[256];

// ---- Atoms, linear forms and values ------------------------------------

enum class AtomKind : uint8_t {
    value,  // an integer input, a global, a local of unknown value
    size,   // the size of what a pointer points at
};

struct Atom {
    const char *name;
    AtomKind kind;
};

struct Form {
    struct Part {
        uint16_t atom;
        double coef;
    };
    Part parts[kParts];
    uint8_t count = 0;
    double constant = 0;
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
    double coef(uint16_t atom) const {
        for (uint8_t i = 0; i < count; i++) {
            if (parts[i].atom == atom) return parts[i].coef;
        }
        return 0.0;
    }
};

// An integer between lo and hi (the same for a known value).
struct Value {
    Form lo;
    Form hi;
    bool valid() const { return lo.valid && hi.valid; }
    static Value of(const Form &f) { return Value{f, f}; }
    static Value invalid() { return Value{Form::invalid(), Form::invalid()}; }
};

// ---- Functions of the file ----------------------------------------------

struct File;

struct Function {
    const VarnelNode *definition;
    // The recursion detector's reading, and where what the model derives
    // goes.
    const RecursionInfo *recursion;
    CostOutcome *outcome;
    const Signature *signature;
    const char *name;
    Atom atoms[kAtoms];
    uint8_t atom_count;
    // The sizes its bounds are measured in, up to kSizes: taken from the
    // file's arena as they are added (four, then twice as many), since most
    // functions measure none or few.
    Form *sizes;
    size_t size_count;
    size_t size_capacity;
    Bound bound;
    bool done;
    // The calls into functions the file does not define, in the order the
    // body makes them (kept only when the function is summarised).
    OuterCall *outer_calls;
    size_t outer_count;
    size_t outer_capacity;
    FunctionSummary *summary;
    // Its confidence counts calls to functions the file does not define as
    // an assumption.
    bool callees_assumed;
    // The call graph: callees by index, and Tarjan's bookkeeping.
    uint32_t *callees;
    size_t callee_count;
    size_t callee_capacity;
    int order = -1;
    int low;
    int component = -1;
    // How many functions its component has (several: mutual recursion).
    uint32_t component_size = 1;
    bool on_stack;
    File *file;
    // The widths of its elements, taken as constant: a variable (field
    // null) or a field of one that both steps a pointer and multiplies a
    // count (`p += size`, `n * size`), as untyped arrays of records do.
    struct Width {
        const char *root;
        const char *field;
    };
    static constexpr size_t kWidths = 4;
    Width widths[kWidths];
    uint8_t width_count = 0;
    bool widths_found = false;
};

struct Function;
void size_name(const Function &fn, uint16_t size, char *out, size_t room);

// Names for printing a function's bounds, each made when first asked for.
// Sizes are only ever added, so a name once made stays right.
struct NameTable {
    const Function *fn = nullptr;
    mutable char names[kSizes + 1][72];
    mutable bool made[kSizes + 1] = {};

    SizeNames view() const {
        return SizeNames{[](const void *context, uint16_t size) -> const char * {
                             const auto *table = static_cast<const NameTable *>(context);
                             size_t at = size < kSizes ? size : kSizes;
                             if (!table->made[at]) {
                                 size_name(*table->fn, static_cast<uint16_t>(at), table->names[at],
                                           sizeof table->names[at]);
                                 table->made[at] = at < table->fn->size_count;
                             }
                             return table->names[at];
                         },
                         this};
    }
};

// ---- The evaluation of one function ---------------------------------------

struct Calls {
    static constexpr size_t kRoom = 8;
    uint8_t sites[kRoom];
    uint8_t count = 0;
    uint8_t extra = 0;
    size_t total() const { return count + extra; }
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
    Bound bound;
    Calls calls;
};

// A recursive call: its callee, its arguments' values and nodes, and the
// loops around it.
struct Site {
    uint32_t callee;
    Value args[kArgs];
    const VarnelNode *nodes[kArgs];
    uint8_t argc;
    double calls;
    bool per_choice;
    // Whether a condition stands between the function's entry and the call.
    bool guarded;
    Bound multiplier;
};

struct Variable {
    const char *name;
    Value value;
    // The size of the item the innermost loop visits on this pass
    // (`len = strlen(argv[i])`): the collection, and that loop's frame.
    const char *item_of = nullptr;
    const struct LoopFrame *item_frame = nullptr;
};

struct Note {
    const char *source;
    ComplexityClass complexity;
    int line;
    Text text;
    // The function whose cost the note carries (null for none).
    const char *callee;
};

struct LoopFrame {
    const VarnelNode *node;
    const char *var;
    // The collection whose items var visits, one a pass; null for others.
    const char *items;
    // The table of records (or of strings) whose next one var points at on
    // each pass: var->name and *var are its items, var itself is not.
    const char *walked;
    // The search call whose scans, pass after pass, do not overlap.
    const VarnelNode *search;
    Bound iterations;
    Bound amortised;
    double constant_count;
    bool symbolic;
    // The heaviest inner loop: its derivation, class and the function
    // whose cost it repeats (null for none).
    Text chain;
    ComplexityClass chain_class;
    const char *chain_callee;
    // The heaviest call of the body.
    const char *call;
    ComplexityClass call_class;
    char call_bound[96];
    LoopFrame *parent;
    // The values of the locals the loop changes from before it, restored
    // when it ends (in the file's arena, reused by the frames of a depth).
    Variable *saved;
    size_t saved_count;
    size_t saved_room;
};

struct Evaluation {
    File *file;
    Function *fn;
    // The locals the body has given values so far, from the file's arena.
    Variable *env;
    size_t env_count;
    size_t env_capacity;
    Site sites[kSites];
    size_t site_count;
    LoopFrame *frame;
    int loop_depth;
    int guard;
    Note notes[kNotes];
    size_t note_count;
    const char *unknown_callees[kUnknownCallees];
    size_t unknown_callee_count;
    size_t assumptions;
    bool guessed;
    bool too_deep;
    // Whether a value was read from a constant (a macro, an enumerator); a
    // loop bound taken from one rests on it.
    bool read_constant;
    bool constant_bound;
    const char *constant_name;
    int constant_line;
    // A callee's cost in a variable of its own (not the caller's to name),
    // taken as constant: the first such callee, variable and call line.
    const char *local_callee;
    const char *local_name;
    int local_line;
    Text warnings[4];
    size_t warning_count;
    NameTable names;
    // What each loop of the function being evaluated may change, made
    // when its first loop is counted (for writes_for), sorted by loop.
    const Function *writes_for;
    const LoopWrites *writes;
    size_t write_count;
    // The iterations around the last call into another file, and the loop
    // they belong to: calls in one loop share them.
    const VarnelNode *multiplier_loop;
    const Bound *multiplier;
    // The variables the branches of the ifs being evaluated have changed,
    // with their values before the if and after its first branch: a run of
    // entries per if, the innermost last, from change_base on (kNoBranch
    // outside every if). In the file's arena.
    struct Change {
        const char *name;
        Value before;
        Value first;
    };
    static constexpr size_t kNoBranch = SIZE_MAX;
    Change *changes;
    size_t change_count;
    size_t change_capacity;
    size_t change_base;
};

struct File {
    Function *functions;
    size_t count;
    // Indexes of functions sorted by name, for call lookups.
    uint32_t *by_name;
    size_t name_count;
    const Declarations *declarations;
    LoopFrame **frames;
    size_t frame_count;
    size_t frame_capacity;
    // Where the stack stood when the model began, and how much it may use.
    uintptr_t stack_base;
    size_t stack_budget;
    Arena arena;
    bool failed;
};

struct RecursionOutcome {
    Bound bound;
    bool solved;
    bool expected;
    bool balanced;
    char recurrence[128];
};

// a + scale * b; invalid when either is, or when the parts do not fit.
Form combine(const Form &a, const Form &b, double scale);

// a times scale.
Form scaled(const Form &a, double scale);

// Whether two forms have the same parts (constants aside).
bool same_form(const Form &a, const Form &b);

// a + b (sign 1) or a - b (sign -1), as intervals.
Value value_add(const Value &a, const Value &b, double sign);

// a times scale, as an interval.
Value value_scale(const Value &a, double scale);

// The atom of a name and kind, added when new (the last one when full).
uint16_t intern_atom(Function &fn, const char *name, AtomKind kind, bool *full = nullptr);

// The size a linear form measures: constants dropped, scaled so that the
// largest coefficient is 1, into out. 0, -1 for a constant, -2 for an
// invalid form.
int normal_size(const Form &form, Form *out);

// The size a linear form measures (as normal_size makes it): its number,
// -1 for a constant, -2 when full.
int intern_size(Function &fn, const Form &form);

// The bound with each of its sizes s below count written as size mapped[s]
// (-1: a constant, -2: unknown); sizes from count on are mapped to beyond.
Bound rename_sizes(const Bound &bound, const int *mapped, size_t count, int beyond);

// The name of a size into out: "n", "|s|", "(hi - lo)".
void size_name(const Function &fn, uint16_t size, char *out, size_t room);

// Points the table at the function whose sizes it names.
void fill_names(const Function &fn, NameTable &table);

// Whether the walk has used up the stack it may use; what lies deeper is
// then not costed, and the function says so.
inline bool out_of_stack(Evaluation &ev) {
    auto at = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t base = ev.file->stack_base;
    size_t used = base > at ? base - at : at - base;
    if (used <= ev.file->stack_budget) return false;
    ev.too_deep = true;
    return true;
}

// Adds an explanation of the function (up to the room there is).
Note *add_note(Evaluation &ev, const char *source, ComplexityClass c, int line, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// Adds a warning of the function, cut to fit.
void add_warning(Evaluation &ev, const char *text);

// Drops the parentheses around a text that is one parenthesised size.
void strip_parentheses(char *text);

// Prints a bound of the function being evaluated.
void print_bound(Evaluation &ev, const Bound &bound, char *out, size_t room);

// Whether node is an identifier (named name, when given).
bool is_identifier(const VarnelNode *node, const char *name = nullptr);

// Whether node is a binary operation or assignment with operator op.
bool op_is(const VarnelNode *node, const char *op);

// Whether node is a unary operation with operator op.
bool unary_is(const VarnelNode *node, const char *op);

// Whether form holds the size of what a pointer points at: the value is a
// pointer's elements ahead.
bool points_into(const Function &fn, const Form &form);

// Notes, inside an if, that name is about to change.
void note_change(Evaluation &ev, const char *name);
// Values along the branches of an if: each branch starts from the values
// before it, narrowed by the condition (`if (n > 64) return;` leaves n at
// most 64), and after it a variable holds what either branch left (only
// the other's when one leaves: returns, breaks, continues or jumps).
// open_branches starts the first branch and returns what close_branches
// needs; next_branch starts the second.
struct BranchMark {
    size_t base;
    size_t outer;
};
BranchMark open_branches(Evaluation &ev, const VarnelNode *condition);
void next_branch(Evaluation &ev, BranchMark mark, const VarnelNode *condition);
void close_branches(Evaluation &ev, BranchMark mark, bool first_leaves, bool second_leaves);
// The upper and lower ends of what either value may be.
Value join_values(const Value &a, const Value &b);

// Finds the widths of fn's elements (once).
void find_widths(Function &fn);
// Whether node (a variable or a field of one) is a width of fn's elements.
bool is_width(const Function &fn, const VarnelNode *node);
bool is_width_name(const Function &fn, const Function::Width &width);

// Whether the identifier name appears anywhere in node.
bool mentions(const VarnelNode *node, const char *name);
// Whether node is var: the identifier, or for var "*p", *p (what the
// pointer p points at).
bool denotes(const VarnelNode *node, const char *var);
// Whether node mentions cursor (a name, or "*p").
bool mentions_cursor(const VarnelNode *node, const char *cursor, int depth = 0);
// What a cursor indexes in node: the array of a[cursor], a[cursor + 1],
// the pointer itself for *p, *p++ and p[k]; null when it indexes nothing.
const char *indexed_by(const VarnelNode *node, const char *cursor, int depth = 0);
// What node itself does to var (a name, or "*p"): +1 for var++, ++var,
// var += c, var = var + c (c a positive constant) and var = var->next (a
// node further along a list), -1 for the same downwards and var =
// table[var - c] (a table of earlier indices, assumed), 0 for any other
// write (an assignment, a declaration, its address taken), 2 for none.
// With constants, a step by a constant of the file counts as well.
int step_of(const VarnelNode *node, const char *var, const Declarations *constants);
// The writes of a variable in a part of a function: its constant steps up
// and down (with constants, steps by a constant of the file count), its
// other writes, and whether any sits inside a loop there.
struct Steps {
    const Declarations *constants = nullptr;
    int up = 0;
    int down = 0;
    int other = 0;
    bool nested = false;

    // Adds the writes of var in node, leaving out skip.
    void count(const VarnelNode *node, const char *var, const VarnelNode *skip, bool in_loop = false, int depth = 0);
    // One way only: +1 up, -1 down, 0 neither or both, or another write.
    int sign() const {
        if (other > 0 || (up > 0) == (down > 0)) return 0;
        return up > 0 ? 1 : -1;
    }
};

// Calls visit on each part of a loop that runs on every pass (its
// condition, body and update; its setup runs before them) until one gives
// false; whether none did.
template <typename Visit>
bool each_run_part(const VarnelNode *loop, Visit visit) {
    const VarnelNode *update = loop->type == NODE_FOR ? loop->for_stmt.update : nullptr;
    return visit(loop_condition(loop)) && visit(loop_body(loop)) && visit(update);
}

// The writes of var over one run of a loop (its condition, body and
// update; its setup is before the run), leaving out skip.
Steps steps_in_run(const VarnelNode *loop, const char *var, const VarnelNode *skip, const Declarations *constants);

// The operands of e's top-level && (e itself when it is none).
void conjuncts(const VarnelNode *e, std::vector<const VarnelNode *> &out, int depth = 0);

// The sign of each write of var in node: +1 for var++, ++var, var += c,
// var = var + c (c a positive constant), -1 for the same downwards, 0 for
// any other write (an assignment, a declaration, its address taken).
// False when a write is 0 or two writes differ in sign.
bool steps_one_way(const VarnelNode *node, const char *var, int &sign, int depth = 0);

// The value of an integer literal (negated, cast); false for others.
bool literal_value(const VarnelNode *node, double *value);

// The identifier at the root of a member access, subscript or dereference.
const char *root_name(const VarnelNode *node);

// A short rendering of an expression for explanations.
void print_expr(const VarnelNode *node, char *out, size_t room, int depth = 0);

// The variable of that name in the environment; null when unknown.
Variable *find_variable(Evaluation &ev, const char *name);

// Gives a variable a value (dropped when the environment is full).
void set_variable(Evaluation &ev, const char *name, const Value &value);

// The parameter of that name (and its position); null for others.
const Parameter *parameter_named(const Function &fn, const char *name, size_t *index = nullptr);

// A value standing for what the variable holds when nothing better is known.
Value named_value(Evaluation &ev, const char *name, bool pointer);

// The value of a variable, parameter, constant or global by name.
Value identifier_value(Evaluation &ev, const char *name);

// The value of an integer expression; invalid when it is not linear.
Value value_of(Evaluation &ev, const VarnelNode *node, int depth = 0);

// The size measured by a form, raised to poly and log; constant without atoms.
Bound size_bound(Evaluation &ev, const Form &form, double poly = 1.0, uint8_t log = 0);

// The size of an expression used as a bound or an argument.
Bound expression_size(Evaluation &ev, const VarnelNode *node, int depth = 0);

// Adds the cost and the recursive calls of an expression to out.
void eval_expr(Evaluation &ev, const VarnelNode *node, Cost &out, int depth);

// Adds the cost of a loop over all its iterations to out; an outermost loop
// explains its derivation.
void eval_loop(Evaluation &ev, const VarnelNode *loop, Cost &out, int depth);

// Whether a statement ends in a return.
bool ends_in_return(const VarnelNode *node);

// Adds the cost and the recursive calls of a statement to out.
void eval_stmt(Evaluation &ev, const VarnelNode *node, Cost &out, int depth);

// The bound with every power replaced by size^poly log^log size.
Bound scaled_to(const Bound &bound, double poly, uint8_t log);

// The bound of a recursive function from the calls its body makes.
RecursionOutcome solve_recursion(Evaluation &ev, const Cost &body);
// A recursion over an input that a shared cursor (a global the functions
// of the component only step forward) consumes: each call comes after a
// step, so the calls are linear in the input; false when it is not one.
bool shared_cursor_recursion(Evaluation &ev, const Cost &body, Bound *total);

}  // namespace varnel::cost

#endif
