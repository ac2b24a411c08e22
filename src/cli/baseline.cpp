// Reading an earlier JSON report and comparing the current run with it.
#include "cli/baseline.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace varnel {

namespace {

// A JSON value, as far as the report needs: objects keep their members in
// order (the report's keys are paths and names, not unique field names).
struct Json {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    double value = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::string> keys;

    const Json *member(std::string_view key) const {
        for (size_t i = 0; i < keys.size(); i++) {
            if (keys[i] == key) return &items[i];
        }
        return nullptr;
    }
};

struct Parser {
    std::string_view in;
    size_t at = 0;
    std::string error;
    int depth = 0;

    void space() {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\n' || in[at] == '\t' || in[at] == '\r')) at++;
    }
    bool fail(const char *what) {
        if (error.empty()) error = std::string(what) + " at byte " + std::to_string(at);
        return false;
    }
    bool literal(std::string_view word) {
        if (in.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    }
    bool string(std::string &out) {
        if (at >= in.size() || in[at] != '"') return fail("expected a string");
        at++;
        while (at < in.size() && in[at] != '"') {
            char c = in[at++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= in.size()) return fail("unfinished escape");
            char e = in[at++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (at + 4 > in.size()) return fail("unfinished escape");
                    unsigned code =
                        static_cast<unsigned>(std::strtoul(std::string(in.substr(at, 4)).c_str(), nullptr, 16));
                    at += 4;
                    // UTF-8 of the code point (surrogates are kept as they are).
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xc0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3f));
                    } else {
                        out += static_cast<char>(0xe0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                        out += static_cast<char>(0x80 | (code & 0x3f));
                    }
                    break;
                }
                default: out += e; break;
            }
        }
        if (at >= in.size()) return fail("unfinished string");
        at++;
        return true;
    }
    bool value(Json &out) {
        if (++depth > 64) return fail("nested too deep");
        space();
        if (at >= in.size()) return fail("unexpected end");
        char c = in[at];
        bool ok = true;
        if (c == '{' || c == '[') {
            bool object = c == '{';
            out.kind = object ? Json::object : Json::array;
            at++;
            space();
            if (at < in.size() && in[at] == (object ? '}' : ']')) {
                at++;
            } else {
                for (;;) {
                    if (object) {
                        space();
                        std::string key;
                        if (!string(key)) return false;
                        space();
                        if (at >= in.size() || in[at] != ':') return fail("expected ':'");
                        at++;
                        out.keys.push_back(key);
                    }
                    out.items.emplace_back();
                    if (!value(out.items.back())) return false;
                    space();
                    if (at < in.size() && in[at] == ',') {
                        at++;
                        continue;
                    }
                    if (at < in.size() && in[at] == (object ? '}' : ']')) {
                        at++;
                        break;
                    }
                    return fail("expected ',' or the end of a list");
                }
            }
        } else if (c == '"') {
            out.kind = Json::string;
            ok = string(out.text);
        } else if (literal("true") || literal("false")) {
            out.kind = Json::boolean;
        } else if (literal("null")) {
            out.kind = Json::null;
        } else {
            char *end = nullptr;
            std::string rest(in.substr(at, 64));
            out.value = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str()) return fail("unexpected character");
            out.kind = Json::number;
            at += static_cast<size_t>(end - rest.c_str());
        }
        depth--;
        return ok;
    }
};

ComplexityClass class_named(const std::string &text) {
    for (int c = COMPLEXITY_O_1; c <= COMPLEXITY_UNKNOWN; c++) {
        if (text == complexity_class_to_string(static_cast<ComplexityClass>(c))) return static_cast<ComplexityClass>(c);
    }
    return COMPLEXITY_UNKNOWN;
}

// The path below one of the analysed roots; a file given itself is its
// name.
std::string relative(const std::string &path, const std::vector<std::string> &roots) {
    for (std::string root : roots) {
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
            return path.substr(root.size() + 1);
        }
        if (path == root) {
            size_t slash = path.rfind('/');
            return slash == std::string::npos ? path : path.substr(slash + 1);
        }
    }
    return path;
}

// Whether an earlier path is the same file: equal, or ending in "/rel".
bool same_file(const std::string &earlier, const std::string &rel) {
    if (earlier == rel) return true;
    return earlier.size() > rel.size() && earlier.compare(earlier.size() - rel.size(), rel.size(), rel) == 0 &&
           earlier[earlier.size() - rel.size() - 1] == '/';
}

}  // namespace

bool read_baseline(const std::string &text, std::vector<BaselineFunction> &functions, bool &precise,
                   std::string &error) {
    Parser parser;
    parser.in = text;
    Json root;
    if (!parser.value(root)) {
        error = parser.error;
        return false;
    }
    const Json *files = root.kind == Json::object ? root.member("files") : nullptr;
    if (files == nullptr || files->kind != Json::array) {
        error = "not a Varnel JSON report (no \"files\" list)";
        return false;
    }
    const Json *mode = root.member("mode");
    precise = mode != nullptr && mode->kind == Json::string && mode->text == "precise";
    for (const Json &entry : files->items) {
        for (size_t f = 0; entry.kind == Json::object && f < entry.keys.size(); f++) {
            const Json *list = entry.items[f].member("functions");
            if (list == nullptr || list->kind != Json::array) continue;
            for (const Json &item : list->items) {
                for (size_t k = 0; item.kind == Json::object && k < item.keys.size(); k++) {
                    const Json &data = item.items[k];
                    BaselineFunction fn;
                    fn.path = entry.keys[f];
                    fn.name = item.keys[k];
                    if (const Json *line = data.member("lineno")) fn.line = static_cast<int>(line->value);
                    if (const Json *count = data.member("line_count")) fn.line_count = static_cast<int>(count->value);
                    if (const Json *c = data.member("complexity")) fn.complexity = class_named(c->text);
                    if (const Json *s = data.member("severity")) {
                        fn.severity = s->text == "critical"  ? SEVERITY_CRITICAL
                                      : s->text == "warning" ? SEVERITY_WARNING
                                                             : SEVERITY_INFO;
                    }
                    functions.push_back(fn);
                }
            }
        }
    }
    return true;
}

namespace {

// The baseline's function that the new one is, moved: the same name and
// length in another place; null when there is none.
const BaselineFunction *moved_from(const std::vector<BaselineFunction> &baseline, const FunctionReport *function) {
    for (const BaselineFunction &old : baseline) {
        if (old.name == (function->name != nullptr ? function->name : "") && old.line_count == function->line_count) {
            return &old;
        }
    }
    return nullptr;
}

// Whether a new function's class is that of a call to a function the
// baseline has, at that class or above: cost moved into a wrapper.
bool wraps_known_cost(const std::vector<BaselineFunction> &baseline, const FunctionReport *function,
                      ComplexityClass now) {
    const ComplexityResult *result = function->complexity_result;
    for (size_t i = 0; result != nullptr && i < result->explanation_count; i++) {
        const ComplexityExplanation &e = result->explanations[i];
        std::string_view text = e.description != nullptr ? e.description : "";
        constexpr std::string_view kCall = "Call to '";
        if (text.substr(0, kCall.size()) != kCall || complexity_class_compare(e.complexity, now) < 0) continue;
        size_t end = text.find('\'', kCall.size());
        if (end == std::string_view::npos) continue;
        std::string_view callee = text.substr(kCall.size(), end - kCall.size());
        for (const BaselineFunction &old : baseline) {
            if (old.name == callee && complexity_class_compare(old.complexity, now) >= 0) return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// Calls visit(file, function, old) for every function of the report, old
// being its match in the baseline (null for none): the same name's next
// unused occurrence in the first earlier file whose path agrees.
template <typename Visit>
void match_functions(const std::vector<BaselineFunction> &baseline, const AnalysisReport *report,
                     const std::vector<std::string> &roots, Visit visit) {
    std::vector<bool> used(baseline.size(), false);
    for (size_t f = 0; report != nullptr && f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        std::string rel = relative(file->path != nullptr ? file->path : "", roots);
        std::string earlier;
        for (const BaselineFunction &old : baseline) {
            if (same_file(old.path, rel)) {
                earlier = old.path;
                break;
            }
        }
        for (size_t i = 0; i < file->function_count; i++) {
            const FunctionReport *function = file->functions[i];
            std::string name = function->name != nullptr ? function->name : "";
            const BaselineFunction *old = nullptr;
            for (size_t b = 0; b < baseline.size() && old == nullptr && !earlier.empty(); b++) {
                if (!used[b] && baseline[b].path == earlier && baseline[b].name == name) {
                    used[b] = true;
                    old = &baseline[b];
                }
            }
            visit(file, function, old);
        }
    }
}

ComplexityClass class_now(const FunctionReport *function) {
    return function->complexity_result != nullptr ? function->complexity_result->complexity : COMPLEXITY_UNKNOWN;
}

}  // namespace

std::vector<Regression> find_regressions(const std::vector<BaselineFunction> &baseline, const AnalysisReport *report,
                                         const std::vector<std::string> &roots, ComplexityClass threshold) {
    std::vector<Regression> found;
    match_functions(
        baseline, report, roots,
        [&](const FileReport *file, const FunctionReport *function, const BaselineFunction *old) {
            std::string path = file->path != nullptr ? file->path : "";
            std::string shown = "'" + std::string(function->name != nullptr ? function->name : "") + "'";
            ComplexityClass now = class_now(function);
            if (old == nullptr) {
                if (complexity_class_compare(now, threshold) < 0) return;
                const BaselineFunction *moved = moved_from(baseline, function);
                if (moved != nullptr && complexity_class_compare(now, moved->complexity) <= 0) return;
                if (moved != nullptr) {
                    found.push_back({path, function->start_line,
                                     shown + " got worse: " + complexity_class_to_string(moved->complexity) + " -> " +
                                         complexity_class_to_string(now) + " (moved from " + moved->path + ")"});
                    return;
                }
                if (wraps_known_cost(baseline, function, now)) return;
                found.push_back(
                    {path, function->start_line, "new function " + shown + " is " + complexity_class_to_string(now)});
                return;
            }
            if (complexity_class_compare(now, old->complexity) > 0) {
                found.push_back({path, function->start_line,
                                 shown + " got worse: " + complexity_class_to_string(old->complexity) + " -> " +
                                     complexity_class_to_string(now)});
            } else if (function->severity == SEVERITY_CRITICAL && old->severity != SEVERITY_CRITICAL) {
                found.push_back({path, function->start_line, shown + " is newly critical"});
            }
        });
    return found;
}

std::vector<BaselineState> baseline_states(const std::vector<BaselineFunction> &baseline, const AnalysisReport *report,
                                           const std::vector<std::string> &roots) {
    std::vector<BaselineState> states;
    match_functions(
        baseline, report, roots, [&](const FileReport *, const FunctionReport *function, const BaselineFunction *old) {
            if (old == nullptr) old = moved_from(baseline, function);
            const char *state = old == nullptr                                                        ? "new"
                                : complexity_class_compare(class_now(function), old->complexity) != 0 ? "updated"
                                                                                                      : "unchanged";
            states.push_back({function, state});
        });
    return states;
}

}  // namespace varnel
