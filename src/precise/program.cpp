// The whole program: the summaries of every file, one call graph over
// them, and the costs of calls into other files, callees first.
#include "precise/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "analyzers/estimate_parts.h"
#include "analyzers/severity.h"
#include "util/growth.h"
#include "util/utf8.h"

namespace varnel {

using cost::Atom;
using cost::Form;
using cost::Value;

namespace {

constexpr std::string_view kUnknownCallees = "(not defined in this file) counted as O(1)";

char *copy_name(Arena &arena, const char *name) {
    if (name == nullptr) return nullptr;
    return arena.copy(name, std::strlen(name));
}

}  // namespace

bool copy_summary(const FunctionSummary &from, FunctionSummary &to, Arena &arena) {
    to = from;
    to.name = copy_name(arena, from.name);
    auto *atoms = static_cast<Atom *>(arena.reserve(from.atom_count * sizeof(Atom) + 1));
    size_t room = std::min(cost::kSizes, from.size_count + 2 * from.call_count);
    auto *sizes = static_cast<Form *>(arena.reserve(room * sizeof(Form) + 1));
    auto *params = static_cast<const char **>(arena.reserve(from.param_count * sizeof(const char *) + 1));
    auto *calls = static_cast<OuterCall *>(arena.reserve(from.call_count * sizeof(OuterCall) + 1));
    if (to.name == nullptr || atoms == nullptr || sizes == nullptr || params == nullptr || calls == nullptr) {
        return false;
    }
    for (uint8_t i = 0; i < from.atom_count; i++) {
        atoms[i] = Atom{copy_name(arena, from.atoms[i].name), from.atoms[i].kind};
        if (atoms[i].name == nullptr) return false;
    }
    for (size_t i = 0; i < from.size_count && i < room; i++) sizes[i] = from.sizes[i];
    for (uint8_t i = 0; i < from.param_count; i++) params[i] = copy_name(arena, from.params[i]);
    const Bound *last_from = nullptr;
    const Bound *last_to = nullptr;
    for (size_t i = 0; i < from.call_count; i++) {
        const OuterCall &c = from.calls[i];
        OuterCall &d = calls[i];
        d = c;
        d.callee = copy_name(arena, c.callee);
        d.args = static_cast<Value *>(arena.reserve(c.argc * sizeof(Value) + 1));
        if (d.callee == nullptr || d.args == nullptr) return false;
        for (uint8_t a = 0; a < c.argc; a++) d.args[a] = c.args[a];
        // Calls in one loop share their iterations.
        if (c.multiplier != last_from) {
            auto *multiplier = static_cast<Bound *>(arena.reserve(sizeof(Bound)));
            if (multiplier == nullptr) return false;
            new (multiplier) Bound(*c.multiplier);
            last_from = c.multiplier;
            last_to = multiplier;
        }
        d.multiplier = last_to;
    }
    to.atoms = atoms;
    to.sizes = sizes;
    to.size_count = std::min(from.size_count, room);
    to.size_room = room;
    to.params = params;
    to.calls = calls;
    return true;
}

namespace {

// One function while the program is resolved.
struct Node {
    FunctionSummary *summary;
    // The definition each call reaches (-1 for none), from calls_at.
    size_t calls_at;
    Bound total;
    double confidence;
    // The call whose cost weighs most, -1 for none.
    int heaviest;
    int order = -1;
    int low = 0;
    int component = -1;
    bool on_stack = false;
    bool done = false;
};

// The size a linear form over fn's atoms measures, added to fn's sizes
// when new; -1 for a constant, -2 without room.
int add_size(FunctionSummary &fn, const Form &form) {
    if (!form.valid) return -2;
    Form f = form;
    f.constant = 0;
    double largest = 0;
    bool positive = false;
    for (uint8_t i = 0; i < f.count; i++) {
        largest = std::max(largest, f.parts[i].coef < 0 ? -f.parts[i].coef : f.parts[i].coef);
        if (f.parts[i].coef > 0) positive = true;
    }
    if (f.count == 0 || largest < cost::kEpsilon || !positive) return -1;
    f = cost::scaled(f, 1.0 / largest);
    f.constant = 0;
    for (size_t i = 0; i < fn.size_count; i++) {
        if (cost::same_form(fn.sizes[i], f)) return static_cast<int>(i);
    }
    if (fn.size_count >= fn.size_room) return -2;
    fn.sizes[fn.size_count] = f;
    return static_cast<int>(fn.size_count++);
}

// The callee's bound with its sizes written in the caller's: a parameter
// takes the argument's value; anything else of the callee's (its globals,
// its locals) is no size of the caller's and counts as constant.
Bound substitute(const FunctionSummary &callee, const Bound &bound, const OuterCall &call, FunctionSummary &caller) {
    int mapped[cost::kSizes];
    for (size_t s = 0; s < callee.size_count && s < cost::kSizes; s++) {
        const Form &size = callee.sizes[s];
        Form total = Form::of_constant(0);
        for (uint8_t i = 0; i < size.count && total.valid; i++) {
            const Atom &atom = callee.atoms[size.parts[i].atom];
            double coef = size.parts[i].coef;
            int param = -1;
            for (uint8_t p = 0; p < callee.param_count && param < 0; p++) {
                if (text_equals(callee.params[p], atom.name)) param = p;
            }
            if (param < 0 || param >= call.argc) continue;
            const Value &v = call.args[param];
            total = cost::combine(total, coef > 0 ? v.hi : v.lo, coef);
        }
        mapped[s] = add_size(caller, total);
    }
    Bound result;
    result.unknown = bound.unknown;
    for (uint8_t t = 0; t < bound.count; t++) {
        const Term &term = bound.terms[t];
        Bound product = Bound::constant();
        for (uint8_t p = 0; p < term.count; p++) {
            const Power &power = term.powers[p];
            int to = power.size < callee.size_count ? mapped[power.size] : -1;
            if (to == -1) continue;
            if (to < 0) {
                product.unknown = true;
                continue;
            }
            product = bound_multiply(product, Bound::of_size(static_cast<uint16_t>(to), power.poly, power.log));
        }
        if (term.growth != Growth::polynomial) {
            int to = term.growth_size < callee.size_count ? mapped[term.growth_size] : -1;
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
        result = bound_add(result, product);
    }
    return result;
}

// Prints a bound of fn.
void print(const FunctionSummary &fn, const Bound &bound, char *out, size_t room) {
    cost::Function view{};
    view.atom_count = std::min<uint8_t>(fn.atom_count, static_cast<uint8_t>(cost::kAtoms));
    for (uint8_t i = 0; i < view.atom_count; i++) view.atoms[i] = fn.atoms[i];
    view.sizes = fn.sizes;
    view.size_count = fn.size_count;
    cost::NameTable names;
    cost::fill_names(view, names);
    bound_print(bound, names.view(), out, room);
    cost::strip_parentheses(out);
}

// The line of what costs most in a function's report (its definition's
// line without one).
int heaviest_line(const FunctionSummary &fn) {
    const ComplexityResult *result = fn.report != nullptr ? fn.report->complexity_result : nullptr;
    if (result == nullptr || result->explanation_count == 0) return fn.line;
    const ComplexityExplanation *best = &result->explanations[0];
    for (size_t i = 1; i < result->explanation_count; i++) {
        if (complexity_class_rank(result->explanations[i].complexity) > complexity_class_rank(best->complexity)) {
            best = &result->explanations[i];
        }
    }
    return best->line;
}

const char *base_name(const char *path) {
    if (path == nullptr) return "?";
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

class Resolver {
  public:
    Resolver(Node *nodes, size_t count, int *targets, const Config &config)
        : nodes_(nodes), count_(count), targets_(targets), config_(config) {}

    // Tarjan's algorithm without recursion; each component is resolved as
    // it completes, callees first.
    bool run(Arena &arena) {
        struct Frame {
            size_t node;
            size_t next;
        };
        auto *stack = static_cast<size_t *>(arena.reserve(count_ * sizeof(size_t) + 1));
        auto *frames = static_cast<Frame *>(arena.reserve(count_ * sizeof(Frame) + 1));
        auto *members = static_cast<size_t *>(arena.reserve(count_ * sizeof(size_t) + 1));
        if (stack == nullptr || frames == nullptr || members == nullptr) return false;
        size_t stack_size = 0;
        int counter = 0;
        int component = 0;
        for (size_t start = 0; start < count_; start++) {
            if (nodes_[start].order >= 0) continue;
            size_t depth = 0;
            frames[depth++] = Frame{start, 0};
            nodes_[start].order = nodes_[start].low = counter++;
            stack[stack_size++] = start;
            nodes_[start].on_stack = true;
            while (depth > 0) {
                Frame &top = frames[depth - 1];
                Node &n = nodes_[top.node];
                if (top.next < n.summary->call_count) {
                    int target = targets_[n.calls_at + top.next++];
                    if (target < 0) continue;
                    Node &next = nodes_[target];
                    if (next.order < 0) {
                        next.order = next.low = counter++;
                        stack[stack_size++] = static_cast<size_t>(target);
                        next.on_stack = true;
                        frames[depth++] = Frame{static_cast<size_t>(target), 0};
                    } else if (next.on_stack && next.order < n.low) {
                        n.low = next.order;
                    }
                    continue;
                }
                if (n.low == n.order) {
                    size_t count = 0;
                    size_t member = 0;
                    do {
                        member = stack[--stack_size];
                        nodes_[member].on_stack = false;
                        nodes_[member].component = component;
                        members[count++] = member;
                    } while (member != top.node);
                    component++;
                    for (size_t i = 0; i < count; i++) resolve(nodes_[members[i]]);
                    for (size_t i = 0; i < count; i++) nodes_[members[i]].done = true;
                }
                size_t finished = top.node;
                depth--;
                if (depth > 0) {
                    Node &caller = nodes_[frames[depth - 1].node];
                    caller.low = std::min(caller.low, nodes_[finished].low);
                }
            }
        }
        return true;
    }

  private:
    // A function's cost with the calls into other files added, and its
    // report brought up to date.
    void resolve(Node &n) {
        FunctionSummary &fn = *n.summary;
        n.total = fn.bound;
        n.confidence = fn.confidence;
        n.heaviest = -1;
        if (!fn.costed) return;
        // Calls that all reach a definition are no longer an assumption.
        bool all_found = true;
        for (size_t i = 0; i < fn.call_count; i++) all_found = all_found && targets_[n.calls_at + i] >= 0;
        if (fn.callees_assumed && all_found && n.confidence > 0.7 && n.confidence < 0.9) n.confidence += 0.1;
        int heaviest_rank = complexity_class_rank(COMPLEXITY_O_1);
        Bound heaviest_cost;
        for (size_t i = 0; i < fn.call_count; i++) {
            int target = targets_[n.calls_at + i];
            if (target < 0) continue;
            const Node &callee = nodes_[target];
            // Within a cycle of calls across files, or a callee the model
            // did not cost: taken as constant.
            if (!callee.done || !callee.summary->costed) continue;
            const OuterCall &call = fn.calls[i];
            Bound cost = substitute(*callee.summary, callee.total, call, fn);
            if (cost.is_constant() && !cost.unknown) continue;
            Bound part = bound_multiply(*call.multiplier, cost);
            n.total = bound_add(n.total, part);
            n.confidence = std::min(n.confidence, callee.confidence);
            int rank = complexity_class_rank(bound_class(part));
            if (rank > heaviest_rank || (cost.unknown && n.heaviest < 0)) {
                heaviest_rank = rank;
                n.heaviest = static_cast<int>(i);
                heaviest_cost = cost;
            }
        }
        update_report(n, heaviest_cost);
    }

    // "g -> h (h.c:120)": the calls that lead from a call to where its cost
    // comes from.
    void path_of(const Node &from, char *out, size_t room) const {
        const Node *at = &from;
        out[0] = '\0';
        for (int hops = 0; hops < 4; hops++) {
            append_cut(out, room, at->summary->name);
            if (at->heaviest < 0) break;
            const Node &next = nodes_[targets_[at->calls_at + static_cast<size_t>(at->heaviest)]];
            append_cut(out, room, " -> ");
            at = &next;
        }
        char where[128];
        std::snprintf(where, sizeof where, " (%s:%d)", base_name(at->summary->path), heaviest_line(*at->summary));
        append_cut(out, room, where);
    }

    // The callees of fn's calls that reach no single definition (kind -1:
    // none in the run, -2: several), each once, quoted, as far as room goes.
    size_t unresolved(const Node &n, int kind, char *names, size_t room, bool *more) const {
        const FunctionSummary &fn = *n.summary;
        size_t listed = 0;
        *more = false;
        names[0] = '\0';
        for (size_t i = 0; i < fn.call_count; i++) {
            if (targets_[n.calls_at + i] != kind) continue;
            bool seen = false;
            for (size_t k = 0; k < i && !seen; k++) {
                seen = targets_[n.calls_at + k] == kind && text_equals(fn.calls[k].callee, fn.calls[i].callee);
            }
            if (seen) continue;
            if (listed == 4) {
                *more = true;
                break;
            }
            if (listed > 0) append_cut(names, room, ", ");
            append_cut(names, room, "'");
            append_cut(names, room, fn.calls[i].callee);
            append_cut(names, room, "'");
            listed++;
        }
        return listed;
    }

    // Rewrites the note of the callees the file did not define: those the
    // run does not define either, and those it defines more than once.
    void rewrite_unknown_note(Node &n, ComplexityResult *result) const {
        for (size_t e = 0; e < result->explanation_count; e++) {
            ComplexityExplanation &x = result->explanations[e];
            if (x.description == nullptr || std::strstr(x.description, kUnknownCallees.data()) == nullptr) continue;
            char missing[160];
            char several[160];
            bool more_missing = false;
            bool more_several = false;
            size_t missing_count = unresolved(n, -1, missing, sizeof missing, &more_missing);
            size_t several_count = unresolved(n, -2, several, sizeof several, &more_several);
            int line = x.line;
            char *source = x.source;
            std::free(x.description);
            std::free(x.suggestion);
            for (size_t k = e + 1; k < result->explanation_count; k++)
                result->explanations[k - 1] = result->explanations[k];
            result->explanation_count--;
            char text[256];
            if (missing_count > 0) {
                std::snprintf(text, sizeof text, "Calls to %s%s (not defined in the analysed files) counted as O(1)",
                              missing, more_missing ? " and others" : "");
                complexity_result_add_explanation(result, source, COMPLEXITY_O_1, line, text, nullptr);
            }
            if (several_count > 0) {
                std::snprintf(text, sizeof text, "Calls to %s%s (defined in several files) counted as O(1)", several,
                              more_several ? " and others" : "");
                complexity_result_add_explanation(result, source, COMPLEXITY_O_1, line, text, nullptr);
            }
            std::free(source);
            return;
        }
    }

    void update_report(Node &n, const Bound &heaviest_cost) {
        FunctionSummary &fn = *n.summary;
        if (fn.report == nullptr || fn.report->complexity_result == nullptr) return;
        ComplexityResult *result = fn.report->complexity_result;
        rewrite_unknown_note(n, result);
        if (result->complexity != COMPLEXITY_UNKNOWN) result->confidence = n.confidence;
        if (n.heaviest < 0) {
            if (result->explanation_count == 0) {
                // The only note went: no bottleneck is left.
                std::free(result->bottleneck_lines);
                std::free(result->bottleneck);
                result->bottleneck_lines = nullptr;
                result->bottleneck_line_count = 0;
                result->bottleneck = nullptr;
            }
            pick_bottleneck(result);
            return;
        }
        const OuterCall &call = fn.calls[n.heaviest];
        const Node &callee = nodes_[targets_[n.calls_at + static_cast<size_t>(n.heaviest)]];
        ComplexityClass c = bound_class(n.total);
        char cost_text[96];
        char times[96];
        char path[256];
        print(fn, heaviest_cost, cost_text, sizeof cost_text);
        print(fn, *call.multiplier, times, sizeof times);
        path_of(callee, path, sizeof path);
        char text[512];
        if (call.multiplier->is_constant()) {
            std::snprintf(text, sizeof text, "Call to '%s' costs O(%s) -> %s, via %s", call.callee, cost_text,
                          complexity_class_to_string(c), path);
        } else {
            std::snprintf(text, sizeof text, "Call to '%s' costs O(%s), %s times -> %s, via %s", call.callee, cost_text,
                          times, complexity_class_to_string(c), path);
        }
        complexity_result_add_explanation(result, "call", bound_class(bound_multiply(*call.multiplier, heaviest_cost)),
                                          call.line, text, nullptr);
        result->complexity = c;
        result->confidence = c == COMPLEXITY_UNKNOWN ? 0.5 : n.confidence;
        char bound_text[256];
        print(fn, n.total, bound_text, sizeof bound_text);
        char *copy = copy_text(bound_text);
        if (copy != nullptr) {
            std::free(result->bound);
            result->bound = copy;
        }
        pick_bottleneck(result);
        fn.report->severity = determine_severity(fn.report, &config_);
    }

    Node *nodes_;
    size_t count_;
    int *targets_;
    const Config &config_;
};

}  // namespace

ProgramStore::~ProgramStore() = default;

bool ProgramStore::reserve(size_t files) {
    parts_ = static_cast<Part *>(arena_.allocate(files * sizeof(Part) + 1));
    part_count_ = parts_ != nullptr ? files : 0;
    return parts_ != nullptr;
}

bool ProgramStore::adopt(size_t item, const FunctionSummary *functions, size_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    if (item >= part_count_ || count == 0) return item < part_count_;
    auto *copies = static_cast<FunctionSummary *>(arena_.reserve(count * sizeof(FunctionSummary)));
    if (copies == nullptr) return false;
    for (size_t i = 0; i < count; i++) {
        if (!copy_summary(functions[i], copies[i], arena_)) return false;
    }
    parts_[item] = Part{copies, count};
    return true;
}

void ProgramStore::resolve(const Config &config) {
    size_t total = 0;
    for (size_t i = 0; i < part_count_; i++) total += parts_[i].count;
    if (total == 0) return;
    Arena work;
    auto *nodes = static_cast<Node *>(work.reserve(total * sizeof(Node)));
    auto *by_name = static_cast<size_t *>(work.reserve(total * sizeof(size_t)));
    size_t call_total = 0;
    for (size_t i = 0; i < part_count_; i++) {
        for (size_t k = 0; k < parts_[i].count; k++) call_total += parts_[i].functions[k].call_count;
    }
    auto *targets = static_cast<int *>(work.reserve(call_total * sizeof(int) + 1));
    if (nodes == nullptr || by_name == nullptr || targets == nullptr) return;
    size_t at = 0;
    size_t calls_at = 0;
    for (size_t i = 0; i < part_count_; i++) {
        for (size_t k = 0; k < parts_[i].count; k++) {
            FunctionSummary &fn = parts_[i].functions[k];
            new (&nodes[at]) Node{};
            nodes[at].summary = &fn;
            nodes[at].calls_at = calls_at;
            by_name[at] = at;
            calls_at += fn.call_count;
            at++;
        }
    }
    std::sort(by_name, by_name + total, [nodes](size_t a, size_t b) {
        int order = std::strcmp(nodes[a].summary->name, nodes[b].summary->name);
        return order != 0 ? order < 0 : a < b;
    });
    // A call reaches the one definition of its name; a name defined more
    // than once (static functions of several files) is not followed.
    auto find = [&](const char *name) -> int {
        size_t low = 0;
        size_t high = total;
        while (low < high) {
            size_t mid = (low + high) / 2;
            if (std::strcmp(nodes[by_name[mid]].summary->name, name) < 0) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        if (low == total || std::strcmp(nodes[by_name[low]].summary->name, name) != 0) return -1;
        if (low + 1 < total && std::strcmp(nodes[by_name[low + 1]].summary->name, name) == 0) return -2;
        return static_cast<int>(by_name[low]);
    };
    for (size_t n = 0; n < total; n++) {
        const FunctionSummary &fn = *nodes[n].summary;
        for (size_t c = 0; c < fn.call_count; c++) {
            targets[nodes[n].calls_at + c] = fn.calls[c].callee != nullptr ? find(fn.calls[c].callee) : -1;
        }
    }
    Resolver resolver(nodes, total, targets, config);
    resolver.run(work);
}

}  // namespace varnel
