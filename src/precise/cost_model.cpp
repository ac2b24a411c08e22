// The cost model of precise mode: calls, statements and whole functions,
// costed bottom-up over the file's call graph (a strongly connected
// component at a time).
#include "precise/cost_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "precise/confidence.h"
#include "precise/library_costs.h"
#include "precise/cost_context.h"
#include "precise/program.h"
#include "analyzers/estimate_parts.h"
#include "syntax/node_table.h"
#include "util/arena.h"
#include "util/growth.h"
#include "util/stack_limit.h"
#include "util/utf8.h"

namespace varnel::cost {

namespace {

// ---- Calls ----------------------------------------------------------------

int find_function(const File &file, const char *name) {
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

// The function a call of fn names: fn itself for its own name, whichever
// definition of the name the others see, else the first definition of the
// name; -1 for none.
int named_callee(const File &file, const Function &fn, const char *name) {
    return text_equals(name, fn.name) ? static_cast<int>(&fn - file.functions) : find_function(file, name);
}

// The same, once the call graph holds every callee of fn: a short list of
// them is searched instead of the file's names.
int callee_of(const File &file, const Function &fn, const char *name) {
    constexpr size_t kShortList = 16;
    if (file.failed || fn.callee_count > kShortList || text_equals(name, fn.name)) {
        return named_callee(file, fn, name);
    }
    for (size_t i = 0; i < fn.callee_count; i++) {
        if (text_equals(file.functions[fn.callees[i]].name, name)) return static_cast<int>(fn.callees[i]);
    }
    return -1;
}

// The callee's bound with its sizes written in the caller's: each size of
// the callee is a linear form over its atoms, and each atom takes the value
// of the argument (or global) it stands for.
Bound substitute(Evaluation &ev, const Function &callee, const VarnelNode *call) {
    int mapped[kSizes];
    for (uint8_t s = 0; s < callee.size_count; s++) {
        const Form &size = callee.sizes[s];
        Form total = Form::of_constant(0);
        for (uint8_t i = 0; i < size.count && total.valid; i++) {
            const Atom &atom = callee.atoms[size.parts[i].atom];
            double coef = size.parts[i].coef;
            size_t index = 0;
            Value v;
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
            } else if (ev.file->declarations->is_global(atom.name) || ev.file->declarations->is_constant(atom.name) ||
                       text_equals(atom.name, kInput)) {
                v = named_value(ev, atom.name, atom.kind == AtomKind::size);
            } else {
                // A variable of the callee's own: nothing the caller can
                // name; the part counts as constant, an assumption.
                if (ev.local_callee == nullptr) {
                    ev.local_callee = callee.name;
                    ev.local_name = atom.name;
                    ev.local_line = call->start_line;
                }
                continue;
            }
            total = combine(total, coef > 0 ? v.hi : v.lo, coef);
        }
        mapped[s] = intern_size(*ev.fn, total);
    }
    return rename_sizes(callee.bound, mapped, callee.size_count, -2);
}

// The collection an argument is one item of, when the item is the one the
// innermost loop visits on this pass (argv[i], items[i].name, the node p
// walks to, the argument just read); null for others.
const char *item_of_loop(const Evaluation &ev, const VarnelNode *arg) {
    if (ev.frame == nullptr || ev.frame->var == nullptr) return nullptr;
    double past = 0;
    // Whether arg reads through the cursor (p->name, *p): an item of the
    // table p walks, where p itself may be a position in one text.
    bool through = false;
    for (const VarnelNode *n = arg; n != nullptr;) {
        if (n->type == NODE_CAST) {
            n = n->pair.second;
        } else if (n->type == NODE_BINARY_OP && op_is(n, "+") && literal_value(n->binary.right, &past)) {
            n = n->binary.left;  // *ep + 2: a little into the item
        } else if (unary_is(n, "*")) {
            n = n->unary.operand;
            through = true;
        } else if (n->type == NODE_MEMBER_ACCESS) {
            through = through || !n->member.dot;
            n = n->member.object;
        } else if (n->type == NODE_SUBSCRIPT) {
            if (is_identifier(n->subscript.index, ev.frame->var)) return root_name(n->subscript.array);
            return nullptr;
        } else if (is_identifier(n, ev.frame->var)) {
            return ev.frame->items != nullptr || !through ? ev.frame->items : ev.frame->walked;
        } else if (n->type == NODE_IDENTIFIER) {
            // A variable that holds the size of this pass's item.
            for (size_t i = ev.env_count; i-- > 0;) {
                const Variable &v = ev.env[i];
                if (!text_equals(v.name, n->identifier.name)) continue;
                return v.item_frame == ev.frame ? v.item_of : nullptr;
            }
            return nullptr;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

// The collection whose item's size value is (a linear library call on an
// item the innermost loop visits: `strlen(argv[i])`); null for others.
const char *item_size_of(const Evaluation &ev, const VarnelNode *value) {
    double more = 0;
    // strlen(argv[i]) + 1: the item with its terminator.
    while (value != nullptr && (value->type == NODE_CAST || (value->type == NODE_BINARY_OP && op_is(value, "+") &&
                                                             literal_value(value->binary.right, &more)))) {
        value = value->type == NODE_CAST ? value->pair.second : value->binary.left;
    }
    if (value == nullptr || value->type != NODE_CALL) return nullptr;
    const c_library::LibraryCall *lib = c_library::find_call_cost(value->call.name);
    if (lib == nullptr || lib->cost != c_library::CallCost::linear || lib->first < 0 ||
        static_cast<size_t>(lib->first) >= value->call.args.count) {
        return nullptr;
    }
    return item_of_loop(ev, value->call.args.items[lib->first]);
}

// Marks name as holding the size of this pass's item when value is one.
void note_item_size(Evaluation &ev, const char *name, const VarnelNode *value) {
    const char *collection = item_size_of(ev, value);
    Variable *v = collection != nullptr ? find_variable(ev, name) : nullptr;
    if (v == nullptr) return;
    v->item_of = collection;
    v->item_frame = ev.frame;
}

// Whether every write of var in node sets it to from (var = from, var =
// from + c); writes counts them.
bool set_only_from(const VarnelNode *node, const char *var, const char *from, int &writes, int depth = 0) {
    if (node == nullptr || depth > 400) return true;
    int step = step_of(node, var, nullptr);
    if (step == 1 || step == -1) return false;
    if (step == 0) {
        const VarnelNode *rhs = node->type == NODE_ASSIGNMENT && op_is(node, "=") ? node->binary.right : nullptr;
        if (rhs != nullptr && (op_is(rhs, "+") || op_is(rhs, "-"))) rhs = rhs->binary.left;
        if (!is_identifier(rhs, from)) return false;
        writes++;
    }
    bool ok = true;
    for_each_child(node,
                   [&](const VarnelNode *child) { ok = ok && set_only_from(child, var, from, writes, depth + 1); });
    return ok;
}

// A call linear in the distance between two cursors of the innermost loop
// (`save(q, p - q)`), where the first only moves forward and the second
// only catches up with it (`q = p`): the distances of the passes do not
// overlap, and add up to what the first cursor walks over the loop,
// charged to the loop once. False when the argument is not such a
// distance.
bool telescopes(Evaluation &ev, const VarnelNode *arg) {
    while (arg != nullptr && arg->type == NODE_CAST) arg = arg->pair.second;
    if (ev.frame == nullptr || !op_is(arg, "-") || !is_identifier(arg->binary.left) ||
        !is_identifier(arg->binary.right)) {
        return false;
    }
    const char *ahead = arg->binary.left->identifier.name;
    const char *behind = arg->binary.right->identifier.name;
    const VarnelNode *loop = ev.frame->node;
    if (steps_in_run(loop, ahead, nullptr, nullptr).sign() != 1) return false;
    int writes = 0;
    if (!each_run_part(loop, [&](const VarnelNode *part) { return set_only_from(part, behind, ahead, writes); }) ||
        writes == 0) {
        return false;
    }
    Bound walked =
        text_equals(ev.frame->var, ahead) ? ev.frame->iterations : size_bound(ev, named_value(ev, ahead, true).hi);
    ev.frame->amortised = bound_add(ev.frame->amortised, walked);
    return true;
}

// Whether node is within tree.
bool contains(const VarnelNode *tree, const VarnelNode *node, int depth = 0) {
    if (tree == nullptr || depth > 400) return false;
    if (tree == node) return true;
    bool found = false;
    for_each_child(tree, [&](const VarnelNode *child) { found = found || contains(child, node, depth + 1); });
    return found;
}

// The variable the loop sets to what call gives (len = strlen(p)); null
// when there is none.
const char *result_of(const VarnelNode *node, const VarnelNode *call, int depth = 0) {
    if (node == nullptr || depth > 400) return nullptr;
    const VarnelNode *value = nullptr;
    const char *name = nullptr;
    if (node->type == NODE_ASSIGNMENT && op_is(node, "=") && is_identifier(node->binary.left)) {
        value = node->binary.right;
        name = node->binary.left->identifier.name;
    } else if (node->type == NODE_VARIABLE_DECL) {
        value = node->decl.init;
        name = node->decl.name;
    }
    while (value != nullptr && value->type == NODE_CAST) value = value->pair.second;
    if (value == call && name != nullptr) return name;
    const char *found = nullptr;
    for_each_child(node, [&](const VarnelNode *child) {
        if (found == nullptr) found = result_of(child, call, depth + 1);
    });
    return found;
}

// Whether every write of cursor in node moves it forward, by a constant
// or past what call scanned (cursor += len + 1, with len what call gave);
// past counts the second kind.
bool moved_forward(const VarnelNode *node, const char *cursor, const VarnelNode *call, const char *result, int &past,
                   int depth = 0) {
    if (node == nullptr || depth > 400) return true;
    int step = step_of(node, cursor, nullptr);
    if (step == -1) return false;
    if (step == 0) {
        const VarnelNode *by = nullptr;
        if (op_is(node, "+=")) by = node->binary.right;
        const VarnelNode *rhs = node->binary.right;
        if (op_is(node, "=") && op_is(rhs, "+") && is_identifier(rhs->binary.left, cursor)) by = rhs->binary.right;
        if (by == nullptr || !(contains(by, call) || (result != nullptr && mentions(by, result)))) return false;
        past++;
    }
    bool ok = true;
    for_each_child(
        node, [&](const VarnelNode *child) { ok = ok && moved_forward(child, cursor, call, result, past, depth + 1); });
    return ok;
}

// A call linear in what lies ahead of a cursor (`strlen(p)`), where the
// pass then moves the cursor past what the call scanned (`p += len + 1`)
// and never back: the scans do not overlap, and add up to what the cursor
// walks, charged to the loop once. False when the call is not such a call.
bool moves_past(Evaluation &ev, const VarnelNode *arg, const VarnelNode *call) {
    while (arg != nullptr && arg->type == NODE_CAST) arg = arg->pair.second;
    if (ev.frame == nullptr || !is_identifier(arg)) return false;
    const char *cursor = arg->identifier.name;
    const VarnelNode *loop = ev.frame->node;
    const char *result = result_of(loop, call);
    int past = 0;
    if (!each_run_part(loop, [&](const VarnelNode *part) { return moved_forward(part, cursor, call, result, past); }) ||
        past == 0) {
        return false;
    }
    ev.frame->amortised = bound_add(ev.frame->amortised, size_bound(ev, named_value(ev, cursor, true).hi));
    return true;
}

// A call linear in the size of one item of a collection, made once for
// each item by the innermost loop: over the loop it costs the size of the
// whole collection, charged to the loop once. False when the call is not
// such a call.
bool charged_to_loop(Evaluation &ev, const c_library::LibraryCall &lib, const VarnelNode *call) {
    if (lib.cost != c_library::CallCost::linear || lib.first < 0 ||
        static_cast<size_t>(lib.first) >= call->call.args.count) {
        return false;
    }
    const char *collection = item_of_loop(ev, call->call.args.items[lib.first]);
    // A comparison of two strings stops at the end of the shorter: an item
    // on either side bounds it.
    std::string_view name = c_library::plain_name(call->call.name != nullptr ? call->call.name : "");
    constexpr std::string_view kCompares[] = {"strcmp", "strcasecmp", "strncmp", "strncasecmp"};
    for (size_t side = 0; side < 2 && collection == nullptr && call->call.args.count > 1; side++) {
        if (in_table(kCompares, name)) collection = item_of_loop(ev, call->call.args.items[side]);
    }
    if (collection == nullptr) {
        const VarnelNode *arg = call->call.args.items[lib.first];
        return telescopes(ev, arg) || moves_past(ev, arg, call);
    }
    Bound whole = size_bound(ev, named_value(ev, collection, true).hi);
    ev.frame->amortised = bound_add(ev.frame->amortised, whole);
    return true;
}

// The same for a function of the file whose whole cost is linear in the
// size of one parameter (O(|s|) for s): a call on an item the innermost
// loop visits costs the whole collection over the loop.
bool callee_charged_to_loop(Evaluation &ev, const Function &callee, const VarnelNode *call) {
    const Bound &b = callee.bound;
    if (b.unknown || b.count != 1 || b.terms[0].count != 1 || b.terms[0].growth != Growth::polynomial) return false;
    const Power &power = b.terms[0].powers[0];
    if (power.poly != 1.0 || power.log != 0 || power.size >= callee.size_count) return false;
    const Form &size = callee.sizes[power.size];
    if (!size.valid || size.count != 1 || size.parts[0].coef != 1.0) return false;
    size_t index = 0;
    if (parameter_named(callee, callee.atoms[size.parts[0].atom].name, &index) == nullptr ||
        index >= call->call.args.count) {
        return false;
    }
    const char *collection = item_of_loop(ev, call->call.args.items[index]);
    if (collection == nullptr) {
        const VarnelNode *arg = call->call.args.items[index];
        return telescopes(ev, arg) || moves_past(ev, arg, call);
    }
    Bound whole = size_bound(ev, named_value(ev, collection, true).hi);
    ev.frame->amortised = bound_add(ev.frame->amortised, whole);
    return true;
}

Bound library_cost(Evaluation &ev, const c_library::LibraryCall &lib, const VarnelNode *call) {
    auto arg = [&](int index) -> Bound {
        if (index < 0 || static_cast<size_t>(index) >= call->call.args.count) return Bound::constant();
        return expression_size(ev, call->call.args.items[index]);
    };
    switch (lib.cost) {
        case c_library::CallCost::constant: return Bound::constant();
        case c_library::CallCost::linear: return arg(lib.first);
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
        case c_library::CallCost::n_log_n: {
            Bound n = arg(lib.first);
            Bound result = n;
            for (uint8_t i = 0; i < result.count; i++) {
                for (uint8_t p = 0; p < result.terms[i].count; p++) result.terms[i].powers[p].log++;
            }
            return result;
        }
        case c_library::CallCost::logarithmic: {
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
    for (size_t i = 0; i < ev.unknown_callee_count; i++) {
        if (std::strcmp(ev.unknown_callees[i], name) == 0) return;
    }
    if (ev.unknown_callee_count < kUnknownCallees) ev.unknown_callees[ev.unknown_callee_count++] = name;
}

Bound loop_multiplier(const Evaluation &ev, double *constant, bool *symbolic);

// Keeps a call into a function the file does not define (or, local, into
// one it does that calls out of the file itself), with its arguments'
// values and the loops around it, for the whole program.
void record_outer_call(Evaluation &ev, const VarnelNode *call, bool local) {
    Function &fn = *ev.fn;
    if (fn.summary == nullptr) return;
    Arena &arena = fn.file->arena;
    const VarnelNode *loop = ev.frame != nullptr ? ev.frame->node : nullptr;
    if (ev.multiplier == nullptr || ev.multiplier_loop != loop) {
        auto *multiplier = static_cast<Bound *>(arena.reserve(sizeof(Bound)));
        if (multiplier == nullptr) {
            fn.file->failed = true;
            return;
        }
        double constant = 1;
        bool symbolic = false;
        new (multiplier) Bound(loop_multiplier(ev, &constant, &symbolic));
        ev.multiplier = multiplier;
        ev.multiplier_loop = loop;
    }
    OuterCall record{call->call.name, call->start_line, 0, local, nullptr, ev.multiplier};
    size_t argc = std::min(call->call.args.count, kArgs);
    if (argc > 0) {
        record.args = static_cast<Value *>(arena.reserve(argc * sizeof(Value)));
        if (record.args == nullptr) {
            fn.file->failed = true;
            return;
        }
        for (size_t i = 0; i < argc; i++) {
            const VarnelNode *arg = call->call.args.items[i];
            Value v = value_of(ev, arg);
            if (!v.valid()) {
                // What the argument is made from stands for its size.
                const char *root = root_name(arg);
                v = root != nullptr ? named_value(ev, root, arg->type != NODE_IDENTIFIER)
                                    : Value::of(Form::of_constant(1));
            }
            record.args[i] = v;
        }
        record.argc = static_cast<uint8_t>(argc);
    }
    if (!arena_append(arena, fn.outer_calls, fn.outer_count, fn.outer_capacity, record)) fn.file->failed = true;
}

// The product of the iterations of the loops around the current point.
Bound loop_multiplier(const Evaluation &ev, double *constant, bool *symbolic) {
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

// The call itself, once its arguments are evaluated: a recursive call is
// recorded as a site, any other adds its callee's cost. Kept out of
// eval_call, so that its records are not on the stack while the arguments
// are evaluated.
[[gnu::noinline]] void cost_call(Evaluation &ev, const VarnelNode *node, Cost &out) {
    const char *name = node->call.name;
    int index = callee_of(*ev.file, *ev.fn, name);
    Bound cost = Bound::constant();
    if (index >= 0) {
        Function &callee = ev.file->functions[index];
        if (callee.component == ev.fn->component) {
            if (ev.site_count == kSites) {
                out.calls.extra++;
                return;
            }
            Site &site = ev.sites[ev.site_count];
            site.callee = static_cast<uint32_t>(index);
            site.argc = static_cast<uint8_t>(node->call.args.count < kArgs ? node->call.args.count : kArgs);
            for (uint8_t i = 0; i < site.argc; i++) {
                site.nodes[i] = node->call.args.items[i];
                site.args[i] = value_of(ev, node->call.args.items[i]);
            }
            site.multiplier = loop_multiplier(ev, &site.calls, &site.per_choice);
            site.guarded = ev.guard > 0 || ev.loop_depth > 0;
            Calls one;
            one.sites[0] = static_cast<uint8_t>(ev.site_count++);
            one.count = 1;
            out.calls.add(one);
            return;
        }
        if (callee.done && callee_charged_to_loop(ev, callee, node)) return;
        cost = callee.done ? substitute(ev, callee, node) : Bound::constant();
        // What its calls out of the file cost is known only later.
        if (callee.done && callee.outer_count > 0) record_outer_call(ev, node, true);
    } else if (const c_library::LibraryCall *lib = c_library::find_call_cost(name)) {
        cost = library_cost(ev, *lib, node);
        if (charged_to_loop(ev, *lib, node)) return;
        // The search each pass moves past: its scans add up to what the
        // loop walks, once.
        if (ev.frame != nullptr && ev.frame->search == node && lib->cost == c_library::CallCost::linear) {
            ev.frame->amortised = bound_add(ev.frame->amortised, ev.frame->iterations);
            return;
        }
    } else {
        note_unknown_callee(ev, name);
        record_outer_call(ev, node, false);
    }
    ComplexityClass c = bound_class(cost);
    if (ev.frame != nullptr && complexity_class_rank(c) > complexity_class_rank(ev.frame->call_class)) {
        ev.frame->call = name;
        ev.frame->call_class = c;
        print_bound(ev, cost, ev.frame->call_bound, sizeof ev.frame->call_bound);
    }
    if (ev.frame == nullptr && !cost.is_constant()) {
        char text[96];
        print_bound(ev, cost, text, sizeof text);
        if (Note *note = add_note(ev, "call", c, node->start_line, "Call to '%s' costs O(%s) -> %s", name, text,
                                  complexity_class_to_string(c))) {
            note->callee = name;
        }
    }
    out.bound = bound_add(out.bound, cost);
}

void eval_call(Evaluation &ev, const VarnelNode *node, Cost &out, int depth) {
    for (size_t i = 0; i < node->call.args.count; i++) eval_expr(ev, node->call.args.items[i], out, depth + 1);
    if (node->call.name != nullptr) cost_call(ev, node, out);
}

// The larger of two exclusive sets of recursive calls.
void add_exclusive(Cost &out, const Cost &a, const Cost &b) {
    out.bound = bound_add(out.bound, bound_add(a.bound, b.bound));
    out.calls.add(a.calls.total() >= b.calls.total() ? a.calls : b.calls);
}

// A condition and two exclusive branches (if/else, ?:): the work of both
// counts, the recursive calls of the larger branch only.
// Whether a statement always returns from the function (a return, exit(),
// a block that ends in one, an if whose branches both do).
bool returns(const VarnelNode *s, int depth = 0) {
    if (s == nullptr || depth > 64) return false;
    switch (s->type) {
        case NODE_RETURN: return true;
        case NODE_BLOCK:
            return s->block.children.count > 0 &&
                   returns(s->block.children.items[s->block.children.count - 1], depth + 1);
        case NODE_IF: return returns(s->if_stmt.then_branch, depth + 1) && returns(s->if_stmt.else_branch, depth + 1);
        case NODE_EXPR_STMT: {
            const VarnelNode *e = s->expr_stmt.expr;
            return e != nullptr && e->type == NODE_CALL && e->call.name != nullptr &&
                   (std::strcmp(e->call.name, "exit") == 0 || std::strcmp(e->call.name, "abort") == 0 ||
                    std::strcmp(e->call.name, "_exit") == 0);
        }
        default: return false;
    }
}

// One branch of an if into out. Inside a loop, a branch that returns runs
// once at most however often the loop goes round: its cost is charged
// once, to the outermost loop, and its calls are not the loop's.
void eval_branch(Evaluation &ev, const VarnelNode *branch, Cost &out, int depth) {
    LoopFrame *frame = ev.frame;
    if (frame == nullptr || !returns(branch)) {
        eval_stmt(ev, branch, out, depth + 1);
        return;
    }
    const char *call = frame->call;
    ComplexityClass call_class = frame->call_class;
    char call_bound[sizeof frame->call_bound];
    std::memcpy(call_bound, frame->call_bound, sizeof call_bound);
    Cost once;
    eval_stmt(ev, branch, once, depth + 1);
    frame->call = call;
    frame->call_class = call_class;
    std::memcpy(frame->call_bound, call_bound, sizeof call_bound);
    LoopFrame *outermost = frame;
    while (outermost->parent != nullptr) outermost = outermost->parent;
    outermost->amortised = bound_add(outermost->amortised, once.bound);
    out.calls.add(once.calls);
}

// Whether a statement never goes on to the one after it: it returns, or
// ends in a break, continue or goto.
bool leaves(const VarnelNode *s, int depth = 0) {
    if (s == nullptr || depth > 64) return false;
    switch (s->type) {
        case NODE_BREAK:
        case NODE_CONTINUE:
        case NODE_GOTO: return true;
        case NODE_BLOCK:
            return s->block.children.count > 0 &&
                   leaves(s->block.children.items[s->block.children.count - 1], depth + 1);
        case NODE_IF: return leaves(s->if_stmt.then_branch, depth + 1) && leaves(s->if_stmt.else_branch, depth + 1);
        default: return returns(s, depth);
    }
}

void eval_branches(Evaluation &ev, const VarnelNode *condition, const VarnelNode *first, const VarnelNode *second,
                   Cost &out, int depth) {
    eval_expr(ev, condition, out, depth + 1);
    Cost a;
    Cost b;
    ev.guard++;
    BranchMark mark = open_branches(ev, condition);
    eval_branch(ev, first, a, depth);
    next_branch(ev, mark, condition);
    eval_branch(ev, second, b, depth);
    close_branches(ev, mark, leaves(first), leaves(second));
    ev.guard--;
    add_exclusive(out, a, b);
}

// The value an assignment leaves in its variable. The values are kept out of
// eval_expr, so that they are not on the stack while it recurses.
[[gnu::noinline]] void note_assignment(Evaluation &ev, const VarnelNode *node) {
    if (is_identifier(node->binary.left) && op_is(node, "=")) {
        Value v = value_of(ev, node->binary.right);
        set_variable(ev, node->binary.left->identifier.name,
                     v.valid() ? v : named_value(ev, node->binary.left->identifier.name, false));
        note_item_size(ev, node->binary.left->identifier.name, node->binary.right);
    } else if (is_identifier(node->binary.left) && !op_is(node, "=") &&
               (ev.frame == nullptr || !text_equals(ev.frame->var, node->binary.left->identifier.name))) {
        // sum += x: no longer the value it started with. A pointer moved by
        // p += k has k fewer elements ahead.
        const char *name = node->binary.left->identifier.name;
        Value current = identifier_value(ev, name);
        bool pointer = current.valid() && points_into(*ev.fn, current.hi);
        Value step =
            pointer && (op_is(node, "+=") || op_is(node, "-=")) ? value_of(ev, node->binary.right) : Value::invalid();
        set_variable(
            ev, name,
            step.valid() ? value_add(current, step, op_is(node, "+=") ? -1 : 1) : named_value(ev, name, pointer));
    }
}

// The value a declaration gives its variable.
[[gnu::noinline]] void note_declaration(Evaluation &ev, const VarnelNode *node) {
    if (node->decl.name == nullptr) return;
    Value v = node->decl.init != nullptr ? value_of(ev, node->decl.init) : Value::invalid();
    bool pointer = node->decl.init != nullptr && node->decl.init->type != NODE_INT_LITERAL && v.valid() &&
                   v.hi.count > 0 && ev.fn->atoms[v.hi.parts[0].atom].kind == AtomKind::size;
    set_variable(ev, node->decl.name, v.valid() ? v : named_value(ev, node->decl.name, pointer));
    note_item_size(ev, node->decl.name, node->decl.init);
}

}  // namespace

void eval_expr(Evaluation &ev, const VarnelNode *node, Cost &out, int depth) {
    if (node == nullptr || depth > 600 || out_of_stack(ev)) return;
    switch (node->type) {
        // Most operands: nothing below them to cost.
        case NODE_IDENTIFIER:
        case NODE_INT_LITERAL:
        case NODE_STRING_LITERAL:
        case NODE_CHAR_LITERAL: return;
        case NODE_CALL: eval_call(ev, node, out, depth); return;
        case NODE_TERNARY:
            eval_branches(ev, node->ternary.first, node->ternary.second, node->ternary.third, out, depth);
            return;
        case NODE_ASSIGNMENT:
            eval_expr(ev, node->binary.right, out, depth + 1);
            eval_expr(ev, node->binary.left, out, depth + 1);
            note_assignment(ev, node);
            return;
        case NODE_BINARY_OP:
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
            note_declaration(ev, node);
            return;
        default: break;
    }
    if (varnel_node_is_loop(node->type) || node->type == NODE_BLOCK || node->type == NODE_IF) {
        eval_stmt(ev, node, out, depth + 1);
        return;
    }
    for_each_child(node, [&](const VarnelNode *child) { eval_expr(ev, child, out, depth + 1); });
}

// ---- Statements -------------------------------------------------------------

bool ends_in_return(const VarnelNode *node) {
    if (node == nullptr) return false;
    if (node->type == NODE_RETURN) return true;
    if (node->type == NODE_BLOCK && node->block.children.count > 0) {
        return ends_in_return(node->block.children.items[node->block.children.count - 1]);
    }
    return false;
}

namespace {

void eval_list(Evaluation &ev, const VarnelNodeList &list, size_t from, Cost &out, int depth) {
    for (size_t i = from; i < list.count; i++) {
        const VarnelNode *s = list.items[i];
        if (s != nullptr && s->type == NODE_IF && s->if_stmt.else_branch == nullptr &&
            ends_in_return(s->if_stmt.then_branch)) {
            // What follows runs only when the branch did not return.
            eval_expr(ev, s->if_stmt.condition, out, depth + 1);
            Cost then;
            Cost rest;
            ev.guard++;
            BranchMark mark = open_branches(ev, s->if_stmt.condition);
            eval_branch(ev, s->if_stmt.then_branch, then, depth);
            next_branch(ev, mark, s->if_stmt.condition);
            eval_list(ev, list, i + 1, rest, depth + 1);
            close_branches(ev, mark, true, false);
            ev.guard--;
            add_exclusive(out, then, rest);
            return;
        }
        eval_stmt(ev, s, out, depth + 1);
    }
}

}  // namespace

void eval_stmt(Evaluation &ev, const VarnelNode *node, Cost &out, int depth) {
    if (node == nullptr || depth > 600 || out_of_stack(ev)) return;
    switch (node->type) {
        case NODE_BLOCK: eval_list(ev, node->block.children, 0, out, depth); return;
        case NODE_IF:
            eval_branches(ev, node->if_stmt.condition, node->if_stmt.then_branch, node->if_stmt.else_branch, out,
                          depth);
            return;
        case NODE_FOR:
        case NODE_WHILE:
        case NODE_DO_WHILE: eval_loop(ev, node, out, depth); return;
        case NODE_RETURN: eval_expr(ev, node->return_stmt.value, out, depth + 1); return;
        case NODE_EXPR_STMT: eval_expr(ev, node->expr_stmt.expr, out, depth + 1); return;
        default: eval_expr(ev, node, out, depth + 1); return;
    }
}

namespace {

// ---- One function ---------------------------------------------------------

double confidence_of(const Evaluation &ev) { return confidence_for(ev.assumptions, ev.guessed); }

// The notes of the evaluation as the explanations of derived; an
// exponential recursion's note suggests the detector's memoisation hint.
void add_explanations(ComplexityResult *derived, const Evaluation &ev, const RecursionInfo *info) {
    for (size_t i = 0; i < ev.note_count; i++) {
        const Note &note = ev.notes[i];
        const char *suggestion = "";
        if (std::strcmp(note.source, "recursion") == 0 && note.complexity == COMPLEXITY_O_2_N && info != nullptr &&
            info->memoization_hint != nullptr) {
            suggestion = info->memoization_hint;
        }
        complexity_result_add_explanation(derived, note.source, note.complexity, note.line, note.text, suggestion);
        complexity_result_set_callee(derived, note.callee);
    }
}

void evaluate(File &file, Function &fn, Evaluation &ev) {
    // Only the counts start again: the records behind them are written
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
    ev.too_deep = false;
    ev.read_constant = false;
    ev.constant_bound = false;
    ev.constant_name = nullptr;
    ev.local_callee = nullptr;
    ev.local_name = nullptr;
    ev.local_line = 0;
    ev.multiplier = nullptr;
    ev.multiplier_loop = nullptr;
    ev.constant_line = 0;
    ev.warning_count = 0;
    ev.names.fn = nullptr;
    ev.change_count = 0;
    ev.change_base = Evaluation::kNoBranch;
    find_widths(fn);
    Cost body;
    eval_stmt(ev, fn.definition->function.body, body, 0);
    const RecursionInfo *info = fn.recursion;
    Bound total = body.bound.is_zero() ? Bound::constant() : body.bound;
    RecursionOutcome recursion{};
    if (ev.site_count > 0) {
        recursion = solve_recursion(ev, body);
        if (recursion.solved) {
            total = recursion.bound;
        } else if (shared_cursor_recursion(ev, body, &total)) {
            ev.assumptions++;
        } else if (fn.component_size > 1) {
            // Mutual recursion with no measure: how deep it goes, and so
            // what it costs, is not shown.
            total = Bound::of_unknown();
            add_note(ev, "recursion", COMPLEXITY_UNKNOWN, fn.definition->start_line,
                     "recursion through %u functions with no argument the model can follow: its depth is unknown",
                     fn.component_size);
        } else {
            // No shrinking argument the model can follow: the recursion
            // detector's reading of the depth, times the work of a call.
            ev.guessed = true;
            Bound depth = size_bound(ev, named_value(ev, "n", false).hi);
            bool several = body.calls.total() >= 2;
            if (info != nullptr && info->halves_input && !several) depth = scaled_to(depth, 0, 1);
            if (several) {
                Bound exponential = Bound::constant();
                exponential.terms[0].growth = Growth::exponential;
                exponential.terms[0].base = 2;
                exponential.terms[0].growth_size =
                    depth.count > 0 && depth.terms[0].count > 0 ? depth.terms[0].powers[0].size : 0;
                depth = exponential;
            }
            total = several ? depth : bound_multiply(depth, total);
            add_note(ev, "recursion", bound_class(total), fn.definition->start_line,
                     "recursion with %zu call(s) and no argument the model can follow -> %s (assumed)",
                     body.calls.total(), complexity_class_to_string(bound_class(total)));
        }
    }
    // Work of unknown size in each call leaves the whole unknown.
    if (body.bound.unknown) total.unknown = true;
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
        for (size_t i = 0; i < ev.unknown_callee_count; i++) {
            if (i > 0) append_cut(names, sizeof names, ", ");
            append_cut(names, sizeof names, "'");
            append_cut(names, sizeof names, ev.unknown_callees[i]);
            append_cut(names, sizeof names, "'");
        }
        add_note(ev, "call", COMPLEXITY_O_1, fn.definition->start_line,
                 "Calls to %s%s (not defined in this file) counted as O(1)", names,
                 ev.unknown_callee_count == kUnknownCallees ? " and others" : "");
        ev.assumptions++;
        fn.callees_assumed = true;
    }
    if (recursion.expected || recursion.balanced) ev.assumptions++;
    if (ev.constant_bound) {
        add_note(ev, "loop", COMPLEXITY_O_1, ev.constant_line, "Loop bound '%s' taken as a constant",
                 ev.constant_name != nullptr ? ev.constant_name : "?");
        ev.assumptions++;
    }
    if (ev.local_callee != nullptr) {
        add_note(ev, "call", COMPLEXITY_O_1, ev.local_line, "Cost of '%s' in its own variable '%s' taken as a constant",
                 ev.local_callee, ev.local_name != nullptr ? ev.local_name : "?");
        ev.assumptions++;
    }
    CostOutcome &outcome = *fn.outcome;
    ComplexityResult *derived = complexity_result_create(fn.name, fn.definition->start_line);
    if (derived == nullptr) {
        // Not costed after all: the estimate stands.
        fn.file->failed = true;
        return;
    }
    outcome.derived = derived;
    add_explanations(derived, ev, info);
    derived->complexity = c;
    double confidence = confidence_of(ev);
    if (c == COMPLEXITY_UNKNOWN) confidence = 0.5;
    bool no_base_case = info != nullptr && info->is_recursive && !info->has_base_case;
    if (no_base_case) confidence = 0.5;
    // Every recursive call behind a condition: the way around them is the
    // base case.
    bool all_guarded = ev.site_count > 0;
    for (size_t i = 0; i < ev.site_count; i++) all_guarded = all_guarded && ev.sites[i].guarded;
    if (no_base_case && all_guarded) {
        outcome.base_case_found = true;
        if (confidence == 0.5 && c != COMPLEXITY_UNKNOWN) confidence = confidence_of(ev);
    }
    derived->confidence = confidence;
    // A memoised or structural recursion needs no memoisation hint.
    if (info != nullptr && info->is_memoizable && c != COMPLEXITY_O_2_N && c != COMPLEXITY_O_N_FACTORIAL) {
        outcome.memoization_needless = true;
    }
    for (size_t i = 0; i < ev.warning_count; i++) add_result_warning(derived, ev.warnings[i]);
    char text[256];
    print_bound(ev, total, text, sizeof text);
    derived->bound = copy_text(text);
    derived->recurrence = recursion.recurrence[0] != '\0' ? copy_text(recursion.recurrence) : nullptr;
    outcome.costed = true;
}

// ---- The call graph -------------------------------------------------------

// Adds the function a call names (itself for its own name) to the callees
// of self, once.
void add_callee(File &file, uint32_t self, const VarnelNode *call) {
    Function &fn = file.functions[self];
    int callee = named_callee(file, fn, call->call.name);
    if (callee < 0) return;
    for (size_t i = 0; i < fn.callee_count; i++) {
        if (fn.callees[i] == static_cast<uint32_t>(callee)) return;
    }
    if (!arena_append(file.arena, fn.callees, fn.callee_count, fn.callee_capacity, static_cast<uint32_t>(callee))) {
        file.failed = true;
    }
}

// The callees of a function in the order its body meets them, found by
// searching the body (when the front end listed no sites for it).
void collect_callees(File &file, uint32_t self, const VarnelNode *node, int depth = 0) {
    if (node == nullptr || depth > 600) return;
    if (node->type == NODE_CALL) add_callee(file, self, node);
    for_each_child(node, [&](const VarnelNode *child) { collect_callees(file, self, child, depth + 1); });
}

// Tarjan's algorithm without recursion; components come out callees first
// and each is evaluated as it completes.
void components(File &file, Evaluation &ev) {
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
                    member = stack[--stack_size];
                    file.functions[member].on_stack = false;
                    file.functions[member].component = component;
                    members[count++] = member;
                } while (member != top.function);
                component++;
                // Members in file order, so that a callee inside the
                // component is ready when it can be.
                for (size_t i = 1; i < count; i++) {
                    for (size_t j = i; j > 0 && members[j] < members[j - 1]; j--) {
                        uint32_t swap = members[j];
                        members[j] = members[j - 1];
                        members[j - 1] = swap;
                    }
                }
                for (size_t i = 0; i < count; i++)
                    file.functions[members[i]].component_size = static_cast<uint32_t>(count);
                for (size_t i = 0; i < count; i++) evaluate(file, file.functions[members[i]], ev);
            }
            uint32_t finished = top.function;
            depth--;
            if (depth > 0) {
                Function &caller = file.functions[frames[depth - 1].function];
                if (file.functions[finished].low < caller.low) caller.low = file.functions[finished].low;
            }
        }
    }
}

// The function's summary for the whole program, from its records, written
// into keep: the model's own memory ends with the file's costing. (Names
// from the tree live as long as keep; atom names may be the model's.)
void summarise(Function &fn, Arena &keep) {
    if (fn.summary == nullptr) return;
    FunctionSummary &summary = *fn.summary;
    summary = FunctionSummary{};
    summary.name = fn.name;
    summary.line = fn.definition->start_line;
    summary.costed = fn.outcome->costed;
    summary.callees_assumed = fn.callees_assumed;
    summary.confidence = fn.outcome->costed ? fn.outcome->derived->confidence : 0;
    summary.bound = fn.bound;
    const Signature *sig = fn.signature;
    size_t params = sig != nullptr ? std::min(sig->count, kArgs) : 0;
    auto *atoms = static_cast<Atom *>(keep.reserve(fn.atom_count * sizeof(Atom) + 1));
    auto *sizes = static_cast<Form *>(keep.reserve(fn.size_count * sizeof(Form) + 1));
    auto *names = static_cast<const char **>(keep.reserve(params * sizeof(const char *) + 1));
    auto *calls = static_cast<OuterCall *>(keep.reserve(fn.outer_count * sizeof(OuterCall) + 1));
    bool kept = atoms != nullptr && sizes != nullptr && names != nullptr && calls != nullptr;
    for (uint8_t i = 0; kept && i < fn.atom_count; i++) {
        const char *name = fn.atoms[i].name;
        atoms[i] = Atom{keep.copy(name, std::strlen(name)), fn.atoms[i].kind};
        kept = atoms[i].name != nullptr;
    }
    for (size_t i = 0; kept && i < fn.size_count; i++) sizes[i] = fn.sizes[i];
    for (size_t p = 0; kept && p < params; p++) names[p] = sig->params[p].name;
    const Bound *last_from = nullptr;
    const Bound *last_to = nullptr;
    for (size_t i = 0; kept && i < fn.outer_count; i++) {
        const OuterCall &c = fn.outer_calls[i];
        OuterCall &d = calls[i];
        d = c;
        d.args = static_cast<Value *>(keep.reserve(c.argc * sizeof(Value) + 1));
        kept = d.args != nullptr;
        for (uint8_t a = 0; kept && a < c.argc; a++) d.args[a] = c.args[a];
        // Calls in one loop share their iterations.
        if (kept && c.multiplier != last_from) {
            auto *multiplier = static_cast<Bound *>(keep.reserve(sizeof(Bound)));
            kept = multiplier != nullptr;
            if (kept) new (multiplier) Bound(*c.multiplier);
            last_from = c.multiplier;
            last_to = multiplier;
        }
        d.multiplier = last_to;
    }
    if (!kept) {
        summary = FunctionSummary{};
        fn.file->failed = true;
        return;
    }
    summary.atoms = atoms;
    summary.atom_count = fn.atom_count;
    summary.sizes = sizes;
    summary.size_count = fn.size_count;
    summary.params = names;
    summary.param_count = static_cast<uint8_t>(params);
    summary.calls = calls;
    summary.call_count = fn.outer_count;
}

}  // namespace

}  // namespace varnel::cost

namespace varnel {

using namespace cost;

bool derive_costs(CostFunction *functions, size_t count, const Declarations &declarations, ChunkPool *pool,
                  Arena *keep) {
    if (functions == nullptr || count == 0) return true;
    File file{};
    file.arena.use_pool(pool);
    char base = 0;
    file.stack_base = reinterpret_cast<uintptr_t>(&base);
    // The thread's stack limit, less room for the callers and the
    // reporters.
    size_t stack = stack_limit(8u << 20);
    constexpr size_t kReserve = 192u << 10;
    file.stack_budget = stack > 2 * kReserve ? stack - kReserve : stack / 2;
    file.count = count;
    file.declarations = &declarations;
    file.functions = static_cast<Function *>(file.arena.reserve(count * sizeof(Function)));
    file.by_name = static_cast<uint32_t *>(file.arena.reserve(count * sizeof(uint32_t)));
    auto *ev = static_cast<Evaluation *>(file.arena.reserve(sizeof(Evaluation)));
    if (file.functions == nullptr || file.by_name == nullptr || ev == nullptr) return false;
    new (ev) Evaluation{};
    for (size_t i = 0; i < count; i++) {
        Function &fn = *new (&file.functions[i]) Function{};
        fn.definition = functions[i].definition;
        fn.recursion = functions[i].recursion;
        fn.outcome = functions[i].outcome;
        *fn.outcome = CostOutcome{};
        fn.signature = functions[i].signature;
        fn.summary = functions[i].summary;
        fn.name = fn.definition->function.name != nullptr ? fn.definition->function.name : "";
        fn.file = &file;
        file.by_name[i] = static_cast<uint32_t>(i);
        // The parameters are the first atoms, in order.
        if (fn.signature != nullptr) {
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
    // The callees from the calls the front end listed, in the same order.
    for (uint32_t i = 0; i < file.count; i++) {
        SiteList sites{};
        if (declarations.sites_of(file.functions[i].signature, &sites)) {
            for (size_t k = 0; k < sites.count; k++) {
                if (sites.items[k].node->type == NODE_CALL) add_callee(file, i, sites.items[k].node);
            }
        } else {
            collect_callees(file, i, file.functions[i].definition->function.body);
        }
    }
    components(file, *ev);
    if (keep != nullptr) {
        for (size_t i = 0; i < count; i++) summarise(file.functions[i], *keep);
    }
    return !file.failed;
}

}  // namespace varnel
