// Loops of a function (nesting, control variable, bound, update) and the
// recognisers of their iteration shape: halving, doubling, binary search and
// linear-time library calls in the body.
#include "analyzers/loop_detector.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "analyzers/c_library.h"
#include "analyzers/loop_walk.h"
#include "syntax/walk.h"
#include "util/growth.h"
#include "util/utf8.h"

namespace {

using varnel::in_table;
using varnel::loop_body;
using varnel::Slot;
using varnel::Step;
using varnel::text_equals;
using varnel::walk;
using varnel::walk_children;

constexpr std::array<std::string_view, 6> kProbeNames = {"mid", "mid1", "mid2", "m", "p", "pos"};
// These parts match anywhere in the name, so "lowest" or "end_idx" counts as a bound.
constexpr std::array<std::string_view, 6> kBoundParts = {"low", "high", "left", "right", "start", "end"};
// These short names are compared through in_table, not as substrings: as substrings, "l" or "r"
// would match most names.
constexpr std::array<std::string_view, 4> kBoundNames = {"l", "r", "lo", "hi"};

bool is_probe_name(const char *name) { return in_table(kProbeNames, name); }

// A null name is never a bound. The substring parts are tried first, then the short names.
bool is_bound_name(const char *name) {
    if (name == nullptr) return false;
    std::string_view text(name);
    for (std::string_view part : kBoundParts) {
        if (text.find(part) != std::string_view::npos) return true;
    }
    return in_table(kBoundNames, name);
}

// Compares the node's operator with two alternatives; a null operator matches neither. The node
// must be non-null, and assignments are read through the same binary fields.
bool op_is(const VarnelNode *node, std::string_view a, std::string_view b) {
    return node->binary.op != nullptr && (a == node->binary.op || b == node->binary.op);
}

// The same test as op_is, but also accepts null and checks that the node is a binary operation.
bool is_binary_with(const VarnelNode *node, std::string_view a, std::string_view b) {
    return node != nullptr && node->type == NODE_BINARY_OP && op_is(node, a, b);
}

bool is_probe_identifier(const VarnelNode *node) {
    return node != nullptr && node->type == NODE_IDENTIFIER && is_probe_name(node->identifier.name);
}

// The statements the recognisers look at: blocks, expression statements and
// both branches of an if; nothing below an assignment.
constexpr varnel::WalkTable kStatementWalk = varnel::make_walk({
    {NODE_BLOCK, {Slot::children}},
    {NODE_EXPR_STMT, {Slot::expr}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
});

// Whether assignment_test holds at an assignment, or if_test at an if, of
// the statements below node.
template <typename AssignmentTest, typename IfTest>
bool statement_walk(const VarnelNode *node, AssignmentTest assignment_test, IfTest if_test) {
    return walk(kStatementWalk, node, [&](const VarnelNode *at) {
        // A matching assignment stops the walk. A non-matching one is skipped, so assignments
        // nested in its operands are never tested.
        if (at->type == NODE_ASSIGNMENT) return assignment_test(at) ? Step::stop : Step::skip;
        // An if whose test fails is entered, so assignments in its branches are still examined.
        if (at->type == NODE_IF && if_test(at)) return Step::stop;
        return Step::enter;
    });
}

// The if test for recognisers that look only at assignments.
constexpr auto kNoIfTest = [](const VarnelNode *) { return false; };

// Matches x /= k and x >>= k. It also matches any assignment whose right side is topped by / or
// >>: n = n / 2 counts, n = n / 2 + 1 does not (the top is +), and x += y / 2 counts because the
// operator is not checked on that path.
bool halving_assignment(const VarnelNode *node) {
    if (op_is(node, "/=", ">>=")) return true;
    return is_binary_with(node->binary.right, "/", ">>");
}

// Mirrors halving_assignment with *= and <<=, or a right side topped by * or <<.
bool doubling_assignment(const VarnelNode *node) {
    if (op_is(node, "*=", "<<=")) return true;
    return is_binary_with(node->binary.right, "*", "<<");
}

bool has_halving_expr_in_block(const VarnelNode *node) { return statement_walk(node, halving_assignment, kNoIfTest); }

bool has_doubling_expr(const VarnelNode *node) { return statement_walk(node, doubling_assignment, kNoIfTest); }

// Three shapes are accepted: probe = a / b (or >>), bound = probe, and bound = probe with an int
// literal on either side of any operator. For example, mid = (lo + hi) / 2, hi = mid and lo = mid
// + 1 all match.
bool binary_search_assignment(const VarnelNode *node) {
    const VarnelNode *left = node->binary.left;
    const VarnelNode *right = node->binary.right;
    if (left == nullptr || left->type != NODE_IDENTIFIER || left->identifier.name == nullptr || right == nullptr) {
        return false;
    }
    const char *name = left->identifier.name;
    // When a probe is assigned, only division or shift counts; mid = lo + 1 does not.
    if (is_probe_name(name)) return is_binary_with(right, "/", ">>");
    if (!is_bound_name(name)) return false;
    if (is_probe_identifier(right)) return true;
    if (right->type != NODE_BINARY_OP) return false;
    // Either operand order counts, so both hi = mid - 1 and lo = 1 + mid match.
    auto is_literal = [](const VarnelNode *n) { return n != nullptr && n->type == NODE_INT_LITERAL; };
    return (is_probe_identifier(right->binary.left) && is_literal(right->binary.right)) ||
           (is_probe_identifier(right->binary.right) && is_literal(right->binary.left));
}

// True when either top-level operand of the condition is a subscript indexed by a probe, as in if
// (a[mid] < key). A subscript nested deeper, as in a[mid] + 1 < key, is not seen.
bool probe_comparison(const VarnelNode *if_node) {
    const VarnelNode *condition = if_node->if_stmt.condition;
    if (condition == nullptr || condition->type != NODE_BINARY_OP) return false;
    auto probes = [](const VarnelNode *n) {
        return n != nullptr && n->type == NODE_SUBSCRIPT && is_probe_identifier(n->subscript.index);
    };
    return probes(condition->binary.left) || probes(condition->binary.right);
}

// One matching assignment or comparison anywhere below the node is enough; the shapes need not
// occur together.
bool has_binary_search_pattern(const VarnelNode *node) {
    return statement_walk(node, binary_search_assignment, probe_comparison);
}

// Where the scan for linear-time calls looks: call arguments, statements,
// both branches of an if and the bodies of nested loops.
constexpr varnel::WalkTable kExpensiveCallWalk = varnel::make_walk({
    {NODE_CALL, {Slot::args}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_EXPR_STMT, {Slot::expr}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
    {NODE_FOR, {Slot::body}},
    {NODE_WHILE, {Slot::body}},
    {NODE_DO_WHILE, {Slot::body}},
});

// Records the linear-time library calls that the body's scan reaches. The
// inner loops are recorded first and their lists are complete: at an inner
// loop the scan takes that loop's list instead of scanning its body again
// (the same calls in the same order), so nested loops cost their size once,
// not once per enclosing loop.
void find_expensive_calls_in_loop(const VarnelNode *body, LoopDetail *detail) {
    if (detail == nullptr) return;
    // Takes ownership of copy. A null copy or a failed growth frees it and returns false. The flag
    // is set only when a call was actually stored.
    auto record = [detail](char *copy) {
        if (copy == nullptr || !varnel::append_grow(detail->expensive_calls, detail->expensive_call_count,
                                                    detail->expensive_call_capacity, size_t{4}, copy)) {
            std::free(copy);
            return false;
        }
        detail->has_expensive_calls = true;
        return true;
    };
    // Each search resumes after the last matched child, so matching all inner loops costs one pass
    // over the children.
    size_t next_child = 0;  // children are in the order the scan meets them
    walk(kExpensiveCallWalk, body, [&](const VarnelNode *node) {
        if (varnel_node_is_loop(node->type)) {
            // Looks for the record of this inner loop among the children not yet matched.
            for (size_t c = next_child; c < detail->child_count; c++) {
                const LoopDetail *inner = detail->children[c];
                if (inner->node != node) continue;
                next_child = c + 1;
                for (size_t k = 0; k < inner->expensive_call_count; k++) {
                    // Copying stops at the first failure, but the inner loop is still skipped and
                    // not rescanned.
                    if (!record(varnel::copy_text(inner->expensive_calls[k]))) break;
                }
                return Step::skip;
            }
            // This happens, for example, when memory ran out while adding the inner loop.
            return Step::enter;  // not recorded as an inner loop: scanned here
        }
        // Calls not in the linear-time table are entered so their arguments are still scanned.
        if (node->type != NODE_CALL || !in_table(varnel::c_library::kLinearInLoop, node->call.name)) {
            return Step::enter;
        }
        char note[128];
        varnel::format_cut(note, sizeof note, "%s() at line %d", node->call.name, node->start_line);
        // When the list cannot grow, the call is neither recorded nor are its
        // arguments scanned.
        return record(varnel::copy_text(note)) ? Step::enter : Step::skip;
    });
}

// The walk's state: the analysis and the loop last recorded at each depth.
struct LoopWalk {
    // levels[d] is the loop last recorded at depth d; loops found at depth d + 1 become its
    // children.
    LoopAnalysis *analysis;
    LoopDetail **levels = nullptr;
    size_t level_count = 0;
    size_t level_capacity = 0;
    // Only the array is freed: the loop records belong to the analysis.
    ~LoopWalk() { std::free(levels); }

    // Pads with null entries up to depth. For example, depth 2 with level_count 0 appends three
    // nulls, then sets levels[2]. Returns false if growth fails.
    bool set_level(size_t depth, LoopDetail *loop) {
        while (level_count <= depth) {
            if (!varnel::append_grow(levels, level_count, level_capacity, size_t{64},
                                     static_cast<LoopDetail *>(nullptr))) {
                return false;
            }
        }
        levels[depth] = loop;
        return true;
    }
};

// Takes a declaration's name, the target of an assignment, or the target of an assignment wrapped
// in an expression statement. Any other init, or none, gives "i". The name is borrowed from the
// tree or is a literal.
const char *for_loop_variable_name(const VarnelNode *init) {
    auto assigned_name = [](const VarnelNode *n) -> const char * {
        if (n == nullptr || n->type != NODE_ASSIGNMENT) return nullptr;
        const VarnelNode *left = n->binary.left;
        if (left == nullptr || left->type != NODE_IDENTIFIER) return nullptr;
        return left->identifier.name;
    };
    if (init == nullptr) return "i";
    if (init->type == NODE_VARIABLE_DECL && init->decl.name != nullptr) return init->decl.name;
    if (const char *name = assigned_name(init)) return name;
    if (init->type == NODE_EXPR_STMT) {
        if (const char *name = assigned_name(init->expr_stmt.expr)) return name;
    }
    return "i";
}

bool add_loop_variable(LoopDetail *loop, const VarnelNode *node) {
    if (node->type == NODE_FOR) {
        if (loop_detail_add_variable(loop, for_loop_variable_name(node->for_stmt.init), loop->start_line) != 0) {
            return false;
        }
        // The reference is taken only after the append, because growing may move the array.
        LoopVariable &variable = loop->variables[loop->variable_count - 1];
        const VarnelNode *condition = node->for_stmt.condition;
        // The right operand decides the bound; the left operand is not checked against the
        // variable. For example, i < 10 gives constant_bound 10, i < n gives bound_name "n", i < n
        // * 2 gives a variable bound with no name, and no binary condition gives a variable bound.
        if (condition != nullptr && condition->type == NODE_BINARY_OP) {
            const VarnelNode *right = condition->binary.right;
            if (right != nullptr && right->type == NODE_INT_LITERAL) {
                variable.has_constant_bound = true;
                variable.constant_bound = right->int_literal.value;
            } else if (right != nullptr) {
                variable.has_variable_bound = true;
                // A failed copy leaves bound_name null without making the add fail.
                if (right->type == NODE_IDENTIFIER) variable.bound_name = varnel::copy_text(right->identifier.name);
            }
        } else {
            variable.has_variable_bound = true;
        }
        const VarnelNode *update = node->for_stmt.update;
        // Only assignment updates set these flags; i++ sets neither.
        if (update != nullptr && update->type == NODE_ASSIGNMENT && update->binary.op != nullptr) {
            if (op_is(update, "*=", "<<=")) variable.is_doubling = true;
            if (op_is(update, "/=", ">>=")) variable.is_halving = true;
        }
    } else {
        // For the other loop kinds, the name is the identifier on the left of a binary condition,
        // else "n". The bound is always variable.
        const char *name = "n";
        const VarnelNode *condition = node->while_stmt.condition;
        if (condition != nullptr && condition->type == NODE_BINARY_OP && condition->binary.left != nullptr &&
            condition->binary.left->type == NODE_IDENTIFIER) {
            name = condition->binary.left->identifier.name;
        }
        if (loop_detail_add_variable(loop, name, loop->start_line) != 0) return false;
        loop->variables[loop->variable_count - 1].has_variable_bound = true;
    }
    // Fetched again after the branch. The pattern checks cover both the update and the body, and
    // may set both flags.
    LoopVariable &variable = loop->variables[loop->variable_count - 1];
    if (check_halving_pattern(node)) variable.is_halving = true;
    if (check_doubling_pattern(node)) variable.is_doubling = true;
    return true;
}

// Any type that is neither for nor while is taken as do-while.
LoopKind kind_of(NodeType type) {
    if (type == NODE_FOR) return LOOP_FOR;
    if (type == NODE_WHILE) return LOOP_WHILE;
    return LOOP_DO_WHILE;
}

// Where loops are looked for: statements of blocks and both branches of an
// if, from the function body down; a loop's body is walked by recording it.
constexpr varnel::WalkTable kLoopWalk = varnel::make_walk({
    {NODE_FUNCTION_DEF, {Slot::body}},
    {NODE_BLOCK, {Slot::children}},
    {NODE_IF, {Slot::then_branch, Slot::else_branch}},
});

struct LoopVisitor {
    LoopWalk &state;
    // The depth at which loops found by this visitor are recorded; it is one more than the depth
    // of the loop whose body is being walked.
    size_t depth;
    const varnel::WalkTable &table;
    Step operator()(const VarnelNode *node);
};

// Records the loop at depth (the loops whose bodies it stands in) under the
// one last recorded a level up; false when it is left out with its subtree
// (memory ran out).
bool add_loop(VarnelNode *node, LoopWalk &state, size_t depth) {
    LoopAnalysis *analysis = state.analysis;
    // nesting_level is set from depth here. loop_detail_add_child resets it from the parent's
    // level.
    LoopDetail *loop = loop_detail_create(kind_of(node->type), node->start_line);
    if (loop == nullptr) return false;
    loop->end_line = node->end_line;
    loop->nesting_level = static_cast<int>(depth) + 1;
    loop->node = node;
    // The loop enters analysis->loops before its inner loops do, so the list is in pre-order. On
    // failure it is freed before being listed.
    if (!add_loop_variable(loop, node) ||
        !varnel::append_grow(analysis->loops, analysis->loop_count, analysis->loop_capacity, size_t{16}, loop)) {
        loop_detail_free(loop);
        return false;
    }
    analysis->total_loops++;
    if (loop->nesting_level > analysis->max_depth) analysis->max_depth = loop->nesting_level;
    // levels[depth - 1] exists here because a loop is walked for inner loops only after its own
    // set_level succeeded.
    if (depth > 0) loop_detail_add_child(state.levels[depth - 1], loop);
    // A false from set_level comes after the loop is already listed and counted; only its subtree
    // is then left out.
    return state.set_level(depth, loop);
}

// Inner loops are recorded first so this loop's child list is complete;
// find_expensive_calls_in_loop then reuses the children's call lists.
void record_loop(VarnelNode *node, LoopWalk &state, size_t depth, const varnel::WalkTable &table) {
    if (!add_loop(node, state, depth)) return;
    LoopDetail *loop = state.levels[depth];
    const VarnelNode *body = loop_body(node);
    if (body == nullptr) return;
    walk(table, body, LoopVisitor{state, depth + 1, table});
    find_expensive_calls_in_loop(body, loop);
}

// Non-loop nodes are entered as the table allows. Each loop is skipped after recording, so its
// body is walked only once, one level deeper.
Step LoopVisitor::operator()(const VarnelNode *node) {
    if (!varnel_node_is_loop(node->type)) return Step::enter;
    // The tree is the caller's; the loop record only borrows the node.
    record_loop(const_cast<VarnelNode *>(node), state, depth, table);
    return Step::skip;
}

}  // namespace

extern "C" {

LoopAnalysis *loop_analysis_create(const char *function_name) {
    return varnel::create_named<LoopAnalysis>(function_name);
}

LoopAnalysis *detect_loops(VarnelNode *node) { return varnel::detect_loops_with(node, kLoopWalk); }

void loop_analysis_free(LoopAnalysis *analysis) {
    if (analysis == nullptr) return;
    // Back to front: loops are in pre-order, so every loop that releasing a
    // root frees has already been looked at.
    for (size_t i = analysis->loop_count; i-- > 0;) {
        // Only roots are freed, because loop_detail_free releases the whole subtree; freeing a
        // child here as well would free it twice.
        if (analysis->loops[i] != nullptr && analysis->loops[i]->parent == nullptr)
            loop_detail_free(analysis->loops[i]);
    }
    std::free(analysis->loops);
    std::free(analysis->function_name);
    std::free(analysis);
}

LoopDetail *loop_detail_create(LoopKind kind, int line) {
    // The record starts zeroed, with end_line equal to the start line until the caller sets it,
    // and nesting level 1.
    auto *detail = varnel::new_zeroed<LoopDetail>();
    if (detail == nullptr) return nullptr;
    detail->kind = kind;
    detail->start_line = line;
    detail->end_line = line;
    detail->nesting_level = 1;
    return detail;
}

// Fails on a null argument or failed growth. On success the child points back to its parent and
// sits one level below it.
int loop_detail_add_child(LoopDetail *parent, LoopDetail *child) {
    if (parent == nullptr || child == nullptr) return -1;
    if (!varnel::append_grow(parent->children, parent->child_count, parent->child_capacity, size_t{4}, child)) {
        return -1;
    }
    child->parent = parent;
    child->nesting_level = parent->nesting_level + 1;
    return 0;
}

// A null name is stored as null. Only a failed copy of a non-null name, or failed growth, gives
// -1.
int loop_detail_add_variable(LoopDetail *detail, const char *name, int line) {
    if (detail == nullptr) return -1;
    LoopVariable variable{};
    variable.name = varnel::copy_text(name);
    variable.line = line;
    if (name != nullptr && variable.name == nullptr) return -1;
    if (!varnel::append_grow(detail->variables, detail->variable_count, detail->variable_capacity, size_t{4},
                             variable)) {
        std::free(variable.name);
        return -1;
    }
    return 0;
}

void loop_detail_free(LoopDetail *detail) {
    if (detail == nullptr) return;
    // Children are freed recursively before this record's own arrays.
    for (size_t i = 0; i < detail->child_count; i++) loop_detail_free(detail->children[i]);
    std::free(detail->children);
    for (size_t i = 0; i < detail->variable_count; i++) {
        std::free(detail->variables[i].name);
        std::free(detail->variables[i].bound_name);
    }
    std::free(detail->variables);
    for (size_t i = 0; i < detail->expensive_call_count; i++) std::free(detail->expensive_calls[i]);
    std::free(detail->expensive_calls);
    std::free(detail);
}

// Only the first variable is read. Halving or doubling wins over a constant bound, so for (i = 1;
// i < 10; i *= 2) gives O(log n). Without variables, the loop node's patterns decide. Null gives
// O(n).
ComplexityClass estimate_loop_iterations(const LoopDetail *detail) {
    if (detail == nullptr) return COMPLEXITY_O_N;
    if (detail->variable_count > 0) {
        const LoopVariable &variable = detail->variables[0];
        if (variable.is_halving || variable.is_doubling) return COMPLEXITY_O_LOG_N;
        if (variable.has_constant_bound) return COMPLEXITY_O_1;
        if (variable.has_variable_bound) return COMPLEXITY_O_N;
    }
    if (check_halving_pattern(detail->node)) return COMPLEXITY_O_LOG_N;
    if (check_doubling_pattern(detail->node)) return COMPLEXITY_O_LOG_N;
    return COMPLEXITY_O_N;
}

bool check_halving_pattern(const VarnelNode *node) {
    if (node == nullptr || !varnel_node_is_loop(node->type)) return false;
    // For a for loop, the update is checked first, then the body for halving or a binary search.
    if (node->type == NODE_FOR && has_halving_expr_in_block(node->for_stmt.update)) return true;
    const VarnelNode *body = loop_body(node);
    return has_halving_expr_in_block(body) || has_binary_search_pattern(body);
}

// As with halving, but no binary-search shape is looked for.
bool check_doubling_pattern(const VarnelNode *node) {
    if (node == nullptr || !varnel_node_is_loop(node->type)) return false;
    if (node->type == NODE_FOR && has_doubling_expr(node->for_stmt.update)) return true;
    return has_doubling_expr(loop_body(node));
}

}  // extern "C"

namespace varnel {

LoopAnalysis *detect_loops_with(VarnelNode *node, const WalkTable &table) {
    if (node == nullptr) return nullptr;
    // Nodes other than function definitions are recorded under "<anonymous>". The analysis is
    // returned even when some loops were left out.
    const char *name = node->type == NODE_FUNCTION_DEF ? node->function.name : "<anonymous>";
    LoopAnalysis *analysis = loop_analysis_create(name);
    if (analysis == nullptr) return nullptr;
    LoopWalk state{analysis};
    walk(table, node, LoopVisitor{state, 0, table});
    return analysis;
}

struct LoopRecorder::State : LoopWalk {};

// With nothrow, a failed allocation leaves state_ null and every add returns false.
LoopRecorder::LoopRecorder(LoopAnalysis *analysis) : state_(new (std::nothrow) State{{analysis}}) {}

LoopRecorder::~LoopRecorder() { delete state_; }

bool LoopRecorder::add(VarnelNode *loop, size_t depth) { return state_ != nullptr && add_loop(loop, *state_, depth); }

// Expects a successful add at this depth, with that loop's inner loops already added:
// levels[depth] is read without checks.
void LoopRecorder::finish(size_t depth) {
    LoopDetail *loop = state_->levels[depth];
    const VarnelNode *body = loop_body(loop->node);
    if (body != nullptr) find_expensive_calls_in_loop(body, loop);
}

}  // namespace varnel
