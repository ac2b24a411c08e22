// The values of the cost model: linear forms over a function's atoms,
// intervals of them, the sizes they measure and how expressions read as
// values and sizes; the notes and texts of an evaluation.
#include "precise/cost_context.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "syntax/node_table.h"
#include "util/arena.h"
#include "util/growth.h"
#include "util/utf8.h"

namespace varnel::cost {

// a + scale * b, parts kept in atom order.
Form combine(const Form &a, const Form &b, double scale) {
    // Merges the two part lists the way a merge of sorted lists does, so both inputs must already
    // be in ascending atom order, and the result is too. An atom present in both gets a.coef +
    // scale * b.coef. Example: a = 3 + 2x, b = 1 + x + y, scale -1 gives 2 + x - y. An invalid
    // input makes the result invalid.
    if (!a.valid || !b.valid) return Form::invalid();
    Form result;
    result.constant = a.constant + scale * b.constant;
    uint8_t i = 0;
    uint8_t j = 0;
    while (i < a.count || j < b.count) {
        Form::Part part{};
        if (j >= b.count || (i < a.count && a.parts[i].atom < b.parts[j].atom)) {
            part = a.parts[i++];
        } else if (i >= a.count || b.parts[j].atom < a.parts[i].atom) {
            part = Form::Part{b.parts[j].atom, scale * b.parts[j].coef};
            j++;
        } else {
            part = Form::Part{a.parts[i].atom, a.parts[i].coef + scale * b.parts[j].coef};
            i++;
            j++;
        }
        // A part that cancels to nothing takes no slot, so same_form and the size table see x - x
        // as no part at all.
        if (std::fabs(part.coef) < kEpsilon) continue;
        // When more than kParts atoms survive, the whole form becomes invalid rather than losing a
        // part.
        if (result.count == kParts) return Form::invalid();
        result.parts[result.count++] = part;
    }
    return result;
}

// Multiplies the constant and every coefficient by scale; an invalid form comes back unchanged. A
// scale near zero also drops every part, leaving only the scaled constant, so no zero coefficients
// linger.
Form scaled(const Form &a, double scale) {
    if (!a.valid) return a;
    Form result = a;
    result.constant *= scale;
    for (uint8_t i = 0; i < result.count; i++) result.parts[i].coef *= scale;
    if (std::fabs(scale) < kEpsilon) result.count = 0;
    return result;
}

// Compares only the parts, with a 1e-6 tolerance, and ignores the constants and validity; it
// relies on both part lists being in atom order. Example: 2 + n and 7 + n count as the same.
bool same_form(const Form &a, const Form &b) {
    if (a.count != b.count) return false;
    for (uint8_t i = 0; i < a.count; i++) {
        if (a.parts[i].atom != b.parts[i].atom || std::fabs(a.parts[i].coef - b.parts[i].coef) > 1e-6) return false;
    }
    return true;
}

// Interval arithmetic on [lo, hi]. Any positive sign adds the ends pairwise; otherwise it
// subtracts and crosses the ends: [a.lo - b.hi, a.hi - b.lo]. Example: [0, n] minus [1, 2] gives
// [-2, n - 1].
Value value_add(const Value &a, const Value &b, double sign) {
    if (sign > 0) return Value{combine(a.lo, b.lo, 1), combine(a.hi, b.hi, 1)};
    return Value{combine(a.lo, b.hi, -1), combine(a.hi, b.lo, -1)};
}

// A negative factor swaps the ends so lo stays the lower one. Example: [1, n] scaled by -2 gives
// [-2n, -2].
Value value_scale(const Value &a, double scale) {
    if (scale >= 0) return Value{scaled(a.lo, scale), scaled(a.hi, scale)};
    return Value{scaled(a.hi, scale), scaled(a.lo, scale)};
}

// Atoms are matched on both name and kind, so the same name can be both a value atom and a size
// atom. When the table already holds kAtoms atoms, *full is set (if given) and the index of the
// last stored atom is returned, with no new atom added.
uint16_t intern_atom(Function &fn, const char *name, AtomKind kind, bool *full) {
    for (uint8_t i = 0; i < fn.atom_count; i++) {
        if (fn.atoms[i].kind == kind && text_equals(fn.atoms[i].name, name)) return i;
    }
    if (fn.atom_count == kAtoms) {
        if (full != nullptr) *full = true;
        return kAtoms - 1;
    }
    fn.atoms[fn.atom_count] = Atom{name, kind};
    return fn.atom_count++;
}

// Returns -2 for an invalid form, -1 when no part is left or no coefficient is positive (a
// constant for size_bound), and 0 after writing to out. The constant is dropped and the parts
// divided by the largest coefficient magnitude, so 4x + 2y becomes x + 0.5y and 2n - 2m matches n
// - m.
int normal_size(const Form &form, Form *out) {
    if (!form.valid) return -2;
    Form f = form;
    f.constant = 0;
    double largest = 0;
    bool positive = false;
    for (uint8_t i = 0; i < f.count; i++) {
        largest = std::fmax(largest, std::fabs(f.parts[i].coef));
        if (f.parts[i].coef > 0) positive = true;
    }
    if (f.count == 0 || largest < kEpsilon || !positive) return -1;
    *out = scaled(f, 1.0 / largest);
    out->constant = 0;
    return 0;
}

// Returns the index of an equal size already stored, or stores the normalized form as a new one.
// Any negative code from normal_size is passed on. -2 also means the table has reached kSizes, or
// the arena could not grow, which also marks the file failed.
int intern_size(Function &fn, const Form &form) {
    Form f;
    int made = normal_size(form, &f);
    if (made < 0) return made;
    for (uint8_t i = 0; i < fn.size_count; i++) {
        if (same_form(fn.sizes[i], f)) return i;
    }
    if (fn.size_count == kSizes) return -2;
    // Four at first, then twice as many.
    if (!arena_append(fn.file->arena, fn.sizes, fn.size_count, fn.size_capacity, f, size_t{4})) {
        fn.file->failed = true;
        return -2;
    }
    // The append has already raised size_count, so the new size sits at the last index.
    return static_cast<int>(fn.size_count - 1);
}

// Rebuilds a bound with every size index passed through mapped, or through beyond when the index
// is past count. For a power, -1 drops the factor and any other negative makes the term unknown.
// For a growth factor, -2 makes it unknown and the other negatives drop it. A product of the
// renamed factors replaces each term, and the terms are summed again.
Bound rename_sizes(const Bound &bound, const int *mapped, size_t count, int beyond) {
    Bound result;
    result.unknown = bound.unknown;
    for (uint8_t t = 0; t < bound.count; t++) {
        const Term &term = bound.terms[t];
        Bound product = Bound::constant();
        for (uint8_t p = 0; p < term.count; p++) {
            const Power &power = term.powers[p];
            int to = power.size < count ? mapped[power.size] : beyond;
            if (to == -1) continue;
            if (to < 0) {
                product.unknown = true;
                continue;
            }
            // Each kept factor is multiplied in with its new index, keeping its polynomial degree
            // and log power.
            product = bound_multiply(product, Bound::of_size(static_cast<uint16_t>(to), power.poly, power.log));
        }
        if (term.growth != Growth::polynomial) {
            int to = term.growth_size < count ? mapped[term.growth_size] : beyond;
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

// The name of a size, into out: "n", "|s|", "(hi - lo)".
void size_name(const Function &fn, uint16_t size, char *out, size_t room) {
    // An index outside the size table prints as the generic "n".
    if (size >= fn.size_count) {
        std::snprintf(out, room, "n");
        return;
    }
    const Form &f = fn.sizes[size];
    if (room == 0) return;
    out[0] = '\0';
    bool first = true;
    auto put = [&](const char *text) { append_cut(out, room, text); };
    if (f.count > 1) put("(");
    // Pass 0 prints the positive coefficients and pass 1 the negative ones. Example: hi - lo
    // prints "(hi - lo)" whatever the atom order of hi and lo.
    for (int pass = 0; pass < 2; pass++) {
        for (uint8_t i = 0; i < f.count; i++) {
            const Form::Part &p = f.parts[i];
            if ((pass == 0) != (p.coef > 0)) continue;
            const Atom &atom = fn.atoms[p.atom];
            char part[64];
            double magnitude = std::fabs(p.coef);
            // Only the first printed part may have a bare leading "-". Later parts are joined by "
            // - " or " + ", with the coefficient's magnitude printed separately.
            const char *sign = first ? (p.coef < 0 ? "-" : "") : (p.coef < 0 ? " - " : " + ");
            // A size atom prints as |name|, and its coefficient is not shown.
            if (atom.kind == AtomKind::size) {
                std::snprintf(part, sizeof part, "%s|%s|", sign, atom.name);
            } else if (std::fabs(magnitude - 1.0) < 1e-6) {
                std::snprintf(part, sizeof part, "%s%s", sign, atom.name);
            } else {
                // A coefficient other than 1 prints with %g, for example "0.5 count".
                std::snprintf(part, sizeof part, "%s%g %s", sign, magnitude, atom.name);
            }
            put(part);
            first = false;
        }
    }
    if (f.count > 1) put(")");
}

// Only clears every made flag when the table is pointed at a different function, so repeated calls
// for the same function keep what was already made.
void fill_names(const Function &fn, NameTable &table) {
    if (table.fn != &fn) {
        table.fn = &fn;
        for (bool &made : table.made) made = false;
    }
}

// The format attribute lets the compiler check the variadic arguments against the format in
// parameter 5, starting at parameter 6.
Note *add_note(Evaluation &ev, const char *source, ComplexityClass c, int line, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// Returns nullptr and records nothing once kNotes notes exist. Otherwise it fills the next note,
// clears callee for the caller to set, and formats through a 512-byte buffer that is then cut to
// the note's own text field.
Note *add_note(Evaluation &ev, const char *source, ComplexityClass c, int line, const char *format, ...) {
    if (ev.note_count == kNotes) return nullptr;
    Note &note = ev.notes[ev.note_count++];
    note.source = source;
    note.complexity = c;
    note.line = line;
    note.callee = nullptr;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    copy_cut(note.text, sizeof note.text, text);
    return &note;
}

// A fifth and any later warning is dropped without notice.
void add_warning(Evaluation &ev, const char *text) {
    if (ev.warning_count == 4) return;
    copy_cut(ev.warnings[ev.warning_count++], sizeof(Text), text);
}

// Drops the parentheses around a text that is one parenthesised size.
void strip_parentheses(char *text) {
    // Tracks the parenthesis depth. If it returns to zero before the last character, the outer
    // pair does not enclose the whole text. Example: "(a) + (b)" is left alone, and "(a + b)"
    // becomes "a + b".
    size_t length = std::strlen(text);
    if (length < 2 || text[0] != '(' || text[length - 1] != ')') return;
    int depth = 0;
    for (size_t i = 0; i < length; i++) {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        if (depth == 0 && i + 1 < length) return;
    }
    // Shifts the inner length - 2 characters left by one over the opening parenthesis, then ends
    // the text where the closing one was.
    std::memmove(text, text + 1, length - 2);
    text[length - 2] = '\0';
}

// Names are filled for the function under evaluation before printing, and a bound that prints as
// one parenthesised size loses the outer parentheses.
void print_bound(Evaluation &ev, const Bound &bound, char *out, size_t room) {
    fill_names(*ev.fn, ev.names);
    bound_print(bound, ev.names.view(), out, room);
    strip_parentheses(out);
}

// ---- Reading expressions ----------------------------------------------------

bool is_identifier(const VarnelNode *node, const char *name) {
    // A null name matches any identifier that has a name.
    return node != nullptr && node->type == NODE_IDENTIFIER && node->identifier.name != nullptr &&
           (name == nullptr || text_equals(node->identifier.name, name));
}

// Assignments are matched too, so compound operators such as "+=" can be tested through binary.op.
bool op_is(const VarnelNode *node, const char *op) {
    return node != nullptr && (node->type == NODE_BINARY_OP || node->type == NODE_ASSIGNMENT) &&
           text_equals(node->binary.op, op);
}

bool unary_is(const VarnelNode *node, const char *op) {
    return node != nullptr && node->type == NODE_UNARY_OP && text_equals(node->unary.op, op);
}

// Whether the identifier name appears anywhere in node.
bool mentions(const VarnelNode *node, const char *name) {
    if (node == nullptr) return false;
    if (is_identifier(node, name)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) {
        if (!found && mentions(child, name)) found = true;
    });
    return found;
}

// Reads integer literals, negated literals and literals under casts as doubles. Example: (char)-1
// reads as -1. Float literals and names give false, and *value is left as it was.
bool literal_value(const VarnelNode *node, double *value) {
    if (node == nullptr) return false;
    if (node->type == NODE_INT_LITERAL) {
        *value = static_cast<double>(node->int_literal.value);
        return true;
    }
    if (node->type == NODE_UNARY_OP && unary_is(node, "-") && literal_value(node->unary.operand, value)) {
        *value = -*value;
        return true;
    }
    if (node->type == NODE_CAST) return literal_value(node->pair.second, value);
    return false;
}

// The identifier at the root of a member access, subscript or dereference.
const char *root_name(const VarnelNode *node) {
    // Walks left through members, subscripts, unary operands, casts and left operands of binary
    // operators. Example: p->next[i].x and p + i both give "p". It gives null for a call or a
    // literal, or after 32 steps.
    for (int steps = 0; node != nullptr && steps < 32; steps++) {
        switch (node->type) {
            case NODE_IDENTIFIER: return node->identifier.name;
            case NODE_MEMBER_ACCESS: node = node->member.object; break;
            case NODE_SUBSCRIPT: node = node->subscript.array; break;
            case NODE_UNARY_OP: node = node->unary.operand; break;
            case NODE_CAST: node = node->pair.second; break;
            case NODE_BINARY_OP: node = node->binary.left; break;
            default: return nullptr;
        }
    }
    return nullptr;
}

namespace {

// How tightly an operator binds, for printing; 100 for what is not one.
int precedence(const VarnelNode *node) {
    // Assignments and binary nodes without an operator rank 1 and the ternary 2. The table follows
    // C's binary precedence, and an operator not in it also ranks 1.
    if (node != nullptr && node->type == NODE_TERNARY) return 2;
    if (node == nullptr || (node->type != NODE_BINARY_OP && node->type != NODE_ASSIGNMENT)) return 100;
    if (node->type == NODE_ASSIGNMENT || node->binary.op == nullptr) return 1;
    std::string_view op = node->binary.op;
    constexpr std::pair<std::string_view, int> kLevels[] = {
        {"*", 13}, {"/", 13},  {"%", 13}, {"+", 12}, {"-", 12}, {"<<", 11}, {">>", 11}, {"<", 10}, {"<=", 10},
        {">", 10}, {">=", 10}, {"==", 9}, {"!=", 9}, {"&", 8},  {"^", 7},   {"|", 6},   {"&&", 5}, {"||", 4}};
    for (const auto &[text, level] : kLevels) {
        if (op == text) return level;
    }
    return 1;
}

}  // namespace

// A short rendering of an expression for explanations.
void print_expr(const VarnelNode *node, char *out, size_t room, int depth) {
    // Past depth 6 the rendering is empty. Each operand is rendered into a 96-byte buffer, so a
    // long operand is cut before it is combined.
    if (room == 0) return;
    out[0] = '\0';
    if (node == nullptr || depth > 6) return;
    char a[96];
    char b[96];
    switch (node->type) {
        case NODE_IDENTIFIER:
            copy_cut(out, room, node->identifier.name != nullptr ? node->identifier.name : "?");
            return;
        case NODE_INT_LITERAL: format_cut(out, room, "%lld", static_cast<long long>(node->int_literal.value)); return;
        case NODE_CHAR_LITERAL:
            copy_cut(out, room, node->string_literal.value != nullptr ? node->string_literal.value : "'?'");
            return;
        case NODE_STRING_LITERAL: {
            const char *text = node->string_literal.value;
            // String literals longer than 24 characters print as "\"...\"".
            copy_cut(out, room, text != nullptr && std::strlen(text) <= 24 ? text : "\"...\"");
            return;
        }
        // A sizeof prints from the text held in its string_literal value, or as "sizeof(...)" when
        // that is missing or longer than 32.
        case NODE_SIZEOF: {
            const char *text = node->string_literal.value;
            copy_cut(out, room, text != nullptr && std::strlen(text) <= 32 ? text : "sizeof(...)");
            return;
        }
        case NODE_BINARY_OP:
        case NODE_ASSIGNMENT: {
            print_expr(node->binary.left, a, sizeof a, depth + 1);
            print_expr(node->binary.right, b, sizeof b, depth + 1);
            // Operands that bind less tightly than their operator keep
            // their parentheses.
            int own = precedence(node);
            // A left operand is grouped only when it binds less tightly, since these operators
            // group left to right.
            auto grouped_left = [own](const VarnelNode *n) { return precedence(n) < own; };
            // An equal-precedence right operand is also grouped under -, / and %, because a - (b -
            // c) differs from a - b - c.
            auto grouped_right = [own, node](const VarnelNode *n) {
                return precedence(n) < own ||
                       (precedence(n) == own && (op_is(node, "-") || op_is(node, "/") || op_is(node, "%")));
            };
            const char *lo = grouped_left(node->binary.left) ? "(" : "";
            const char *lc = grouped_left(node->binary.left) ? ")" : "";
            const char *ro = grouped_right(node->binary.right) ? "(" : "";
            const char *rc = grouped_right(node->binary.right) ? ")" : "";
            concat_cut(out, room, {lo, a, lc, " ", node->binary.op != nullptr ? node->binary.op : "?", " ", ro, b, rc});
            return;
        }
        case NODE_UNARY_OP: {
            print_expr(node->unary.operand, a, sizeof a, depth + 1);
            const char *op = node->unary.op != nullptr ? node->unary.op : "";
            // Any operator operand is grouped, identifiers and other leaves are not. Example: -(a
            // + b), but -a.
            bool grouped = precedence(node->unary.operand) < 100;
            if (node->unary.postfix) {
                concat_cut(out, room, {grouped ? "(" : "", a, grouped ? ")" : "", op});
            } else {
                concat_cut(out, room, {op, grouped ? "(" : "", a, grouped ? ")" : ""});
            }
            return;
        }
        // Arguments are never shown, only the callee name with "(...)".
        case NODE_CALL: concat_cut(out, room, {node->call.name != nullptr ? node->call.name : "?", "(...)"}); return;
        case NODE_SUBSCRIPT:
            print_expr(node->subscript.array, a, sizeof a, depth + 1);
            print_expr(node->subscript.index, b, sizeof b, depth + 1);
            concat_cut(out, room, {a, "[", b, "]"});
            return;
        case NODE_MEMBER_ACCESS:
            print_expr(node->member.object, a, sizeof a, depth + 1);
            concat_cut(out, room,
                       {a, node->member.dot ? "." : "->", node->member.field != nullptr ? node->member.field : "?"});
            return;
        // Casts are left out of the rendering: only the casted expression is printed.
        case NODE_CAST: print_expr(node->pair.second, out, room, depth + 1); return;
        case NODE_TERNARY: {
            char c[96];
            print_expr(node->ternary.first, a, sizeof a, depth + 1);
            print_expr(node->ternary.second, b, sizeof b, depth + 1);
            print_expr(node->ternary.third, c, sizeof c, depth + 1);
            concat_cut(out, room, {a, " ? ", b, " : ", c});
            return;
        }
        default: copy_cut(out, room, "..."); return;
    }
}

namespace {

// The variable or field of one that node is, casts aside; false for
// anything else.
bool width_shape(const VarnelNode *node, Function::Width &out) {
    while (node != nullptr && node->type == NODE_CAST) node = node->pair.second;
    if (node == nullptr) return false;
    if (node->type == NODE_IDENTIFIER && node->identifier.name != nullptr) {
        out = Function::Width{node->identifier.name, nullptr};
        return true;
    }
    // Only one level of member access on a plain name qualifies, s.f or s->f; p->a->b and a[i].f
    // do not.
    const VarnelNode *object = node->type == NODE_MEMBER_ACCESS ? node->member.object : nullptr;
    if (object != nullptr && object->type == NODE_IDENTIFIER && object->identifier.name != nullptr &&
        node->member.field != nullptr) {
        out = Function::Width{object->identifier.name, node->member.field};
        return true;
    }
    return false;
}

// Two widths match when the roots match and either both have no field or both have the same field.
bool same_width(const Function::Width &a, const Function::Width &b) {
    return text_equals(a.root, b.root) && (a.field == nullptr) == (b.field == nullptr) &&
           (a.field == nullptr || text_equals(a.field, b.field));
}

// What the body does with each variable and field that may be a width.
class WidthSearch {
  public:
    // Marks, for each candidate name or field, whether it is written, used as a step of another
    // variable, or multiplied by something that varies. A declaration initialised from a field
    // links the field and the local as aliases. Depth past 400 stops the walk.
    void walk(const VarnelNode *node, int depth = 0) {
        if (node == nullptr || depth > 400) return;
        Function::Width w{};
        if (node->type == NODE_ASSIGNMENT) {
            const char *op = node->binary.op != nullptr ? node->binary.op : "";
            if (width_shape(node->binary.left, w)) find(w).written = true;
            const VarnelNode *step = nullptr;
            // The step is the right side of += or -=, or c in x = x + c / x = x - c where both
            // sides share a root name.
            if (std::strcmp(op, "+=") == 0 || std::strcmp(op, "-=") == 0) step = node->binary.right;
            const VarnelNode *rhs = node->binary.right;
            if (std::strcmp(op, "=") == 0 && rhs != nullptr && (op_is(rhs, "+") || op_is(rhs, "-")) &&
                root_name(node->binary.left) != nullptr &&
                text_equals(root_name(rhs->binary.left), root_name(node->binary.left))) {
                step = rhs->binary.right;
            }
            // A step through the target's own root is not a stride. Example: p += size marks size
            // as a stride, while n += n marks nothing.
            if (width_shape(step, w) && !text_equals(w.root, root_name(node->binary.left))) find(w).stride = true;
        } else if ((unary_is(node, "++") || unary_is(node, "--") || unary_is(node, "&")) &&
                   width_shape(node->unary.operand, w)) {
            // Increment, decrement and taking the address all count as writes.
            find(w).written = true;
        } else if (op_is(node, "*") && node->type == NODE_BINARY_OP) {
            // Each side of a product that is a width shape becomes a factor when the other side is
            // neither a literal nor a sizeof. Squaring the same width does not count. Example:
            // count * size marks both count and size as factors.
            Function::Width a{}, b{};
            double c = 0;
            bool left = width_shape(node->binary.left, a), right = width_shape(node->binary.right, b);
            // (A product the parser recovered from may lack an operand.)
            bool left_varies = node->binary.left != nullptr && !literal_value(node->binary.left, &c) &&
                               node->binary.left->type != NODE_SIZEOF;
            bool right_varies = node->binary.right != nullptr && !literal_value(node->binary.right, &c) &&
                                node->binary.right->type != NODE_SIZEOF;
            if (left && right_varies && !(right && same_width(a, b))) find(a).factor = true;
            if (right && left_varies && !(left && same_width(a, b))) find(b).factor = true;
        } else if (node->type == NODE_VARIABLE_DECL && node->decl.name != nullptr && width_shape(node->decl.init, w) &&
                   w.field != nullptr) {
            // index_of may append to found_, so indices are taken before any reference is formed.
            // The link goes both ways so keep can merge the flags either way.
            size_t field = index_of(w);
            size_t local = index_of(Function::Width{node->decl.name, nullptr});
            found_[local].alias = static_cast<int>(field);
            found_[field].alias = static_cast<int>(local);
        }
        // Children are walked after the node itself, including the parts of assignments already
        // inspected.
        for_each_child(node, [&](const VarnelNode *child) { walk(child, depth + 1); });
    }

    // The candidates that step a pointer and multiply a count, themselves
    // or through the local that holds the field, and are never written.
    void keep(Function &fn) const {
        // A candidate is kept when, counting its alias's flags too, it both strides and is a
        // factor and is never written. Candidates are kept in first-seen order until kWidths are
        // stored.
        for (const Found &f : found_) {
            const Found *alias = f.alias >= 0 ? &found_[static_cast<size_t>(f.alias)] : nullptr;
            bool stride = f.stride || (alias != nullptr && alias->stride);
            bool factor = f.factor || (alias != nullptr && alias->factor);
            bool written = f.written || (alias != nullptr && alias->written);
            if (stride && factor && !written && fn.width_count < Function::kWidths) {
                fn.widths[fn.width_count++] = f.width;
            }
        }
    }

  private:
    // One candidate with its flags; alias is an index into found_, or -1 when no local holds the
    // field.
    struct Found {
        Function::Width width;
        bool stride = false;
        bool factor = false;
        bool written = false;
        int alias = -1;
    };
    // Candidates in first-seen order, each listed once.
    std::vector<Found> found_;

    // A linear search; an unseen width is appended with all flags clear and no alias.
    size_t index_of(const Function::Width &w) {
        for (size_t i = 0; i < found_.size(); i++) {
            if (same_width(found_[i].width, w)) return i;
        }
        found_.push_back(Found{w});
        return found_.size() - 1;
    }
    Found &find(const Function::Width &w) { return found_[index_of(w)]; }
};

}  // namespace

// Runs at most once per function, guarded by widths_found, so later calls reuse the stored widths.
void find_widths(Function &fn) {
    if (fn.widths_found) return;
    fn.widths_found = true;
    WidthSearch search;
    search.walk(fn.definition->function.body);
    search.keep(fn);
}

// Linear search of the stored widths.
bool is_width_name(const Function &fn, const Function::Width &w) {
    for (uint8_t i = 0; i < fn.width_count; i++) {
        if (same_width(fn.widths[i], w)) return true;
    }
    return false;
}

// Checks width_count first, so functions without widths do no shape matching; casts around the
// node are looked through.
bool is_width(const Function &fn, const VarnelNode *node) {
    Function::Width w{};
    return fn.width_count > 0 && width_shape(node, w) && is_width_name(fn, w);
}

// The sign of each write of var in node: +1 for var++, ++var, var += c,
// var = var + c (c a positive constant), -1 for the same downwards, 0 for
// any other write (an assignment, a declaration, its address taken).
// False when a write is 0 or two writes differ in sign.
bool denotes(const VarnelNode *node, const char *var) {
    // A name starting with '*' stands for a dereference: "*p" matches the node *p, and the node p
    // alone does not.
    if (var != nullptr && var[0] == '*') {
        return unary_is(node, "*") && is_identifier(node->unary.operand, var + 1);
    }
    return is_identifier(node, var);
}

// For a plain name this is mentions. For "*p" only a dereference *p counts, so a bare p elsewhere
// does not. Depth past 400 gives false.
bool mentions_cursor(const VarnelNode *node, const char *cursor, int depth) {
    if (node == nullptr || depth > 400) return false;
    if (cursor[0] != '*') return mentions(node, cursor);
    if (denotes(node, cursor)) return true;
    bool found = false;
    for_each_child(node, [&](const VarnelNode *child) { found = found || mentions_cursor(child, cursor, depth + 1); });
    return found;
}

// Returns the root of the array a cursor indexes (a[i] with cursor i gives "a"), or the cursor
// itself when it is subscripted or dereferenced, including *p++ and *++p. The first match in child
// order wins, and null means none was found.
const char *indexed_by(const VarnelNode *node, const char *cursor, int depth) {
    if (node == nullptr || depth > 400) return nullptr;
    if (node->type == NODE_SUBSCRIPT && mentions_cursor(node->subscript.index, cursor)) {
        return root_name(node->subscript.array);
    }
    if (node->type == NODE_SUBSCRIPT && is_identifier(node->subscript.array, cursor)) return cursor;
    const VarnelNode *operand = unary_is(node, "*") ? node->unary.operand : nullptr;
    // Looks through one unary operator under the dereference, as in *p++.
    if (operand != nullptr && operand->type == NODE_UNARY_OP) operand = operand->unary.operand;  // *p++
    if (is_identifier(operand, cursor)) return cursor;
    const char *found = nullptr;
    for_each_child(node, [&](const VarnelNode *child) {
        if (found == nullptr) found = indexed_by(child, cursor, depth + 1);
    });
    return found;
}

// Returns 1 for a step up, -1 for a step down, 0 for any other write of var, and 2 when node does
// not write var at all. Examples: p = p->next gives 1, i = prev[i - 1] gives -1, i += 4 gives 1,
// and i += k gives 0 for a lowercase k that is not a file constant.
int step_of(const VarnelNode *node, const char *var, const Declarations *constants) {
    double c = 0;
    // A constant (of the file, or a name in capitals as macros are
    // written, or a size) steps by a fixed amount, taken as positive.
    auto fixed = [&](const VarnelNode *n) {
        // Only a literal above zero is fixed. With no constants given, that is the only fixed
        // step, so sizeof and capitalised names then give 0.
        if (literal_value(n, &c)) return c > 0;
        if (constants == nullptr) return false;
        if (n != nullptr && n->type == NODE_SIZEOF) return true;
        if (!is_identifier(n)) return false;
        bool capitals = true;
        // Every character must be an upper-case letter, digit or underscore, as in N_MAX.
        for (const char *p = n->identifier.name; *p != '\0'; p++) {
            capitals = capitals && (std::isupper(static_cast<unsigned char>(*p)) ||
                                    std::isdigit(static_cast<unsigned char>(*p)) || *p == '_');
        }
        return capitals || constants->is_constant(n->identifier.name);
    };
    if ((unary_is(node, "++") || unary_is(node, "--")) && denotes(node->unary.operand, var)) {
        return unary_is(node, "++") ? 1 : -1;
    }
    if (unary_is(node, "&") && denotes(node->unary.operand, var)) return 0;
    if (node->type == NODE_VARIABLE_DECL && text_equals(node->decl.name, var)) return 0;
    // Increments of other names and non-assignments reach here and give 2; only assignments to var
    // go on.
    if (node->type != NODE_ASSIGNMENT || !denotes(node->binary.left, var)) return 2;
    const VarnelNode *rhs = node->binary.right;
    // var = var->next: one node further along a list.
    if (op_is(node, "=") && rhs != nullptr && rhs->type == NODE_MEMBER_ACCESS && !rhs->member.dot &&
        denotes(rhs->member.object, var)) {
        return 1;
    }
    // var = table[var - c]: a table of earlier indices, taken to step down.
    while (rhs != nullptr && rhs->type == NODE_CAST) rhs = rhs->pair.second;
    // Only a literal offset above zero counts: i = prev[i - 1] steps down, while prev[i - k] falls
    // through to 0.
    if (op_is(node, "=") && rhs != nullptr && rhs->type == NODE_SUBSCRIPT && op_is(rhs->subscript.index, "-") &&
        denotes(rhs->subscript.index->binary.left, var) && literal_value(rhs->subscript.index->binary.right, &c) &&
        c > 0) {
        return -1;
    }
    if ((op_is(node, "+=") || op_is(node, "-=")) && fixed(rhs)) return op_is(node, "+=") ? 1 : -1;
    // var = var + c or var = var - c with a fixed c; var = c + var is not matched and gives 0.
    if (op_is(node, "=") && rhs != nullptr && rhs->type == NODE_BINARY_OP && (op_is(rhs, "+") || op_is(rhs, "-")) &&
        denotes(rhs->binary.left, var) && fixed(rhs->binary.right)) {
        return op_is(rhs, "+") ? 1 : -1;
    }
    return 0;
}

// Adds node's step to up, down or other, and continues into its children. The skip subtree and
// anything past depth 400 is not visited. nested is set when var is written below a loop; a loop
// node's own write counts only if in_loop was already true.
void Steps::count(const VarnelNode *node, const char *var, const VarnelNode *skip, bool in_loop, int depth) {
    if (node == nullptr || node == skip || depth > 400) return;
    int step = step_of(node, var, constants);
    up += step == 1;
    down += step == -1;
    other += step == 0;
    nested = nested || (step != 2 && in_loop);
    bool loop = varnel_node_is_loop(node->type);
    for_each_child(node, [&](const VarnelNode *child) { count(child, var, skip, in_loop || loop, depth + 1); });
}

// Counts every part that each_run_part yields into one tally, with the loop node itself not
// counted unless it is a part. The callback returns true each time.
Steps steps_in_run(const VarnelNode *loop, const char *var, const VarnelNode *skip, const Declarations *constants) {
    Steps steps{constants};
    each_run_part(loop, [&](const VarnelNode *part) {
        steps.count(part, var, skip);
        return true;
    });
    return steps;
}

// Flattens a chain of && into its operands. Example: a && b && c gives a, b, c in order. Past
// depth 32, an && is kept as one conjunct.
void conjuncts(const VarnelNode *e, std::vector<const VarnelNode *> &out, int depth) {
    if (e == nullptr) return;
    if (op_is(e, "&&") && depth < 32) {
        conjuncts(e->binary.left, out, depth + 1);
        conjuncts(e->binary.right, out, depth + 1);
        return;
    }
    out.push_back(e);
}

// sign starts at 0 for "none seen yet" and takes the first step found. Any other write or a step
// of the other sign gives false. No constants are passed, so only positive literal steps count,
// and i += N is an other write.
bool steps_one_way(const VarnelNode *node, const char *var, int &sign, int depth) {
    if (node == nullptr || depth > 400) return true;
    int step = step_of(node, var, nullptr);
    if (step != 2) {
        if (step == 0 || (sign != 0 && sign != step)) return false;
        sign = step;
    }
    bool ok = true;
    for_each_child(node, [&](const VarnelNode *child) { ok = ok && steps_one_way(child, var, sign, depth + 1); });
    return ok;
}

// Searches from the newest entry down, so a later entry shadows an earlier one of the same name.
Variable *find_variable(Evaluation &ev, const char *name) {
    for (size_t i = ev.env_count; i-- > 0;) {
        if (text_equals(ev.env[i].name, name)) return &ev.env[i];
    }
    return nullptr;
}

namespace {

// Sets a variable without noting the change for the ifs around.
void write_variable(Evaluation &ev, const char *name, const Value &value) {
    // Overwriting a variable clears item_of and item_frame along with the value. A new name is
    // appended, with room for 64 at first, and if the arena cannot grow the file is marked failed.
    Variable *at = find_variable(ev, name);
    if (at != nullptr) {
        at->value = value;
        at->item_of = nullptr;
        at->item_frame = nullptr;
    } else if (!arena_append(ev.file->arena, ev.env, ev.env_count, ev.env_capacity, Variable{name, value}, 64)) {
        ev.file->failed = true;
    }
}

}  // namespace

// Does nothing outside a branch. Within one, only the first change of each name since change_base
// is recorded, with before and first both holding the value at that moment. It must run before the
// write to capture the old value.
void note_change(Evaluation &ev, const char *name) {
    if (ev.change_base == Evaluation::kNoBranch || name == nullptr) return;
    for (size_t i = ev.change_base; i < ev.change_count; i++) {
        if (text_equals(ev.changes[i].name, name)) return;
    }
    Value now = identifier_value(ev, name);
    if (!arena_append(ev.file->arena, ev.changes, ev.change_count, ev.change_capacity,
                      Evaluation::Change{name, now, now}, size_t{16})) {
        ev.file->failed = true;
    }
}

// A null name is ignored. The change is noted before the write so branch merging knows the earlier
// value.
void set_variable(Evaluation &ev, const char *name, const Value &value) {
    if (name == nullptr) return;
    note_change(ev, name);
    write_variable(ev, name, value);
}

// index, when given, receives the parameter's position; it is untouched when no parameter matches.
const Parameter *parameter_named(const Function &fn, const char *name, size_t *index) {
    if (fn.signature == nullptr || name == nullptr) return nullptr;
    for (size_t i = 0; i < fn.signature->count; i++) {
        const Parameter &p = fn.signature->params[i];
        if (text_equals(p.name, name)) {
            if (index != nullptr) *index = i;
            return &p;
        }
    }
    return nullptr;
}

// A value standing for what the named variable holds when nothing better is
// known about it.
Value named_value(Evaluation &ev, const char *name, bool pointer) {
    // Pointers become size atoms, printed as |name|, and everything else becomes value atoms;
    // interning makes repeated calls for one name share one atom per kind.
    return Value::of(Form::of_atom(intern_atom(*ev.fn, name, pointer ? AtomKind::size : AtomKind::value)));
}

namespace {

// A constant of the file (macro, enumerator, const global): a value the
// model takes as constant. A name in capitals that the file does not
// define is no constant: it may be any size.
bool is_constant_name(Evaluation &ev, const char *name) {
    // Only the first constant read is remembered in constant_name; read_constant then stays true.
    if (ev.file->declarations->is_constant(name)) {
        if (!ev.read_constant) ev.constant_name = name;
        ev.read_constant = true;
        return true;
    }
    return false;
}

}  // namespace

// Checks a width first, then an assigned variable, a parameter, and a file constant, in that
// order, so a width reads as 1 even after an assignment. An unknown name becomes a fresh value
// atom.
Value identifier_value(Evaluation &ev, const char *name) {
    if (is_width_name(*ev.fn, Function::Width{name, nullptr})) return Value::of(Form::of_constant(1));
    if (Variable *v = find_variable(ev, name)) return v->value;
    if (const Parameter *p = parameter_named(*ev.fn, name)) return named_value(ev, p->name, p->pointer);
    if (is_constant_name(ev, name)) return Value::of(Form::of_constant(1));
    return named_value(ev, name, false);
}

// Past depth 24, or when node is null, the value is invalid. Literals, including negated and cast
// ones, come first.
Value value_of(Evaluation &ev, const VarnelNode *node, int depth) {
    if (node == nullptr || depth > 24) return Value::invalid();
    double literal = 0;
    if (literal_value(node, &literal)) return Value::of(Form::of_constant(literal));
    switch (node->type) {
        case NODE_CHAR_LITERAL:
        case NODE_SIZEOF:
        case NODE_STRING_LITERAL:
        // Characters, sizeof, strings and float literals are all taken as the constant 1.
        case NODE_FLOAT_LITERAL: return Value::of(Form::of_constant(1));
        case NODE_IDENTIFIER:
            return node->identifier.name != nullptr ? identifier_value(ev, node->identifier.name) : Value::invalid();
        case NODE_CAST: return value_of(ev, node->pair.second, depth + 1);
        // An assignment's value is its right side.
        case NODE_ASSIGNMENT: return value_of(ev, node->binary.right, depth + 1);
        case NODE_UNARY_OP:
            if (unary_is(node, "-")) return value_scale(value_of(ev, node->unary.operand, depth + 1), -1);
            // ++ and -- give the operand's value, the same for prefix and postfix.
            if (unary_is(node, "++") || unary_is(node, "--") || unary_is(node, "+")) {
                return value_of(ev, node->unary.operand, depth + 1);
            }
            return Value::invalid();
        case NODE_MEMBER_ACCESS: {
            if (is_width(*ev.fn, node)) return Value::of(Form::of_constant(1));
            // A field of a structure: its size stands for the structure's.
            const char *root = root_name(node);
            return root != nullptr ? named_value(ev, root, true) : Value::invalid();
        }
        case NODE_CALL:
            // strlen(s) reads as s, which for a pointer parameter is its size atom |s|.
            if (text_equals(node->call.name, "strlen") && node->call.args.count == 1) {
                return value_of(ev, node->call.args.items[0], depth + 1);
            }
            return Value::invalid();
        case NODE_BINARY_OP: {
            const char *op = node->binary.op != nullptr ? node->binary.op : "";
            Value left = value_of(ev, node->binary.left, depth + 1);
            Value right = value_of(ev, node->binary.right, depth + 1);
            double c = 0;
            bool right_constant = literal_value(node->binary.right, &c);
            if (std::strcmp(op, "+") == 0 || std::strcmp(op, "-") == 0) {
                double sign = op[0] == '+' ? 1 : -1;
                // Pointer arithmetic: p + k leaves k fewer elements ahead.
                auto has_size = [&ev](const Value &v) { return points_into(*ev.fn, v.hi); };
                // If only the left side points into a size, the right side is subtracted for both
                // + and -. Example: s + 3 gives |s| - 3. With two sizes, or none, the plain sum or
                // difference is used.
                if (has_size(left) && !has_size(right)) return value_add(left, right, -1);
                // k + p is read like p + k; k - p falls through to a plain difference.
                if (has_size(right) && !has_size(left) && sign > 0) return value_add(right, left, -1);
                return value_add(left, right, sign);
            }
            if (std::strcmp(op, "*") == 0) {
                double k = 0;
                // A literal on either side scales the other side. Without a literal, the product
                // has a value only when one side is a width, and then that value is the other
                // side's.
                if (right_constant) return value_scale(left, c);
                if (literal_value(node->binary.left, &k)) return value_scale(right, k);
                // A count times the width of an element: the count.
                if (is_width(*ev.fn, node->binary.right)) return left;
                if (is_width(*ev.fn, node->binary.left)) return right;
                return Value::invalid();
            }
            // Division by a nonzero constant scales by 1/c (n / 2 gives 0.5n). Shifts by 0 to 61
            // scale by a power of two (n >> 1 gives 0.5n, n << 3 gives 8n).
            if (std::strcmp(op, "/") == 0 && right_constant && std::fabs(c) > kEpsilon) return value_scale(left, 1 / c);
            if (std::strcmp(op, ">>") == 0 && right_constant && c >= 0 && c < 62) {
                return value_scale(left, std::ldexp(1.0, -static_cast<int>(c)));
            }
            if (std::strcmp(op, "<<") == 0 && right_constant && c >= 0 && c < 62) {
                return value_scale(left, std::ldexp(1.0, static_cast<int>(c)));
            }
            // i % m lies in [0, m.hi], whatever i is.
            if (std::strcmp(op, "%") == 0 && right.valid()) return Value{Form::of_constant(0), right.hi};
            return Value::invalid();
        }
        default: return Value::invalid();
    }
}

// The size measured by the upper end of a value; constant when it has no
// atoms.
Bound size_bound(Evaluation &ev, const Form &form, double poly, uint8_t log) {
    // A form without a positive atom part measures nothing and gives a constant bound. A full
    // table or an invalid form gives an unknown bound.
    int size = intern_size(*ev.fn, form);
    if (size == -1) return Bound::constant();
    if (size < 0) return Bound::of_unknown();
    return Bound::of_size(static_cast<uint16_t>(size), poly, log);
}

// The size of an expression used as a bound or an argument.
Bound expression_size(Evaluation &ev, const VarnelNode *node, int depth) {
    // Uses the value's upper end when the expression has a value, and reads the expression's
    // structure only when it does not. Past depth 16 it gives a constant.
    if (node == nullptr || depth > 16) return Bound::constant();
    Value v = value_of(ev, node);
    if (v.valid()) return size_bound(ev, v.hi);
    if (op_is(node, "*")) {
        Bound left = expression_size(ev, node->binary.left, depth + 1);
        Bound right = expression_size(ev, node->binary.right, depth + 1);
        return bound_multiply(left, right);
    }
    // For /, >> and - only the left side counts; for + both sides are added. Example: (a * b) / 2
    // is bound by a times b.
    if (op_is(node, "/") || op_is(node, ">>") || op_is(node, "-") || op_is(node, "+")) {
        Bound left = expression_size(ev, node->binary.left, depth + 1);
        Bound right = op_is(node, "+") ? expression_size(ev, node->binary.right, depth + 1) : Bound::zero();
        return bound_add(left, right);
    }
    // x % m is bound by the size of m alone.
    if (op_is(node, "%")) return expression_size(ev, node->binary.right, depth + 1);
    if (node->type == NODE_CAST) return expression_size(ev, node->pair.second, depth + 1);
    double base = 0;
    // A shift of any literal by an amount, or pow with a literal base of at least 2, grows
    // exponentially in the exponent.
    bool power = op_is(node, "<<") && literal_value(node->binary.left, &base);
    const VarnelNode *exponent = power ? node->binary.right : nullptr;
    if (node->type == NODE_CALL && text_equals(node->call.name, "pow") && node->call.args.count == 2 &&
        literal_value(node->call.args.items[0], &base)) {
        exponent = node->call.args.items[1];
        power = base >= 2;
    }
    if (power) {
        // 1 << n, pow(2, n): exponential in the size of the exponent.
        Bound e = expression_size(ev, exponent, depth + 1);
        // A constant exponent gives a constant.
        if (e.is_constant()) return Bound::constant();
        Bound result = Bound::constant();
        result.terms[0].growth = Growth::exponential;
        result.terms[0].base = 2;
        // The growth is measured by the first size of the first term only, or by size 0 when the
        // exponent's bound has none.
        result.terms[0].growth_size = e.count > 0 && e.terms[0].count > 0 ? e.terms[0].powers[0].size : 0;
        return result;
    }
    const char *root = root_name(node);
    // Otherwise the root name stands in, as a size atom unless the node is a bare identifier (a[i]
    // or s->len read as |a| or |s|). Without a root, the generic name "n" is used.
    if (root != nullptr) return size_bound(ev, named_value(ev, root, node->type != NODE_IDENTIFIER).hi);
    return size_bound(ev, named_value(ev, "n", false).hi);
}

// ---- Values along branches -------------------------------------------------

bool points_into(const Function &fn, const Form &form) {
    // True when any part of a valid form is a size atom.
    for (uint8_t i = 0; form.valid && i < form.count; i++) {
        if (fn.atoms[form.parts[i].atom].kind == AtomKind::size) return true;
    }
    return false;
}

namespace {

// True only for an interval with no parts and equal constant ends, within kEpsilon.
bool known_constant(const Value &v, double *c) {
    if (!v.valid() || v.lo.count != 0 || v.hi.count != 0 || std::fabs(v.lo.constant - v.hi.constant) > kEpsilon) {
        return false;
    }
    *c = v.lo.constant;
    return true;
}

// What holds of an integer variable of value v where `v op c` does (c a
// constant): v narrowed to the side of c.
Value narrowed_by(Value v, std::string_view op, double c) {
    // Integer comparisons become inclusive. Example: with v = [0, n], v < 10 gives hi 9. !=
    // changes nothing.
    if (op == "<") c -= 1, op = "<=";
    if (op == ">") c += 1, op = ">=";
    bool at_most = op == "<=" || op == "==";
    bool at_least = op == ">=" || op == "==";
    if (at_most && (v.hi.count > 0 || v.hi.constant > c)) v.hi = Form::of_constant(c);
    // A lower end in sizes stays: it keeps the value's relation to them.
    if (at_least && v.lo.count == 0 && v.lo.constant < c) v.lo = Form::of_constant(c);
    return v;
}

// The empty result marks an operator that is not a comparison.
std::string_view negated(std::string_view op) {
    if (op == "<") return ">=";
    if (op == "<=") return ">";
    if (op == ">") return "<=";
    if (op == ">=") return "<";
    if (op == "==") return "!=";
    if (op == "!=") return "==";
    return "";
}

// Used when the name is on the right: 5 < i reads as i > 5. == and != stay as they are.
std::string_view mirrored(std::string_view op) {
    if (op == "<") return ">";
    if (op == "<=") return ">=";
    if (op == ">") return "<";
    if (op == ">=") return "<=";
    return op;
}

// The value of name (now v) on the path where e has truth, as far as e's
// comparisons with constants tell.
Value narrowed(Evaluation &ev, const VarnelNode *e, bool truth, const char *name, const Value &v, int depth = 0) {
    while (e != nullptr && e->type == NODE_CAST) e = e->pair.second;
    // Past depth 16, the value is left unchanged.
    if (e == nullptr || depth > 16) return v;
    // ! flips the truth asked for, so !(i < 5) narrows as i >= 5.
    if (unary_is(e, "!")) return narrowed(ev, e->unary.operand, !truth, name, v, depth + 1);
    if (e->type != NODE_BINARY_OP || e->binary.op == nullptr) return v;
    std::string_view op = e->binary.op;
    if (op == "&&" || op == "||") {
        // && true or || false means both sides hold, so the second narrowing starts from the
        // first. Otherwise either side may hold, and the two results are joined.
        bool both = (op == "&&") == truth;
        Value left = narrowed(ev, e->binary.left, truth, name, v, depth + 1);
        if (both) return narrowed(ev, e->binary.right, truth, name, left, depth + 1);
        // Either side may hold: what either leaves.
        Value right = narrowed(ev, e->binary.right, truth, name, v, depth + 1);
        Value joined = join_values(left, right);
        return joined.valid() ? joined : v;
    }
    if (negated(op).empty()) return v;
    if (!truth) op = negated(op);
    double c = 0;
    // The name must be a bare identifier on one side, and the other side must evaluate to a single
    // constant.
    if (is_identifier(e->binary.left, name) && known_constant(value_of(ev, e->binary.right), &c)) {
        return narrowed_by(v, op, c);
    }
    if (is_identifier(e->binary.right, name) && known_constant(value_of(ev, e->binary.left), &c)) {
        return narrowed_by(v, mirrored(op), c);
    }
    return v;
}

// The integer variables e compares with constants.
void compared(const VarnelNode *e, std::vector<const char *> &out, int depth = 0) {
    while (e != nullptr && e->type == NODE_CAST) e = e->pair.second;
    // Collects the bare identifiers on either side of every binary operator outside && and ||,
    // without duplicates. narrowed later leaves names under non-comparisons unchanged.
    if (e == nullptr || depth > 16) return;
    if (unary_is(e, "!")) return compared(e->unary.operand, out, depth + 1);
    if (e->type != NODE_BINARY_OP) return;
    if (op_is(e, "&&") || op_is(e, "||")) {
        compared(e->binary.left, out, depth + 1);
        compared(e->binary.right, out, depth + 1);
        return;
    }
    for (const VarnelNode *side : {e->binary.left, e->binary.right}) {
        if (!is_identifier(side)) continue;
        bool seen = false;
        for (const char *name : out) seen = seen || text_equals(name, side->identifier.name);
        if (!seen) out.push_back(side->identifier.name);
    }
}

// Narrows the integer variables a condition compares with constants, on
// the path where it has truth.
void refine(Evaluation &ev, const VarnelNode *e, bool truth) {
    // The current frame's variable and any value pointing into a size are left alone. A variable
    // is set, and so noted as a change, only when narrowing moved one of its ends.
    std::vector<const char *> names;
    compared(e, names);
    for (const char *name : names) {
        if (ev.frame != nullptr && text_equals(ev.frame->var, name)) continue;
        Value v = identifier_value(ev, name);
        if (!v.valid() || points_into(*ev.fn, v.hi)) continue;
        Value n = narrowed(ev, e, truth, name, v);
        if (!same_form(n.lo, v.lo) || !same_form(n.hi, v.hi) || n.lo.constant != v.lo.constant ||
            n.hi.constant != v.hi.constant) {
            set_variable(ev, name, n);
        }
    }
}

// An upper end of both forms: the larger constant over the same parts,
// else (for sizes, which are not negative) the sum.
Form upper_of(const Form &a, const Form &b) {
    // Same parts give the larger constant (n + 1 and n + 3 give n + 3). A constant with a form
    // adds the constant's positive part (n and 5 give n + 5). Two different forms are summed (n
    // and m give n + m).
    if (!a.valid || !b.valid) return Form::invalid();
    if (same_form(a, b)) {
        Form f = a;
        f.constant = std::fmax(a.constant, b.constant);
        return f;
    }
    if (a.count == 0 || b.count == 0) {
        Form f = a.count == 0 ? b : a;
        f.constant += std::fmax(0.0, a.count == 0 ? a.constant : b.constant);
        return f;
    }
    return combine(a, b, 1);
}

// Same parts give the smaller constant, and two constants the smaller one; anything else falls
// back to 0.
Form lower_of(const Form &a, const Form &b) {
    if (!a.valid || !b.valid) return Form::invalid();
    if (same_form(a, b)) {
        Form f = a;
        f.constant = std::fmin(a.constant, b.constant);
        return f;
    }
    if (a.count == 0 && b.count == 0) return Form::of_constant(std::fmin(a.constant, b.constant));
    return Form::of_constant(0);
}

}  // namespace

// An invalid side, or an invalid end from the combination, makes the whole join invalid.
Value join_values(const Value &a, const Value &b) {
    if (!a.valid() || !b.valid()) return Value::invalid();
    Value out{lower_of(a.lo, b.lo), upper_of(a.hi, b.hi)};
    return out.valid() ? out : Value::invalid();
}

// The mark holds where this if's changes start and the enclosing branch's start. Changes noted
// from here on belong to this if, and the condition narrows its variables for the first branch.
BranchMark open_branches(Evaluation &ev, const VarnelNode *condition) {
    BranchMark mark{ev.change_count, ev.change_base};
    ev.change_base = mark.base;
    refine(ev, condition, true);
    return mark;
}

// For each variable the first branch changed, its result is stored in first and the value before
// the if is restored, before the condition is narrowed the other way. The restore uses
// write_variable, so it records no new change.
void next_branch(Evaluation &ev, BranchMark mark, const VarnelNode *condition) {
    for (size_t i = mark.base; i < ev.change_count; i++) {
        Evaluation::Change &c = ev.changes[i];
        c.first = identifier_value(ev, c.name);
        write_variable(ev, c.name, c.before);
    }
    refine(ev, condition, false);
}

// Merges each changed variable. If only the first branch leaves, the second's value is taken; if
// only the second leaves, the first's; otherwise the two are joined. A failed join leaves a fresh
// atom for the name.
void close_branches(Evaluation &ev, BranchMark mark, bool first_leaves, bool second_leaves) {
    size_t kept = mark.base;
    for (size_t i = mark.base; i < ev.change_count; i++) {
        Evaluation::Change c = ev.changes[i];
        Value second = identifier_value(ev, c.name);
        Value after = first_leaves && !second_leaves   ? second
                      : second_leaves && !first_leaves ? c.first
                                                       : join_values(c.first, second);
        if (!after.valid()) {
            after = named_value(ev, c.name, points_into(*ev.fn, c.first.hi) || points_into(*ev.fn, second.hi));
        }
        write_variable(ev, c.name, after);
        // The if changed it: so did the branch of the if around, if it had
        // not noted that yet.
        bool noted = false;
        // Looks for the name among the enclosing branch's own records, from its start to where
        // this if began.
        for (size_t j = mark.outer; mark.outer != Evaluation::kNoBranch && j < mark.base && !noted; j++) {
            noted = text_equals(ev.changes[j].name, c.name);
        }
        // Not noted there means the name was not set in the enclosing branch before this if, so
        // c.before is also its value at that branch's start. Kept records are compacted from
        // mark.base, and the rest are dropped when change_count is cut.
        if (mark.outer != Evaluation::kNoBranch && !noted)
            ev.changes[kept++] = Evaluation::Change{c.name, c.before, c.before};
    }
    // The if's own records end here, and later changes go back to the enclosing branch, or to
    // none.
    ev.change_count = kept;
    ev.change_base = mark.outer;
}

}  // namespace varnel::cost
