// Anti-patterns in every position: a loop's condition and update run once
// per iteration, so they count as inside it (a for loop's init runs once);
// assignments, declarations and either side of any operator are searched,
// and strlen is looked for anywhere in the condition of any loop kind.
#include "precise/precise.h"

#include "analyzers/c_library.h"
#include "analyzers/pattern_rule.h"
#include "syntax/node_table.h"
#include "syntax/walk.h"
#include "util/growth.h"

namespace {

using varnel::PatternRule;
using varnel::Step;

// A call to strlen anywhere in the condition of any loop.
bool strlen_in_any_condition(const VarnelNode *node, int) {
    if (!varnel_node_is_loop(node->type)) return false;
    const VarnelNode *condition = varnel::loop_condition(node);
    return varnel::walk(varnel::kEveryChild, condition, [](const VarnelNode *at) {
        return at->type == NODE_CALL && varnel::text_equals(at->call.name, varnel::c_library::kLength) ? Step::stop
                                                                                                       : Step::enter;
    });
}

// The rules that look at more than their own kind of node here, with the
// test that replaces theirs.
struct WiderRule {
    const PatternRule *rule;
    bool (*matches)(const VarnelNode *node, int loop_depth);
};
constexpr WiderRule kWider[] = {
    {&varnel::strlen_in_loop_condition_rule, strlen_in_any_condition},
};

// The rule's wider test where it has one, else its own.
bool rule_matches(const PatternRule &rule, const VarnelNode *node, int loop_depth) {
    for (const WiderRule &wider : kWider) {
        if (wider.rule == &rule) return wider.matches(node, loop_depth);
    }
    return varnel::matches_at_its_kind(rule, node, loop_depth);
}

void apply_wider_rules(PatternAnalysis *analysis, const VarnelNode *node, int loop_depth) {
    varnel::apply_rules(analysis, node, loop_depth, rule_matches);
}

struct Visitor {
    PatternAnalysis *analysis;
    int loop_depth;

    Step operator()(const VarnelNode *node) const {
        apply_wider_rules(analysis, node, loop_depth);
        if (!varnel_node_is_loop(node->type)) return Step::enter;
        Visitor inside{analysis, loop_depth + 1};
        if (node->type == NODE_FOR) {
            Visitor outside{analysis, loop_depth};
            varnel::walk(varnel::kEveryChild, node->for_stmt.init, outside);
            for (const VarnelNode *part : {node->for_stmt.condition, node->for_stmt.update, node->for_stmt.body}) {
                varnel::walk(varnel::kEveryChild, part, inside);
            }
        } else {
            varnel::walk_children(varnel::kEveryChild, node, inside);
        }
        return Step::skip;
    }
};

}  // namespace

namespace varnel {

PatternAnalysis *detect_patterns_precise(const VarnelNode *node, const SiteList *sites) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    PatternAnalysis *analysis = pattern_analysis_create(node->function.name);
    if (analysis == nullptr) return nullptr;
    if (sites == nullptr) {
        walk(kEveryChild, node->function.body, Visitor{analysis, 0});
        return analysis;
    }
    // The nodes the walk would give the rules, at the same depths, in its
    // order.
    for (size_t i = 0; i < sites->count; i++) {
        apply_wider_rules(analysis, sites->items[i].node, sites->items[i].loop_depth);
    }
    return analysis;
}

}  // namespace varnel
