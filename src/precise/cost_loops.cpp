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

#include "syntax/node_table.h"
#include "util/arena.h"
#include "util/growth.h"
#include "util/utf8.h"

namespace varnel::cost {

namespace {

const char *kind_word(NodeType type) { return type == NODE_FOR ? "for" : type == NODE_WHILE ? "while" : "do-while"; }

const VarnelNode *loop_condition(const VarnelNode *loop) {
    return loop->type == NODE_FOR ? loop->for_stmt.condition : loop->while_stmt.condition;
}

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

// Whether the names node reads, other than var, are written in within.
bool reads_written(const VarnelNode *node, const char *var, const VarnelNode *within, int depth = 0) {
    if (node == nullptr || depth > 100) return false;
    if (node->type == NODE_IDENTIFIER && node->identifier.name != nullptr && !text_equals(node->identifier.name, var)) {
        return writes_name(within, node->identifier.name);
    }
    if (node->type == NODE_CALL) return true;
    bool found = false;
    for_each_child(node,
                   [&](const VarnelNode *child) { found = found || reads_written(child, var, within, depth + 1); });
    return found;
}

// Difference constraints across the enclosing loop: when the inner loop's
// variable only ever steps one way in the whole enclosing loop (its body,
// condition and update) and nothing else its condition reads is written
// there, the distance the inner loop counts is never given back, so over
// the whole enclosing loop the inner one runs its own bound in total, not
// its bound on every pass.
bool amortised_by_steps(const LoopFrame *parent, const VarnelNode *loop, const char *var, bool own_bound) {
    if (parent == nullptr || var == nullptr || !own_bound) return false;
    const VarnelNode *outer = parent->node;
    int sign = 0;
    bool one_way = steps_one_way(loop_body(outer), var, sign) && steps_one_way(loop_condition(outer), var, sign);
    if (outer->type == NODE_FOR) one_way = one_way && steps_one_way(outer->for_stmt.update, var, sign);
    if (!one_way || sign == 0) return false;
    const VarnelNode *condition = loop_condition(loop);
    if (condition == nullptr || reads_written(condition, var, outer)) return false;
    return true;
}

// An inner loop whose variable the enclosing loop never resets runs, over
// the whole enclosing loop, at most as often as the enclosing loop does.
bool amortised(const LoopFrame *parent, const VarnelNode *loop, const char *var, bool own_bound) {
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
        if (loop->type == NODE_FOR && reset_in(loop->for_stmt.init, v, nullptr)) continue;
        if (reset_in(loop_body(parent->node), v, loop) && !jumps_to(loop_body(parent->node), parent->var, v)) continue;
        return true;
    }
    return false;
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
        bool pointer = false;
        for (uint8_t k = 0; v->value.valid() && k < v->value.hi.count; k++) {
            pointer = pointer || ev.fn->atoms[v->value.hi.parts[k].atom].kind == AtomKind::size;
        }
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
    // Spread with its own bound as its total (by the steps of its variable).
    bool spread_own = false;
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
    frame->search = shape.search;
    frame->iterations = shape.iterations;
    frame->constant_count = shape.constant_count;
    frame->symbolic = shape.symbolic;
    frame->parent = ev.frame;
    frame->chain_class = COMPLEXITY_O_1;
    frame->call_class = COMPLEXITY_O_1;
    marks.unbounded = shape.unbounded;
    marks.harmonic = shape.harmonic;
    marks.balanced = shape.balanced;
    forget_written(ev, loop, *frame);
    marks.spread_own = amortised_by_steps(ev.frame, loop, shape.var, !shape.unbounded);
    marks.spread = marks.spread_own || amortised(ev.frame, loop, shape.var, !shape.unbounded);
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
    if (kept) {
        if (complexity_class_rank(frame->call_class) > complexity_class_rank(frame->chain_class) &&
            frame->call_class != COMPLEXITY_O_1) {
            char iterations[96];
            print_bound(ev, frame->iterations, iterations, sizeof iterations);
            format_cut(chain, sizeof chain, "loop at line %d calls %s (O(%s)) %s times", loop->start_line, frame->call,
                       frame->call_bound, iterations);
        } else {
            char condition[96];
            print_expr(loop_condition(loop), condition, sizeof condition);
            const char *shown = condition[0] != '\0' ? condition : "(;;)";
            const char *own = complexity_class_to_string(bound_class(frame->iterations));
            if (frame->chain_class != COMPLEXITY_O_1) {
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
        }
        if (marks.spread) {
            const Bound &runs = marks.spread_own ? frame->iterations : parent->iterations;
            parent->amortised = bound_add(parent->amortised, bound_multiply(runs, per_pass));
            return;
        }
    } else {
        const char *assumption = marks.unbounded ? " (iterations unknown)" : "";
        add_note(ev, "loop", whole, loop->start_line, "%s -> %s%s", chain, complexity_class_to_string(whole),
                 assumption);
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
