// Loops made of labels and jumps back, rewritten as loop statements: a
// label and the statements after it up to the last jump back form the
// loop's body (its natural loop, with the label as the one way in from
// above).
#include "precise/goto_loops.h"

#include <cstdlib>
#include <cstring>

namespace varnel {

namespace {

bool is_goto_to(const VarnelNode *node, const char *label) {
    return node != nullptr && node->type == NODE_GOTO && node->label.name != nullptr &&
           std::strcmp(node->label.name, label) == 0;
}

// The statements directly inside a statement (a block's list, the branches
// of an if, a loop's or a switch's body, a case's statements), each given
// to visit with whether it stands in an inner loop (loops) or in an inner
// loop or switch (breaks).
template <typename Visit>
void each_statement(const VarnelNode *node, bool loops, bool breaks, Visit &&visit, int depth = 0) {
    if (node == nullptr || depth > 4096) return;
    visit(node, loops, breaks);
    auto inner = [&](const VarnelNode *child, bool in_loop, bool in_switch) {
        each_statement(child, in_loop, in_switch, visit, depth + 1);
    };
    switch (node->type) {
        case NODE_BLOCK:
            for (size_t i = 0; i < node->block.children.count; i++) inner(node->block.children.items[i], loops, breaks);
            return;
        case NODE_IF:
            inner(node->if_stmt.then_branch, loops, breaks);
            inner(node->if_stmt.else_branch, loops, breaks);
            return;
        case NODE_FOR: inner(node->for_stmt.body, true, true); return;
        case NODE_WHILE:
        case NODE_DO_WHILE: inner(node->while_stmt.body, true, true); return;
        case NODE_SWITCH: inner(node->pair.second, loops, true); return;
        case NODE_CASE: inner(node->pair.second, loops, breaks); return;
        default: return;
    }
}

// What the statements first..last of a list hold: jumps back to label
// (and whether one stands in an inner loop or switch), and a break or
// continue that belongs to an enclosing statement.
struct Region {
    size_t jumps = 0;
    bool jump_inside_inner = false;
    bool foreign_jump = false;
};

Region read_region(const VarnelNodeList &list, size_t first, size_t last, const char *label) {
    Region r;
    for (size_t i = first; i <= last; i++) {
        each_statement(list.items[i], false, false, [&](const VarnelNode *s, bool in_loop, bool in_switch) {
            if (is_goto_to(s, label)) {
                r.jumps++;
                if (in_switch || in_loop) r.jump_inside_inner = true;
            }
            if ((s->type == NODE_BREAK && !in_switch) || (s->type == NODE_CONTINUE && !in_loop)) r.foreign_jump = true;
        });
    }
    return r;
}

bool holds_goto_to(const VarnelNode *node, const char *label) {
    bool found = false;
    each_statement(node, false, false, [&](const VarnelNode *s, bool, bool) { found = found || is_goto_to(s, label); });
    return found;
}

// The one statement of a branch: the branch itself, or the only statement
// of a block.
const VarnelNode *only_statement(const VarnelNode *branch) {
    if (branch != nullptr && branch->type == NODE_BLOCK && branch->block.children.count == 1)
        return branch->block.children.items[0];
    return branch;
}

bool jumps_away(const VarnelNode *node) {
    return node != nullptr && (node->type == NODE_RETURN || node->type == NODE_GOTO || node->type == NODE_BREAK ||
                               node->type == NODE_CONTINUE);
}

class Rewriter {
  public:
    explicit Rewriter(Conversion &cv) : cv_(cv) {}

    bool changed = false;

    void statements(VarnelNode *node, int depth = 0) {
        if (node == nullptr || depth > 4096) return;
        switch (node->type) {
            case NODE_BLOCK:
                list(node->block.children, depth);
                for (size_t i = 0; i < node->block.children.count; i++)
                    statements(node->block.children.items[i], depth + 1);
                return;
            case NODE_IF:
                statements(node->if_stmt.then_branch, depth + 1);
                statements(node->if_stmt.else_branch, depth + 1);
                return;
            case NODE_FOR: statements(node->for_stmt.body, depth + 1); return;
            case NODE_WHILE:
            case NODE_DO_WHILE: statements(node->while_stmt.body, depth + 1); return;
            case NODE_SWITCH:
            case NODE_CASE: statements(node->pair.second, depth + 1); return;
            default: return;
        }
    }

  private:
    // Each label of the list that a later statement of it jumps back to.
    void list(VarnelNodeList &items, int depth) {
        for (size_t a = 0; a < items.count; a++) {
            const VarnelNode *label = items.items[a];
            if (label->type != NODE_LABEL || label->label.name == nullptr) continue;
            size_t last = SIZE_MAX;
            for (size_t b = items.count; b-- > a + 1;) {
                if (holds_goto_to(items.items[b], label->label.name)) {
                    last = b;
                    break;
                }
            }
            if (last == SIZE_MAX) continue;
            Region r = read_region(items, a + 1, last, label->label.name);
            if (r.jump_inside_inner || r.foreign_jump) continue;
            VarnelNode *loop = make_loop(items, a + 1, last, label->label.name, r);
            if (loop == nullptr) return;
            // The statements a + 1..last give way to the loop.
            items.items[a + 1] = loop;
            size_t removed = last - a - 1;
            for (size_t k = last + 1; k < items.count; k++) items.items[k - removed] = items.items[k];
            items.count -= removed;
            changed = true;
            (void)depth;
        }
    }

    // A block of the statements first..last (none when last < first).
    VarnelNode *block_of(VarnelNodeList &items, size_t first, size_t last, int line) {
        VarnelNode *block = cv_.create(NODE_BLOCK, line);
        if (block == nullptr) return nullptr;
        for (size_t i = first; i <= last && last != SIZE_MAX && i < items.count; i++) {
            if (!cv_.list_add(block->block.children, items.items[i])) {
                block->block.children.count = 0;
                cv_.discard(block);
                return nullptr;
            }
        }
        if (block->block.children.count > 0) {
            block->start_line = block->block.children.items[0]->start_line;
            block->end_line = block->block.children.items[block->block.children.count - 1]->end_line;
        }
        return block;
    }

    // A jump node made into a continue.
    void into_continue(VarnelNode *jump) {
        if (cv_.tree.arena() == nullptr) std::free(jump->label.name);
        jump->label.name = nullptr;
        jump->type = NODE_CONTINUE;
    }

    // An if node whose condition went elsewhere, given up.
    void give_up_if(VarnelNode *node) {
        node->if_stmt.condition = nullptr;
        cv_.discard(node);
    }

    VarnelNode *make_loop(VarnelNodeList &items, size_t first, size_t last, const char *label, const Region &r) {
        int start = items.items[first]->start_line;
        int end = items.items[last]->end_line;
        VarnelNode *tail = items.items[last];
        // L: S...; if (c) goto L;
        if (r.jumps == 1 && tail->type == NODE_IF && tail->if_stmt.else_branch == nullptr &&
            is_goto_to(only_statement(tail->if_stmt.then_branch), label) && tail->if_stmt.condition != nullptr) {
            VarnelNode *loop = cv_.create(NODE_DO_WHILE, start);
            VarnelNode *body = block_of(items, first, last == first ? SIZE_MAX : last - 1, start);
            if (loop == nullptr || body == nullptr) return nullptr;
            loop->end_line = end;
            loop->while_stmt.body = body;
            loop->while_stmt.condition = tail->if_stmt.condition;
            give_up_if(tail);
            return loop;
        }
        // L: if (c) { S...; goto L; }
        if (r.jumps == 1 && first == last && tail->type == NODE_IF && tail->if_stmt.else_branch == nullptr &&
            tail->if_stmt.condition != nullptr && tail->if_stmt.then_branch != nullptr &&
            tail->if_stmt.then_branch->type == NODE_BLOCK) {
            VarnelNodeList &then = tail->if_stmt.then_branch->block.children;
            if (then.count > 0 && is_goto_to(then.items[then.count - 1], label)) {
                VarnelNode *loop = cv_.create(NODE_WHILE, start);
                if (loop == nullptr) return nullptr;
                cv_.discard(then.items[then.count - 1]);
                then.count--;
                loop->end_line = end;
                loop->while_stmt.condition = tail->if_stmt.condition;
                loop->while_stmt.body = tail->if_stmt.then_branch;
                tail->if_stmt.then_branch = nullptr;
                give_up_if(tail);
                return loop;
            }
        }
        // Any other: for (;;) { S... (each jump back a continue); break; }
        VarnelNode *loop = cv_.create(NODE_FOR, start);
        VarnelNode *body = block_of(items, first, last, start);
        if (loop == nullptr || body == nullptr) return nullptr;
        loop->end_line = end;
        for (size_t i = 0; i < body->block.children.count; i++) {
            each_statement(body->block.children.items[i], false, false, [&](const VarnelNode *s, bool, bool) {
                if (is_goto_to(s, label)) into_continue(const_cast<VarnelNode *>(s));
            });
        }
        if (!jumps_away(tail)) {
            VarnelNode *leave = cv_.create(NODE_BREAK, end);
            if (leave == nullptr || !cv_.list_add(body->block.children, leave)) return nullptr;
        }
        loop->for_stmt.body = body;
        return loop;
    }

    Conversion &cv_;
};

}  // namespace

bool make_goto_loops(Conversion &cv, VarnelNode *body) {
    Rewriter rewriter(cv);
    rewriter.statements(body);
    return rewriter.changed;
}

}  // namespace varnel
