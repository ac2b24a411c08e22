// Loops in the cost model: how often a loop runs, from its variable's start,
// its condition and every step of the variable, and what its body costs
// over all its iterations.
#include "precise/trip_count.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "precise/library_costs.h"
#include "syntax/node_table.h"
#include "util/arena.h"
#include "util/growth.h"
#include "util/utf8.h"

namespace varnel::cost {

namespace {

const char *kind_word(NodeType type) { return type == NODE_FOR ? "for" : type == NODE_WHILE ? "while" : "do-while"; }

// Whether var is given a new value in node outside the loop skip.
bool reset_in(const VarnelNode *node, const char *var, const VarnelNode *skip, int depth = 0) {
    if (node == nullptr || node == skip || depth > 400) return false;
    if (node->type == NODE_ASSIGNMENT && op_is(node, "=") && is_identifier(node->binary.left, var)) return true;
    if (node->type == NODE_VARIABLE_DECL && text_equals(node->decl.name, var)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found) found = reset_in(child, var, skip, depth + 1);
    });
    return found;
}

// A variable stepped by ++ or -- in node, outside the loops in it; null
// when there is none.
const char *stepped_variable(const VarnelNode *node, int depth = 0) {
    // A loop inside steps variables of its own.
    if (node == nullptr || depth > 400 || (depth > 0 && varnel_node_is_loop(node->type))) return nullptr;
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

// Whether node writes name or a field reached from it.
bool writes_name(const VarnelNode *node, const char *name, int depth = 0) {
    if (node == nullptr || depth > 400) return false;
    const VarnelNode *target = nullptr;
    if (node->type == NODE_ASSIGNMENT) target = node->binary.left;
    if (unary_is(node, "++") || unary_is(node, "--") || unary_is(node, "&")) target = node->unary.operand;
    if (node->type == NODE_VARIABLE_DECL && text_equals(node->decl.name, name)) return true;
    if (target != nullptr && text_equals(root_name(target), name)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) { found = found || writes_name(child, name, depth + 1); });
    return found;
}

// Whether node reads, besides var, a name written in region, or calls
// anything but the library's constant-cost functions.
bool reads_written(const VarnelNode *node, const char *var, const VarnelNode *region, int depth = 0) {
    if (node == nullptr || depth > 100) return false;
    if (node->type == NODE_IDENTIFIER && node->identifier.name != nullptr && !text_equals(node->identifier.name, var)) {
        return writes_name(region, node->identifier.name);
    }
    if (node->type == NODE_CALL) {
        const c_library::LibraryCall *lib =
            node->call.name != nullptr ? c_library::find_call_cost(node->call.name) : nullptr;
        if (lib == nullptr || lib->cost != c_library::CallCost::constant) return true;
    }
    bool found = false;
    for_each_child(node,
                   [&](const VarnelNode *child) { found = found || reads_written(child, var, region, depth + 1); });
    return found;
}

// The variable a loop's progress is counted on: i of i and of *i; none for
// a field or an element.
const char *counter_of(const char *var) {
    if (var == nullptr) return nullptr;
    if (var[0] == '*') var++;
    for (const char *c = var; *c != '\0'; c++) {
        if (*c == '-' || *c == '.' || *c == '[' || *c == '*' || *c == ' ') return nullptr;
    }
    return var[0] != '\0' ? var : nullptr;
}

// Whether what side reads stays put over one run of region, or moves only
// the way given by sign (the way that shrinks a distance to it); calls
// other than the library's constant-cost functions may change anything.
bool side_holds(const VarnelNode *side, const VarnelNode *region, int sign, const Declarations *constants,
                int depth = 0) {
    if (side == nullptr || depth > 100) return true;
    if (side->type == NODE_IDENTIFIER && side->identifier.name != nullptr) {
        const char *name = side->identifier.name;
        return !writes_name(region, name) ||
               (sign != 0 && steps_in_run(region, name, nullptr, constants).sign() == sign);
    }
    if (side->type == NODE_MEMBER_ACCESS || unary_is(side, "*")) return !writes_name(region, root_name(side));
    if (side->type == NODE_CALL) {
        const c_library::LibraryCall *lib =
            side->call.name != nullptr ? c_library::find_call_cost(side->call.name) : nullptr;
        if (lib == nullptr || lib->cost != c_library::CallCost::constant) return false;
    }
    bool holds = true;
    for_each_child(
        side, [&](const VarnelNode *child) { holds = holds && side_holds(child, region, 0, constants, depth + 1); });
    return holds;
}

// Whether a comparison's side is an element read at a cursor (*p, s[i]).
bool element_read(const VarnelNode *side) {
    while (side != nullptr && side->type == NODE_CAST) side = side->pair.second;
    return side != nullptr && (side->type == NODE_SUBSCRIPT || unary_is(side, "*"));
}

// Whether one part of the loop's condition ends the loop as var moves by
// sign, with what else it reads held over one run of region or moving
// towards var: i < n for i going up (n going down too), t > h for t going
// down (h going up too), *p or s[i] != c for a cursor going up (a string
// ends).
bool exit_counts(const VarnelNode *loop, const char *var, int sign, const VarnelNode *region,
                 const Declarations *constants) {
    std::vector<const VarnelNode *> parts;
    conjuncts(loop_condition(loop), parts);
    for (const VarnelNode *e : parts) {
        if (!mentions(e, var)) continue;
        if (e->type != NODE_BINARY_OP) {
            // *p, isspace(s[i]): up to the string's end; i: down to zero.
            bool ends = sign > 0 ? !is_identifier(e) : is_identifier(e, var) || unary_is(e, "!");
            if (ends && !reads_written(e, var, region)) return true;
            continue;
        }
        const VarnelNode *mine = e->binary.left;
        const VarnelNode *other = e->binary.right;
        if (!mentions(mine, var)) std::swap(mine, other);
        if (mentions(other, var)) continue;
        bool mine_left = mine == e->binary.left;
        bool lt = op_is(e, "<") || op_is(e, "<=");
        bool gt = op_is(e, ">") || op_is(e, ">=");
        // var below the other side, or above it.
        bool below = (mine_left && lt) || (!mine_left && gt);
        bool above = (mine_left && gt) || (!mine_left && lt);
        bool unequal = op_is(e, "!=");
        bool element = element_read(mine) && (unequal || op_is(e, "=="));
        if (element && sign > 0 && side_holds(other, region, 0, constants) && !reads_written(mine, var, region))
            return true;
        if (!is_identifier(mine, var) && !(below || above) && !unequal) continue;
        if (reads_written(mine, var, region)) continue;
        if (sign > 0 && (below || unequal) && side_holds(other, region, -1, constants)) return true;
        if (sign < 0 && (above || unequal) && side_holds(other, region, 1, constants)) return true;
    }
    return false;
}

// How many enclosing loops a counter's writes are read over: each level
// reads the whole of that loop, and deeper charges are rare.
constexpr int kClimb = 8;

// The way a loop moves var on its passes (+1 up, -1 down), when that is
// the only way and its setup does not set var (a loop that starts over
// each time it is entered counts nothing once); 0 otherwise.
int own_sign(const VarnelNode *loop, const char *var, const Declarations *constants) {
    Steps setup{constants};
    if (loop->type == NODE_FOR) setup.count(loop->for_stmt.init, var, nullptr);
    if (setup.up + setup.down + setup.other > 0) return 0;
    return steps_in_run(loop, var, nullptr, constants).sign();
}

// Bounds by difference constraints, for a loop with its own bound: the
// distance its counter has to go shrinks on each of its passes and is
// given back only where the counter is written elsewhere.
// - Written nowhere else but by steps the same way, over one run of an
//   enclosing loop, the counter never gets its distance back there: the
//   loop runs its own bound once in that run, however often it is
//   entered. The outermost such loop is charged.
// - Stepped back only by constant steps in the enclosing loop's body (a
//   stack pushed once a pass and popped in the inner loop, the fall back of
//   a failure table), the loop runs at most its own bound plus one pass
//   per step back.
// The loop charged and what it is charged, or null.
LoopFrame *amortised_by_steps(const Evaluation &ev, LoopFrame *parent, const VarnelNode *loop, const char *var,
                              const Bound &own, Bound &runs) {
    const char *counter = counter_of(var);
    if (parent == nullptr || counter == nullptr) return nullptr;
    const Declarations *constants = ev.file->declarations;
    int sign = own_sign(loop, counter, constants);
    if (sign == 0) return nullptr;
    LoopFrame *charged = nullptr;
    int levels = 0;
    for (LoopFrame *f = parent; f != nullptr && levels < kClimb; f = f->parent, levels++) {
        if (steps_in_run(f->node, counter, nullptr, constants).sign() != sign ||
            !exit_counts(loop, counter, sign, f->node, constants)) {
            break;
        }
        charged = f;
    }
    if (charged != nullptr) {
        runs = own;
        return charged;
    }
    // Steps the same way elsewhere only shorten the distance further.
    Steps back = steps_in_run(parent->node, counter, loop, constants);
    int steps_back = sign > 0 ? back.down : back.up;
    if (back.nested || back.other > 0 || steps_back == 0 ||
        !exit_counts(loop, counter, sign, parent->node, constants)) {
        return nullptr;
    }
    runs = bound_add(own, parent->iterations);
    return parent;
}

// The same for a loop without a bound of its own that steps a cursor into
// an array on every pass: a cursor that only moves one way over a run of
// an enclosing loop stays inside the array it indexes (assumed), so the
// loop runs at most that array's size in that run, or the distance the
// enclosing loop counts when it tests the cursor. The outermost such loop
// is charged; null when there is none.
LoopFrame *amortised_by_cursor(Evaluation &ev, LoopFrame *parent, const VarnelNode *loop, Bound &runs) {
    const char *cursor = stepped_variable(loop_body(loop));
    if (parent == nullptr || cursor == nullptr) return nullptr;
    const char *array = indexed_by(loop, cursor);
    const Declarations *constants = ev.file->declarations;
    int sign = own_sign(loop, cursor, constants);
    if (array == nullptr || sign == 0) return nullptr;
    LoopFrame *charged = nullptr;
    int levels = 0;
    for (LoopFrame *f = parent;
         f != nullptr && levels < kClimb && steps_in_run(f->node, cursor, nullptr, constants).sign() == sign;
         f = f->parent, levels++) {
        charged = f;
    }
    if (charged == nullptr) return nullptr;
    ev.assumptions++;
    // A cursor that the charged loop's own condition tests moves within
    // the distance that loop counts (i and j of `while (i <= j)`).
    bool counted = mentions(loop_condition(charged->node), cursor) && !charged->iterations.unknown;
    runs = counted ? charged->iterations : size_bound(ev, named_value(ev, array, true).hi);
    return charged;
}

// An inner loop that starts where the enclosing loop is and from whose
// end the enclosing loop goes on (j = i; ...; i = j) shares the enclosing
// loop's iterations.
bool amortised(const LoopFrame *parent, const VarnelNode *loop, const char *var) {
    if (parent == nullptr || parent->var == nullptr) return false;
    if (var == nullptr || std::strcmp(var, parent->var) == 0) return false;
    if (loop->type == NODE_FOR && reset_in(loop->for_stmt.init, var, nullptr)) return false;
    const VarnelNode *outer_body = loop_body(parent->node);
    return reset_in(outer_body, var, loop) && jumps_to(outer_body, parent->var, var);
}

// The frame of the loops at one depth: loops nest strictly, so each depth
// needs one frame at a time, allocated once per file.
LoopFrame *frame_at(Evaluation &ev, int depth) {
    File &file = *ev.file;
    auto index = static_cast<size_t>(depth);
    while (file.frame_count <= index) {
        auto *frame = static_cast<LoopFrame *>(file.arena.allocate(sizeof(LoopFrame)));
        if (frame == nullptr || !arena_append(file.arena, file.frames, file.frame_count, file.frame_capacity, frame)) {
            return nullptr;
        }
    }
    return file.frames[index];
}

// Inside the loop, a local the loop changes holds no value it had before:
// each takes a value of its own, by its name, until the loop ends, so that
// an inner loop bounded by one (`for (j = 0; j < m; j++)` while the
// enclosing loop grows m, or `j = m` before it) is not taken for a
// constant. Their values before the loop are kept in the frame and come
// back when the loop ends.
void forget_written(Evaluation &ev, const VarnelNode *loop, LoopFrame &frame) {
    frame.saved_count = 0;
    const LoopWrites *writes = writes_of(ev, loop);
    if (writes == nullptr) return;
    const char *const *names = writes->keys;
    for (size_t i = 0; i < writes->count; i++) {
        if (writes->kinds[i] != LoopWrites::assigned) continue;
        Variable *v = find_variable(ev, names[i]);
        if (v == nullptr) continue;
        if (!arena_append(ev.file->arena, frame.saved, frame.saved_count, frame.saved_room, *v, size_t{4})) return;
        note_change(ev, names[i]);
        v = find_variable(ev, names[i]);
        bool pointer = v->value.valid() && points_into(*ev.fn, v->value.hi);
        v->value = named_value(ev, names[i], pointer);
    }
}

// The values forget_written took, back.
void restore_written(Evaluation &ev, const LoopFrame &frame) {
    for (size_t i = 0; i < frame.saved_count; i++) set_variable(ev, frame.saved[i].name, frame.saved[i].value);
}

// What the loop's shape says about its derivation, kept for after its body.
struct LoopMarks {
    bool unbounded = false;
    bool harmonic = false;
    bool balanced = false;
    bool spread = false;
    // The enclosing loop charged with the loop's passes, and how many it is
    // charged in one of its own runs; null: the enclosing loop's
    // iterations, charged to it.
    LoopFrame *charged = nullptr;
    Bound runs;
};

// Before the body: the setup's cost into out, the loop's shape and its
// frame, set up and entered; null (and the file failed) when memory runs
// out. Kept out of eval_loop so that the shape's records are not on the
// stack while the body is evaluated.
[[gnu::noinline]] LoopFrame *enter_loop(Evaluation &ev, const VarnelNode *loop, Cost &out, int depth,
                                        LoopMarks &marks) {
    Cost setup;
    if (loop->type == NODE_FOR) eval_expr(ev, loop->for_stmt.init, setup, depth + 1);
    out.bound = bound_add(out.bound, setup.bound);
    out.calls.add(setup.calls);
    LoopShape shape = trip_count(ev, loop);
    if (shape.assumed) ev.assumptions++;
    if (shape.unbounded) {
        char text[256];
        if (shape.var != nullptr) {
            format_cut(text, sizeof text,
                       "Loop at line %d: cannot show that '%s' moves towards an exit; its iterations are unknown",
                       loop->start_line, shape.var);
        } else {
            format_cut(text, sizeof text, "Loop at line %d: no exit is shown to be reached; its iterations are unknown",
                       loop->start_line);
        }
        add_warning(ev, text);
    }
    LoopFrame *frame = frame_at(ev, ev.loop_depth);
    if (frame == nullptr) {
        ev.file->failed = true;
        return nullptr;
    }
    // Its texts are read only once their classes are set: they start empty
    // rather than cleared.
    new (frame) LoopFrame;
    frame->chain[0] = '\0';
    frame->call = nullptr;
    frame->call_bound[0] = '\0';
    frame->node = loop;
    frame->var = shape.var;
    frame->items = shape.items;
    frame->walked = shape.walked;
    frame->search = shape.search;
    frame->iterations = shape.iterations;
    frame->constant_count = shape.constant_count;
    frame->symbolic = shape.symbolic;
    frame->parent = ev.frame;
    frame->chain_class = COMPLEXITY_O_1;
    frame->chain_callee = nullptr;
    frame->call_class = COMPLEXITY_O_1;
    marks.unbounded = shape.unbounded;
    marks.harmonic = shape.harmonic;
    marks.balanced = shape.balanced;
    forget_written(ev, loop, *frame);
    if (!shape.unbounded) {
        marks.charged = amortised_by_steps(ev, ev.frame, loop, shape.var, shape.iterations, marks.runs);
    } else {
        marks.charged = amortised_by_cursor(ev, ev.frame, loop, marks.runs);
    }
    marks.spread = marks.charged != nullptr || amortised(ev.frame, loop, shape.var);
    if (shape.var != nullptr && shape.var_value.valid()) set_variable(ev, shape.var, shape.var_value);
    ev.frame = frame;
    ev.loop_depth++;
    return frame;
}

// After the body: the loop's total into out, and its derivation into the
// enclosing loop's frame or, for an outermost loop, a note.
[[gnu::noinline]] void leave_loop(Evaluation &ev, const VarnelNode *loop, const LoopFrame *frame, const Cost &body,
                                  LoopMarks marks, Cost &out) {
    restore_written(ev, *frame);
    Bound per_pass = body.bound.is_zero() ? Bound::constant() : body.bound;
    Bound total = bound_add(bound_multiply(frame->iterations, per_pass), frame->amortised);
    out.calls.add(body.calls);
    if (marks.balanced) ev.assumptions++;
    ComplexityClass whole = bound_class(total);
    LoopFrame *parent = ev.frame;
    // The derivation: this loop's iterations times the heaviest inner loop,
    // or the call that dominates the body. Written only where it is kept:
    // in a note for an outermost loop, else as the enclosing loop's
    // heaviest inner loop.
    bool kept = parent == nullptr ||
                (complexity_class_rank(whole) >= complexity_class_rank(parent->chain_class) && whole != COMPLEXITY_O_1);
    Text chain;
    const char *callee = nullptr;
    if (kept) {
        if (complexity_class_rank(frame->call_class) > complexity_class_rank(frame->chain_class) &&
            frame->call_class != COMPLEXITY_O_1) {
            char iterations[96];
            print_bound(ev, frame->iterations, iterations, sizeof iterations);
            format_cut(chain, sizeof chain, "loop at line %d calls %s (O(%s)) %s times", loop->start_line, frame->call,
                       frame->call_bound, iterations);
            callee = frame->call;
        } else {
            char condition[96];
            print_expr(loop_condition(loop), condition, sizeof condition);
            const char *shown = condition[0] != '\0' ? condition : "(;;)";
            const char *own = complexity_class_to_string(bound_class(frame->iterations));
            if (frame->chain_class != COMPLEXITY_O_1) {
                callee = frame->chain_callee;
                concat_cut(chain, sizeof chain, {kind_word(loop->type), " ", shown, " (", own, ") x ", frame->chain});
            } else {
                concat_cut(chain, sizeof chain, {kind_word(loop->type), " ", shown, " (", own, ")"});
            }
        }
        if (marks.spread) append_cut(chain, sizeof chain, ", amortised over the enclosing loop");
        if (marks.harmonic) append_cut(chain, sizeof chain, ", steps growing with the enclosing loop (harmonic sum)");
        if (marks.balanced) append_cut(chain, sizeof chain, ", one path down a tree (balanced assumed)");
    }
    if (parent != nullptr) {
        if (kept) {
            std::memcpy(parent->chain, chain, sizeof chain);
            parent->chain_class = whole;
            parent->chain_callee = callee;
        }
        if (marks.spread) {
            LoopFrame *charged = marks.charged != nullptr ? marks.charged : parent;
            const Bound &runs = marks.charged != nullptr ? marks.runs : parent->iterations;
            charged->amortised = bound_add(charged->amortised, bound_multiply(runs, per_pass));
            return;
        }
    } else {
        const char *assumption = marks.unbounded ? " (iterations unknown)" : "";
        if (Note *note = add_note(ev, "loop", whole, loop->start_line, "%s -> %s%s", chain,
                                  complexity_class_to_string(whole), assumption)) {
            note->callee = callee;
        }
    }
    out.bound = bound_add(out.bound, total);
}

}  // namespace

void eval_loop(Evaluation &ev, const VarnelNode *loop, Cost &out, int depth) {
    LoopMarks marks;
    LoopFrame *frame = enter_loop(ev, loop, out, depth, marks);
    if (frame == nullptr) return;
    Cost body;
    eval_stmt(ev, loop_body(loop), body, depth + 1);
    eval_expr(ev, loop_condition(loop), body, depth + 1);
    if (loop->type == NODE_FOR) eval_expr(ev, loop->for_stmt.update, body, depth + 1);
    ev.loop_depth--;
    ev.frame = frame->parent;
    leave_loop(ev, loop, frame, body, marks, out);
}

}  // namespace varnel::cost
