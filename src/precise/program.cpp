// The whole program: the summaries of every file, one call graph over
// them, and the costs of calls into other files, callees first.
#include "precise/program.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "analyzers/estimate_parts.h"
#include "analyzers/severity.h"
#include "precise/confidence.h"
#include "util/bytes.h"
#include "util/growth.h"
#include "util/siphash.h"
#include "util/utf8.h"

namespace varnel {

using cost::Atom;
using cost::Form;

namespace {

constexpr std::string_view kUnknownCallees = "(not defined in this file) counted as O(1)";

// ---- The packed store --------------------------------------------------------

// A linear form without its constant (no size has one): its atoms and
// coefficients; count 255 for an invalid form.
struct PackedForm {
    uint8_t count;
    uint8_t atoms[cost::kParts];
    float coefs[cost::kParts];
};

PackedForm pack(const Form &f) {
    PackedForm p{};
    if (!f.valid) {
        p.count = 255;
        return p;
    }
    p.count = f.count;
    for (uint8_t i = 0; i < f.count; i++) {
        p.atoms[i] = static_cast<uint8_t>(f.parts[i].atom);
        p.coefs[i] = static_cast<float>(f.parts[i].coef);
    }
    return p;
}

Form unpack(const PackedForm &p) {
    if (p.count == 255) return Form::invalid();
    Form f;
    f.count = p.count;
    for (uint8_t i = 0; i < p.count; i++) f.parts[i] = Form::Part{p.atoms[i], p.coefs[i]};
    return f;
}

// A bound in less room: sizes are below 256, exponents need no double.
// Each term is four bytes (its power count, growth, base and growth size)
// and six for each power (the exponent as a float, the size, the log
// exponent), one after another.
struct PackedBound {
    const uint8_t *terms;
    uint8_t count;
    bool unknown;
};

constexpr size_t kTermHead = 4;
constexpr size_t kPowerBytes = 6;

Bound unpack(const PackedBound &p) {
    Bound b;
    b.unknown = p.unknown;
    b.count = p.count;
    const uint8_t *at = p.terms;
    for (uint8_t i = 0; i < p.count; i++) {
        Term &to = b.terms[i];
        to.count = at[0];
        to.growth = static_cast<Growth>(at[1]);
        to.base = at[2];
        to.growth_size = at[3];
        at += kTermHead;
        for (uint8_t k = 0; k < to.count; k++) {
            float poly = 0;
            std::memcpy(&poly, at, sizeof poly);
            to.powers[k] = Power{at[4], poly, at[5]};
            at += kPowerBytes;
        }
    }
    return b;
}

bool pack(const Bound &b, PackedBound &out, Slab &arena) {
    size_t size = 0;
    for (uint8_t i = 0; i < b.count; i++) size += kTermHead + kPowerBytes * b.terms[i].count;
    auto *bytes = size > 0 ? static_cast<uint8_t *>(arena.reserve(size, 1)) : nullptr;
    if (size > 0 && bytes == nullptr) return false;
    uint8_t *at = bytes;
    for (uint8_t i = 0; i < b.count; i++) {
        const Term &from = b.terms[i];
        at[0] = from.count;
        at[1] = static_cast<uint8_t>(from.growth);
        at[2] = from.base;
        at[3] = static_cast<uint8_t>(from.growth_size);
        at += kTermHead;
        for (uint8_t k = 0; k < from.count; k++) {
            auto poly = static_cast<float>(from.powers[k].poly);
            std::memcpy(at, &poly, sizeof poly);
            at[4] = static_cast<uint8_t>(from.powers[k].size);
            at[5] = from.powers[k].log;
            at += kPowerBytes;
        }
    }
    out = PackedBound{bytes, b.count, b.unknown};
    return true;
}

}  // namespace

namespace {

constexpr uint8_t kLowerForms = 128;
constexpr uint8_t kLocalCall = 64;
constexpr uint8_t kArgCount = 63;

// Writes a form as bytes (count, then atom and coefficient per part); the
// number written.
size_t put_form(const Form &f, uint8_t *out) {
    if (!f.valid) {
        out[0] = 255;
        return 1;
    }
    out[0] = f.count;
    size_t at = 1;
    for (uint8_t i = 0; i < f.count; i++) {
        out[at++] = static_cast<uint8_t>(f.parts[i].atom);
        auto coef = static_cast<float>(f.parts[i].coef);
        std::memcpy(out + at, &coef, sizeof coef);
        at += sizeof coef;
    }
    return at;
}

// A number of bytes this program wrote.
uint64_t get_number(const uint8_t *&at) {
    uint64_t value = 0;
    varnel::get_number(at, nullptr, &value);
    return value;
}

size_t form_size(const uint8_t *at) { return *at == 255 ? 1 : 1 + *at * 5u; }

// A call read from its bytes.
struct CallView {
    const char *callee;
    int line;
    uint8_t argc;
    bool ranges;
    // Into a function of the caller's file (its cost there is counted).
    bool local;
    // Its loops' iterations; null when there are none.
    const PackedBound *multiplier;
    const uint8_t *args;
};

// The form at index among a call's argument forms.
Form form_at(const CallView &call, size_t index) {
    const uint8_t *at = call.args;
    for (size_t i = 0; i < index; i++) at += form_size(at);
    if (*at == 255) return Form::invalid();
    Form f;
    f.count = *at++;
    for (uint8_t i = 0; i < f.count; i++) {
        float coef = 0;
        std::memcpy(&coef, at + 1, sizeof coef);
        f.parts[i] = Form::Part{at[0], coef};
        at += 5;
    }
    return f;
}

// The number of bytes of a call.
size_t call_size(const uint8_t *bytes) {
    const uint8_t *at = bytes;
    uint8_t head = *at++;
    get_number(at);
    get_number(at);
    size_t forms = (head & kArgCount) * ((head & kLowerForms) != 0 ? 2u : 1u);
    for (size_t i = 0; i < forms; i++) at += form_size(at);
    return static_cast<size_t>(at - bytes);
}

// An atom of a summary, and the parameter it is (kNoParameter for none).
struct StoredAtom {
    const char *name;
    cost::AtomKind kind;
    uint8_t param;
};

constexpr uint8_t kNoParameter = 255;

}  // namespace

// A function's atoms and calls, as bytes one after another. An atom is
// its name (the address of the one copy), its kind and its parameter. A
// call into another file is its callee (the address of the name's copy),
// then a byte with the argument count (and 128 when the arguments' lower
// forms follow their upper ones, 64 for a call into the caller's file), then, as variable-length numbers, the
// loops around the call (0 for none, else 1 + their place among the
// function's multipliers) and its line; then each argument's upper form,
// and its lower form after them when some argument's differ: a count (255
// for an invalid form), then an atom and a coefficient for each part.
struct StoredFunction {
    const char *name;
    const char *path;
    const uint8_t *record;
    const PackedForm *sizes;
    // The iterations of the loops its calls stand in.
    const PackedBound *multipliers;
    // Its bound (the terms of a PackedBound, kept here without the
    // record's padding).
    const uint8_t *bound_terms;
    double confidence;
    // Its report's place among its file's functions (-1 for none), and the
    // line of what costs most in it.
    int report_index;
    int hot_line;
    uint32_t call_count;
    uint8_t bound_count;
    bool bound_unknown;
    uint8_t atom_count;
    uint8_t size_count;
    bool costed;
    bool callees_assumed;

    PackedBound bound() const { return PackedBound{bound_terms, bound_count, bound_unknown}; }
};

namespace {

constexpr size_t kAtomBytes = sizeof(const char *) + 2;

StoredAtom atom_at(const StoredFunction &fn, size_t index) {
    const uint8_t *at = fn.record + index * kAtomBytes;
    StoredAtom atom{};
    std::memcpy(&atom.name, at, sizeof atom.name);
    atom.kind = static_cast<cost::AtomKind>(at[sizeof atom.name]);
    atom.param = at[sizeof atom.name + 1];
    return atom;
}

// The calls of a function, one after another.
class CallCursor {
  public:
    explicit CallCursor(const StoredFunction &fn) : fn_(fn), at_(fn.record + fn.atom_count * kAtomBytes) {}

    // The next call; false after the last.
    bool next(CallView &v) {
        if (index_ == fn_.call_count) return false;
        index_++;
        v = CallView{};
        std::memcpy(&v.callee, at_, sizeof v.callee);
        const uint8_t *bytes = at_ + sizeof v.callee;
        const uint8_t *at = bytes;
        uint8_t head = *at++;
        v.argc = head & kArgCount;
        v.ranges = (head & kLowerForms) != 0;
        v.local = (head & kLocalCall) != 0;
        uint64_t multiplier = get_number(at);
        v.multiplier = multiplier > 0 ? &fn_.multipliers[multiplier - 1] : nullptr;
        v.line = static_cast<int>(static_cast<uint32_t>(get_number(at)));
        v.args = at;
        at_ = bytes + call_size(bytes);
        return true;
    }

  private:
    const StoredFunction &fn_;
    const uint8_t *at_;
    size_t index_ = 0;
};

// The call at index of a function.
CallView call_at(const StoredFunction &fn, size_t index) {
    CallCursor cursor(fn);
    CallView v{};
    for (size_t i = 0; i <= index && cursor.next(v); i++) {
    }
    return v;
}

}  // namespace

// One function while the program is resolved.
struct ProgramNode {
    const StoredFunction *fn;
    // Its sizes (its summary's until a call adds one; then its own, with
    // room for those its calls add), and its whole cost (set when it is
    // resolved).
    const PackedForm *sizes;
    PackedBound total;
    // The cost of its heaviest call (null when no call weighs).
    const PackedBound *heaviest_cost;
    double confidence;
    // The definition each call reaches (-1 for none, -2 for a name defined
    // more than once), from calls_at.
    uint32_t calls_at;
    // The call whose cost weighs most, -1 for none.
    int heaviest;
    int order;
    int low;
    uint8_t size_count;
    uint8_t size_room;
    bool on_stack;
    bool done;
    // Whether its sizes are its own (in the resolver's memory), and
    // whether its report is to be brought up to date.
    bool own_sizes;
    bool update;
};

namespace {

using Node = ProgramNode;

// The size a linear form over the node's atoms measures, added to its
// sizes when new; -1 for a constant, -2 without room.
int add_size(Node &n, const Form &form, Slab &work) {
    Form f;
    int made = cost::normal_size(form, &f);
    if (made < 0) return made;
    PackedForm packed = pack(f);
    for (size_t i = 0; i < n.size_count; i++) {
        if (cost::same_form(unpack(n.sizes[i]), unpack(packed))) return static_cast<int>(i);
    }
    if (n.size_count >= n.size_room) return -2;
    if (!n.own_sizes) {
        auto *own = static_cast<PackedForm *>(work.reserve(n.size_room * sizeof(PackedForm), alignof(PackedForm)));
        if (own == nullptr) return -2;
        for (size_t i = 0; i < n.size_count; i++) own[i] = n.sizes[i];
        n.sizes = own;
        n.own_sizes = true;
    }
    // Memory of the resolver's own, made above.
    const_cast<PackedForm *>(n.sizes)[n.size_count] = packed;
    return static_cast<int>(n.size_count++);
}

// The callee's bound with its sizes written in the caller's: a parameter
// takes the argument's value; anything else of the callee's (its globals,
// its locals) is no size of the caller's and counts as constant.
Bound substitute(const Node &callee, const CallView &call, Node &caller, Slab &work) {
    const StoredFunction &fn = *callee.fn;
    int mapped[cost::kSizes];
    for (size_t s = 0; s < callee.size_count && s < cost::kSizes; s++) {
        const Form size = unpack(callee.sizes[s]);
        Form total = Form::of_constant(0);
        for (uint8_t i = 0; i < size.count && total.valid; i++) {
            const StoredAtom atom = atom_at(fn, size.parts[i].atom);
            double coef = size.parts[i].coef;
            int param = atom.param != kNoParameter ? atom.param : -1;
            if (param < 0 || param >= call.argc) continue;
            // The lower form for a part counted against the size.
            size_t index =
                coef < 0 && call.ranges ? call.argc + static_cast<size_t>(param) : static_cast<size_t>(param);
            total = cost::combine(total, form_at(call, index), coef);
        }
        mapped[s] = add_size(caller, total, work);
    }
    return cost::rename_sizes(unpack(callee.total), mapped, callee.size_count, -1);
}

// Prints a bound of the node's function.
void print(const Node &n, const Bound &bound, char *out, size_t room) {
    cost::Function view{};
    view.atom_count = std::min<uint8_t>(n.fn->atom_count, static_cast<uint8_t>(cost::kAtoms));
    for (uint8_t i = 0; i < view.atom_count; i++) {
        StoredAtom atom = atom_at(*n.fn, i);
        view.atoms[i] = Atom{atom.name, atom.kind};
    }
    Form sizes[cost::kSizes];
    for (size_t i = 0; i < n.size_count && i < cost::kSizes; i++) sizes[i] = unpack(n.sizes[i]);
    view.sizes = sizes;
    view.size_count = std::min<size_t>(n.size_count, cost::kSizes);
    cost::NameTable names;
    cost::fill_names(view, names);
    bound_print(bound, names.view(), out, room);
    cost::strip_parentheses(out);
}

// The line of what costs most in a function's report (its definition's
// line without one). The note on callees outside the file does not count:
// it weighs nothing, and the whole program rewrites it.
int heaviest_line(const FunctionReport *report, int line) {
    const ComplexityResult *result = report != nullptr ? report->complexity_result : nullptr;
    if (result == nullptr) return line;
    const ComplexityExplanation *best = nullptr;
    const ComplexityExplanation *note = nullptr;
    for (size_t i = 0; i < result->explanation_count; i++) {
        const ComplexityExplanation &e = result->explanations[i];
        if (e.description != nullptr && std::strstr(e.description, kUnknownCallees.data()) != nullptr) {
            if (note == nullptr) note = &e;
            continue;
        }
        if (best == nullptr || complexity_class_rank(e.complexity) > complexity_class_rank(best->complexity)) best = &e;
    }
    if (best == nullptr) best = note;
    return best != nullptr ? best->line : line;
}

const char *base_name(const char *path) {
    if (path == nullptr) return "?";
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

class Resolver {
  public:
    Resolver(Node *nodes, size_t count, const int *targets, const Config &config, Slab &work)
        : nodes_(nodes), count_(count), targets_(targets), config_(config), work_(work) {}

    // Tarjan's algorithm without recursion; each component is resolved as
    // it completes, callees first. False when memory runs out.
    bool run() {
        struct Frame {
            uint32_t node;
            uint32_t next;
        };
        if (count_ > UINT32_MAX) return false;
        auto *stack = static_cast<uint32_t *>(work_.reserve(count_ * sizeof(uint32_t) + 1, alignof(uint32_t)));
        auto *frames = static_cast<Frame *>(work_.reserve(count_ * sizeof(Frame) + 1, alignof(Frame)));
        auto *members = static_cast<uint32_t *>(work_.reserve(count_ * sizeof(uint32_t) + 1, alignof(uint32_t)));
        if (stack == nullptr || frames == nullptr || members == nullptr) return false;
        size_t stack_size = 0;
        int counter = 0;
        for (size_t start = 0; start < count_; start++) {
            if (nodes_[start].order >= 0) continue;
            size_t depth = 0;
            frames[depth++] = Frame{static_cast<uint32_t>(start), 0};
            nodes_[start].order = nodes_[start].low = counter++;
            stack[stack_size++] = static_cast<uint32_t>(start);
            nodes_[start].on_stack = true;
            while (depth > 0) {
                Frame &top = frames[depth - 1];
                Node &n = nodes_[top.node];
                if (top.next < n.fn->call_count) {
                    int target = targets_[n.calls_at + top.next++];
                    if (target < 0) continue;
                    Node &next = nodes_[target];
                    if (next.order < 0) {
                        next.order = next.low = counter++;
                        stack[stack_size++] = static_cast<uint32_t>(target);
                        next.on_stack = true;
                        frames[depth++] = Frame{static_cast<uint32_t>(target), 0};
                    } else if (next.on_stack && next.order < n.low) {
                        n.low = next.order;
                    }
                    continue;
                }
                if (n.low == n.order) {
                    size_t count = 0;
                    uint32_t member = 0;
                    do {
                        member = stack[--stack_size];
                        nodes_[member].on_stack = false;
                        members[count++] = member;
                    } while (member != top.node);
                    for (size_t i = 0; i < count; i++) {
                        if (!resolve(nodes_[members[i]])) return false;
                    }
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
    // report brought up to date; false when memory runs out.
    bool resolve(Node &n) {
        const StoredFunction &fn = *n.fn;
        size_t reached = 0;
        size_t outer = 0;
        {
            CallCursor calls(fn);
            CallView call{};
            for (size_t i = 0; calls.next(call); i++) {
                if (call.local) continue;
                outer++;
                reached += targets_[n.calls_at + i] >= 0 ? 1 : 0;
            }
        }
        // The summary's own sizes, until a call adds one.
        n.size_room = static_cast<uint8_t>(std::min<size_t>(cost::kSizes, fn.size_count + 2 * reached));
        n.sizes = fn.sizes;
        n.size_count = fn.size_count;
        n.total = fn.bound();
        n.confidence = fn.confidence;
        n.heaviest = -1;
        if (!fn.costed) return true;
        Bound total = unpack(fn.bound());
        // Calls that all reach a definition are no longer an assumption.
        bool all_found = reached == outer;
        if (fn.callees_assumed && all_found) n.confidence = cost::one_assumption_fewer(n.confidence);
        int heaviest_rank = complexity_class_rank(COMPLEXITY_O_1);
        Bound heaviest_cost;
        CallCursor calls(fn);
        CallView call{};
        for (size_t i = 0; calls.next(call); i++) {
            int target = targets_[n.calls_at + i];
            if (target < 0) continue;
            const Node &callee = nodes_[target];
            // Within a cycle of calls across files, or a callee the model
            // did not cost: taken as constant.
            if (!callee.done || !callee.fn->costed) continue;
            // A callee of the file whose calls out of it weigh nothing
            // costs what the file counted already.
            if (call.local && callee.heaviest < 0) continue;
            Bound cost = substitute(callee, call, n, work_);
            if (cost.is_constant() && !cost.unknown) continue;
            Bound part = call.multiplier != nullptr ? bound_multiply(unpack(*call.multiplier), cost) : cost;
            total = bound_add(total, part);
            n.confidence = std::min(n.confidence, callee.confidence);
            int rank = complexity_class_rank(bound_class(part));
            if (rank > heaviest_rank || (cost.unknown && n.heaviest < 0)) {
                heaviest_rank = rank;
                n.heaviest = static_cast<int>(i);
                heaviest_cost = cost;
            }
        }
        if (n.heaviest >= 0) {
            auto *cost = static_cast<PackedBound *>(work_.reserve(sizeof(PackedBound), alignof(PackedBound)));
            if (cost == nullptr || !pack(total, n.total, work_) || !pack(heaviest_cost, *cost, work_)) return false;
            n.heaviest_cost = cost;
        }
        n.update = true;
        return true;
    }

    // "g -> h (h.c:120)": the calls that lead from a call to where its cost
    // comes from.
    void path_of(const Node &from, char *out, size_t room) const {
        const Node *at = &from;
        out[0] = '\0';
        for (int hops = 0; hops < 4; hops++) {
            append_cut(out, room, at->fn->name);
            if (at->heaviest < 0) break;
            const Node &next = nodes_[targets_[at->calls_at + static_cast<size_t>(at->heaviest)]];
            append_cut(out, room, " -> ");
            at = &next;
        }
        char where[128];
        std::snprintf(where, sizeof where, " (%s:%d)", base_name(at->fn->path), at->fn->hot_line);
        append_cut(out, room, where);
    }

    // The callees of the node's calls that reach no single definition
    // (kind -1: none in the run, -2: several), each once, quoted, as far as
    // room goes.
    size_t unresolved(const Node &n, int kind, char *names, size_t room, bool *more) const {
        size_t listed = 0;
        const char *shown[4];
        *more = false;
        names[0] = '\0';
        CallCursor calls(*n.fn);
        CallView call{};
        for (size_t i = 0; calls.next(call); i++) {
            if (call.local || targets_[n.calls_at + i] != kind) continue;
            // Names are kept once: the same name is the same address.
            bool seen = false;
            for (size_t k = 0; k < listed && !seen; k++) seen = shown[k] == call.callee;
            if (seen) continue;
            if (listed == 4) {
                *more = true;
                break;
            }
            if (listed > 0) append_cut(names, room, ", ");
            append_cut(names, room, "'");
            append_cut(names, room, call.callee);
            append_cut(names, room, "'");
            shown[listed++] = call.callee;
        }
        return listed;
    }

    // Rewrites the note of the callees the file did not define: those the
    // run does not define either, and those it defines more than once.
    void rewrite_unknown_note(const Node &n, ComplexityResult *result) const {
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
            std::string source = x.source;
            complexity_result_remove_explanation(result, e);
            char text[256];
            if (missing_count > 0) {
                std::snprintf(text, sizeof text, "Calls to %s%s (not defined in the analysed files) counted as O(1)",
                              missing, more_missing ? " and others" : "");
                complexity_result_add_explanation(result, source.c_str(), COMPLEXITY_O_1, line, text, nullptr);
            }
            if (several_count > 0) {
                std::snprintf(text, sizeof text, "Calls to %s%s (defined in several files) counted as O(1)", several,
                              more_several ? " and others" : "");
                complexity_result_add_explanation(result, source.c_str(), COMPLEXITY_O_1, line, text, nullptr);
            }
            return;
        }
    }

    // Drops the file's note on a call into its own file that the whole
    // program costs anew.
    static void drop_local_note(ComplexityResult *result, const CallView &call) {
        char start[160];
        std::snprintf(start, sizeof start, "Call to '%s' costs ", call.callee);
        size_t length = std::strlen(start);
        for (size_t e = 0; e < result->explanation_count; e++) {
            ComplexityExplanation &x = result->explanations[e];
            if (x.line != call.line || x.description == nullptr || std::strncmp(x.description, start, length) != 0)
                continue;
            complexity_result_remove_explanation(result, e);
            return;
        }
    }

  public:
    // Brings the function's report up to date with what resolve found.
    void update_report(const Node &n, FunctionReport *report) const {
        if (!n.update || report == nullptr || report->complexity_result == nullptr) return;
        ComplexityResult *result = report->complexity_result;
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
        const CallView call = call_at(*n.fn, static_cast<size_t>(n.heaviest));
        if (call.local) drop_local_note(result, call);
        const Node &callee = nodes_[targets_[n.calls_at + static_cast<size_t>(n.heaviest)]];
        Bound heaviest_cost = unpack(*n.heaviest_cost);
        Bound total = unpack(n.total);
        Bound times = call.multiplier != nullptr ? unpack(*call.multiplier) : Bound::constant();
        ComplexityClass c = bound_class(total);
        char cost_text[96];
        char times_text[96];
        char path[256];
        print(n, heaviest_cost, cost_text, sizeof cost_text);
        print(n, times, times_text, sizeof times_text);
        path_of(callee, path, sizeof path);
        char text[512];
        if (times.is_constant()) {
            std::snprintf(text, sizeof text, "Call to '%s' costs O(%s) -> %s, via %s", call.callee, cost_text,
                          complexity_class_to_string(c), path);
        } else {
            std::snprintf(text, sizeof text, "Call to '%s' costs O(%s), %s times -> %s, via %s", call.callee, cost_text,
                          times_text, complexity_class_to_string(c), path);
        }
        complexity_result_add_explanation(result, "call", bound_class(bound_multiply(times, heaviest_cost)), call.line,
                                          text, nullptr);
        complexity_result_set_callee(result, call.callee);
        result->complexity = c;
        result->confidence = c == COMPLEXITY_UNKNOWN ? 0.5 : n.confidence;
        char bound_text[256];
        print(n, total, bound_text, sizeof bound_text);
        char *copy = copy_text(bound_text);
        if (copy != nullptr) {
            std::free(result->bound);
            result->bound = copy;
        }
        pick_bottleneck(result);
        report->severity = determine_severity(report, &config_);
    }

  private:
    Node *nodes_;
    size_t count_;
    const int *targets_;
    const Config &config_;
    Slab &work_;
};

constexpr uint8_t kDropped = 255;

// Marks the atoms form names.
void mark_atoms(const Form &form, uint8_t atom_count, bool *used) {
    for (uint8_t i = 0; form.valid && i < form.count; i++) {
        if (form.parts[i].atom < atom_count) used[form.parts[i].atom] = true;
    }
}

// The atoms of a summary that its sizes and its calls' arguments name:
// their count, and each atom's new number (kDropped for one not kept).
uint8_t used_atoms(const FunctionSummary &fn, uint8_t *renumbered) {
    bool used[cost::kAtoms] = {};
    uint8_t count = std::min<uint8_t>(fn.atom_count, static_cast<uint8_t>(cost::kAtoms));
    for (size_t k = 0; k < fn.size_count && k < cost::kSizes; k++) mark_atoms(fn.sizes[k], count, used);
    for (size_t c = 0; c < fn.call_count; c++) {
        for (uint8_t a = 0; a < fn.calls[c].argc; a++) {
            mark_atoms(fn.calls[c].args[a].lo, count, used);
            mark_atoms(fn.calls[c].args[a].hi, count, used);
        }
    }
    uint8_t kept = 0;
    for (uint8_t a = 0; a < cost::kAtoms; a++) renumbered[a] = a < count && used[a] ? kept++ : kDropped;
    return kept;
}

// form with its atoms numbered anew.
Form renumber(const Form &form, const uint8_t *renumbered) {
    Form f = form;
    for (uint8_t i = 0; f.valid && i < f.count; i++) {
        if (f.parts[i].atom >= cost::kAtoms || renumbered[f.parts[i].atom] == kDropped) return Form::invalid();
        f.parts[i].atom = renumbered[f.parts[i].atom];
    }
    return f;
}

}  // namespace

Slab::~Slab() {
    while (blocks_ != nullptr) {
        Block *next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

void *Slab::reserve(size_t size, size_t align) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    // Blocks start aligned for any record; each record is placed at its
    // own alignment.
    size_t skip = static_cast<size_t>(-reinterpret_cast<uintptr_t>(next_)) & (align - 1);
    if (next_ != nullptr && skip <= available_) {
        next_ += skip;
        available_ -= skip;
    }
    if (size > available_ || next_ == nullptr) {
        constexpr size_t kHead = (sizeof(Block) + kAlign - 1) & ~(kAlign - 1);
        size_t wanted = size > kBlock / 4 ? size : kBlock;
        auto *block = static_cast<Block *>(std::malloc(kHead + wanted));
        if (block == nullptr) return nullptr;
        block->next = blocks_;
        blocks_ = block;
        char *data = reinterpret_cast<char *>(block) + kHead;
        // A large record gets its block; the current one goes on.
        if (size > kBlock / 4) return data;
        next_ = data;
        available_ = wanted;
    }
    void *at = next_;
    next_ += size;
    available_ -= size;
    return at;
}

void *Slab::allocate(size_t size) {
    void *at = reserve(size);
    if (at != nullptr) std::memset(at, 0, size);
    return at;
}

char *Slab::copy(const char *text) {
    size_t length = std::strlen(text);
    auto *at = static_cast<char *>(reserve(length + 1, 1));
    if (at != nullptr) std::memcpy(at, text, length + 1);
    return at;
}

ProgramStore::ProgramStore() { random_key(name_key_); }

ProgramStore::~ProgramStore() { std::free(names_); }

const char *ProgramStore::intern(const char *name) {
    if (name == nullptr) return nullptr;
    if (2 * (name_count_ + 1) > name_slots_) {
        // Twice the slots, every name placed anew.
        size_t slots = name_slots_ == 0 ? 1024 : 2 * name_slots_;
        auto *grown = static_cast<const char **>(std::calloc(slots, sizeof(const char *)));
        if (grown == nullptr) return nullptr;
        for (size_t i = 0; i < name_slots_; i++) {
            if (names_[i] == nullptr) continue;
            size_t at = siphash13(name_key_, names_[i]) & (slots - 1);
            while (grown[at] != nullptr) at = (at + 1) & (slots - 1);
            grown[at] = names_[i];
        }
        std::free(names_);
        names_ = grown;
        name_slots_ = slots;
    }
    size_t at = siphash13(name_key_, name) & (name_slots_ - 1);
    while (names_[at] != nullptr) {
        if (std::strcmp(names_[at], name) == 0) return names_[at];
        at = (at + 1) & (name_slots_ - 1);
    }
    const char *copy = arena_.copy(name);
    if (copy == nullptr) return nullptr;
    names_[at] = copy;
    name_count_++;
    return copy;
}

bool ProgramStore::reserve(size_t files) {
    parts_ = static_cast<Part *>(arena_.allocate(files * sizeof(Part) + 1));
    part_count_ = parts_ != nullptr ? files : 0;
    return parts_ != nullptr;
}

bool ProgramStore::adopt(size_t item, const FunctionSummary *functions, size_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    if (item >= part_count_ || count == 0) return item < part_count_;
    auto *stored = static_cast<StoredFunction *>(arena_.allocate(count * sizeof(StoredFunction)));
    // The file's path, once for its functions.
    const char *path = functions[0].path != nullptr ? arena_.copy(functions[0].path) : nullptr;
    if (stored == nullptr || (functions[0].path != nullptr && path == nullptr)) return false;
    ByteBuffer record;
    for (size_t i = 0; i < count; i++) {
        const FunctionSummary &from = functions[i];
        StoredFunction &to = stored[i];
        to.name = intern(from.name);
        to.path = path;
        to.report_index = from.report_index;
        to.hot_line = heaviest_line(from.report, from.line);
        to.confidence = from.confidence;
        to.costed = from.costed;
        to.callees_assumed = from.callees_assumed;
        to.size_count = static_cast<uint8_t>(std::min(from.size_count, cost::kSizes));
        // Nothing is taken for an empty list.
        bool lost = false;
        auto take = [&](size_t bytes, size_t align) -> void * {
            void *at = bytes > 0 ? arena_.reserve(bytes, align) : nullptr;
            lost = lost || (bytes > 0 && at == nullptr);
            return at;
        };
        // Calls in one loop share their iterations: each run of them has
        // one multiplier.
        size_t multiplier_count = 0;
        const Bound *last = nullptr;
        for (size_t c = 0; c < from.call_count; c++) {
            const Bound *m = from.calls[c].multiplier;
            if ((m->is_constant() && !m->unknown) || m == last) continue;
            last = m;
            multiplier_count++;
        }
        // Only the atoms that its sizes and its calls' arguments name are
        // kept, numbered anew in their order.
        uint8_t renumbered[cost::kAtoms];
        to.atom_count = used_atoms(from, renumbered);
        auto *sizes = static_cast<PackedForm *>(take(to.size_count * sizeof(PackedForm), alignof(PackedForm)));
        auto *multipliers =
            static_cast<PackedBound *>(take(multiplier_count * sizeof(PackedBound), alignof(PackedBound)));
        PackedBound bound{};
        if (lost || to.name == nullptr || !pack(from.bound, bound, arena_)) return false;
        to.bound_terms = bound.terms;
        to.bound_count = bound.count;
        to.bound_unknown = bound.unknown;
        for (uint8_t k = 0; k < to.size_count; k++) sizes[k] = pack(renumber(from.sizes[k], renumbered));
        to.sizes = sizes;
        to.multipliers = multipliers;
        // The record, made whole here and then kept.
        record.clear();
        if (!record.room(to.atom_count * kAtomBytes)) return false;
        record.resize(to.atom_count * kAtomBytes);
        for (uint8_t a = 0; a < from.atom_count && a < cost::kAtoms; a++) {
            if (renumbered[a] == kDropped) continue;
            uint8_t param = kNoParameter;
            for (uint8_t k = 0; k < from.param_count && param == kNoParameter; k++) {
                if (text_equals(from.params[k], from.atoms[a].name)) param = k;
            }
            const char *name = intern(from.atoms[a].name);
            if (name == nullptr) return false;
            uint8_t *at = record.data() + renumbered[a] * kAtomBytes;
            std::memcpy(at, &name, sizeof name);
            at[sizeof name] = static_cast<uint8_t>(from.atoms[a].kind);
            at[sizeof name + 1] = param;
        }
        // Where the last calls kept begin, for finding the same call again.
        constexpr size_t kLooked = 64;
        size_t starts[kLooked];
        last = nullptr;
        size_t multiplier = 0;
        size_t kept = 0;
        for (size_t c = 0; c < from.call_count; c++) {
            const OuterCall &call = from.calls[c];
            const Bound *m = call.multiplier;
            if (!(m->is_constant() && !m->unknown) && m != last) {
                if (!pack(*m, multipliers[multiplier++], arena_)) return false;
                last = m;
            }
            bool looped = !(m->is_constant() && !m->unknown);
            bool ranges = false;
            for (uint8_t a = 0; a < call.argc; a++)
                ranges = ranges || !cost::same_form(call.args[a].lo, call.args[a].hi);
            const char *callee = intern(call.callee);
            if (callee == nullptr) return false;
            uint8_t bytes[sizeof callee + 1 + 2 * kNumberBytes + 2 * cost::kArgs * (1 + cost::kParts * 5)];
            std::memcpy(bytes, &callee, sizeof callee);
            size_t used = sizeof callee;
            bytes[used++] = static_cast<uint8_t>((call.argc & kArgCount) | (ranges ? kLowerForms : 0) |
                                                 (call.local ? kLocalCall : 0));
            used += put_number(looped ? multiplier : 0, bytes + used);
            size_t line_at = used;
            used += put_number(static_cast<uint32_t>(call.line), bytes + used);
            size_t forms_at = used;
            for (uint8_t a = 0; a < call.argc; a++)
                used += put_form(renumber(call.args[a].hi, renumbered), bytes + used);
            for (uint8_t a = 0; ranges && a < call.argc; a++)
                used += put_form(renumber(call.args[a].lo, renumbered), bytes + used);
            // The same call again (the callee, its arguments, its loops; at
            // another line) costs what it cost: it is kept once.
            bool again = false;
            for (size_t k = kept > kLooked ? kept - kLooked : 0; k < kept && !again; k++) {
                const uint8_t *e = record.data() + starts[k % kLooked];
                if (std::memcmp(e, bytes, line_at) != 0) continue;
                const uint8_t *forms = e + line_at;
                get_number(forms);
                size_t size = call_size(e + sizeof callee) + sizeof callee - static_cast<size_t>(forms - e);
                again = size == used - forms_at && std::memcmp(forms, bytes + forms_at, size) == 0;
            }
            if (again) continue;
            starts[kept % kLooked] = record.size();
            if (!record.append(bytes, used)) return false;
            kept++;
        }
        to.call_count = static_cast<uint32_t>(kept);
        auto *kept_record = static_cast<uint8_t *>(take(record.size(), 1));
        if (lost) return false;
        if (record.size() > 0) std::memcpy(kept_record, record.data(), record.size());
        to.record = kept_record;
    }
    parts_[item] = Part{stored, count, 0};
    return true;
}

bool ProgramStore::resolve(const Config &config) {
    config_ = &config;
    size_t total = 0;
    size_t call_total = 0;
    for (size_t i = 0; i < part_count_; i++) {
        parts_[i].first_node = total;
        total += parts_[i].count;
        for (size_t k = 0; k < parts_[i].count; k++) call_total += parts_[i].functions[k].call_count;
    }
    if (total == 0) return true;
    // Calls are numbered in 32 bits.
    if (call_total > UINT32_MAX) return false;
    // No name is added from here on: the table that keeps each once goes.
    std::free(names_);
    names_ = nullptr;
    name_slots_ = 0;
    name_count_ = 0;
    auto *nodes = static_cast<Node *>(work_.reserve(total * sizeof(Node)));
    auto *by_name = static_cast<size_t *>(std::malloc(total * sizeof(size_t)));
    auto *targets = static_cast<int *>(work_.reserve(call_total * sizeof(int) + 1));
    if (nodes == nullptr || by_name == nullptr || targets == nullptr) {
        std::free(by_name);
        return false;
    }
    size_t at = 0;
    size_t calls_at = 0;
    for (size_t i = 0; i < part_count_; i++) {
        for (size_t k = 0; k < parts_[i].count; k++) {
            const StoredFunction &fn = parts_[i].functions[k];
            Node &n = *new (&nodes[at]) Node{};
            n.fn = &fn;
            n.calls_at = static_cast<uint32_t>(calls_at);
            n.order = -1;
            by_name[at] = at;
            calls_at += fn.call_count;
            at++;
        }
    }
    // Names are kept once: the same name is the same pointer.
    std::sort(by_name, by_name + total, [nodes](size_t a, size_t b) {
        int order = std::strcmp(nodes[a].fn->name, nodes[b].fn->name);
        return order != 0 ? order < 0 : a < b;
    });
    // A call reaches the one definition of its name; a name defined more
    // than once (static functions of several files) is not followed. A
    // call into the caller's file reaches the definition in that file.
    auto find_local = [&](const char *name, size_t first, size_t end) -> int {
        size_t low = 0;
        size_t high = total;
        while (low < high) {
            size_t mid = (low + high) / 2;
            int order = std::strcmp(nodes[by_name[mid]].fn->name, name);
            if (order < 0 || (order == 0 && by_name[mid] < first)) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        if (low == total || nodes[by_name[low]].fn->name != name || by_name[low] >= end) return -1;
        return static_cast<int>(by_name[low]);
    };
    auto find = [&](const char *name) -> int {
        size_t low = 0;
        size_t high = total;
        while (low < high) {
            size_t mid = (low + high) / 2;
            if (std::strcmp(nodes[by_name[mid]].fn->name, name) < 0) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        if (low == total || nodes[by_name[low]].fn->name != name) return -1;
        if (low + 1 < total && nodes[by_name[low + 1]].fn->name == name) return -2;
        return static_cast<int>(by_name[low]);
    };
    for (size_t i = 0; i < part_count_; i++) {
        size_t first = parts_[i].first_node;
        size_t end = first + parts_[i].count;
        for (size_t n = first; n < end; n++) {
            CallCursor calls(*nodes[n].fn);
            CallView call{};
            for (size_t c = 0; calls.next(call); c++) {
                targets[nodes[n].calls_at + c] = call.local ? find_local(call.callee, first, end) : find(call.callee);
            }
        }
    }
    std::free(by_name);
    nodes_ = nodes;
    node_count_ = total;
    targets_ = targets;
    Resolver resolver(nodes, total, targets, config, work_);
    return resolver.run();
}

void ProgramStore::apply(size_t item, FileReport *file) {
    if (nodes_ == nullptr || config_ == nullptr || item >= part_count_ || file == nullptr) return;
    const Part &part = parts_[item];
    Resolver resolver(nodes_, node_count_, targets_, *config_, work_);
    for (size_t k = 0; k < part.count; k++) {
        const Node &n = nodes_[part.first_node + k];
        int index = n.fn->report_index;
        if (index < 0 || static_cast<size_t>(index) >= file->function_count) continue;
        resolver.update_report(n, file->functions[index]);
    }
}

namespace {

// The bytes of a packed bound's terms.
size_t term_bytes(const uint8_t *terms, uint8_t count) {
    size_t size = 0;
    for (uint8_t i = 0; i < count; i++) size += kTermHead + kPowerBytes * terms[size];
    return size;
}

// Whether count terms take exactly size bytes at terms and each is one a
// bound can hold: its powers and growth within their room, its sizes among
// the function's size_count.
bool sound_terms(const uint8_t *terms, uint64_t count, uint64_t size, uint64_t size_count) {
    if (count > Bound::kRoom) return false;
    uint64_t used = 0;
    for (uint64_t i = 0; i < count; i++) {
        if (terms == nullptr || used + kTermHead > size) return false;
        const uint8_t *term = terms + used;
        if (term[0] > Term::kRoom || term[1] > static_cast<uint8_t>(Growth::factorial) ||
            (term[3] != 0 && term[3] >= size_count)) {
            return false;
        }
        used += kTermHead;
        if (used + kPowerBytes * term[0] > size) return false;
        for (uint8_t k = 0; k < term[0]; k++) {
            if (terms[used + 4] >= size_count) return false;
            used += kPowerBytes;
        }
    }
    return used == size;
}

// Whether a form's bytes (at most size of them at at) are whole, its parts
// within their room and its atoms among the function's; the bytes it
// takes in *used.
bool sound_form(const uint8_t *at, size_t size, uint64_t atom_count, size_t *used) {
    if (size < 1) return false;
    if (at[0] == 255) {
        *used = 1;
        return true;
    }
    if (at[0] > cost::kParts || size < 1 + 5u * at[0]) return false;
    for (uint8_t i = 0; i < at[0]; i++) {
        if (at[1 + 5 * i] >= atom_count) return false;
    }
    *used = 1 + 5u * at[0];
    return true;
}

// Whether a call's bytes (those after its callee) are exactly size bytes
// of one whole call, its loops among the function's multiplier_count.
bool sound_call(const uint8_t *bytes, size_t size, uint64_t atom_count, uint64_t multiplier_count) {
    const uint8_t *at = bytes;
    const uint8_t *end = bytes + size;
    if (size < 1) return false;
    uint8_t head = *at++;
    uint64_t multiplier = 0, line = 0;
    if ((head & kArgCount) > cost::kArgs || !varnel::get_number(at, end, &multiplier) ||
        !varnel::get_number(at, end, &line) || multiplier > multiplier_count) {
        return false;
    }
    size_t forms = (head & kArgCount) * ((head & kLowerForms) != 0 ? 2u : 1u);
    for (size_t i = 0; i < forms; i++) {
        size_t used = 0;
        if (!sound_form(at, static_cast<size_t>(end - at), atom_count, &used)) return false;
        at += used;
    }
    return at == end;
}

// Whether a packed form of the sizes is one the resolver can read.
bool sound_packed(const PackedForm &form, uint64_t atom_count) {
    if (form.count == 255) return true;
    if (form.count > cost::kParts) return false;
    for (uint8_t i = 0; i < form.count; i++) {
        if (form.atoms[i] >= atom_count) return false;
    }
    return true;
}

// What the saved bytes are read with: each read checks that the bytes
// hold it.
struct SavedReader {
    const uint8_t *at;
    const uint8_t *end;
    bool sound = true;

    uint64_t number() {
        uint64_t value = 0;
        sound = sound && varnel::get_number(at, end, &value);
        return sound ? value : 0;
    }
    const uint8_t *bytes(size_t size) {
        if (!sound || static_cast<size_t>(end - at) < size) {
            sound = false;
            return nullptr;
        }
        const uint8_t *from = at;
        at += size;
        return from;
    }
    // A text saved with its length; null for a missing one (length 0).
    std::string_view text(bool &present) {
        uint64_t length = number();
        present = sound && length > 0;
        const uint8_t *from = present ? bytes(static_cast<size_t>(length - 1)) : nullptr;
        return from != nullptr ? std::string_view(reinterpret_cast<const char *>(from), length - 1)
                               : std::string_view();
    }
};

bool save_text(ByteBuffer &out, const char *text) {
    if (text == nullptr) return out.append_number(0);
    size_t length = std::strlen(text);
    return out.append_number(length + 1) && out.append(text, length);
}

// What the bytes must have been made by: the same layout of forms.
constexpr uint64_t kSavedLayout[] = {1, cost::kParts, sizeof(PackedForm), alignof(PackedForm), kAtomBytes};

}  // namespace

bool ProgramStore::save(size_t item, ByteBuffer &out) {
    std::lock_guard<std::mutex> guard(lock_);
    if (item >= part_count_) return false;
    const Part &part = parts_[item];
    for (uint64_t value : kSavedLayout) {
        if (!out.append_number(value)) return false;
    }
    if (!out.append_number(part.count)) return false;
    for (size_t f = 0; f < part.count; f++) {
        const StoredFunction &fn = part.functions[f];
        size_t multiplier_count = 0;
        CallCursor cursor(fn);
        CallView call{};
        while (cursor.next(call)) {
            if (call.multiplier != nullptr) {
                multiplier_count =
                    std::max(multiplier_count, static_cast<size_t>(call.multiplier - fn.multipliers) + 1);
            }
        }
        bool saved = save_text(out, fn.name) && save_text(out, fn.path) &&
                     out.append_number(static_cast<uint64_t>(static_cast<int64_t>(fn.report_index) + 1)) &&
                     out.append_number(static_cast<uint32_t>(fn.hot_line)) && out.append_number(fn.call_count) &&
                     out.append_number(fn.bound_count) && out.append_number(fn.bound_unknown) &&
                     out.append_number(fn.atom_count) && out.append_number(fn.size_count) &&
                     out.append_number(fn.costed) && out.append_number(fn.callees_assumed) &&
                     out.append(&fn.confidence, sizeof fn.confidence);
        size_t bound_size = term_bytes(fn.bound_terms, fn.bound_count);
        saved = saved && out.append_number(bound_size) && out.append(fn.bound_terms, bound_size) &&
                out.append(fn.sizes, fn.size_count * sizeof(PackedForm)) && out.append_number(multiplier_count);
        for (size_t m = 0; saved && m < multiplier_count; m++) {
            const PackedBound &bound = fn.multipliers[m];
            size_t size = term_bytes(bound.terms, bound.count);
            saved = out.append_number(bound.count) && out.append_number(bound.unknown) && out.append_number(size) &&
                    out.append(bound.terms, size);
        }
        for (size_t a = 0; saved && a < fn.atom_count; a++) {
            StoredAtom atom = atom_at(fn, a);
            saved = save_text(out, atom.name) && out.append_number(static_cast<uint8_t>(atom.kind)) &&
                    out.append_number(atom.param);
        }
        const uint8_t *calls = fn.record + fn.atom_count * kAtomBytes;
        for (uint32_t c = 0; saved && c < fn.call_count; c++) {
            const char *callee = nullptr;
            std::memcpy(&callee, calls, sizeof callee);
            size_t size = call_size(calls + sizeof callee);
            saved = save_text(out, callee) && out.append_number(size) && out.append(calls + sizeof callee, size);
            calls += sizeof callee + size;
        }
        if (!saved) return false;
    }
    return true;
}

bool ProgramStore::restore(size_t item, const uint8_t *bytes, size_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    if (item >= part_count_ || (bytes == nullptr && size > 0)) return false;
    SavedReader in{bytes, bytes + size};
    for (uint64_t value : kSavedLayout) {
        if (in.number() != value) return false;
    }
    uint64_t count = in.number();
    if (!in.sound || count > size) return false;
    auto *functions = static_cast<StoredFunction *>(arena_.allocate(count * sizeof(StoredFunction) + 1));
    if (functions == nullptr) return false;
    const char *path = nullptr;
    auto interned = [&](std::string_view text, bool present) -> const char * {
        if (!present) return nullptr;
        std::string copy(text);
        return intern(copy.c_str());
    };
    for (uint64_t f = 0; f < count; f++) {
        StoredFunction &fn = functions[f];
        fn = StoredFunction{};
        bool present = false;
        std::string_view name = in.text(present);
        fn.name = interned(name, present);
        if (fn.name == nullptr) return false;
        std::string_view saved_path = in.text(present);
        if (present && path == nullptr) path = arena_.copy(std::string(saved_path).c_str());
        fn.path = present ? path : nullptr;
        fn.report_index = static_cast<int>(static_cast<int64_t>(in.number()) - 1);
        fn.hot_line = static_cast<int>(static_cast<uint32_t>(in.number()));
        fn.call_count = static_cast<uint32_t>(in.number());
        uint64_t bound_count = in.number();
        fn.bound_unknown = in.number() != 0;
        uint64_t atom_count = in.number();
        uint64_t size_count = in.number();
        fn.costed = in.number() != 0;
        fn.callees_assumed = in.number() != 0;
        const uint8_t *confidence = in.bytes(sizeof fn.confidence);
        if (!in.sound || bound_count > 255 || atom_count > 255 || size_count > 255) return false;
        std::memcpy(&fn.confidence, confidence, sizeof fn.confidence);
        fn.bound_count = static_cast<uint8_t>(bound_count);
        fn.atom_count = static_cast<uint8_t>(atom_count);
        fn.size_count = static_cast<uint8_t>(size_count);
        auto copy_bytes = [&](size_t length, size_t align) -> uint8_t * {
            const uint8_t *from = in.bytes(length);
            if (from == nullptr || length == 0) return nullptr;
            auto *to = static_cast<uint8_t *>(arena_.reserve(length, align));
            if (to != nullptr) std::memcpy(to, from, length);
            return to;
        };
        uint64_t bound_size = in.number();
        if (bound_size > size) return false;
        fn.bound_terms = copy_bytes(static_cast<size_t>(bound_size), 1);
        if (!in.sound || (bound_size > 0 && fn.bound_terms == nullptr) ||
            !sound_terms(fn.bound_terms, bound_count, bound_size, size_count)) {
            return false;
        }
        fn.sizes =
            reinterpret_cast<const PackedForm *>(copy_bytes(fn.size_count * sizeof(PackedForm), alignof(PackedForm)));
        if (!in.sound || (fn.size_count > 0 && fn.sizes == nullptr)) return false;
        for (uint8_t k = 0; k < fn.size_count; k++) {
            if (!sound_packed(fn.sizes[k], atom_count)) return false;
        }
        uint64_t multiplier_count = in.number();
        if (!in.sound || multiplier_count > size) return false;
        auto *multipliers = multiplier_count > 0 ? static_cast<PackedBound *>(arena_.reserve(
                                                       multiplier_count * sizeof(PackedBound), alignof(PackedBound)))
                                                 : nullptr;
        if (multiplier_count > 0 && multipliers == nullptr) return false;
        for (uint64_t m = 0; m < multiplier_count; m++) {
            uint64_t terms = in.number();
            bool unknown = in.number() != 0;
            uint64_t length = in.number();
            if (!in.sound || terms > 255 || length > size) return false;
            const uint8_t *kept = copy_bytes(static_cast<size_t>(length), 1);
            if (!in.sound || (length > 0 && kept == nullptr) || !sound_terms(kept, terms, length, size_count)) {
                return false;
            }
            multipliers[m] = PackedBound{kept, static_cast<uint8_t>(terms), unknown};
        }
        fn.multipliers = multipliers;
        // The record: the atoms, then the calls, each with its name's copy.
        ByteBuffer record;
        for (uint64_t a = 0; a < atom_count; a++) {
            std::string_view atom_name = in.text(present);
            const char *atom = interned(atom_name, present);
            uint64_t kind = in.number();
            uint64_t param = in.number();
            uint8_t entry[kAtomBytes];
            std::memcpy(entry, &atom, sizeof atom);
            entry[sizeof atom] = static_cast<uint8_t>(kind);
            entry[sizeof atom + 1] = static_cast<uint8_t>(param);
            if (!in.sound || atom == nullptr || kind > static_cast<uint8_t>(cost::AtomKind::size) || param > 255 ||
                !record.append(entry, kAtomBytes)) {
                return false;
            }
        }
        for (uint32_t c = 0; c < fn.call_count; c++) {
            std::string_view callee_name = in.text(present);
            const char *callee = interned(callee_name, present);
            uint64_t length = in.number();
            const uint8_t *call = in.bytes(static_cast<size_t>(length));
            if (!in.sound || callee == nullptr || call == nullptr ||
                !sound_call(call, static_cast<size_t>(length), atom_count, multiplier_count) ||
                !record.append(&callee, sizeof callee) || !record.append(call, static_cast<size_t>(length))) {
                return false;
            }
        }
        auto *kept = record.size() > 0 ? static_cast<uint8_t *>(arena_.reserve(record.size(), 1)) : nullptr;
        if (record.size() > 0 && kept == nullptr) return false;
        if (record.size() > 0) std::memcpy(kept, record.data(), record.size());
        fn.record = kept;
    }
    if (!in.sound || in.at != in.end) return false;
    parts_[item] = Part{functions, static_cast<size_t>(count), 0};
    return true;
}

}  // namespace varnel
