// Loops in the cost model: how often a loop runs, from its variable's start,
// its condition and every step of the variable, and what its body costs
// over all its iterations.
#include "precise/cost_context.h"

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

// ---- Loops ----------------------------------------------------------------

enum class Step : uint8_t { inc, dec, mul, div, chase, bisect, jump, recompute, count };

struct Progress {
    const char *var;
    // Which steps were seen, by step.
    bool seen[static_cast<size_t>(Step::count)];
    int count;
    // How many more times a step may be read through definitions.
    int walks = 32;
};

bool has(const Progress &p, Step s) { return p.seen[static_cast<int>(s)]; }

// How the value of an expression relates to var: identity (var itself),
// a step, a scaling, or none of those.
enum class Shape : uint8_t { identity, inc, dec, mul, div, chase, bisect, jump, recompute };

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

// A loop body, searched for the steps and definitions of the loop's
// variables. The nodes those searches act on, down to the depth they
// search, are listed once, when first needed, in the order the searches
// meet them: assignments to a name, ++ and -- of a name, declarations.
struct Scope {
    Evaluation &ev;
    const VarnelNode *node;
    bool tried = false;
    bool listed = false;

    void list_from(const VarnelNode *n, int level) {
        if (n == nullptr || level > 400 || !listed) return;
        bool acts =
            (n->type == NODE_VARIABLE_DECL && n->decl.name != nullptr) ||
            (n->type == NODE_ASSIGNMENT && is_identifier(n->binary.left)) ||
            (n->type == NODE_UNARY_OP && is_identifier(n->unary.operand) && (unary_is(n, "++") || unary_is(n, "--")));
        if (acts) listed = arena_append(ev.file->arena, ev.updates, ev.update_count, ev.update_capacity, n);
        for_each_child(n, [&](const VarnelNode *c) { list_from(c, level + 1); });
    }
    // Whether the list is there; when memory runs out the body is searched.
    bool list() {
        if (!tried) {
            tried = true;
            listed = true;
            ev.update_count = 0;
            list_from(node, 0);
        }
        return listed;
    }
};

Shape shape_of_expr(const VarnelNode *e, const char *var, Scope &scope, int depth, int *walks);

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
Shape shape_through(const char *name, const char *var, Scope &scope, int depth, int *walks) {
    // Each reading goes through the loop body: a few dozen per loop at most.
    if (*walks <= 0) return Shape::jump;
    (*walks)--;
    Shape result = Shape::jump;
    bool seen_identity = false;
    auto merge = [&](Shape s) {
        if (s == Shape::identity) {
            seen_identity = true;
        } else if (s != Shape::jump &&
                   (result == Shape::jump || s == Shape::mul || s == Shape::div || s == Shape::bisect)) {
            result = s;
        }
    };
    auto read = [&](const VarnelNode *n) {
        const VarnelNode *value = nullptr;
        if (n->type == NODE_VARIABLE_DECL && text_equals(n->decl.name, name)) value = n->decl.init;
        if (n->type == NODE_ASSIGNMENT && is_identifier(n->binary.left, name) && op_is(n, "=")) value = n->binary.right;
        if (value != nullptr) {
            merge(midpoint(value) && mentions(value, var) ? Shape::bisect
                                                          : shape_of_expr(value, var, scope, depth + 1, walks));
        } else if (n->type == NODE_UNARY_OP && is_identifier(n->unary.operand, name) && seen_identity) {
            if (unary_is(n, "++")) merge(Shape::inc);
            if (unary_is(n, "--")) merge(Shape::dec);
        }
    };
    if (scope.list()) {
        // Read by index: the list stays as it is while it is read.
        const Evaluation &ev = scope.ev;
        for (size_t i = 0; i < ev.update_count; i++) read(ev.updates[i]);
    } else {
        auto visit = [&](auto &self, const VarnelNode *n, int level) -> void {
            if (n == nullptr || level > 400) return;
            read(n);
            for_each_child(n, [&](const VarnelNode *c) { self(self, c, level + 1); });
        };
        visit(visit, scope.node, 0);
    }
    if (result == Shape::jump && seen_identity) return Shape::jump;
    return result;
}

Shape shape_of_expr(const VarnelNode *e, const char *var, Scope &scope, int depth, int *walks) {
    if (e == nullptr || depth > 10) return Shape::jump;
    double k = 0;
    if (is_identifier(e, var)) return Shape::identity;
    if (e->type == NODE_CAST) return shape_of_expr(e->pair.second, var, scope, depth + 1, walks);
    if (!mentions(e, var)) {
        if (is_identifier(e)) return shape_through(e->identifier.name, var, scope, depth + 1, walks);
        if ((op_is(e, "+") || op_is(e, "-")) && is_identifier(e->binary.left) && literal_value(e->binary.right, &k)) {
            Shape inner = shape_through(e->binary.left->identifier.name, var, scope, depth + 1, walks);
            return inner == Shape::identity ? (k < 0 ? Shape::dec : Shape::inc) : inner;
        }
        return midpoint(e) ? Shape::bisect : Shape::jump;
    }
    if (e->type == NODE_MEMBER_ACCESS && text_equals(root_name(e), var)) return Shape::chase;
    if (e->type == NODE_SUBSCRIPT) return Shape::jump;
    if (e->type != NODE_BINARY_OP) return Shape::recompute;
    const VarnelNode *l = e->binary.left;
    const VarnelNode *r = e->binary.right;
    bool in_left = mentions(l, var);
    bool in_right = mentions(r, var);
    if (in_left && in_right) return Shape::recompute;
    const VarnelNode *with = in_left ? l : r;
    const VarnelNode *other = in_left ? r : l;
    Shape inner = shape_of_expr(with, var, scope, depth + 1, walks);
    bool literal = literal_value(other, &k);
    if (op_is(e, "+")) {
        if (inner == Shape::identity) return literal && k < 0 ? Shape::dec : Shape::inc;
        return inner == Shape::mul || inner == Shape::div ? inner : Shape::recompute;
    }
    if (op_is(e, "-")) {
        if (!in_left) return Shape::recompute;
        if (inner == Shape::identity) return literal && k < 0 ? Shape::inc : Shape::dec;
        return inner == Shape::mul || inner == Shape::div ? inner : Shape::recompute;
    }
    if (op_is(e, "*") || op_is(e, "<<")) {
        if (op_is(e, "<<") && !in_left) return Shape::recompute;
        if ((inner == Shape::identity || inner == Shape::mul) && (!literal || k >= 2 || op_is(e, "<<"))) {
            return Shape::mul;
        }
        return Shape::recompute;
    }
    if (op_is(e, "/") || op_is(e, ">>")) {
        if (in_left && (inner == Shape::identity || inner == Shape::dec || inner == Shape::div)) return Shape::div;
        return Shape::recompute;
    }
    if (op_is(e, "%")) return Shape::div;
    if (op_is(e, "&") && in_left && inner == Shape::identity) return Shape::div;
    return Shape::recompute;
}

// How an assignment or increment moves var; scope is the loop's body.
bool classify_update(const VarnelNode *node, const char *var, Scope &scope, Step *step, int *walks) {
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
    Shape shape = shape_of_expr(rhs, var, scope, 0, walks);
    *step = shape == Shape::identity ? Step::jump : step_of(shape);
    return true;
}

void collect_progress(const VarnelNode *node, Progress &p, Scope &scope, int depth = 0) {
    if (node == nullptr || depth > 400) return;
    auto read = [&](const VarnelNode *n) {
        Step step{};
        if (classify_update(n, p.var, scope, &step, &p.walks)) {
            p.seen[static_cast<int>(step)] = true;
            p.count++;
        }
    };
    // The body itself: only its assignments and steps can move a variable.
    if (node == scope.node && scope.list()) {
        const Evaluation &ev = scope.ev;
        for (size_t i = 0; i < ev.update_count; i++) read(ev.updates[i]);
        return;
    }
    read(node);
    for_each_child(node, [&](const VarnelNode *child) { collect_progress(child, p, scope, depth + 1); });
}

void note_assigned(NameFilter &filter, const VarnelNode *node) {
    if (node == nullptr) return;
    const VarnelNode *target = nullptr;
    if (node->type == NODE_UNARY_OP) target = node->unary.operand;
    if (node->type == NODE_ASSIGNMENT) target = node->binary.left;
    if (target != nullptr && target->type == NODE_IDENTIFIER && target->identifier.name != nullptr) {
        filter.add(target->identifier.name);
    }
    for_each_child(node, [&](const VarnelNode *child) { note_assigned(filter, child); });
}

// Whether the function may assign or step var: false only when it surely
// does not, so that a search for var's steps would find none. The front
// end noted the names of each definition it listed the sites of.
bool may_assign(Evaluation &ev, const char *var) {
    if (var == nullptr || ev.fn == nullptr || ev.fn->definition == nullptr) return true;
    Function &fn = *ev.fn;
    if (!fn.assigned_made) {
        const Declarations *declarations = ev.file->declarations;
        const NameFilter *noted = declarations != nullptr ? declarations->assigned_of(fn.signature) : nullptr;
        if (noted != nullptr) {
            fn.assigned = *noted;
        } else {
            note_assigned(fn.assigned, fn.definition);
        }
        fn.assigned_made = true;
    }
    return fn.assigned.may_hold(var);
}

// Whether var moves one way only; a midpoint step counts as either way.
bool monotone(const Progress &p, bool *up) {
    bool inc = has(p, Step::inc);
    bool dec = has(p, Step::dec);
    if (has(p, Step::recompute)) return false;
    if (inc && dec) return false;
    if ((has(p, Step::mul) && (has(p, Step::div) || dec)) || (has(p, Step::div) && inc)) return false;
    *up = inc || has(p, Step::mul);
    return true;
}

enum class Relation : uint8_t { none, upper, lower, truthy, square, walk, pair, equal };

struct Condition {
    Relation relation = Relation::none;
    const VarnelNode *var_node = nullptr;
    const char *var = nullptr;
    const char *other = nullptr;  // the second variable of a pair
    const VarnelNode *bound = nullptr;
    bool inclusive = false;
    const char *walked = nullptr;  // the string a[i] walks
};

// Reads one comparison of a loop condition.
Condition read_condition(const VarnelNode *node) {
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
        // NULL != p as p != NULL (the tree leaves NULL out: a null
        // operand).
        if (op == "!=" && l == nullptr && is_identifier(r)) std::swap(l, r);
        bool dereferenced = l != nullptr && (unary_is(l, "*") || l->type == NODE_SUBSCRIPT);
        if (op == "!=" && dereferenced && literal_value(r, &zero) && zero == 0) return read_condition(l);
        if (op == "!=" && dereferenced && r != nullptr && r->type == NODE_CHAR_LITERAL) return read_condition(l);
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
        if (op_is(l, "/") && is_identifier(l->binary.right) && (op == ">" || op == ">=")) {
            // max / exp > 0: exp grows until it passes max.
            c.relation = Relation::upper;
            c.var = l->binary.right->identifier.name;
            c.var_node = l->binary.right;
            c.bound = l->binary.left;
            return c;
        }
        auto scaled_identifier = [](const VarnelNode *n) {
            double k = 0;
            return is_identifier(n) || (n != nullptr && n->type == NODE_BINARY_OP && is_identifier(n->binary.left) &&
                                        literal_value(n->binary.right, &k));
        };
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
            if (is_identifier(var->binary.left) && literal_value(var->binary.right, &k)) var = var->binary.left;
        }
        if (!is_identifier(var)) return c;
        c.var = var->identifier.name;
        c.var_node = var;
        c.bound = bound;
        if (is_identifier(bound) && (o == "<" || o == "<=")) {
            c.relation = Relation::pair;
            c.other = bound->identifier.name;
            c.inclusive = o == "<=";
            return c;
        }
        c.relation = (o == "<" || o == "<=")   ? Relation::upper
                     : (o == ">" || o == ">=") ? Relation::lower
                                               : Relation::pair;
        if (o == "!=") c.relation = Relation::upper;  // direction settled by the update
        c.inclusive = o == "<=" || o == ">=";
        return c;
    }
    return c;
}

bool input_call(const VarnelNode *node) {
    if (node == nullptr) return false;
    if (node->type == NODE_CALL) {
        constexpr std::string_view kReads[] = {"getchar", "fgets", "scanf",   "fscanf", "getc",
                                               "fgetc",   "fread", "getline", "read",   "gets"};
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

Condition negate(Condition c) {
    if (c.relation == Relation::upper) {
        c.relation = Relation::lower;
    } else if (c.relation == Relation::lower) {
        c.relation = Relation::upper;
    }
    return c;
}

struct LoopShape {
    Bound iterations;
    bool balanced = false;
    bool harmonic = false;
    const char *var = nullptr;
    double constant_count = 1;
    bool symbolic = false;
    bool assumed = false;
    Value var_value = Value::invalid();
};

const char *kind_word(NodeType type) { return type == NODE_FOR ? "for" : type == NODE_WHILE ? "while" : "do-while"; }

const VarnelNode *loop_condition(const VarnelNode *loop) {
    return loop->type == NODE_FOR ? loop->for_stmt.condition : loop->while_stmt.condition;
}

// Whether the loop moves var down a field other than a list's link
// (t = t->left, t = t->child[i]).
bool chases_tree(const VarnelNode *node, const char *var, int depth = 0) {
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
    LoopShape shape;
    const VarnelNode *body = loop_body(loop);
    Scope scope{ev, body};
    // The steps of p's variable in node (the body, or a part of the
    // header); nothing to search for a variable the function never assigns.
    auto progress = [&ev, &scope](const VarnelNode *node, Progress &p) {
        if (may_assign(ev, p.var)) collect_progress(node, p, scope);
    };
    const VarnelNode *condition = loop_condition(loop);
    const VarnelNode *update = loop->type == NODE_FOR ? loop->for_stmt.update : nullptr;
    bool negated = false;
    double truth = 0;
    if (condition == nullptr || (literal_value(condition, &truth) && truth != 0)) {
        condition = exit_condition(body, &negated);
    }
    if (condition != nullptr && input_call(condition)) {
        shape.iterations = size_bound(ev, named_value(ev, "input", true).hi);
        shape.symbolic = true;
        return shape;
    }
    const VarnelNode *parts[6];
    size_t part_count = 0;
    conjuncts(condition, parts, part_count, 6);
    // The bound each variable of the condition gives: the smallest where
    // one variable meets several limits (i < BUF - 1 && s[i]), summed over
    // the variables that each advance on their own (i < n && j < m).
    const char *limited[6] = {};
    Bound limits[6];
    size_t limited_count = 0;
    auto limit_by = [&](const char *var, const Bound &b) {
        for (size_t k = 0; k < limited_count; k++) {
            if (limited[k] != nullptr && var != nullptr && std::strcmp(limited[k], var) == 0) {
                if (complexity_class_rank(bound_class(b)) < complexity_class_rank(bound_class(limits[k]))) {
                    limits[k] = b;
                }
                return;
            }
        }
        if (limited_count < 6) {
            limited[limited_count] = var;
            limits[limited_count++] = b;
        }
    };
    Bound total = Bound::zero();
    bool found = false;
    bool blocked = false;
    char blocked_var[64] = "";
    for (size_t i = 0; i < part_count; i++) {
        Condition c = read_condition(parts[i]);
        if (negated) c = negate(c);
        if (c.relation == Relation::none || c.var == nullptr) continue;
        Progress p{c.var, {}, 0};
        progress(update, p);
        bool stepped_by_header = false;
        bool header_up = true;
        if (p.count > 0 && monotone(p, &header_up)) stepped_by_header = true;
        if (!stepped_by_header) {
            progress(body, p);
            progress(parts[i], p);
        }
        // A for loop's own step drives it; the body may step back now and
        // then (i-- after removing an element).
        if (c.relation == Relation::equal) {
            bool grows = true;
            if (p.count == 0 || !monotone(p, &grows) || !(has(p, Step::mul) || has(p, Step::div))) {
                std::swap(c.var, c.other);
                p = Progress{c.var, {}, 0, 32};
                progress(update, p);
                progress(body, p);
            }
            if (p.count == 0 || !monotone(p, &grows) || !(has(p, Step::mul) || has(p, Step::div))) continue;
            // Doubling or halving until it stops: logarithmic in the
            // function's first size.
            const Signature *sig = ev.fn->signature;
            const char *size_name = nullptr;
            for (size_t k = 0; sig != nullptr && k < sig->count && size_name == nullptr; k++) {
                if (!sig->params[k].pointer && sig->params[k].name != nullptr &&
                    !text_equals(sig->params[k].name, c.var)) {
                    size_name = sig->params[k].name;
                }
            }
            Form range = has(p, Step::div) ? identifier_value(ev, c.var).hi
                                           : named_value(ev, size_name != nullptr ? size_name : "n", false).hi;
            limit_by(c.var, size_bound(ev, range, 0.0, 1));
            shape.symbolic = true;
            shape.var = c.var;
            found = true;
            continue;
        }
        if (c.relation == Relation::walk && c.var != nullptr && p.count == 0) continue;
        if (p.count == 0 && c.relation != Relation::pair) continue;
        Value start = identifier_value(ev, c.var);
        // The other variable of a pair, as the update and the body move it.
        Progress other{c.other, {}, 0};
        if (c.relation == Relation::pair) {
            progress(update, other);
            progress(body, other);
        }
        if (c.relation == Relation::pair && c.bound != nullptr && c.var_node != nullptr) {
            // Two variables compared: a pair closing in only when both move.
            Progress q = other;
            progress(parts[i], q);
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
            const Progress &q = other;
            bool q_up = true;
            if (p.count + q.count == 0) continue;
            if ((p.count > 0 && !monotone(p, &up)) || (q.count > 0 && !monotone(q, &q_up))) {
                blocked = true;
                std::snprintf(blocked_var, sizeof blocked_var, "%s",
                              p.count > 0 && !monotone(p, &up) ? c.var : c.other);
                continue;
            }
            bool halving = has(p, Step::bisect) || has(q, Step::bisect) || has(p, Step::div) || has(q, Step::div);
            if (p.count > 0 && q.count > 0 && up == q_up && !halving) {
                // Both move the same way (a queue's front chasing its back):
                // the pair bounds nothing by itself.
                continue;
            }
            Value hi = identifier_value(ev, c.other);
            Form range = combine(hi.hi, start.lo, -1);
            Bound b = size_bound(ev, range, halving ? 0.0 : 1.0, halving ? 1 : 0);
            if (!halving && range.valid && range.count == 0) {
                shape.constant_count *= std::fmax(1.0, range.constant);
            } else {
                shape.symbolic = true;
            }
            limit_by(c.var, b);
            shape.var = c.var;
            found = true;
            continue;
        }
        if (!monotone(p, &up)) {
            blocked = true;
            std::snprintf(blocked_var, sizeof blocked_var, "%s", c.var);
            continue;
        }
        bool only_set = !has(p, Step::inc) && !has(p, Step::dec) && !has(p, Step::mul) && !has(p, Step::div) &&
                        !has(p, Step::chase) && !has(p, Step::bisect);
        if (c.relation == Relation::truthy && only_set) {
            // A flag the body sets (while (swapped)): it says nothing of how
            // often the loop runs.
            continue;
        }
        Bound b;
        Form range;
        bool log = false;
        bool root = false;
        if (c.relation == Relation::walk) {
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
                range = start.hi;
                if (range.valid && range.count == 0) range = named_value(ev, c.var, true).hi;
                if (chases_tree(body, c.var)) {
                    // One path down a tree: its height, balanced assumed.
                    log = true;
                    shape.balanced = true;
                }
            } else {
                range = start.hi;
                log = has(p, Step::div);
            }
        } else if (c.relation == Relation::square) {
            range = value_of(ev, c.bound).hi;
            root = true;
        } else {
            ev.read_constant = false;
            Value limit = value_of(ev, c.bound);
            if (ev.read_constant && !ev.constant_bound) {
                ev.constant_bound = true;
                ev.constant_line = loop->start_line;
            }
            if (!limit.valid()) {
                b = expression_size(ev, c.bound);
                if (has(p, Step::mul) || has(p, Step::div)) {
                    for (uint8_t t = 0; t < b.count; t++) {
                        for (uint8_t q = 0; q < b.terms[t].count; q++) {
                            b.terms[t].powers[q].poly = 0;
                            b.terms[t].powers[q].log = 1;
                        }
                    }
                }
                limit_by(c.var, b);
                shape.symbolic = true;
                shape.var = c.var;
                found = true;
                continue;
            }
            bool upward = up;
            if (has(p, Step::jump) && !has(p, Step::inc) && !has(p, Step::dec)) {
                upward = c.relation == Relation::upper;
            }
            if (upward) {
                range = has(p, Step::mul) ? limit.hi : combine(limit.hi, start.lo, -1);
                log = has(p, Step::mul);
                if (!log && harmonic_step(ev, update != nullptr ? update : body, c.var)) {
                    log = true;
                    shape.harmonic = true;
                }
            } else {
                range = has(p, Step::div) ? start.hi : combine(start.hi, limit.lo, -1);
                log = has(p, Step::div);
            }
            if (range.valid && range.count == 0 && !log) {
                shape.constant_count *= std::fmax(1.0, range.constant + (c.inclusive ? 1 : 0));
            }
            shape.var_value = upward ? Value{start.lo, limit.hi} : Value{limit.lo, start.hi};
        }
        b = size_bound(ev, range, root ? 0.5 : log ? 0.0 : 1.0, log ? 1 : 0);
        limit_by(c.var, b);
        shape.var = c.var;
        found = true;
    }
    for (size_t k = 0; k < limited_count; k++) total = bound_add(total, limits[k]);
    if (found) {
        shape.symbolic = !total.is_constant();
        shape.iterations = total;
        return shape;
    }
    if (blocked) {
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
    shape.symbolic = true;
    shape.iterations = size_bound(ev, named_value(ev, "n", false).hi);
    return shape;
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

// A variable stepped by ++ or -- in node; null when there is none.
const char *stepped_variable(const VarnelNode *node, int depth = 0) {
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

// What the loop's shape says about its derivation, kept for after its body.
struct LoopMarks {
    bool assumed = false;
    bool harmonic = false;
    bool balanced = false;
    bool spread = false;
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
    LoopShape shape = shape_of(ev, loop);
    if (shape.assumed) ev.guessed = true;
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
    frame->iterations = shape.iterations;
    frame->constant_count = shape.constant_count;
    frame->symbolic = shape.symbolic;
    frame->parent = ev.frame;
    frame->chain_class = COMPLEXITY_O_1;
    frame->call_class = COMPLEXITY_O_1;
    marks.assumed = shape.assumed;
    marks.harmonic = shape.harmonic;
    marks.balanced = shape.balanced;
    marks.spread = amortised(ev.frame, loop, shape.var, !shape.assumed);
    if (shape.var != nullptr && shape.var_value.valid()) set_variable(ev, shape.var, shape.var_value);
    ev.frame = frame;
    ev.loop_depth++;
    return frame;
}

// After the body: the loop's total into out, and its derivation into the
// enclosing loop's frame or, for an outermost loop, a note.
[[gnu::noinline]] void leave_loop(Evaluation &ev, const VarnelNode *loop, const LoopFrame *frame, const Cost &body,
                                  LoopMarks marks, Cost &out) {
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
            parent->amortised = bound_add(parent->amortised, bound_multiply(parent->iterations, per_pass));
            return;
        }
    } else {
        const char *assumption = marks.assumed ? " (iterations assumed linear)" : "";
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
