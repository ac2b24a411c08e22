// Trip counts. A loop's exits are read as conditions that hold while it
// goes on (its own condition, and each "if (c) break;" or return that every
// pass meets); each gives a distance, such as n - i, hi - lo, the rest of a
// string or of a list. One pass around the loop is followed along every
// path, with the values of the variables it assigns kept as ranges of
// linear forms in their values at the head; a distance bounds the loop when
// it shrinks by at least one, or halves, on every path back to the head.
// The smallest such bound is the loop's; without one its count is unknown.
#include "precise/trip_count.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "precise/library_costs.h"
#include "syntax/node_table.h"
#include "util/growth.h"

namespace varnel::cost {

namespace {

constexpr size_t kTracked = 12;
constexpr size_t kTerms = 4;
constexpr size_t kEnvs = 8;
constexpr size_t kSymbols = 250;
constexpr int kDepth = 96;
// Inner loops followed path by path below the loop being counted; deeper
// ones change what they may write.
constexpr int kInnerLoops = 2;

// ---- Linear forms over the values at the loop's head ----------------------

// constant + sum of coef * symbol. Symbols below kTracked are the values the
// tracked variables had at the head; the others stand for values the loop
// does not change.
struct Lin {
    struct Part {
        uint8_t symbol;
        double coef;
    };
    Part parts[kTerms];
    uint8_t count = 0;
    double constant = 0;
    bool valid = true;

    static Lin of_constant(double c) {
        Lin l;
        l.constant = c;
        return l;
    }
    static Lin of_symbol(uint8_t s) {
        Lin l;
        l.parts[0] = Part{s, 1.0};
        l.count = 1;
        return l;
    }
    static Lin invalid() {
        Lin l;
        l.valid = false;
        return l;
    }
    double coef(uint8_t s) const {
        for (uint8_t i = 0; i < count; i++) {
            if (parts[i].symbol == s) return parts[i].coef;
        }
        return 0;
    }
    bool is_constant() const { return valid && count == 0; }
};

// a + scale * b.
Lin lin_combine(const Lin &a, const Lin &b, double scale) {
    if (!a.valid || !b.valid) return Lin::invalid();
    Lin out = a;
    out.constant += scale * b.constant;
    for (uint8_t i = 0; i < b.count; i++) {
        double add = scale * b.parts[i].coef;
        bool merged = false;
        for (uint8_t k = 0; k < out.count && !merged; k++) {
            if (out.parts[k].symbol != b.parts[i].symbol) continue;
            out.parts[k].coef += add;
            merged = true;
            if (std::fabs(out.parts[k].coef) < kEpsilon) out.parts[k] = out.parts[--out.count];
        }
        if (merged || std::fabs(add) < kEpsilon) continue;
        if (out.count == kTerms) return Lin::invalid();
        out.parts[out.count++] = Lin::Part{b.parts[i].symbol, add};
    }
    return out;
}

Lin lin_scale(const Lin &a, double k) { return lin_combine(Lin::of_constant(0), a, k); }

bool lin_same(const Lin &a, const Lin &b) {
    Lin d = lin_combine(a, b, -1);
    return d.is_constant() && std::fabs(d.constant) < kEpsilon;
}

// ---- Values ------------------------------------------------------------------

// A range of linear forms (an open end has no bound), a pointer reached
// from a head value along fields, an element read at a cursor (*p, s[i]),
// or nothing known.
struct Sym {
    enum class Kind : uint8_t { range, chase, element, read, unknown };
    Kind kind = Kind::unknown;
    Lin lo;
    Lin hi;
    bool lo_open = false;
    bool hi_open = false;
    // A chase: the head value of base followed along `steps` fields or
    // more (0 or 1); forked when the paths follow different fields.
    uint8_t base = 0;
    uint8_t steps = 0;
    const char *field = nullptr;
    bool forked = false;
    // An element: read at the cursor lo, in what text (a name) points at;
    // mapped through a table (what the table gives at the terminator is
    // not known).
    const char *text = nullptr;
    bool mapped = false;

    static Sym unknown() { return Sym{}; }
    static Sym element(const Lin &cursor, const char *text) {
        if (!cursor.valid || text == nullptr) return unknown();
        Sym s;
        s.kind = Kind::element;
        s.lo = cursor;
        s.text = text;
        return s;
    }
    static Sym exact(const Lin &l) {
        if (!l.valid) return unknown();
        Sym s;
        s.kind = Kind::range;
        s.lo = l;
        s.hi = l;
        return s;
    }
    static Sym between(const Lin &lo, bool lo_open, const Lin &hi, bool hi_open) {
        if ((!lo_open && !lo.valid) || (!hi_open && !hi.valid)) return unknown();
        if (lo_open && hi_open) return unknown();
        Sym s;
        s.kind = Kind::range;
        s.lo = lo_open ? Lin::of_constant(0) : lo;
        s.hi = hi_open ? Lin::of_constant(0) : hi;
        s.lo_open = lo_open;
        s.hi_open = hi_open;
        return s;
    }
    static Sym chase(uint8_t base, uint8_t steps, const char *field) {
        Sym s;
        s.kind = Kind::chase;
        s.base = base;
        s.steps = steps;
        s.field = field;
        return s;
    }
    bool is_range() const { return kind == Kind::range; }
    bool is_exact() const { return is_range() && !lo_open && !hi_open && lin_same(lo, hi); }
};

bool same_sym(const Sym &a, const Sym &b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Sym::Kind::unknown: return true;
        case Sym::Kind::chase:
            return a.base == b.base && a.steps == b.steps && a.forked == b.forked && text_equals(a.field, b.field);
        case Sym::Kind::element: return lin_same(a.lo, b.lo) && text_equals(a.text, b.text) && a.mapped == b.mapped;
        case Sym::Kind::read: return true;
        case Sym::Kind::range:
            return a.lo_open == b.lo_open && a.hi_open == b.hi_open && (a.lo_open || lin_same(a.lo, b.lo)) &&
                   (a.hi_open || lin_same(a.hi, b.hi));
    }
    return false;
}

// a + sign * b.
Sym sym_add(const Sym &a, const Sym &b, double sign) {
    if (!a.is_range() || !b.is_range()) return Sym::unknown();
    bool b_lo_open = sign > 0 ? b.lo_open : b.hi_open;
    bool b_hi_open = sign > 0 ? b.hi_open : b.lo_open;
    const Lin &b_lo = sign > 0 ? b.lo : b.hi;
    const Lin &b_hi = sign > 0 ? b.hi : b.lo;
    bool lo_open = a.lo_open || b_lo_open;
    bool hi_open = a.hi_open || b_hi_open;
    return Sym::between(lin_combine(a.lo, b_lo, sign), lo_open, lin_combine(a.hi, b_hi, sign), hi_open);
}

Sym sym_scale(const Sym &a, double k) {
    if (!a.is_range()) return Sym::unknown();
    if (k >= 0) return Sym::between(lin_scale(a.lo, k), a.lo_open, lin_scale(a.hi, k), a.hi_open);
    return Sym::between(lin_scale(a.hi, k), a.hi_open, lin_scale(a.lo, k), a.lo_open);
}

// a / k for k > 1, rounded down (the value taken as not negative).
Sym sym_divide(const Sym &a, double k) {
    if (!a.is_range() || k <= 0) return Sym::unknown();
    Lin lo = lin_combine(lin_scale(a.lo, 1 / k), Lin::of_constant(-(k - 1) / k), 1);
    return Sym::between(lo, a.lo_open, lin_scale(a.hi, 1 / k), a.hi_open);
}

// The lower of two bounds when one is the other moved by a constant.
bool lower_of(const Lin &a, const Lin &b, Lin *out, bool low) {
    Lin d = lin_combine(a, b, -1);
    if (!d.is_constant()) return false;
    *out = (d.constant < 0) == low ? a : b;
    return true;
}

// What either of two values may be.
Sym sym_join(const Sym &a, const Sym &b) {
    if (same_sym(a, b)) return a;
    if (a.kind == Sym::Kind::chase || b.kind == Sym::Kind::chase) {
        const Sym &c = a.kind == Sym::Kind::chase ? a : b;
        const Sym &o = a.kind == Sym::Kind::chase ? b : a;
        if (o.kind == Sym::Kind::chase && o.base == c.base) {
            Sym out = Sym::chase(c.base, std::min(c.steps, o.steps), c.field);
            out.forked = c.forked || o.forked || !text_equals(c.field, o.field);
            return out;
        }
        // Not moved on one path: followed zero or more times.
        if (o.is_exact() && lin_same(o.lo, Lin::of_symbol(c.base))) {
            Sym out = c;
            out.steps = 0;
            return out;
        }
        return Sym::unknown();
    }
    if (!a.is_range() || !b.is_range()) return Sym::unknown();
    Lin lo;
    Lin hi;
    bool lo_open = a.lo_open || b.lo_open || !lower_of(a.lo, b.lo, &lo, true);
    bool hi_open = a.hi_open || b.hi_open || !lower_of(a.hi, b.hi, &hi, false);
    return Sym::between(lo, lo_open, hi, hi_open);
}

// A test the path has met and the value it had: the condition of an if
// on the way, or of an inner loop that did not run (false). It holds while
// no tracked value changes.
struct Fact {
    const VarnelNode *test;
    bool holds;
};

constexpr size_t kFacts = 3;

struct Env {
    Sym v[kTracked];
    Fact facts[kFacts] = {};
    uint8_t fact_count = 0;

    void learn(const VarnelNode *test, bool holds) {
        if (fact_count == kFacts) {
            for (size_t i = 1; i < kFacts; i++) facts[i - 1] = facts[i];
            fact_count--;
        }
        facts[fact_count++] = Fact{test, holds};
    }
    // Only the facts other knows too.
    void keep_common(const Env &other) {
        uint8_t kept = 0;
        for (uint8_t i = 0; i < fact_count; i++) {
            bool known = false;
            for (uint8_t j = 0; j < other.fact_count; j++) {
                known = known || (other.facts[j].test == facts[i].test && other.facts[j].holds == facts[i].holds);
            }
            if (known) facts[kept++] = facts[i];
        }
        fact_count = kept;
    }
};

bool same_env(const Env &a, const Env &b, size_t tracked) {
    for (size_t k = 0; k < tracked; k++) {
        if (!same_sym(a.v[k], b.v[k])) return false;
    }
    return true;
}

using Envs = std::vector<Env>;

// ---- Names the loop assigns --------------------------------------------------

// The name of an lvalue the analysis follows: a variable, or a field
// reached from one (s->len); false for others (a[i], *p).
bool path_key(const VarnelNode *node, std::string &out, int depth = 0) {
    if (node == nullptr || depth > 8) return false;
    if (node->type == NODE_CAST) return path_key(node->pair.second, out, depth + 1);
    if (node->type == NODE_IDENTIFIER && node->identifier.name != nullptr) {
        out = node->identifier.name;
        return true;
    }
    if (node->type == NODE_MEMBER_ACCESS && node->member.field != nullptr) {
        if (!path_key(node->member.object, out, depth + 1)) return false;
        out += "->";
        out += node->member.field;
        return true;
    }
    // *p: what p points at, as a variable of its own ((*input)++).
    if (node->type == NODE_UNARY_OP && text_equals(node->unary.op, "*")) {
        if (!path_key(node->unary.operand, out, depth + 1)) return false;
        out.insert(0, "*");
        return true;
    }
    return false;
}

// The variable a key starts from ("s" of "s->len" and of "*s").
std::string_view key_root(std::string_view key) {
    while (!key.empty() && key[0] == '*') key.remove_prefix(1);
    size_t at = key.find("->");
    return at == std::string_view::npos ? key : key.substr(0, at);
}

bool exit_like(const VarnelNode *call) {
    constexpr std::string_view kEnds[] = {"exit",          "_exit",   "_Exit",      "abort",
                                          "quick_exit",    "longjmp", "siglongjmp", "__builtin_unreachable",
                                          "__builtin_trap"};
    return call != nullptr && call->type == NODE_CALL && call->call.name != nullptr && in_table(kEnds, call->call.name);
}

// Library calls that return a pointer at or after their first argument
// (or null).
bool searches_forward(const char *name) {
    constexpr std::string_view kSearches[] = {"strchr",    "strrchr", "memchr", "memrchr",    "rawmemchr",
                                              "strchrnul", "strpbrk", "strstr", "strcasestr", "memmem"};
    return name != nullptr && in_table(kSearches, c_library::plain_name(name));
}

// Library calls that take the next part of the input.
bool reads_input(const char *name) {
    constexpr std::string_view kReads[] = {"getchar", "fgets",     "scanf",    "fscanf", "getc",   "fgetc",
                                           "fread",   "getline",   "getdelim", "read",   "gets",   "va_arg",
                                           "readdir", "readdir64", "getwc",    "fgetwc", "fgetws", "getwchar"};
    return name != nullptr && in_table(kReads, c_library::plain_name(name));
}

// Library calls that return a count not below zero.
bool counts(const char *name) {
    constexpr std::string_view kCounts[] = {"strlen", "strnlen", "strspn", "strcspn", "wcslen"};
    return name != nullptr && in_table(kCounts, c_library::plain_name(name));
}

struct Walk {
    Walk(Evaluation &evaluation, const VarnelNode *counted) : ev(evaluation), loop(counted) {}

    Evaluation &ev;
    const VarnelNode *loop;
    // Every key the loop may change: assigned, stepped, declared, its
    // address taken, or a field of a pointer handed to a call.
    std::vector<std::string> assigned;
    std::vector<std::string> passed;  // roots handed to calls
    std::vector<std::string> labels;  // labels defined inside the loop
    std::vector<std::string> gotos;
    // The keys followed, their symbols first.
    std::vector<std::string> tracked;
    std::vector<std::string> invariants;
    bool gave_up = false;
    // How many inner loops deep the walk is.
    int loop_nesting = 0;
    // The exits inside the body ("if (c) break;"), and the paths that reach
    // each, as the walk meets them.
    std::vector<const VarnelNode *> exit_tests;
    std::vector<Envs> exit_paths;
    // The values at the head, for a test made there (once made).
    Env head;
    bool head_ready = false;
    // A division by a value of unknown size was taken to halve at least.
    bool divisor_assumed = false;
    // A table read at an index below a variable was taken to give a value
    // below it.
    bool table_assumed = false;

    bool is_assigned(std::string_view key) const {
        for (const std::string &a : assigned) {
            if (a == key) return true;
        }
        // A field of a pointer the loop moves, or hands to a call.
        if (key_root(key).size() != key.size()) {
            std::string_view root = key_root(key);
            for (const std::string &a : assigned) {
                if (a == root) return true;
            }
            for (const std::string &p : passed) {
                if (p == root) return true;
            }
        }
        return false;
    }
    int tracked_index(std::string_view key) const {
        for (size_t k = 0; k < tracked.size(); k++) {
            if (tracked[k] == key) return static_cast<int>(k);
        }
        return -1;
    }
    // The symbol of a value the loop does not change; -1 when there is no
    // room.
    int invariant(const std::string &key) {
        for (size_t k = 0; k < invariants.size(); k++) {
            if (invariants[k] == key) return static_cast<int>(kTracked + k);
        }
        if (kTracked + invariants.size() >= kSymbols) return -1;
        invariants.push_back(key);
        return static_cast<int>(kTracked + invariants.size() - 1);
    }
    Env identity() const {
        Env env;
        for (size_t k = 0; k < tracked.size(); k++) env.v[k] = Sym::exact(Lin::of_symbol(static_cast<uint8_t>(k)));
        return env;
    }
};

void add_unique(std::vector<std::string> &list, std::string key) {
    for (const std::string &k : list) {
        if (k == key) return;
    }
    list.push_back(std::move(key));
}

struct WriteSet {
    std::vector<std::string> keys;
    std::vector<uint8_t> kinds;

    void add(std::string key, uint8_t kind) {
        for (size_t i = 0; i < keys.size(); i++) {
            if (kinds[i] == kind && keys[i] == key) return;
        }
        keys.push_back(std::move(key));
        kinds.push_back(kind);
    }
};

// One pass over a function's body: each loop's writes, its inner loops'
// included, into table (from the file's arena); false when memory runs
// out.
bool gather_writes(const VarnelNode *node, WriteSet *current, std::vector<LoopWrites> &table, Arena &arena) {
    if (node == nullptr) return true;
    std::string key;
    if (current != nullptr) {
        switch (node->type) {
            case NODE_ASSIGNMENT:
                if (path_key(node->binary.left, key)) current->add(key, LoopWrites::assigned);
                break;
            case NODE_UNARY_OP:
                if ((unary_is(node, "++") || unary_is(node, "--") || unary_is(node, "&")) &&
                    path_key(node->unary.operand, key)) {
                    current->add(key, LoopWrites::assigned);
                }
                break;
            case NODE_VARIABLE_DECL:
                if (node->decl.name != nullptr) current->add(node->decl.name, LoopWrites::assigned);
                break;
            case NODE_CALL:
                for (size_t i = 0; i < node->call.args.count; i++) {
                    // A value read through a pointer (isspace(*p)) is a copy.
                    if (unary_is(node->call.args.items[i], "*")) continue;
                    if (path_key(node->call.args.items[i], key)) {
                        current->add(std::string(key_root(key)), LoopWrites::passed);
                    }
                }
                break;
            case NODE_LABEL:
                if (node->label.name != nullptr) current->add(node->label.name, LoopWrites::label);
                break;
            case NODE_GOTO:
                if (node->label.name != nullptr) current->add(node->label.name, LoopWrites::jump);
                break;
            default: break;
        }
    }
    if (!varnel_node_is_loop(node->type)) {
        bool kept = true;
        for_each_child(node,
                       [&](const VarnelNode *child) { kept = kept && gather_writes(child, current, table, arena); });
        return kept;
    }
    WriteSet own;
    bool kept = true;
    for_each_child(node, [&](const VarnelNode *child) { kept = kept && gather_writes(child, &own, table, arena); });
    auto *keys = static_cast<const char **>(arena.reserve(own.keys.size() * sizeof(const char *) + 1));
    auto *kinds = static_cast<uint8_t *>(arena.reserve(own.kinds.size() + 1));
    if (!kept || keys == nullptr || kinds == nullptr) return false;
    for (size_t i = 0; i < own.keys.size(); i++) {
        keys[i] = arena.copy(own.keys[i].data(), own.keys[i].size());
        kinds[i] = own.kinds[i];
        if (keys[i] == nullptr) return false;
        if (current != nullptr) current->add(own.keys[i], own.kinds[i]);
    }
    table.push_back(LoopWrites{node, keys, kinds, own.keys.size()});
    return true;
}

}  // namespace

const LoopWrites *writes_of(Evaluation &ev, const VarnelNode *loop) {
    if (ev.writes_for != ev.fn) {
        ev.writes_for = ev.fn;
        ev.writes = nullptr;
        ev.write_count = 0;
        std::vector<LoopWrites> table;
        Arena &arena = ev.file->arena;
        if (!gather_writes(ev.fn->definition->function.body, nullptr, table, arena)) return nullptr;
        std::sort(table.begin(), table.end(),
                  [](const LoopWrites &a, const LoopWrites &b) { return std::less<>()(a.loop, b.loop); });
        auto *kept = static_cast<LoopWrites *>(arena.reserve(table.size() * sizeof(LoopWrites) + 1));
        if (kept == nullptr) return nullptr;
        std::copy(table.begin(), table.end(), kept);
        ev.writes = kept;
        ev.write_count = table.size();
    }
    const LoopWrites *end = ev.writes + ev.write_count;
    const LoopWrites *at = std::lower_bound(
        ev.writes, end, loop, [](const LoopWrites &w, const VarnelNode *node) { return std::less<>()(w.loop, node); });
    return at != end && at->loop == loop ? at : nullptr;
}

namespace {

// Lists what the loop may change, its labels and its gotos; a loop outside
// the function's body (none is) or memory running out gives up.
void collect_writes(Walk &w, const VarnelNode *loop) {
    const LoopWrites *writes = writes_of(w.ev, loop);
    if (writes == nullptr) {
        w.gave_up = true;
        return;
    }
    for (size_t i = 0; i < writes->count; i++) {
        std::vector<std::string> *list = writes->kinds[i] == LoopWrites::assigned ? &w.assigned
                                         : writes->kinds[i] == LoopWrites::passed ? &w.passed
                                         : writes->kinds[i] == LoopWrites::label  ? &w.labels
                                                                                  : &w.gotos;
        list->emplace_back(writes->keys[i]);
    }
}

// The keys an expression reads.
void collect_reads(const VarnelNode *node, std::vector<std::string> &out, int depth = 0) {
    if (node == nullptr || depth > 200) return;
    std::string key;
    bool named = node->type == NODE_IDENTIFIER || node->type == NODE_MEMBER_ACCESS || unary_is(node, "*");
    if (named && path_key(node, key)) {
        add_unique(out, key);
        if (node->type != NODE_IDENTIFIER) {
            add_unique(out, std::string(key_root(key)));
            if (unary_is(node, "*")) collect_reads(node->unary.operand, out, depth + 1);
        }
        return;
    }
    for_each_child(node, [&](const VarnelNode *child) { collect_reads(child, out, depth + 1); });
}

// The right-hand sides of the loop's assignments to key.
void sources_of(const VarnelNode *node, std::string_view key, std::vector<std::string> &out, int depth = 0) {
    if (node == nullptr || depth > 400) return;
    std::string k;
    if (node->type == NODE_ASSIGNMENT && path_key(node->binary.left, k) && k == key) {
        collect_reads(node->binary.right, out);
    }
    if (node->type == NODE_VARIABLE_DECL && text_equals(node->decl.name, std::string(key).c_str())) {
        collect_reads(node->decl.init, out);
    }
    for_each_child(node, [&](const VarnelNode *child) { sources_of(child, key, out, depth + 1); });
}

// ---- Evaluation ----------------------------------------------------------------

Sym eval(Walk &w, Env &env, const VarnelNode *e, int depth);
bool constant_value(const VarnelNode *n, double *value);
const VarnelNode *uncast(const VarnelNode *n);
bool dereference(const VarnelNode *n);
bool same_expression(const VarnelNode *a, const VarnelNode *b, int depth = 0);

// Whether an expression reads nothing the loop changes (calls aside, which
// are taken as pure).
bool invariant_expression(const Walk &w, const VarnelNode *e, int depth = 0) {
    if (e == nullptr || depth > 40) return false;
    std::string key;
    if ((e->type == NODE_IDENTIFIER || e->type == NODE_MEMBER_ACCESS) && path_key(e, key)) {
        return !w.is_assigned(key);
    }
    if (e->type == NODE_ASSIGNMENT || unary_is(e, "++") || unary_is(e, "--")) return false;
    bool fixed = true;
    for_each_child(e, [&](const VarnelNode *child) {
        if (fixed && child != nullptr) fixed = invariant_expression(w, child, depth + 1);
    });
    return fixed;
}

// The value of something the loop does not change: a constant when the
// model knows it as one, else a symbol of its own.
Sym invariant_value(Walk &w, const VarnelNode *e) {
    Value known = value_of(w.ev, e);
    if (known.valid() && known.lo.count == 0 && known.hi.count == 0 &&
        std::fabs(known.lo.constant - known.hi.constant) < kEpsilon) {
        return Sym::exact(Lin::of_constant(known.lo.constant));
    }
    char text[128];
    print_expr(e, text, sizeof text);
    int symbol = w.invariant(text);
    return symbol < 0 ? Sym::unknown() : Sym::exact(Lin::of_symbol(static_cast<uint8_t>(symbol)));
}

// Forgets the tracked fields reached from root; whether there were any.
bool forget_fields(Walk &w, Env &env, std::string_view root) {
    bool forgot = false;
    for (size_t k = 0; k < w.tracked.size(); k++) {
        std::string_view key = w.tracked[k];
        if (key.size() > root.size() && key_root(key) == root) {
            env.v[k] = Sym::unknown();
            forgot = true;
        }
    }
    return forgot;
}

// A write of value to target; what the path knew of its tests is gone when
// a tracked value changes.
void write(Walk &w, Env &env, const VarnelNode *target, const Sym &value) {
    std::string key;
    if (!path_key(target, key)) return;
    int k = w.tracked_index(key);
    if (k >= 0) env.v[k] = value;
    if (forget_fields(w, env, key) || k >= 0) env.fact_count = 0;
}

Sym read(Walk &w, Env &env, const VarnelNode *e) {
    std::string key;
    if (!path_key(e, key)) return Sym::unknown();
    int k = w.tracked_index(key);
    if (k >= 0) return env.v[k];
    if (!w.is_assigned(key)) return invariant_value(w, e);
    if (e->type == NODE_MEMBER_ACCESS) {
        // A field of a pointer the loop moves: a step along it.
        Sym object = eval(w, env, e->member.object, 0);
        if (object.is_exact() && object.lo.count == 1 && object.lo.parts[0].symbol < w.tracked.size() &&
            object.lo.parts[0].coef == 1 && object.lo.constant == 0) {
            return Sym::chase(object.lo.parts[0].symbol, 1, e->member.field);
        }
        if (object.kind == Sym::Kind::chase) {
            Sym out = Sym::chase(object.base, 1, object.field);
            out.forked = object.forked || !text_equals(object.field, e->member.field);
            return out;
        }
    }
    return Sym::unknown();
}

// Both operands evaluated (for what they change); the second on the paths
// where it is reached.
void eval_conditionally(Walk &w, Env &env, const VarnelNode *first, const VarnelNode *second, int depth) {
    eval(w, env, first, depth + 1);
    Env taken = env;
    eval(w, taken, second, depth + 1);
    for (size_t k = 0; k < w.tracked.size(); k++) env.v[k] = sym_join(env.v[k], taken.v[k]);
    env.keep_common(taken);
}

// Whether e is *p with neither p nor what it points at changed by the loop.
bool fixed_pointee(const Walk &w, const VarnelNode *e) {
    e = uncast(e);
    std::string key;
    return unary_is(e, "*") && path_key(e, key) && !w.is_assigned(key) && invariant_expression(w, e->unary.operand);
}

Sym eval_binary(Walk &w, Env &env, const VarnelNode *e, int depth) {
    std::string_view op = e->binary.op != nullptr ? e->binary.op : "";
    if (op == "&&" || op == "||") {
        eval_conditionally(w, env, e->binary.left, e->binary.right, depth);
        return Sym::between(Lin::of_constant(0), false, Lin::of_constant(1), false);
    }
    Sym left = eval(w, env, e->binary.left, depth + 1);
    Sym right = eval(w, env, e->binary.right, depth + 1);
    if (op == "+" || op == "-") {
        // q - *start: what a fixed pointer points at, not an element walked.
        if (left.kind == Sym::Kind::element && fixed_pointee(w, e->binary.left)) {
            left = invariant_value(w, e->binary.left);
        }
        if (right.kind == Sym::Kind::element && fixed_pointee(w, e->binary.right)) {
            right = invariant_value(w, e->binary.right);
        }
    }
    double k = 0;
    bool right_constant = right.is_exact() && right.lo.is_constant();
    if (right_constant) k = right.lo.constant;
    bool left_constant = left.is_exact() && left.lo.is_constant();
    if (op == "+") return sym_add(left, right, 1);
    if (op == "-") return sym_add(left, right, -1);
    if (op == "*") {
        if (right_constant) return sym_scale(left, k);
        if (left_constant) return sym_scale(right, left.lo.constant);
        return Sym::unknown();
    }
    if (op == "/" && right_constant && k >= 1) return sym_divide(left, k);
    if (op == "<<" && right_constant && k >= 0 && k < 31) return sym_scale(left, std::ldexp(1.0, static_cast<int>(k)));
    if (op == ">>" && right_constant && k >= 0 && k < 31) return sym_divide(left, std::ldexp(1.0, static_cast<int>(k)));
    // A bit of an element (c & 0x80, table[c] & SPACE): read where it is.
    if (op == "&" && right_constant && left.kind == Sym::Kind::element) return left;
    if (op == "&" && right_constant && k >= 0) {
        return Sym::between(Lin::of_constant(0), false, Lin::of_constant(k), false);
    }
    if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=") {
        return Sym::between(Lin::of_constant(0), false, Lin::of_constant(1), false);
    }
    if ((op == "/" || op == ">>") && left.is_range() && !left.hi_open && invariant_expression(w, e->binary.right)) {
        // Divided by a value the loop does not change: by two at least
        // when the loop ends.
        w.divisor_assumed = true;
        return Sym::between(Lin::of_constant(0), false, lin_scale(left.hi, 0.5), false);
    }
    // (1 << n), n * m: a value of its own when the loop does not change it.
    return invariant_expression(w, e) ? invariant_value(w, e) : Sym::unknown();
}

Sym eval_assignment(Walk &w, Env &env, const VarnelNode *e, int depth) {
    std::string_view op = e->binary.op != nullptr ? e->binary.op : "=";
    Sym right = eval(w, env, e->binary.right, depth + 1);
    std::string key;
    if (!path_key(e->binary.left, key)) {
        // a[i] = ..., *p++ = ...: only what the target's own parts change.
        eval(w, env, e->binary.left, depth + 1);
        return right;
    }
    Sym value = Sym::unknown();
    if (op == "=") {
        value = right;
        // k = table[k - 1]: a table of earlier indices (a failure table, a
        // parent array) is taken to give one below the index read.
        const VarnelNode *at = uncast(e->binary.right);
        double below = 0;
        if (at != nullptr && at->type == NODE_SUBSCRIPT && op_is(at->subscript.index, "-") &&
            same_expression(at->subscript.index->binary.left, e->binary.left) &&
            constant_value(at->subscript.index->binary.right, &below) && below >= 1) {
            Sym old = read(w, env, e->binary.left);
            if (old.is_range() && !old.hi_open) {
                value =
                    Sym::between(Lin::of_constant(0), false, lin_combine(old.hi, Lin::of_constant(below), -1), false);
                w.table_assumed = true;
            }
        }
    } else {
        Sym old = read(w, env, e->binary.left);
        // x += c & 7: the masked bits, whatever the element.
        const VarnelNode *mask = uncast(e->binary.right);
        double bits = 0;
        if (right.kind == Sym::Kind::element && op_is(mask, "&") && mask->type == NODE_BINARY_OP &&
            constant_value(mask->binary.right, &bits) && bits >= 0) {
            right = Sym::between(Lin::of_constant(0), false, Lin::of_constant(bits), false);
        }
        double k = right.is_exact() && right.lo.is_constant() ? right.lo.constant : -1;
        if (op == "+=") value = sym_add(old, right, 1);
        if (op == "-=") value = sym_add(old, right, -1);
        if (op == "*=" && k >= 0) value = sym_scale(old, k);
        if (op == "/=" && k >= 1) value = sym_divide(old, k);
        if (op == "/=" && k < 0 && old.is_range() && !old.hi_open && invariant_expression(w, e->binary.right)) {
            w.divisor_assumed = true;
            value = Sym::between(Lin::of_constant(0), false, lin_scale(old.hi, 0.5), false);
        }
        if (op == "<<=" && k >= 0 && k < 31) value = sym_scale(old, std::ldexp(1.0, static_cast<int>(k)));
        if (op == ">>=" && k >= 0 && k < 31) value = sym_divide(old, std::ldexp(1.0, static_cast<int>(k)));
    }
    // p = &q->next: what p points at is q->next (a walk over the links
    // of a list, by the link to change).
    const VarnelNode *address = uncast(e->binary.right);
    bool link = op == "=" && unary_is(address, "&") && address->unary.operand != nullptr &&
                address->unary.operand->type == NODE_MEMBER_ACCESS;
    Sym pointee = link ? eval(w, env, address->unary.operand, depth + 1) : Sym::unknown();
    write(w, env, e->binary.left, value);
    int at = link ? w.tracked_index("*" + key) : -1;
    if (at >= 0) env.v[at] = pointee;
    return value;
}

Sym eval_call(Walk &w, Env &env, const VarnelNode *e, int depth) {
    Sym first = Sym::unknown();
    // container_of(p->link.next, type, link): the record around the link,
    // the next item of the list as far as a walk is concerned.
    constexpr std::string_view kRecordOf[] = {"container_of", "list_entry",     "hlist_entry",
                                              "rb_entry",     "list_entry_rcu", "llist_entry"};
    if (e->call.name != nullptr && in_table(kRecordOf, e->call.name) && e->call.args.count >= 1) {
        return eval(w, env, e->call.args.items[0], depth + 1);
    }
    // Each call reads the next item of the input (or of the arguments).
    if (e->call.name != nullptr && reads_input(e->call.name)) {
        for (size_t i = 0; i < e->call.args.count; i++) eval(w, env, e->call.args.items[i], depth + 1);
        Sym s;
        s.kind = Sym::Kind::read;
        return s;
    }
    bool fixed = invariant_expression(w, e);
    if (fixed) return invariant_value(w, e);
    for (size_t i = 0; i < e->call.args.count; i++) {
        const VarnelNode *arg = e->call.args.items[i];
        Sym value = eval(w, env, arg, depth + 1);
        if (i == 0) first = value;
        std::string key;
        if (path_key(arg, key) && forget_fields(w, env, key)) env.fact_count = 0;
    }
    // tolower(*p): a character mapped, the terminator kept.
    constexpr std::string_view kMappings[] = {"tolower", "toupper", "_tolower", "_toupper"};
    if (first.kind == Sym::Kind::element && e->call.name != nullptr && in_table(kMappings, e->call.name)) return first;
    if (searches_forward(e->call.name) && first.is_range() && !first.lo_open) {
        return Sym::between(first.lo, false, Lin::of_constant(0), true);
    }
    if (counts(e->call.name)) return Sym::between(Lin::of_constant(0), false, Lin::of_constant(0), true);
    return Sym::unknown();
}

Sym eval(Walk &w, Env &env, const VarnelNode *e, int depth) {
    if (e == nullptr) return Sym::unknown();
    if (depth > kDepth || out_of_stack(w.ev)) {
        w.gave_up = true;
        return Sym::unknown();
    }
    double literal = 0;
    if (literal_value(e, &literal)) return Sym::exact(Lin::of_constant(literal));
    switch (e->type) {
        case NODE_CHAR_LITERAL: {
            double c = 1;
            constant_value(e, &c);
            return Sym::exact(Lin::of_constant(c));
        }
        case NODE_SIZEOF: return Sym::exact(Lin::of_constant(1));
        case NODE_IDENTIFIER:
        case NODE_MEMBER_ACCESS: {
            std::string key;
            if (path_key(e, key)) return read(w, env, e);
            // A field of an element (table[i].name): read where the element
            // is, and so a walk to a sentinel like one to a terminator.
            const VarnelNode *object = uncast(e->member.object);
            Sym element = dereference(object) ? eval(w, env, object, depth + 1) : Sym::unknown();
            return element.kind == Sym::Kind::element ? element : Sym::unknown();
        }
        case NODE_CAST: return eval(w, env, e->pair.second, depth + 1);
        case NODE_ASSIGNMENT: return eval_assignment(w, env, e, depth);
        case NODE_BINARY_OP: return eval_binary(w, env, e, depth);
        case NODE_CALL: return eval_call(w, env, e, depth);
        case NODE_UNARY_OP: {
            std::string_view op = e->unary.op != nullptr ? e->unary.op : "";
            if (op == "++" || op == "--") {
                std::string key;
                if (!path_key(e->unary.operand, key)) {
                    eval(w, env, e->unary.operand, depth + 1);
                    return Sym::unknown();
                }
                Sym old = read(w, env, e->unary.operand);
                Sym stepped = sym_add(old, Sym::exact(Lin::of_constant(1)), op == "++" ? 1 : -1);
                write(w, env, e->unary.operand, stepped);
                return e->unary.postfix ? old : stepped;
            }
            if (op == "&") {
                write(w, env, e->unary.operand, Sym::unknown());
                return Sym::unknown();
            }
            std::string key;
            if (op == "*" && path_key(e, key) && w.tracked_index(key) >= 0) return read(w, env, e);
            Sym operand = eval(w, env, e->unary.operand, depth + 1);
            if (op == "-") return sym_scale(operand, -1);
            if (op == "+") return operand;
            if (op == "*" && operand.is_range() && !operand.lo_open) {
                return Sym::element(operand.lo, root_name(e->unary.operand));
            }
            return Sym::unknown();
        }
        case NODE_SUBSCRIPT: {
            Sym base = eval(w, env, e->subscript.array, depth + 1);
            Sym index = eval(w, env, e->subscript.index, depth + 1);
            // A child reached from a pointer the loop moves (t = t->child[i]).
            const VarnelNode *array = e->subscript.array;
            if (array != nullptr && array->type == NODE_MEMBER_ACCESS) {
                Sym step = read(w, env, array);
                if (step.kind == Sym::Kind::chase) return step;
            }
            if (invariant_expression(w, e)) return invariant_value(w, e);
            // A fixed table read at an element (is_end_of_line[*p]): the
            // element mapped, as by tolower.
            if (index.kind == Sym::Kind::element && invariant_expression(w, array)) {
                Sym mapped = index;
                mapped.mapped = true;
                return mapped;
            }
            // An element: s[i] with s fixed, or p[k] with p moving.
            if (!index.is_range() || index.lo_open) return Sym::unknown();
            if (invariant_expression(w, array)) return Sym::element(index.lo, root_name(array));
            if (base.is_range() && !base.lo_open && index.lo.is_constant()) {
                return Sym::element(lin_combine(base.lo, index.lo, 1), root_name(array));
            }
            return Sym::unknown();
        }
        case NODE_TERNARY: {
            eval(w, env, e->ternary.first, depth + 1);
            Env other = env;
            Sym a = eval(w, env, e->ternary.second, depth + 1);
            Sym b = eval(w, other, e->ternary.third, depth + 1);
            for (size_t k = 0; k < w.tracked.size(); k++) env.v[k] = sym_join(env.v[k], other.v[k]);
            env.keep_common(other);
            return sym_join(a, b);
        }
        case NODE_COMMA: {
            Sym last = Sym::unknown();
            for (size_t i = 0; i < e->block.children.count; i++) {
                last = eval(w, env, e->block.children.items[i], depth + 1);
            }
            return last;
        }
        case NODE_VARIABLE_DECL: {
            Sym value = e->decl.init != nullptr ? eval(w, env, e->decl.init, depth + 1) : Sym::unknown();
            int k = e->decl.name != nullptr ? w.tracked_index(e->decl.name) : -1;
            if (k >= 0) {
                env.v[k] = value;
                env.fact_count = 0;
            }
            return value;
        }
        default: return Sym::unknown();
    }
}

void eval_all(Walk &w, Envs &envs, const VarnelNode *e) {
    if (e == nullptr) return;
    for (Env &env : envs) eval(w, env, e, 0);
}

void merge(const Walk &w, Envs &envs, const Envs &more);

// An expression statement, with the paths of a conditional expression at
// its top (x = c ? a : b, c ? i++ : j++) kept apart.
void eval_statement(Walk &w, Envs &envs, const VarnelNode *e, int depth = 0) {
    if (e == nullptr) return;
    if (e->type == NODE_COMMA && depth < 8) {
        for (size_t i = 0; i < e->block.children.count; i++)
            eval_statement(w, envs, e->block.children.items[i], depth + 1);
        return;
    }
    const VarnelNode *choice = e->type == NODE_TERNARY ? e : nullptr;
    bool assigned = e->type == NODE_ASSIGNMENT && op_is(e, "=") && e->binary.right != nullptr &&
                    e->binary.right->type == NODE_TERNARY;
    if (assigned) choice = e->binary.right;
    if (choice == nullptr) {
        eval_all(w, envs, e);
        return;
    }
    eval_all(w, envs, choice->ternary.first);
    Envs out;
    for (const VarnelNode *branch : {choice->ternary.second, choice->ternary.third}) {
        Envs taken = envs;
        for (Env &env : taken) {
            Sym value = eval(w, env, branch, 0);
            if (!assigned) continue;
            std::string key;
            if (path_key(e->binary.left, key)) {
                write(w, env, e->binary.left, value);
            } else {
                eval(w, env, e->binary.left, 0);
            }
        }
        merge(w, out, taken);
    }
    envs = out;
}

// ---- Paths through statements ---------------------------------------------------

// Adds the paths of more to envs, each once; past the room, all paths are
// joined into one.
void merge(const Walk &w, Envs &envs, const Envs &more) {
    for (const Env &m : more) {
        bool seen = false;
        for (Env &e : envs) {
            if (seen || !same_env(e, m, w.tracked.size())) continue;
            // One path with the values of both: what both know.
            e.keep_common(m);
            seen = true;
        }
        if (!seen) envs.push_back(m);
    }
    if (envs.size() <= kEnvs) return;
    Env joined = envs[0];
    joined.fact_count = 0;
    for (size_t i = 1; i < envs.size(); i++) {
        for (size_t k = 0; k < w.tracked.size(); k++) joined.v[k] = sym_join(joined.v[k], envs[i].v[k]);
    }
    envs.assign(1, joined);
}

struct Targets {
    Envs *breaks;     // null: a break leaves the loop being counted
    Envs *continues;  // the paths back to its head
};

void walk(Walk &w, const VarnelNode *s, Envs &envs, const Targets &t, int depth);

// Whether a test reads a tracked value (and so may tell where a path
// leaves).
bool tests_tracked(const Walk &w, const VarnelNode *test) {
    std::vector<std::string> read;
    collect_reads(test, read);
    for (const std::string &key : read) {
        if (w.tracked_index(key) >= 0 || w.tracked_index(key_root(key)) >= 0) return true;
    }
    return false;
}

// What an inner loop does to the tracked variables, over all its passes:
// a variable that only grows (or only shrinks, or only moves along fields)
// on every path keeps that direction; others are unknown after it.
void walk_inner_loop(Walk &w, const VarnelNode *loop, Envs &envs, const Targets &outer, int depth) {
    // An inner loop that writes none of the variables followed leaves them
    // as they were (a path it would end is kept: that only asks more of
    // the bound).
    const LoopWrites *writes = writes_of(w.ev, loop);
    bool touches = writes == nullptr;
    for (size_t i = 0; writes != nullptr && i < writes->count && !touches; i++) {
        if (writes->kinds[i] == LoopWrites::label || writes->kinds[i] == LoopWrites::jump) touches = true;
        for (size_t k = 0; k < w.tracked.size() && !touches; k++) {
            std::string_view key = w.tracked[k];
            touches = key == writes->keys[i] || key_root(key) == writes->keys[i];
        }
    }
    if (!touches) return;
    if (w.loop_nesting >= kInnerLoops || depth > kDepth / 2 || out_of_stack(w.ev)) {
        // Too deep to follow: whatever the inner loop may change is
        // unknown after it, the rest as it was.
        Walk inner(w.ev, loop);
        collect_writes(inner, loop);
        for (size_t k = 0; k < w.tracked.size(); k++) {
            if (!inner.is_assigned(w.tracked[k]) && !inner.gave_up) continue;
            for (Env &env : envs) {
                env.v[k] = Sym::unknown();
                env.fact_count = 0;
            }
        }
        return;
    }
    if (loop->type == NODE_FOR) walk(w, loop->for_stmt.init, envs, outer, depth + 1);
    const VarnelNode *condition = loop_condition(loop);
    Envs around{w.identity()};
    Envs breaks;
    Envs continues;
    w.loop_nesting++;
    if (loop->type != NODE_DO_WHILE) eval_all(w, around, condition);
    Envs leaving = around;  // the condition fails at once
    walk(w, loop_body(loop), around, Targets{&breaks, &continues}, depth + 1);
    merge(w, around, continues);
    if (loop->type == NODE_FOR) eval_all(w, around, loop->for_stmt.update);
    if (loop->type == NODE_DO_WHILE) eval_all(w, around, condition);
    // The least step up of each variable over one pass that goes on, when
    // no pass leaves by a break: after one pass or more it has moved that
    // far at least.
    double least_up[kTracked];
    for (size_t k = 0; k < w.tracked.size(); k++) {
        least_up[k] = 0;
        bool up = breaks.empty() && !around.empty();
        double least = 0;
        for (const Env &e : around) {
            const Sym &v = e.v[k];
            Lin from_lo = lin_combine(v.lo, Lin::of_symbol(static_cast<uint8_t>(k)), -1);
            up = up && v.is_range() && !v.lo_open && from_lo.is_constant() && from_lo.constant >= 1;
            if (up) least = least == 0 ? from_lo.constant : std::min(least, from_lo.constant);
        }
        if (up) least_up[k] = least;
    }
    merge(w, around, breaks);
    merge(w, around, leaving);
    w.loop_nesting--;
    // Each path keeps apart the case where the loop does not run: its
    // condition (when testing it changes nothing) is then known false.
    bool pure_condition = condition != nullptr && loop->type != NODE_DO_WHILE && leaving.size() == 1;
    for (size_t k = 0; pure_condition && k < w.tracked.size(); k++) {
        pure_condition =
            leaving[0].v[k].is_exact() && lin_same(leaving[0].v[k].lo, Lin::of_symbol(static_cast<uint8_t>(k)));
    }
    Envs skipping;
    for (size_t i = 0; pure_condition && i < envs.size(); i++) {
        Env skipped = envs[i];
        skipped.learn(condition, false);
        skipping.push_back(skipped);
    }
    // The paths in envs are then those where the loop ran once or more.
    bool ran_once = pure_condition;
    for (size_t k = 0; k < w.tracked.size(); k++) {
        Lin head = Lin::of_symbol(static_cast<uint8_t>(k));
        bool same = true;
        bool up = true;
        bool down = true;
        bool along = true;
        const char *field = nullptr;
        bool forked = false;
        for (const Env &e : around) {
            const Sym &v = e.v[k];
            bool exact_head = v.is_exact() && lin_same(v.lo, head);
            same = same && exact_head;
            Lin from_lo = lin_combine(v.lo, head, -1);
            Lin from_hi = lin_combine(v.hi, head, -1);
            up = up && v.is_range() && !v.lo_open && from_lo.is_constant() && from_lo.constant >= 0;
            down = down && v.is_range() && !v.hi_open && from_hi.is_constant() && from_hi.constant <= 0;
            bool chased = v.kind == Sym::Kind::chase && v.base == k;
            along = along && (chased || exact_head);
            if (chased) {
                forked = forked || v.forked || (field != nullptr && !text_equals(field, v.field));
                field = v.field;
            }
        }
        if (same) continue;
        for (Env &env : envs) {
            env.fact_count = 0;
            Sym &v = env.v[k];
            if (up && v.is_range() && !v.lo_open) {
                Lin lo = ran_once ? lin_combine(v.lo, Lin::of_constant(least_up[k]), 1) : v.lo;
                v = Sym::between(lo, false, Lin::of_constant(0), true);
            } else if (down && v.is_range() && !v.hi_open) {
                v = Sym::between(Lin::of_constant(0), true, v.hi, false);
            } else if (along && field != nullptr && v.is_exact() && v.lo.count == 1 && v.lo.constant == 0 &&
                       v.lo.parts[0].coef == 1 && v.lo.parts[0].symbol < w.tracked.size()) {
                v = Sym::chase(v.lo.parts[0].symbol, 0, field);
                v.forked = forked;
            } else if (along && field != nullptr && v.kind == Sym::Kind::chase) {
                v.forked = v.forked || forked || !text_equals(v.field, field);
            } else {
                v = Sym::unknown();
            }
        }
    }
    merge(w, envs, skipping);
}

void walk_switch(Walk &w, const VarnelNode *s, Envs &envs, const Targets &t, int depth) {
    eval_all(w, envs, s->pair.first);
    const VarnelNode *body = s->pair.second;
    Envs entry = envs;
    Envs out;
    Targets inner{&out, t.continues};
    if (body == nullptr || body->type != NODE_BLOCK) {
        walk(w, body, envs, inner, depth + 1);
        merge(w, out, envs);
        merge(w, out, entry);
        envs = out;
        return;
    }
    Envs current;
    bool has_default = false;
    for (size_t i = 0; i < body->block.children.count; i++) {
        const VarnelNode *c = body->block.children.items[i];
        if (c != nullptr && c->type == NODE_CASE) {
            merge(w, current, entry);
            has_default = has_default || c->pair.first == nullptr;
            walk(w, c->pair.second, current, inner, depth + 1);
        } else {
            walk(w, c, current, inner, depth + 1);
        }
    }
    merge(w, out, current);
    if (!has_default) merge(w, out, entry);
    envs = out;
}

void walk(Walk &w, const VarnelNode *s, Envs &envs, const Targets &t, int depth) {
    if (s == nullptr || envs.empty() || w.gave_up) return;
    if (depth > kDepth || out_of_stack(w.ev)) {
        w.gave_up = true;
        return;
    }
    switch (s->type) {
        case NODE_BLOCK:
        case NODE_COMMA:
            for (size_t i = 0; i < s->block.children.count; i++)
                walk(w, s->block.children.items[i], envs, t, depth + 1);
            return;
        case NODE_EXPR_STMT:
            eval_statement(w, envs, s->expr_stmt.expr);
            if (exit_like(s->expr_stmt.expr)) envs.clear();
            return;
        case NODE_VARIABLE_DECL: eval_all(w, envs, s); return;
        case NODE_IF: {
            for (size_t i = 0; i < w.exit_tests.size(); i++) {
                if (w.exit_tests[i] == s) merge(w, w.exit_paths[i], envs);
            }
            eval_all(w, envs, s->if_stmt.condition);
            Envs other = envs;
            if (tests_tracked(w, s->if_stmt.condition)) {
                for (Env &e : envs) e.learn(s->if_stmt.condition, true);
                for (Env &e : other) e.learn(s->if_stmt.condition, false);
            }
            walk(w, s->if_stmt.then_branch, envs, t, depth + 1);
            walk(w, s->if_stmt.else_branch, other, t, depth + 1);
            merge(w, envs, other);
            return;
        }
        case NODE_SWITCH: walk_switch(w, s, envs, t, depth); return;
        case NODE_CASE: walk(w, s->pair.second, envs, t, depth + 1); return;
        case NODE_FOR:
        case NODE_WHILE:
        case NODE_DO_WHILE: walk_inner_loop(w, s, envs, t, depth); return;
        case NODE_BREAK:
            if (t.breaks != nullptr) merge(w, *t.breaks, envs);
            envs.clear();
            return;
        case NODE_CONTINUE:
            if (t.continues != nullptr) merge(w, *t.continues, envs);
            envs.clear();
            return;
        case NODE_RETURN:
            eval_all(w, envs, s->return_stmt.value);
            envs.clear();
            return;
        case NODE_GOTO: envs.clear(); return;
        default:
            if (s->type >= NODE_BINARY_OP) eval_all(w, envs, s);
            return;
    }
}

// ---- Exits ---------------------------------------------------------------------

// A condition that holds on every pass that goes on: small < big (or <=,
// or != when exact), or a value that stays true.
struct Stay {
    enum class Kind : uint8_t { compare, truthy };
    Kind kind = Kind::truthy;
    const VarnelNode *small = nullptr;
    const VarnelNode *big = nullptr;
    const VarnelNode *value = nullptr;  // truthy
    bool inclusive = false;
    bool unequal = false;  // != : either side may be the smaller
    bool equal = false;    // == : only a walk can be bounded by it
    // Tested after the body (a do-while's condition), not at the head.
    bool at_end = false;
    // Tested inside the body, by this if statement.
    const VarnelNode *test = nullptr;
    // A walk that stops at a character other than the terminator: it
    // assumes the character is there.
    bool assumes_stop = false;
    // Holds while a table read at an element is false (!table[*p]): only a
    // walk to where the table says true.
    bool while_false = false;
};

bool is_null_like(const VarnelNode *n) {
    double v = 1;
    return n == nullptr || is_identifier(n, "NULL") || is_identifier(n, "nullptr") ||
           (literal_value(n, &v) && v == 0) || (n->type == NODE_CAST && is_null_like(n->pair.second));
}

// The value of an integer or character literal ('a', '\0', '\n', '\x1b').
bool constant_value(const VarnelNode *n, double *value) {
    if (literal_value(n, value)) return true;
    if (n == nullptr || n->type != NODE_CHAR_LITERAL || n->string_literal.value == nullptr) return false;
    const char *t = n->string_literal.value;
    while (*t != '\0' && *t != '\'') t++;
    if (*t++ != '\'' || *t == '\0') return false;
    if (*t != '\\') {
        *value = static_cast<unsigned char>(*t);
        return true;
    }
    t++;
    constexpr std::string_view kEscapes = "n\nt\tr\rv\vf\fa\ab\be\x1b";
    for (size_t i = 0; i + 1 < kEscapes.size(); i += 2) {
        if (*t == kEscapes[i]) {
            *value = static_cast<unsigned char>(kEscapes[i + 1]);
            return true;
        }
    }
    if (*t == 'x') {
        *value = static_cast<double>(std::strtol(t + 1, nullptr, 16));
        return true;
    }
    if (*t >= '0' && *t <= '7') {
        *value = static_cast<double>(std::strtol(t, nullptr, 8));
        return true;
    }
    *value = static_cast<unsigned char>(*t);
    return true;
}

bool dereference(const VarnelNode *n) {
    while (n != nullptr && n->type == NODE_CAST) n = n->pair.second;
    return n != nullptr && (unary_is(n, "*") || n->type == NODE_SUBSCRIPT);
}

const VarnelNode *uncast(const VarnelNode *n) {
    while (n != nullptr && n->type == NODE_CAST) n = n->pair.second;
    return n;
}

// Character tests that fail at a string's terminator.
bool character_class(const VarnelNode *n) {
    constexpr std::string_view kClasses[] = {"isdigit", "isalpha", "isalnum", "isspace", "isxdigit", "isupper",
                                             "islower", "ispunct", "isprint", "isgraph", "isblank",  "iscntrl"};
    return n != nullptr && n->type == NODE_CALL && n->call.name != nullptr && n->call.args.count == 1 &&
           in_table(kClasses, n->call.name) && dereference(n->call.args.items[0]);
}

// The conditions that hold while e (or, negated, !e) does.
void stays_of(const VarnelNode *e, bool negated, std::vector<Stay> &out, int depth = 0) {
    if (e == nullptr || depth > 40) return;
    if (e->type == NODE_CAST) {
        stays_of(e->pair.second, negated, out, depth + 1);
        return;
    }
    if (e->type == NODE_COMMA && e->block.children.count > 0) {
        stays_of(e->block.children.items[e->block.children.count - 1], negated, out, depth + 1);
        return;
    }
    if (unary_is(e, "!")) {
        stays_of(e->unary.operand, !negated, out, depth + 1);
        return;
    }
    if (op_is(e, "&&") || op_is(e, "||")) {
        // Both parts hold when neither may fail.
        if (op_is(e, "&&") != negated) {
            stays_of(e->binary.left, negated, out, depth + 1);
            stays_of(e->binary.right, negated, out, depth + 1);
        }
        return;
    }
    if (e->type == NODE_BINARY_OP && e->binary.op != nullptr) {
        std::string_view op = e->binary.op;
        if (op == "<" || op == "<=" || op == ">" || op == ">=" || op == "==" || op == "!=") {
            if (negated) {
                op = op == "<"    ? ">="
                     : op == "<=" ? ">"
                     : op == ">"  ? "<="
                     : op == ">=" ? "<"
                     : op == "==" ? "!="
                                  : "==";
            }
            const VarnelNode *l = e->binary.left;
            const VarnelNode *r = e->binary.right;
            Stay s;
            // A character of a string against a constant: a walk when the
            // comparison fails at the terminator (*p >= '0', *p == ' ').
            double c = 0;
            const VarnelNode *text = dereference(l) && constant_value(r, &c)   ? uncast(l)
                                     : dereference(r) && constant_value(l, &c) ? uncast(r)
                                                                               : nullptr;
            if (text != nullptr) {
                bool left = text == uncast(l);
                std::string_view o = op;
                if (!left) o = o == "<" ? ">" : o == ">" ? "<" : o == "<=" ? ">=" : o == ">=" ? "<=" : o;
                bool fails_at_end =
                    (o == "!=" && c == 0) || (o == "==" && c != 0) || (o == ">" && c >= 0) || (o == ">=" && c >= 1);
                if (fails_at_end || o == "!=") {
                    s.value = text;
                    s.assumes_stop = !fails_at_end;
                    out.push_back(s);
                }
                return;
            }
            if (op == "!=") {
                double zero = 1;
                bool right_zero = is_null_like(r) || (constant_value(r, &zero) && zero == 0);
                bool left_zero = is_null_like(l) || (constant_value(l, &zero) && zero == 0);
                if (right_zero || left_zero) {
                    // p != NULL, NULL != p, x != 0, *p != '\0'.
                    s.value = right_zero ? l : r;
                    if (s.value == nullptr) return;
                    out.push_back(s);
                    return;
                }
                s.kind = Stay::Kind::compare;
                s.small = l;
                s.big = r;
                s.unequal = true;
                out.push_back(s);
                return;
            }
            s.kind = Stay::Kind::compare;
            if (op == "==") {
                s.small = l;
                s.big = r;
                s.equal = true;
                out.push_back(s);
                return;
            }
            bool less = op == "<" || op == "<=";
            s.small = less ? l : r;
            s.big = less ? r : l;
            s.inclusive = op == "<=" || op == ">=";
            out.push_back(s);
            return;
        }
    }
    if (negated) {
        // !table[*p]: walks until the table says true.
        if (uncast(e)->type == NODE_SUBSCRIPT) {
            Stay s;
            s.value = e;
            s.assumes_stop = true;
            s.while_false = true;
            out.push_back(s);
        }
        return;
    }
    Stay s;
    s.value = character_class(e) ? uncast(e->call.args.items[0]) : e;
    out.push_back(s);
}

// Whether a statement always leaves the loop (break, return, goto, a call
// that does not return), ending a block that does.
bool leaves(const VarnelNode *s) {
    if (s == nullptr) return false;
    switch (s->type) {
        case NODE_BREAK:
        case NODE_RETURN:
        case NODE_GOTO: return true;
        case NODE_EXPR_STMT: return exit_like(s->expr_stmt.expr);
        case NODE_BLOCK:
            return s->block.children.count > 0 && leaves(s->block.children.items[s->block.children.count - 1]);
        default: return false;
    }
}

bool has_continue(const VarnelNode *s, int depth = 0) {
    if (s == nullptr || depth > 400) return false;
    if (s->type == NODE_CONTINUE) return true;
    if (varnel_node_is_loop(s->type)) return false;  // binds to that loop
    bool found = false;
    for_each_child(s, [&](const VarnelNode *c) {
        if (!found) found = has_continue(c, depth + 1);
    });
    return found;
}

// The exits every pass meets: the loop's condition, and the
// "if (c) break;" statements of its body before any continue.
void exits_of(const VarnelNode *loop, std::vector<Stay> &out) {
    const VarnelNode *condition = loop_condition(loop);
    double truth = 0;
    if (condition != nullptr && !(literal_value(condition, &truth) && truth != 0)) stays_of(condition, false, out);
    if (loop->type == NODE_DO_WHILE) {
        for (Stay &s : out) s.at_end = true;
    }
    const VarnelNode *body = loop_body(loop);
    if (body == nullptr || body->type != NODE_BLOCK) return;
    for (size_t i = 0; i < body->block.children.count; i++) {
        const VarnelNode *s = body->block.children.items[i];
        if (s == nullptr) continue;
        if (s->type == NODE_IF && s->if_stmt.else_branch == nullptr && leaves(s->if_stmt.then_branch)) {
            size_t first = out.size();
            stays_of(s->if_stmt.condition, true, out);
            for (size_t k = first; k < out.size(); k++) out[k].test = s;
        }
        if (has_continue(s)) return;
    }
}

// ---- Paths that cannot come back ------------------------------------------------

// Whether two expressions are written alike (and so, reading the same
// values, have the same value).
bool same_expression(const VarnelNode *a, const VarnelNode *b, int depth) {
    if (a == nullptr || b == nullptr || depth > 24) return false;
    a = uncast(a);
    b = uncast(b);
    if (a->type != b->type) return false;
    switch (a->type) {
        case NODE_IDENTIFIER: return text_equals(a->identifier.name, b->identifier.name);
        case NODE_INT_LITERAL: return a->int_literal.value == b->int_literal.value;
        case NODE_CHAR_LITERAL:
        case NODE_STRING_LITERAL: return text_equals(a->string_literal.value, b->string_literal.value);
        case NODE_BINARY_OP:
            return text_equals(a->binary.op, b->binary.op) &&
                   same_expression(a->binary.left, b->binary.left, depth + 1) &&
                   same_expression(a->binary.right, b->binary.right, depth + 1);
        case NODE_UNARY_OP:
            return text_equals(a->unary.op, b->unary.op) && a->unary.postfix == b->unary.postfix &&
                   !unary_is(a, "++") && !unary_is(a, "--") &&
                   same_expression(a->unary.operand, b->unary.operand, depth + 1);
        case NODE_SUBSCRIPT:
            return same_expression(a->subscript.array, b->subscript.array, depth + 1) &&
                   same_expression(a->subscript.index, b->subscript.index, depth + 1);
        case NODE_MEMBER_ACCESS:
            return text_equals(a->member.field, b->member.field) && a->member.dot == b->member.dot &&
                   same_expression(a->member.object, b->member.object, depth + 1);
        case NODE_CALL: {
            // Character tests only: other calls may not give the same twice.
            if (!character_class(a) || !text_equals(a->call.name, b->call.name)) return false;
            if (a->call.args.count != b->call.args.count) return false;
            for (size_t i = 0; i < a->call.args.count; i++) {
                if (!same_expression(a->call.args.items[i], b->call.args.items[i], depth + 1)) return false;
            }
            return true;
        }
        default: return false;
    }
}

// Whether b is the negation of a: !x and x, or a comparison and its
// opposite over the same operands.
bool opposite(const VarnelNode *a, const VarnelNode *b) {
    if (unary_is(a, "!") && same_expression(a->unary.operand, b)) return true;
    if (unary_is(b, "!") && same_expression(b->unary.operand, a)) return true;
    if (a->type != NODE_BINARY_OP || b->type != NODE_BINARY_OP) return false;
    static constexpr const char *kOpposites[][2] = {{"==", "!="}, {"<", ">="}, {">", "<="}};
    for (const auto &pair : kOpposites) {
        for (int flip = 0; flip < 2; flip++) {
            if (op_is(a, pair[flip]) && op_is(b, pair[1 - flip]) && same_expression(a->binary.left, b->binary.left) &&
                same_expression(a->binary.right, b->binary.right)) {
                return true;
            }
        }
    }
    return false;
}

// Whether node writes an element or a field under root (root[i] = c,
// root->f = c, *root = c).
bool writes_under(const VarnelNode *node, const char *root, int depth = 0) {
    if (node == nullptr || depth > 400) return false;
    const VarnelNode *target = nullptr;
    if (node->type == NODE_ASSIGNMENT) target = node->binary.left;
    if (unary_is(node, "++") || unary_is(node, "--")) target = node->unary.operand;
    if (target != nullptr && target->type != NODE_IDENTIFIER && text_equals(root_name(target), root)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) { found = found || writes_under(child, root, depth + 1); });
    return found;
}

// Whether the loop leaves alone what a test reads, besides the tracked
// values (which the facts follow).
bool steady(const Walk &w, const VarnelNode *loop, const VarnelNode *test) {
    std::vector<std::string> read;
    collect_reads(test, read);
    for (const std::string &key : read) {
        if (w.tracked_index(key) >= 0) continue;
        // What a tracked pointer points at is read where it was.
        if (w.tracked_index(key_root(key)) < 0 && w.is_assigned(key)) return false;
        for (const std::string &p : w.passed) {
            if (p == key_root(key)) return false;
        }
        if (writes_under(loop, std::string(key_root(key)).c_str())) return false;
    }
    return true;
}

// Whether a fact says that part fails: part known false, or its opposite
// known true.
bool fails(const Fact &f, const VarnelNode *part) {
    return f.holds ? opposite(f.test, part) : same_expression(f.test, part);
}

// Whether a path back to the head leaves the loop there, by what it knows
// when it gets back: a part of the loop's condition known to fail (`if
// (len) len--;` on the way back of `while (len)`), or two tests known
// false, c && p and d && !p (skip blanks, then read a word: one of the two
// runs unless c or d fails), every other part of which is a part of the
// loop's own condition, which then fails.
bool leaves_at_head(const Walk &w, const Env &env, const VarnelNode *loop, const VarnelNode *condition) {
    if (env.fact_count == 0 || condition == nullptr) return false;
    std::vector<const VarnelNode *> own;
    conjuncts(condition, own);
    auto part_of_own = [&](const VarnelNode *e) {
        for (const VarnelNode *o : own) {
            if (same_expression(e, o)) return true;
        }
        return false;
    };
    for (uint8_t i = 0; i < env.fact_count; i++) {
        const Fact &f = env.facts[i];
        if (!steady(w, loop, f.test)) continue;
        for (const VarnelNode *part : own) {
            if (fails(f, part)) return true;
        }
    }
    for (uint8_t i = 0; i < env.fact_count; i++) {
        for (uint8_t j = i + 1; j < env.fact_count; j++) {
            const Fact &x = env.facts[i];
            const Fact &y = env.facts[j];
            if (x.holds || y.holds || !steady(w, loop, x.test) || !steady(w, loop, y.test)) continue;
            std::vector<const VarnelNode *> a;
            std::vector<const VarnelNode *> b;
            conjuncts(x.test, a);
            conjuncts(y.test, b);
            // Resolution on the one opposite pair: the other parts of both
            // tests cannot all hold.
            size_t opposites = 0;
            size_t at_a = 0;
            size_t at_b = 0;
            for (size_t p = 0; p < a.size(); p++) {
                for (size_t q = 0; q < b.size(); q++) {
                    if (!opposite(a[p], b[q])) continue;
                    opposites++;
                    at_a = p;
                    at_b = q;
                }
            }
            bool rest_own = opposites == 1;
            for (size_t p = 0; rest_own && p < a.size(); p++) rest_own = p == at_a || part_of_own(a[p]);
            for (size_t q = 0; rest_own && q < b.size(); q++) rest_own = q == at_b || part_of_own(b[q]);
            if (rest_own) return true;
        }
    }
    return false;
}

// ---- Bounds from exits -----------------------------------------------------------

enum class Progress : uint8_t { none, linear, logarithmic };

struct Candidate {
    Bound bound;
    double constant_count = 1;
    bool symbolic = false;
    bool assumed = false;
    bool balanced = false;
    bool harmonic = false;
    const char *var = nullptr;
    Value var_value = Value::invalid();
    const char *items = nullptr;
    const char *walked = nullptr;
    const VarnelNode *search = nullptr;
};

// How a distance at the head, head, compares with the distance after one
// pass, next: one less at least (exactly one when exact_unit), or a fixed
// fraction of it.
Progress shrinks(const Lin &head, const Lin &next, bool exact_unit, bool *assumed) {
    if (!head.valid || !next.valid || head.count == 0) return Progress::none;
    // next = ratio * head + rest.
    double ratio = next.coef(head.parts[0].symbol) / head.parts[0].coef;
    Lin rest = lin_combine(next, head, -ratio);
    if (std::fabs(ratio - 1) < kEpsilon) {
        if (rest.is_constant()) {
            if (exact_unit) return std::fabs(rest.constant + 1) < kEpsilon ? Progress::linear : Progress::none;
            return rest.constant <= -1 + kEpsilon ? Progress::linear : Progress::none;
        }
        // Less by a value the loop does not change, of unknown size: at
        // least one when the loop ends.
        bool invariant_step = rest.valid && rest.constant <= kEpsilon;
        for (uint8_t i = 0; i < rest.count && invariant_step; i++) {
            invariant_step = rest.parts[i].symbol >= kTracked && rest.parts[i].coef < 0;
        }
        if (!invariant_step) return Progress::none;
        *assumed = true;
        return exact_unit ? Progress::none : Progress::linear;
    }
    // A fixed fraction (halving, a tenth), give or take the rounding.
    if (ratio > -kEpsilon && ratio < 1 - kEpsilon && rest.is_constant() && rest.constant <= 0.5 + kEpsilon &&
        !exact_unit) {
        return Progress::logarithmic;
    }
    return Progress::none;
}

// The name of a key for the variable a bound speaks of.
const char *name_of(Walk &w, const std::string &key) {
    const char *copy = w.ev.file->arena.copy(key.data(), key.size());
    return copy != nullptr ? copy : "?";
}

// The call whose result an exit tests, behind assignments and casts
// (`(q = strchr(p, c)) != NULL`); null for none.
const VarnelNode *searched_call(const VarnelNode *e) {
    for (int steps = 0; e != nullptr && steps < 8; steps++) {
        if (e->type == NODE_CALL) return e;
        if (e->type == NODE_ASSIGNMENT) {
            e = e->binary.right;
        } else if (e->type == NODE_CAST) {
            e = e->pair.second;
        } else if (e->type == NODE_BINARY_OP) {
            e = e->binary.left;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

// The search call the loop assigns to key (q = strchr(p, c)); null when
// there is none or more than one.
const VarnelNode *search_assigned(const VarnelNode *node, const std::string &key, int depth = 0) {
    if (node == nullptr || depth > 400) return nullptr;
    std::string k;
    const VarnelNode *value = nullptr;
    if (node->type == NODE_ASSIGNMENT && op_is(node, "=") && path_key(node->binary.left, k) && k == key) {
        value = node->binary.right;
    } else if (node->type == NODE_VARIABLE_DECL && node->decl.name != nullptr && key == node->decl.name) {
        value = node->decl.init;
    }
    if (value != nullptr) {
        const VarnelNode *call = uncast(value);
        return call != nullptr && call->type == NODE_CALL && searches_forward(call->call.name) ? call : nullptr;
    }
    const VarnelNode *found = nullptr;
    for_each_child(node, [&](const VarnelNode *child) {
        if (found == nullptr) found = search_assigned(child, key, depth + 1);
    });
    return found;
}

// The size a cursor walks: what the variable held when the loop began
// (the parameter or global it was set from, `p = s`), else the cursor by
// its own name.
Value walked_size(Evaluation &ev, const char *name) {
    Variable *v = name != nullptr ? find_variable(ev, name) : nullptr;
    if (v != nullptr && v->value.valid() && v->value.hi.count > 0) return v->value;
    return named_value(ev, name, true);
}

// The values of an expression where the exit tests it: at the head, or
// after the body on each path (a do-while's condition).
// Environments to read without copying them.
struct Points {
    const Env *first;
    size_t count;
    const Env *begin() const { return first; }
    const Env *end() const { return first + count; }
    bool empty() const { return count == 0; }
};

Points test_points(Walk &w, const Stay &s, const Envs &back) {
    if (s.at_end) return Points{back.data(), back.size()};
    for (size_t i = 0; i < w.exit_tests.size() && s.test != nullptr; i++) {
        if (w.exit_tests[i] == s.test) return Points{w.exit_paths[i].data(), w.exit_paths[i].size()};
    }
    if (!w.head_ready) {
        for (size_t k = 0; k < w.tracked.size(); k++) w.head.v[k] = Sym::exact(Lin::of_symbol(static_cast<uint8_t>(k)));
        w.head_ready = true;
    }
    return Points{&w.head, 1};
}

// The bound of a walk that goes on while the element read at a cursor
// passes a test: the rest of the text the cursor walks, when the cursor
// moves on every path. Without fails_at_end (the test may pass at the
// terminator), the walk assumes it stops.
bool element_walk(Walk &w, const Stay &s, const VarnelNode *value, bool fails_at_end, const Envs &back,
                  Candidate &out) {
    int cursor = -1;
    const char *text = nullptr;
    for (const Env &point : test_points(w, s, back)) {
        Env env = point;
        Sym v = eval(w, env, value, 0);
        if (v.kind != Sym::Kind::element || v.lo.count != 1 || v.lo.parts[0].coef != 1 ||
            v.lo.parts[0].symbol >= w.tracked.size() || (s.while_false && !v.mapped)) {
            return false;
        }
        // What a table gives at the terminator is assumed to end the walk.
        if (v.mapped) fails_at_end = false;
        int k = v.lo.parts[0].symbol;
        if ((cursor >= 0 && cursor != k) || (text != nullptr && !text_equals(text, v.text))) return false;
        cursor = k;
        text = v.text;
    }
    if (cursor < 0) return false;
    bool assumed = !fails_at_end;
    Lin head = Lin::of_symbol(static_cast<uint8_t>(cursor));
    for (const Env &env : back) {
        const Sym &c = env.v[cursor];
        if (!c.is_range() || c.lo_open) return false;
        if (shrinks(lin_scale(head, -1), lin_scale(c.lo, -1), false, &assumed) != Progress::linear) return false;
    }
    Value walked = walked_size(w.ev, text);
    out.bound = size_bound(w.ev, walked.hi);
    out.symbolic = true;
    out.assumed = assumed;
    out.var = name_of(w, w.tracked[static_cast<size_t>(cursor)]);
    out.walked = walked.hi.count > 0 ? w.ev.fn->atoms[walked.hi.parts[0].atom].name : text;
    return true;
}

// Whether a comparison of an element with the constant c fails at a
// string's terminator (0), the element on the left (element op c) or not.
bool fails_at_terminator(const Stay &s, bool element_small, double c) {
    if (s.equal) return c != 0;
    if (s.unequal) return c == 0;
    if (element_small) return s.inclusive ? c < 0 : c <= 0;  // element < c
    return s.inclusive ? c >= 1 : c >= 0;                    // c < element
}

// The comparison of an element with a constant, as a walk.
bool element_compare(Walk &w, const Stay &s, const Envs &back, Candidate &out) {
    Points points = test_points(w, s, back);
    if (points.empty()) return false;
    Env probe = *points.begin();
    Env probe2 = probe;
    Sym small = eval(w, probe, s.small, 0);
    Sym big = eval(w, probe2, s.big, 0);
    // An element read where the loop does not move (*accept) is a value
    // the loop does not change.
    auto fixed = [&](const Sym &v) {
        if (v.kind != Sym::Kind::element) return false;
        for (uint8_t i = 0; i < v.lo.count; i++) {
            if (v.lo.parts[i].symbol < w.tracked.size()) return false;
        }
        return true;
    };
    bool element_small = small.kind == Sym::Kind::element && !fixed(small);
    const Sym &other = element_small ? big : small;
    if (!element_small && (big.kind != Sym::Kind::element || fixed(big))) return false;
    if (fixed(other)) {
        return (s.equal || s.unequal) && element_walk(w, s, element_small ? s.small : s.big, false, back, out);
    }
    if (!other.is_exact()) return false;
    // Against a value the loop does not change (*p == *accept): where the
    // walk stops is assumed, as for a character taken to be in the string.
    bool fails_at_end = other.lo.is_constant() && fails_at_terminator(s, element_small, other.lo.constant);
    if (!other.lo.is_constant() && !s.equal && !s.unequal) return false;
    return element_walk(w, s, element_small ? s.small : s.big, fails_at_end, back, out);
}

// The bound of small < big over all paths back to the head.
bool chase_until(Walk &w, const Stay &s, const Envs &back, Candidate &out);

// Whether node reads through the pointer var (var->field, *var).
bool dereferences(const VarnelNode *node, const char *var, int depth = 0) {
    if (node == nullptr || var == nullptr || depth > 400) return false;
    if (node->type == NODE_MEMBER_ACCESS && !node->member.dot && is_identifier(node->member.object, var)) return true;
    if (unary_is(node, "*") && is_identifier(node->unary.operand, var)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) { found = found || dereferences(child, var, depth + 1); });
    return found;
}

bool compare_bound(Walk &w, const Stay &s, const Envs &back, Candidate &out) {
    if (element_compare(w, s, back, out)) return true;
    if (s.equal) return false;
    if (s.unequal && chase_until(w, s, back, out)) return true;
    Env head = w.identity();
    Sym small0 = eval(w, head, s.small, 0);
    Sym big0 = eval(w, head, s.big, 0);
    // d * d <= n: the root of the limit.
    bool root = false;
    if (!small0.is_range() && op_is(s.small, "*") && s.small->binary.left != nullptr) {
        std::string a;
        std::string b;
        if (path_key(s.small->binary.left, a) && path_key(s.small->binary.right, b) && a == b) {
            root = true;
            small0 = eval(w, head, s.small->binary.left, 0);
        }
    }
    if (!small0.is_range() || !big0.is_range() || small0.lo_open || big0.hi_open) return false;
    Lin distance = lin_combine(big0.hi, small0.lo, -1);
    if (distance.is_constant()) return false;  // moves nothing the loop changes
    Progress worst = Progress::logarithmic;
    bool ratio = true;  // small grows by a factor (i *= 2), big fixed
    bool assumed = false;
    bool harmonic = false;
    for (const Env &env : back) {
        Env e = env;
        Sym small = eval(w, e, root ? s.small->binary.left : s.small, 0);
        Sym big = eval(w, e, s.big, 0);
        if (!small.is_range() || !big.is_range() || small.lo_open || big.hi_open) return false;
        Lin next = lin_combine(big.hi, small.lo, -1);
        Progress p = shrinks(distance, next, s.unequal && !root, &assumed);
        if (s.unequal && p == Progress::none) {
            // != with a step of another size: taken to meet the limit.
            p = shrinks(distance, next, false, &assumed);
            if (p != Progress::none) assumed = true;
        }
        // Growth by a factor: small at least doubles, big stays.
        bool doubled = small0.lo.count == 1 && small0.lo.constant == 0 && lin_same(big.hi, big0.hi) && [&] {
            // small.lo - 2 small0.lo: a constant, or more of small itself
            // (x = x * 8 + d with d >= 0), never less.
            Lin g = lin_combine(small.lo, small0.lo, -2);
            if (!g.valid || g.constant < 0) return false;
            for (uint8_t i = 0; i < g.count; i++) {
                if (g.parts[i].symbol != small0.lo.parts[0].symbol || g.parts[i].coef < 0) return false;
            }
            return true;
        }();
        ratio = ratio && doubled;
        if (p == Progress::none && !doubled) return false;
        if (p == Progress::linear) worst = Progress::linear;
        if (p == Progress::none) p = Progress::logarithmic;
        // A step by a variable of an enclosing loop.
        Lin step = lin_combine(small.lo, small0.lo, -1);
        if (step.count == 1 && step.parts[0].symbol >= kTracked) {
            for (const LoopFrame *f = w.ev.frame; f != nullptr; f = f->parent) {
                if (f->var != nullptr && w.invariants[step.parts[0].symbol - kTracked] == f->var) harmonic = true;
            }
        }
    }
    if (ratio && worst == Progress::linear) worst = Progress::logarithmic;
    Value small_value = value_of(w.ev, root ? s.small->binary.left : s.small);
    // A limit read from a constant (a macro, an enumerator) rests on it.
    w.ev.read_constant = false;
    Value big_value = value_of(w.ev, s.big);
    if (w.ev.read_constant && !w.ev.constant_bound) {
        w.ev.constant_bound = true;
        w.ev.constant_line = w.loop->start_line;
    }
    bool log = worst == Progress::logarithmic;
    // A pointer's value is what lies ahead of it: p < e leaves p's rest
    // minus e's to go.
    auto ahead = [&w](const Value &v) { return points_into(*w.ev.fn, v.hi); };
    bool pointers = small_value.valid() && big_value.valid() && ahead(small_value) && ahead(big_value);
    Form range = ratio && log ? big_value.hi
                 : pointers   ? combine(small_value.hi, big_value.lo, -1)
                              : combine(big_value.hi, small_value.lo, -1);
    if (harmonic && !log) {
        log = true;
        out.harmonic = true;
    }
    if (!range.valid || !big_value.valid()) {
        out.bound = expression_size(w.ev, s.big);
        if (log) out.bound = scaled_to(out.bound, 0.0, 1);
        out.symbolic = true;
    } else {
        out.bound = size_bound(w.ev, range, root ? 0.5 : log ? 0.0 : 1.0, log ? 1 : 0);
        if (range.count == 0 && !log) {
            out.constant_count = std::fmax(1.0, range.constant + (s.inclusive ? 1 : 0));
        } else {
            out.symbolic = true;
        }
    }
    out.assumed = assumed;
    // The variable that moves, and its range inside the body.
    auto single = [&](const Sym &v) -> int {
        if (v.lo.count != 1 || v.lo.parts[0].coef != 1 || v.lo.constant != 0) return -1;
        return v.lo.parts[0].symbol < w.tracked.size() ? v.lo.parts[0].symbol : -1;
    };
    int moving = single(small0);
    if (moving < 0 || big0.lo.coef(static_cast<uint8_t>(moving)) != 0) moving = single(big0);
    if (moving >= 0) {
        out.var = name_of(w, w.tracked[static_cast<size_t>(moving)]);
        if (small_value.valid() && big_value.valid() && moving == single(small0) && !root && !pointers) {
            out.var_value = Value{small_value.lo, big_value.hi};
        }
        // p < table + n, p++: each pass visits the next record of the
        // table p started at.
        // p = table; p < table + n; p++ with p->name read: each pass visits
        // the next record of the table.
        const Form &from = small_value.lo;
        if (!log && moving == single(small0) && small_value.valid() && big_value.valid() && from.count == 1 &&
            from.parts[0].coef == 1 && big_value.hi.coef(from.parts[0].atom) == 1 &&
            dereferences(loop_body(w.loop), out.var)) {
            out.walked = w.ev.fn->atoms[from.parts[0].atom].name;
        }
    }
    return true;
}

// p != end with p moved along fields on every pass and end fixed: a walk
// along a list until it meets a node of it (taken to be on the list).
bool chase_until(Walk &w, const Stay &s, const Envs &back, Candidate &out) {
    for (const VarnelNode *moving : {s.small, s.big}) {
        std::string key;
        if (!path_key(moving, key)) continue;
        int k = w.tracked_index(key);
        const VarnelNode *fixed = moving == s.small ? s.big : s.small;
        if (k < 0 || !invariant_expression(w, fixed) || back.empty()) continue;
        bool chased = true;
        for (const Env &env : back) {
            const Sym &v = env.v[k];
            chased = chased && v.kind == Sym::Kind::chase && v.base == k && v.steps > 0;
        }
        if (!chased) continue;
        out.bound = size_bound(w.ev, walked_size(w.ev, name_of(w, key)).hi);
        out.symbolic = true;
        out.assumed = true;
        out.var = name_of(w, key);
        return true;
    }
    return false;
}

// The bound of two comparisons that hold together (i < n && j < m) when
// neither distance shrinks on every path but their sum does: each pass
// moves one of the variables.
bool sum_bound(Walk &w, const Stay &a, const Stay &b, const Envs &back, Candidate &out) {
    const Stay *parts[2] = {&a, &b};
    Lin distance = Lin::of_constant(0);
    Env head = w.identity();
    for (const Stay *s : parts) {
        Sym small0 = eval(w, head, s->small, 0);
        Sym big0 = eval(w, head, s->big, 0);
        if (!small0.is_range() || !big0.is_range() || small0.lo_open || big0.hi_open) return false;
        distance = lin_combine(distance, lin_combine(big0.hi, small0.lo, -1), 1);
    }
    if (!distance.valid || distance.is_constant()) return false;
    bool assumed = false;
    for (const Env &env : back) {
        Lin next = Lin::of_constant(0);
        for (const Stay *s : parts) {
            Env e = env;
            Sym small = eval(w, e, s->small, 0);
            Sym big = eval(w, e, s->big, 0);
            if (!small.is_range() || !big.is_range() || small.lo_open || big.hi_open) return false;
            next = lin_combine(next, lin_combine(big.hi, small.lo, -1), 1);
        }
        if (shrinks(distance, next, false, &assumed) != Progress::linear) return false;
    }
    Bound total = Bound::zero();
    for (const Stay *s : parts) {
        Form range = combine(value_of(w.ev, s->big).hi, value_of(w.ev, s->small).lo, -1);
        total = bound_add(total, range.valid ? size_bound(w.ev, range) : expression_size(w.ev, s->big));
    }
    out.bound = total;
    out.symbolic = !total.is_constant();
    out.assumed = assumed;
    return true;
}

// The bound of a value that stays true: an integer counted down or halved,
// a pointer moved along a list or down a tree, a string walked to its end.
bool truthy_bound(Walk &w, const Stay &s, const Envs &back, Candidate &out) {
    Env head = w.identity();
    const VarnelNode *e = s.value;
    std::string key;
    if (element_walk(w, s, e, !s.assumes_stop, back, out)) return true;
    if (s.while_false) return false;
    // (*d++ = *s++): the value assigned is the one tested.
    if (e->type == NODE_ASSIGNMENT && op_is(e, "=") && !path_key(e->binary.left, key)) e = e->binary.right;
    e = uncast(e);
    // x >> k, x / k: nonzero only while x is.
    double divisor = 0;
    while ((op_is(e, ">>") || op_is(e, "/")) && e->type == NODE_BINARY_OP &&
           constant_value(e->binary.right, &divisor) && divisor >= 1) {
        e = uncast(e->binary.left);
    }
    // A part the parser left out.
    if (e == nullptr) return false;
    std::string pointee;
    // *p followed as a variable of its own (p walks the links of a list).
    bool followed = unary_is(e, "*") && path_key(e, pointee) && w.tracked_index(pointee) >= 0;
    // *p, s[i]: a walk to the end of a string.
    if (dereference(e) && !followed) {
        const VarnelNode *cursor = unary_is(e, "*") ? e->unary.operand : e->subscript.index;
        const VarnelNode *text = unary_is(e, "*") ? e->unary.operand : e->subscript.array;
        if (e->type == NODE_SUBSCRIPT) {
            // p[i] with p moving, i fixed, or s[i] with i moving.
            Env probe = head;
            Sym index = eval(w, probe, e->subscript.index, 0);
            if (index.is_exact() && index.lo.is_constant()) cursor = e->subscript.array;
        }
        if (op_is(cursor, "+") || op_is(cursor, "-")) cursor = cursor->binary.left;  // *(p + 1)
        Sym c0 = eval(w, head, cursor, 0);
        if (!c0.is_exact() || c0.lo.count == 0) return false;
        bool assumed = s.assumes_stop;
        for (const Env &env : back) {
            Env x = env;
            Sym c = eval(w, x, cursor, 0);
            if (!c.is_range() || c.lo_open) return false;
            if (shrinks(lin_scale(c0.lo, -1), lin_scale(c.lo, -1), false, &assumed) != Progress::linear) return false;
        }
        const char *root = root_name(text);
        if (root == nullptr) return false;
        out.bound = size_bound(w.ev, walked_size(w.ev, root).hi);
        out.symbolic = true;
        out.assumed = assumed;
        if (path_key(cursor, key)) out.var = name_of(w, key);
        return true;
    }
    Sym v0 = eval(w, head, e, 0);
    // (q = *p) != NULL: what is tested is *p when that is followed.
    bool named = path_key(e, key) ||
                 (e->type == NODE_ASSIGNMENT && path_key(e->binary.right, key) && w.tracked_index(key) >= 0) ||
                 (e->type == NODE_ASSIGNMENT && path_key(e->binary.left, key)) ||
                 ((unary_is(e, "--") || unary_is(e, "++")) && path_key(e->unary.operand, key));
    if (!named) return false;
    int k = w.tracked_index(key);
    // while (p->next): the end of the list p moves along.
    if (k < 0 && key_root(key).size() != key.size()) {
        key = std::string(key_root(key));
        k = w.tracked_index(key);
    }
    if (k < 0) return false;
    // Given the next item read on every pass (arg = va_arg(ap, char *)):
    // as many passes as there are items.
    bool reads = !back.empty();
    for (const Env &env : back) reads = reads && env.v[k].kind == Sym::Kind::read;
    if (reads) {
        out.bound = size_bound(w.ev, named_value(w.ev, kInput, true).hi);
        out.symbolic = true;
        out.var = name_of(w, key);
        out.items = kInput;
        return true;
    }
    // Moved along fields on every pass.
    bool chased = !back.empty();
    bool forked = false;
    const char *field = nullptr;
    for (const Env &env : back) {
        const Sym &v = env.v[k];
        if (v.kind != Sym::Kind::chase || v.base != k || v.steps == 0) {
            chased = false;
            break;
        }
        forked = forked || v.forked || (field != nullptr && !text_equals(field, v.field));
        field = v.field;
    }
    if (chased) {
        out.bound = size_bound(w.ev, walked_size(w.ev, name_of(w, key)).hi, forked ? 0.0 : 1.0, forked ? 1 : 0);
        out.balanced = forked;
        out.symbolic = true;
        out.var = name_of(w, key);
        if (!forked) out.items = out.var;
        return true;
    }
    // A search from a pointer that moves past what it found:
    // while ((q = strchr(p, c))) p = q + 1, or q = strchr(p, c); if (!q)
    // break; ... p = q + 1 (q's value where the exit tests it).
    const VarnelNode *search = searched_call(s.value);
    Sym found = v0;
    if (s.test != nullptr && search == nullptr) {
        Points points = test_points(w, s, back);
        Sym at = Sym::unknown();
        for (const Env &point : points) {
            Env env = point;
            Sym v = eval(w, env, e, 0);
            at = &point == points.begin() ? v : same_sym(at, v) ? at : Sym::unknown();
        }
        if (at.is_range() && at.hi_open) {
            found = at;
            search = search_assigned(w.loop, key);
        }
    }
    if (found.is_range() && !found.lo_open && found.hi_open && found.lo.count == 1 &&
        found.lo.parts[0].symbol < w.tracked.size()) {
        uint8_t p = found.lo.parts[0].symbol;
        bool assumed = false;
        for (const Env &env : back) {
            const Sym &c = env.v[p];
            if (!c.is_range() || c.lo_open) return false;
            if (shrinks(lin_scale(Lin::of_symbol(p), -1), lin_scale(c.lo, -1), false, &assumed) != Progress::linear) {
                return false;
            }
        }
        out.bound = size_bound(w.ev, walked_size(w.ev, name_of(w, std::string(key_root(w.tracked[p])))).hi);
        out.symbolic = true;
        out.assumed = assumed;
        out.var = name_of(w, w.tracked[p]);
        out.search = search;
        return true;
    }
    // An integer counted down to zero, or divided down.
    if (!v0.is_exact() || v0.lo.coef(static_cast<uint8_t>(k)) == 0) return false;
    Progress worst = Progress::logarithmic;
    bool assumed = false;
    for (const Env &env : back) {
        Env x = env;
        Sym v = eval(w, x, e, 0);
        if (!v.is_range() || v.hi_open) return false;
        Progress p = shrinks(v0.lo, v.hi, false, &assumed);
        if (p == Progress::none) return false;
        if (p == Progress::linear) worst = Progress::linear;
    }
    bool log = worst == Progress::logarithmic;
    Value start = value_of(w.ev, e);
    if (!start.valid()) return false;
    out.bound = size_bound(w.ev, start.hi, log ? 0.0 : 1.0, log ? 1 : 0);
    if (start.hi.count == 0 && !log) {
        out.constant_count = std::fmax(1.0, start.hi.constant);
    } else {
        out.symbolic = true;
    }
    out.assumed = assumed;
    out.var = name_of(w, key);
    return true;
}

// Whether the condition reads input (getchar, fgets, ...): the loop runs
// once for each part of the input.
bool input_call(const VarnelNode *node, int depth = 0) {
    if (node == nullptr || depth > 200) return false;
    if (node->type == NODE_CALL) {
        if (node->call.name != nullptr && reads_input(node->call.name)) return true;
    }
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found) found = input_call(child, depth + 1);
    });
    return found;
}

// The keys the exits read, and those their values come from inside the
// loop, as far as there is room: the variables to follow.
// Counts the writes of key in node that point it at a field (links) and
// notes any other.
void walk_writes(const VarnelNode *node, std::string_view key, int &links, bool &others, int depth) {
    if (node == nullptr || depth > 400 || others) return;
    std::string k;
    if (node->type == NODE_ASSIGNMENT && path_key(node->binary.left, k) && k == key) {
        const VarnelNode *address = uncast(node->binary.right);
        if (op_is(node, "=") && unary_is(address, "&") && address->unary.operand != nullptr &&
            address->unary.operand->type == NODE_MEMBER_ACCESS) {
            links++;
        } else {
            others = true;
        }
    }
    if ((unary_is(node, "++") || unary_is(node, "--") || unary_is(node, "&")) && path_key(node->unary.operand, k) &&
        k == key) {
        others = true;
    }
    if (node->type == NODE_VARIABLE_DECL && node->decl.name != nullptr && key == node->decl.name) others = true;
    for_each_child(node, [&](const VarnelNode *child) { walk_writes(child, key, links, others, depth + 1); });
}

// Whether every write of key in node points it at a field (key =
// &q->next), and there is one.
bool links_only(const VarnelNode *node, std::string_view key, int depth = 0) {
    int links = 0;
    bool others = false;
    walk_writes(node, key, links, others, depth);
    return links > 0 && !others;
}

void choose_tracked(Walk &w, const std::vector<Stay> &stays) {
    std::vector<std::string> wanted;
    for (const Stay &s : stays) {
        collect_reads(s.small, wanted);
        collect_reads(s.big, wanted);
        collect_reads(s.value, wanted);
    }
    for (size_t i = 0; i < wanted.size() && w.tracked.size() < kTracked; i++) {
        if (!w.is_assigned(wanted[i]) || w.tracked_index(wanted[i]) >= 0) continue;
        // A field of a pointer the loop moves is a step along it, not a
        // variable of its own.
        std::string_view root = key_root(wanted[i]);
        bool pointee = wanted[i][0] == '*' && wanted[i].size() == root.size() + 1;
        if (root.size() != wanted[i].size() && w.is_assigned(root) && !(pointee && links_only(w.loop, root))) continue;
        w.tracked.push_back(wanted[i]);
        std::vector<std::string> sources;
        sources_of(w.loop, wanted[i], sources);
        for (std::string &k : sources) add_unique(wanted, std::move(k));
    }
}

// A ranking by list walks, for a loop with no exit that bounds it: when
// every path back to the head moves some pointer along a field (a merge of
// two lists, each branch taking the next node of one) and none puts one
// back or elsewhere, the loop runs at most as often as those lists have
// nodes together, each walk taken to stop at its list's end.
bool ranked_by_walks(Evaluation &ev, const VarnelNode *loop, LoopShape &shape) {
    Walk w(ev, loop);
    collect_writes(w, loop);
    for (const std::string &key : w.assigned) {
        if (w.tracked.size() == kTracked) break;
        if (key_root(key).size() != key.size() || key[0] == '*') continue;
        std::vector<std::string> sources;
        sources_of(loop, key, sources);
        bool along = false;
        for (const std::string &source : sources)
            along = along || (source.size() > key.size() && source.compare(0, key.size() + 2, key + "->") == 0);
        if (along) w.tracked.push_back(key);
    }
    if (w.gave_up || w.tracked.empty()) return false;
    Envs around{w.identity()};
    Envs continues;
    const VarnelNode *condition = loop_condition(loop);
    if (loop->type != NODE_DO_WHILE) eval_all(w, around, condition);
    walk(w, loop_body(loop), around, Targets{nullptr, &continues}, 0);
    merge(w, around, continues);
    if (loop->type == NODE_FOR) eval_all(w, around, loop->for_stmt.update);
    if (loop->type == NODE_DO_WHILE) eval_all(w, around, condition);
    if (w.gave_up || around.empty()) return false;
    std::vector<bool> moved(w.tracked.size(), false);
    for (const Env &env : around) {
        bool moves = false;
        for (size_t k = 0; k < w.tracked.size(); k++) {
            const Sym &v = env.v[k];
            if (v.kind == Sym::Kind::chase && v.base == k && v.steps > 0 && !v.forked) {
                moves = true;
                moved[k] = true;
            } else if (!v.is_exact() || !lin_same(v.lo, Lin::of_symbol(static_cast<uint8_t>(k)))) {
                return false;
            }
        }
        if (!moves) return false;
    }
    Bound total;
    for (size_t k = 0; k < w.tracked.size(); k++) {
        if (!moved[k]) continue;
        const char *name = name_of(w, w.tracked[k]);
        total = bound_add(total, size_bound(ev, walked_size(ev, name).hi));
        if (shape.var == nullptr) shape.var = name;
    }
    shape.iterations = total;
    shape.symbolic = true;
    shape.assumed = true;
    return true;
}

bool better(const Candidate &a, const Candidate &b) {
    int ra = complexity_class_rank(bound_class(a.bound));
    int rb = complexity_class_rank(bound_class(b.bound));
    return ra < rb || (ra == rb && !a.assumed && b.assumed);
}

}  // namespace

LoopShape trip_count(Evaluation &ev, const VarnelNode *loop) {
    LoopShape shape;
    const VarnelNode *condition = loop_condition(loop);
    if (input_call(condition)) {
        shape.iterations = size_bound(ev, named_value(ev, kInput, true).hi);
        shape.symbolic = true;
        return shape;
    }
    Walk w(ev, loop);
    collect_writes(w, loop);
    for (const std::string &label : w.gotos) {
        // A jump back into the loop makes a loop of its own.
        for (const std::string &defined : w.labels) w.gave_up = w.gave_up || defined == label;
    }
    std::vector<Stay> stays;
    exits_of(loop, stays);
    choose_tracked(w, stays);
    for (const Stay &s : stays) {
        if (s.test != nullptr && (w.exit_tests.empty() || w.exit_tests.back() != s.test)) {
            w.exit_tests.push_back(s.test);
            w.exit_paths.emplace_back();
        }
    }
    // One pass: the condition, the body, the step, back to the head.
    Envs around{w.identity()};
    Envs continues;
    if (loop->type != NODE_DO_WHILE) eval_all(w, around, condition);
    walk(w, loop_body(loop), around, Targets{nullptr, &continues}, 0);
    merge(w, around, continues);
    if (loop->type == NODE_FOR) eval_all(w, around, loop->for_stmt.update);
    if (loop->type == NODE_DO_WHILE) eval_all(w, around, condition);
    std::erase_if(around, [&](const Env &env) { return leaves_at_head(w, env, loop, condition); });
    if (!w.gave_up && around.empty()) {
        // No path leads back: the body runs once at most.
        shape.iterations = Bound::constant();
        return shape;
    }
    Candidate best;
    bool found = false;
    for (const Stay &s : stays) {
        if (w.gave_up) break;
        Candidate c;
        bool bounded = s.kind == Stay::Kind::compare ? compare_bound(w, s, around, c) : truthy_bound(w, s, around, c);
        if (!bounded && s.kind == Stay::Kind::compare && s.unequal && !s.equal) {
            Stay flipped = s;
            std::swap(flipped.small, flipped.big);
            bounded = compare_bound(w, flipped, around, c);
        }
        if (bounded && (!found || better(c, best))) {
            best = c;
            found = true;
        }
    }
    for (size_t i = 0; i < stays.size() && !found && !w.gave_up; i++) {
        for (size_t j = i + 1; j < stays.size() && !found; j++) {
            const Stay &a = stays[i];
            const Stay &b = stays[j];
            if (a.kind != Stay::Kind::compare || b.kind != Stay::Kind::compare || a.unequal || b.unequal || a.equal ||
                b.equal) {
                continue;
            }
            found = sum_bound(w, a, b, around, best);
        }
    }
    if (found) {
        shape.iterations = best.bound;
        shape.constant_count = best.constant_count;
        shape.symbolic = best.symbolic && !best.bound.is_constant();
        shape.assumed = best.assumed || ((w.divisor_assumed || w.table_assumed) && !best.bound.is_constant());
        shape.balanced = best.balanced;
        shape.harmonic = best.harmonic;
        shape.var = best.var;
        shape.var_value = best.var_value;
        shape.items = best.items;
        shape.walked = best.walked;
        shape.search = best.search;
        return shape;
    }
    if (!w.gave_up && ranked_by_walks(ev, loop, shape)) return shape;
    shape.unbounded = true;
    shape.iterations = Bound::of_unknown();
    std::vector<std::string> read;
    collect_reads(condition, read);
    for (const std::string &k : read) {
        if (w.is_assigned(k)) {
            shape.var = name_of(w, k);
            break;
        }
    }
    if (shape.var == nullptr && !read.empty()) shape.var = name_of(w, read[0]);
    return shape;
}

}  // namespace varnel::cost
