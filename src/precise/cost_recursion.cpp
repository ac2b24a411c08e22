// Recursion in the cost model: the recurrence of a function's recursive
// calls (by the argument they shrink), memoised and structural recursion,
// and their solutions.
#include "precise/cost_context.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "precise/recurrence.h"
#include "syntax/node_table.h"
#include "util/growth.h"

namespace varnel::cost {

namespace {

// ---- Recursion ------------------------------------------------------------

// The parameter atom of position index in the function being evaluated.
int parameter_atom(Evaluation &ev, size_t index, bool *pointer) {
    const Signature *sig = ev.fn->signature;
    if (sig == nullptr || index >= sig->count || sig->params[index].name == nullptr) return -1;
    *pointer = sig->params[index].pointer;
    return intern_atom(*ev.fn, sig->params[index].name, *pointer ? AtomKind::size : AtomKind::value);
}

// The measure after a call: each parameter atom replaced by the argument.
Form measure_after(Evaluation &ev, const Form &measure, const Site &site) {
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

// Whether the measure a call passes on varies with the loop around it
// (start = i + 1 for each i of the loop): the calls of the loop are then on
// every smaller size in turn, not n calls on one size.
bool varies_in_loop(Evaluation &ev, const Form &measure, const Site &site) {
    const Signature *sig = ev.fn->signature;
    for (uint8_t i = 0; i < measure.count; i++) {
        size_t index = 0;
        if (parameter_named(*ev.fn, ev.fn->atoms[measure.parts[i].atom].name, &index) == nullptr || sig == nullptr ||
            index >= site.argc) {
            continue;
        }
        const Value &v = site.args[index];
        if (v.valid() && !same_form(v.lo, v.hi)) return true;
    }
    return false;
}

// How a call shrinks the measure; false when it does not.
bool shrink_of(const Form &measure, const Form &after, Shrink *shrink, double *factor) {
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
    double ratio = after.coef(measure.parts[0].atom) / measure.parts[0].coef;
    if (ratio <= kEpsilon || ratio >= 1 - kEpsilon) return false;
    Form rest = combine(after, measure, -ratio);
    if (!rest.valid || rest.count != 0) return false;
    *shrink = Shrink::divide;
    *factor = ratio;
    return true;
}

bool site_uses_remainder(const Site &site) {
    for (uint8_t i = 0; i < site.argc; i++) {
        if (op_is(site.nodes[i], "%")) return true;
    }
    return false;
}

// Two calls on either side of a pivot: (lo, p - 1) and (p + 1, hi).
bool partition_pair(Evaluation &ev, const Site &a, const Site &b) {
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

}  // namespace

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

namespace {

// Whether node steps cursor forward: cursor++, ++cursor, cursor += c,
// cursor = cursor + c.
bool steps_forward(const VarnelNode *node, const char *cursor) {
    if (node == nullptr) return false;
    if (unary_is(node, "++") && denotes(node->unary.operand, cursor)) return true;
    if (node->type != NODE_ASSIGNMENT || !denotes(node->binary.left, cursor)) return false;
    int sign = 0;
    return steps_one_way(node, cursor, sign) && sign > 0;
}

// Follows node (of caller's body) in the order it runs: false when a call
// to a function of caller's component is met before cursor has stepped on
// every way there; advanced says whether it has.
bool calls_after_steps(const File &file, const Function &caller, const VarnelNode *node, const char *cursor,
                       bool &advanced, int depth = 0) {
    if (node == nullptr || depth > 400 || node->type == NODE_FUNCTION_DEF) return true;
    auto each = [&](const VarnelNode *child, bool &state) {
        return calls_after_steps(file, caller, child, cursor, state, depth + 1);
    };
    switch (node->type) {
        case NODE_IF: {
            if (!each(node->if_stmt.condition, advanced)) return false;
            bool then_advanced = advanced;
            bool else_advanced = advanced;
            if (!each(node->if_stmt.then_branch, then_advanced) || !each(node->if_stmt.else_branch, else_advanced)) {
                return false;
            }
            advanced = then_advanced && else_advanced;
            return true;
        }
        case NODE_DO_WHILE:
            // The body runs once at least, before the condition.
            return each(node->while_stmt.body, advanced) && each(node->while_stmt.condition, advanced);
        case NODE_FOR:
        case NODE_WHILE:
        case NODE_SWITCH: {
            // The body may not run: what it steps does not count after it.
            bool inside = advanced;
            bool ok = true;
            for_each_child(node, [&](const VarnelNode *child) { ok = ok && each(child, inside); });
            return ok;
        }
        case NODE_BINARY_OP:
            if (op_is(node, "&&") || op_is(node, "||")) {
                if (!each(node->binary.left, advanced)) return false;
                bool right = advanced;
                return each(node->binary.right, right);
            }
            break;
        case NODE_TERNARY: {
            if (!each(node->ternary.first, advanced)) return false;
            bool a = advanced;
            bool b = advanced;
            if (!each(node->ternary.second, a) || !each(node->ternary.third, b)) return false;
            advanced = a && b;
            return true;
        }
        default: break;
    }
    bool ok = true;
    for_each_child(node, [&](const VarnelNode *child) { ok = ok && each(child, advanced); });
    if (!ok) return false;
    if (steps_forward(node, cursor)) advanced = true;
    if (node->type == NODE_CALL && !advanced) {
        for (size_t i = 0; i < caller.callee_count; i++) {
            const Function &f = file.functions[caller.callees[i]];
            if (f.component == caller.component && text_equals(f.name, node->call.name)) return false;
        }
    }
    return true;
}

// Whether every call f makes into its component comes after a step of
// cursor.
bool consumes_before_recursing(const File &file, const Function &f, const char *cursor) {
    bool advanced = false;
    return calls_after_steps(file, f, f.definition->function.body, cursor, advanced);
}

// A cursor the function steps forward (the first found): a global, or
// "*p" for what a pointer parameter p points at ((*pos)++); null for none.
const char *stepped_cursor(Evaluation &ev, const VarnelNode *node, int depth = 0) {
    if (node == nullptr || depth > 400) return nullptr;
    const VarnelNode *target = nullptr;
    if (unary_is(node, "++")) target = node->unary.operand;
    if (node->type == NODE_ASSIGNMENT) target = node->binary.left;
    if (target != nullptr && target->type == NODE_IDENTIFIER && target->identifier.name != nullptr &&
        ev.file->declarations->is_global(target->identifier.name) && steps_forward(node, target->identifier.name)) {
        return target->identifier.name;
    }
    if (unary_is(target, "*") && is_identifier(target->unary.operand)) {
        const char *name = target->unary.operand->identifier.name;
        const Parameter *param = parameter_named(*ev.fn, name);
        std::string pointee = std::string("*") + name;
        if (param != nullptr && param->pointer && steps_forward(node, pointee.c_str())) {
            return ev.file->arena.copy(pointee.data(), pointee.size());
        }
    }
    const char *found = nullptr;
    for_each_child(node, [&](const VarnelNode *child) {
        if (found == nullptr) found = stepped_cursor(ev, child, depth + 1);
    });
    return found;
}

// For a cursor *p: whether f leaves p itself alone and hands p on to every
// call it makes into its component (so that every function of the
// component steps the one cursor).
bool hands_on(const File &file, const Function &f, const VarnelNode *node, const char *pointer, int depth = 0) {
    if (node == nullptr || depth > 400) return true;
    if (step_of(node, pointer, nullptr) != 2) return false;
    if (node->type == NODE_CALL) {
        for (size_t i = 0; i < f.callee_count; i++) {
            const Function &g = file.functions[f.callees[i]];
            if (g.component != f.component || !text_equals(g.name, node->call.name)) continue;
            bool passed = false;
            for (size_t a = 0; a < node->call.args.count; a++)
                passed = passed || is_identifier(node->call.args.items[a], pointer);
            if (!passed) return false;
        }
    }
    bool ok = true;
    for_each_child(node, [&](const VarnelNode *child) { ok = ok && hands_on(file, f, child, pointer, depth + 1); });
    return ok;
}

}  // namespace

bool shared_cursor_recursion(Evaluation &ev, const Cost &body, Bound *total) {
    const File &file = *ev.file;
    const Function &fn = *ev.fn;
    const char *cursor = stepped_cursor(ev, fn.definition->function.body);
    if (cursor == nullptr) return false;
    // Every function of the component moves the cursor forward only, and
    // every cycle of calls passes a step: each function either steps before
    // each of its calls into the component, or calls only functions that
    // do.
    for (size_t i = 0; i < file.count; i++) {
        const Function &g = file.functions[i];
        if (g.component != fn.component) continue;
        int sign = 0;
        if (!steps_one_way(g.definition->function.body, cursor, sign) || sign < 0) return false;
        if (cursor[0] == '*' && !hands_on(file, g, g.definition->function.body, cursor + 1)) return false;
        if (consumes_before_recursing(file, g, cursor)) continue;
        bool callees_consume = true;
        for (size_t k = 0; k < g.callee_count && callees_consume; k++) {
            const Function &h = file.functions[g.callees[k]];
            if (h.component == fn.component) callees_consume = consumes_before_recursing(file, h, cursor);
        }
        if (!callees_consume) return false;
    }
    const char *text = indexed_by(fn.definition->function.body, cursor);
    Bound input = size_bound(ev, named_value(ev, text != nullptr ? text : cursor, true).hi);
    Bound work = body.bound.is_zero() ? Bound::constant() : body.bound;
    // Work that walks the same input with the cursor is part of the one
    // walk; other work is paid on every call.
    bool same_walk = !work.unknown && work.count == 1 && work.terms[0].count == 1 &&
                     work.terms[0].growth == Growth::polynomial && input.count == 1 && input.terms[0].count == 1 &&
                     work.terms[0].powers[0].size == input.terms[0].powers[0].size &&
                     work.terms[0].powers[0].poly == 1.0 && work.terms[0].powers[0].log == 0;
    *total = same_walk || (work.is_constant() && !work.unknown) ? input : bound_multiply(input, work);
    add_note(ev, "recursion", bound_class(*total), fn.definition->start_line,
             "recursive descent over '%s' with the cursor '%s': each call comes after a step (assumed at most one "
             "call per step) -> %s",
             text != nullptr ? text : cursor, cursor, complexity_class_to_string(bound_class(*total)));
    return true;
}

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
        for (uint8_t i = 0; i < active.count; i++)
            per_state = bound_add(per_state, ev.sites[active.sites[i]].multiplier);
        outcome.bound = bound_multiply(states, per_state);
        char states_text[96];
        char per_state_text[96];
        char total[96];
        print_bound(ev, states, states_text, sizeof states_text);
        print_bound(ev, per_state, per_state_text, sizeof per_state_text);
        print_bound(ev, outcome.bound, total, sizeof total);
        add_note(ev, "recursion", bound_class(outcome.bound), line, "memoised in %s: %s states x O(%s) per state -> %s",
                 table, states_text, per_state_text, complexity_class_to_string(bound_class(outcome.bound)));
        outcome.solved = true;
        return outcome;
    }
    // One call per field of a node: each node once.
    const char *field = nullptr;
    const char *pointer = nullptr;
    if (structural(ev, active, &field, &pointer)) {
        Bound size = size_bound(ev, named_value(ev, pointer, true).hi);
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
    size_t candidate_count = 0;
    const Signature *sig = ev.fn->signature;
    size_t params = sig != nullptr ? sig->count : 0;
    int atoms[kArgs];
    for (size_t i = 0; i < params && i < kArgs; i++) {
        bool pointer_param = false;
        atoms[i] = parameter_atom(ev, i, &pointer_param);
        if (atoms[i] >= 0 && candidate_count < 24)
            candidates[candidate_count++] = Form::of_atom(static_cast<uint16_t>(atoms[i]));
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
    bool euclid = active.count > 0;
    for (uint8_t i = 0; i < active.count; i++) euclid = euclid && site_uses_remainder(ev.sites[active.sites[i]]);
    bool partition = active.count == 2 && partition_pair(ev, ev.sites[active.sites[0]], ev.sites[active.sites[1]]);
    // A selection: the two calls around the pivot, of which a pass makes
    // one (quickselect).
    bool selection = false;
    for (size_t i = 0; i < ev.site_count && active.count == 1 && active.total() < 2 && !partition; i++) {
        for (size_t j = i + 1; j < ev.site_count && !selection; j++) {
            selection = partition_pair(ev, ev.sites[i], ev.sites[j]) || partition_pair(ev, ev.sites[j], ev.sites[i]);
        }
    }
    int chosen = -1;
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
            // A call per choice on each smaller size in turn:
            // T(n) = T(n-1) + T(n-2) + ... + T(0), as T(n) = 2T(n-1).
            bool per_choice = site.per_choice;
            double calls = site.calls;
            if (per_choice && shrink == Shrink::subtract && varies_in_loop(ev, candidates[c], site)) {
                per_choice = false;
                calls = 2;
            }
            bool merged = false;
            for (uint8_t b = 0; b < trial.count && !merged; b++) {
                RecursiveBranch &same = trial.branches[b];
                if (same.shrink == shrink && std::fabs(same.factor - factor) < 1e-9 && same.per_choice == per_choice) {
                    same.calls += calls;
                    merged = true;
                }
            }
            if (!merged && trial.count < Recurrence::kRoom) {
                trial.branches[trial.count++] = RecursiveBranch{shrink, factor, calls, per_choice};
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
    int bound_param = -1;
    if (chosen < 0 && !partition && !selection && !euclid) {
        for (size_t i = 0; i < params && i < kArgs && bound_param < 0; i++) {
            if (atoms[i] < 0 || sig->params[i].pointer) continue;
            double least = 0;
            bool grows = active.count > 0;
            for (uint8_t k = 0; k < active.count && grows; k++) {
                const Site &site = ev.sites[active.sites[k]];
                double coef =
                    i < site.argc && site.args[i].valid() ? site.args[i].hi.coef(static_cast<uint16_t>(atoms[i])) : 0;
                grows = coef >= 2 - kEpsilon && site.args[i].hi.count == 1;
                least = k == 0 ? coef : std::fmin(least, coef);
            }
            if (!grows) continue;
            for (size_t q = 0; q < params && q < kArgs && bound_param < 0; q++) {
                if (q == i || atoms[q] < 0) continue;
                // The bound: an integer passed on unchanged, or the structure
                // holding the size (h with h->size).
                bool stays = true;
                for (uint8_t k = 0; k < active.count && stays; k++) {
                    const Site &site = ev.sites[active.sites[k]];
                    stays = q < site.argc &&
                            (sig->params[q].pointer
                                 ? is_identifier(site.nodes[q], sig->params[q].name)
                                 : site.args[q].valid() &&
                                       same_form(site.args[q].hi, Form::of_atom(static_cast<uint16_t>(atoms[q]))));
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
        r.branches[0] = RecursiveBranch{Shrink::divide, 1.0 / doubling, static_cast<double>(active.total()), false};
    } else if (partition || selection || euclid) {
        Form m = candidate_count > 0 ? candidates[0] : Form::invalid();
        if ((partition || selection) && candidate_count > params) m = candidates[params];
        measure = intern_size(*ev.fn, m);
        r.count = 1;
        r.branches[0] = RecursiveBranch{partition || selection ? Shrink::partition : Shrink::euclid, 0.5,
                                        partition ? 2.0 : 1.0, false};
    }
    if (measure >= 0 && active.extra > 0 && r.count > 0) r.branches[r.count - 1].calls += active.extra;
    if (measure >= 0 && r.count > 0) {
        r.measure = static_cast<uint16_t>(measure);
        r.work = work;
        RecurrenceSolution solution;
        fill_names(*ev.fn, ev.names);
        if (solve_recurrence(r, ev.names.view(), &solution)) {
            outcome.bound = solution.bound;
            outcome.solved = true;
            outcome.expected = solution.expected;
            std::snprintf(outcome.recurrence, sizeof outcome.recurrence, "%s", solution.equation);
            char name[72];
            size_name(*ev.fn, r.measure, name, sizeof name);
            strip_parentheses(name);
            char with[96] = "";
            if (std::strcmp(name, "n") != 0) std::snprintf(with, sizeof with, ", n = %s", name);
            add_note(ev, "recursion", bound_class(outcome.bound), line, "%s -> %s (%s%s)", solution.equation,
                     complexity_class_to_string(bound_class(outcome.bound)), solution.method, with);
            return outcome;
        }
    }
    return outcome;
}

}  // namespace varnel::cost
