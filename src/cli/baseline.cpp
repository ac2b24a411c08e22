// Reading an earlier JSON report and comparing the current run with it.
#include "cli/baseline.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace varnel {

namespace {

// A reader that walks a JSON text once and keeps only what the caller
// takes: values it is not asked for are checked and skipped, so that the
// memory a report takes is that of the functions kept, not of its text.
struct Reader {
    std::string_view in;
    size_t at = 0;
    std::string error;
    int depth = 0;

    void space() {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\n' || in[at] == '\t' || in[at] == '\r')) at++;
    }
    bool fail(const std::string &what) {
        if (error.empty()) error = what + " at byte " + std::to_string(at);
        return false;
    }
    // A report that reads as JSON but holds what no report holds.
    bool refuse(const std::string &what) {
        if (error.empty()) error = what;
        return false;
    }
    bool literal(std::string_view word) {
        if (in.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    }
    char next() {
        space();
        return at < in.size() ? in[at] : '\0';
    }
    bool string(std::string &out) {
        if (next() != '"') return fail("expected a string");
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
    // A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(double &out) {
        space();
        size_t start = at;
        auto digits = [&] {
            size_t first = at;
            while (at < in.size() && in[at] >= '0' && in[at] <= '9') at++;
            return at > first;
        };
        if (at < in.size() && in[at] == '-') at++;
        if (at < in.size() && in[at] == '0') {
            at++;
        } else if (!digits()) {
            at = start;
            return fail("unexpected character");
        }
        if (at < in.size() && in[at] == '.') {
            at++;
            if (!digits()) return fail("expected a digit");
        }
        if (at < in.size() && (in[at] == 'e' || in[at] == 'E')) {
            at++;
            if (at < in.size() && (in[at] == '+' || in[at] == '-')) at++;
            if (!digits()) return fail("expected a digit");
        }
        out = std::strtod(std::string(in.substr(start, at - start)).c_str(), nullptr);
        return true;
    }
    // The members of an object: member(key) reads or skips each value.
    template <typename Member>
    bool object(Member member) {
        if (next() != '{') return fail("expected an object");
        if (++depth > 64) return fail("nested too deep");
        at++;
        if (next() == '}') {
            at++;
        } else {
            for (;;) {
                std::string key;
                if (!string(key)) return false;
                if (next() != ':') return fail("expected ':'");
                at++;
                if (!member(key)) return false;
                char c = next();
                at++;
                if (c == ',') continue;
                if (c == '}') break;
                at--;
                return fail("expected ',' or the end of a list");
            }
        }
        depth--;
        return true;
    }
    // The items of an array: item() reads or skips each one.
    template <typename Item>
    bool array(Item item) {
        if (next() != '[') return fail("expected a list");
        if (++depth > 64) return fail("nested too deep");
        at++;
        if (next() == ']') {
            at++;
        } else {
            for (;;) {
                if (!item()) return false;
                char c = next();
                at++;
                if (c == ',') continue;
                if (c == ']') break;
                at--;
                return fail("expected ',' or the end of a list");
            }
        }
        depth--;
        return true;
    }
    // Any value, checked and dropped.
    bool skip() {
        char c = next();
        if (c == '\0') return fail("unexpected end");
        if (c == '{') return object([&](const std::string &) { return skip(); });
        if (c == '[') return array([&] { return skip(); });
        if (c == '"') {
            std::string dropped;
            return string(dropped);
        }
        if (literal("true") || literal("false") || literal("null")) return true;
        double dropped = 0;
        return number(dropped);
    }
};

// The class a report's text names; false for a text that names none.
bool class_named(const std::string &text, ComplexityClass &out) {
    for (int c = COMPLEXITY_O_1; c <= COMPLEXITY_UNKNOWN; c++) {
        if (text == complexity_class_to_string(static_cast<ComplexityClass>(c))) {
            out = static_cast<ComplexityClass>(c);
            return true;
        }
    }
    return false;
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

}  // namespace

namespace {

// A function's entry of the report: its line, length, class and severity,
// each taken from the first member of its name. A class is required and
// must be one the report writes; a line or length must be a whole number
// an int holds.
bool read_function(Reader &reader, const std::string &path, const std::string &name,
                   std::vector<BaselineFunction> &functions) {
    BaselineFunction fn;
    fn.path = path;
    fn.name = name;
    bool have_line = false, have_count = false, have_class = false, have_severity = false;
    std::string where = "the function '" + name + "' of '" + path + "'";
    auto whole = [&](const std::string &key, int &out, bool &have) {
        double value = 0;
        if (reader.next() != '-' && (reader.next() < '0' || reader.next() > '9')) return reader.skip();
        if (!reader.number(value)) return false;
        if (have) return true;
        have = true;
        if (!(value >= 0 && value <= static_cast<double>(INT_MAX)) ||
            value != static_cast<double>(static_cast<int>(value))) {
            return reader.refuse(where + " has a \"" + key + "\" that is no whole number from 0 to " +
                                 std::to_string(INT_MAX));
        }
        out = static_cast<int>(value);
        return true;
    };
    bool read = reader.object([&](const std::string &key) {
        if (key == "lineno") return whole(key, fn.line, have_line);
        if (key == "line_count") return whole(key, fn.line_count, have_count);
        if ((key == "complexity" || key == "severity") && reader.next() == '"') {
            std::string text;
            if (!reader.string(text)) return false;
            if (key == "severity" && !have_severity) {
                have_severity = true;
                fn.severity = text == "critical"  ? SEVERITY_CRITICAL
                              : text == "warning" ? SEVERITY_WARNING
                                                  : SEVERITY_INFO;
            } else if (key == "complexity" && !have_class) {
                have_class = true;
                if (!class_named(text, fn.complexity)) {
                    return reader.refuse(where + " has the complexity \"" + text + "\", which is no class");
                }
            }
            return true;
        }
        if (key == "complexity" && !have_class) return reader.refuse(where + " has a complexity that is not a text");
        return reader.skip();
    });
    if (!read) return false;
    if (!have_class) return reader.refuse(where + " has no complexity");
    functions.push_back(std::move(fn));
    return true;
}

}  // namespace

bool read_baseline(std::string_view text, std::vector<BaselineFunction> &functions, bool &precise, std::string &error) {
    Reader reader;
    reader.in = text;
    bool have_files = false, have_mode = false;
    precise = false;
    // {"files": [{path: {"functions": [{name: {...}}, ...]}}, ...], "mode": ...}
    auto file = [&](const std::string &path) {
        if (reader.next() != '{') return reader.skip();
        return reader.object([&](const std::string &key) {
            if (key != "functions" || reader.next() != '[') return reader.skip();
            return reader.array([&] {
                if (reader.next() != '{') return reader.skip();
                return reader.object(
                    [&](const std::string &name) { return read_function(reader, path, name, functions); });
            });
        });
    };
    auto member = [&](const std::string &key) {
        if (key == "files" && !have_files && reader.next() == '[') {
            have_files = true;
            return reader.array([&] { return reader.next() == '{' ? reader.object(file) : reader.skip(); });
        }
        if (key == "mode" && !have_mode && reader.next() == '"') {
            have_mode = true;
            std::string mode;
            if (!reader.string(mode)) return false;
            precise = mode == "precise";
            return true;
        }
        return reader.skip();
    };
    bool read = reader.next() == '{' ? reader.object(member) : reader.skip();
    if (read && reader.next() != '\0') read = reader.fail("text after the report");
    if (!read) {
        error = reader.error;
        return false;
    }
    if (!have_files) {
        error = "not a Varnel JSON report (no \"files\" list)";
        return false;
    }
    return true;
}

namespace {

// The baseline looked up by what the comparison asks: a file by the end of
// its path, a file's functions of one name in order, a function by name
// and length, and the costliest class of a name. Built once, so that the
// comparison is linear in the two reports.
class BaselineIndex {
  public:
    explicit BaselineIndex(const std::vector<BaselineFunction> &baseline) : baseline_(baseline) {
        for (size_t i = 0; i < baseline.size(); i++) {
            const BaselineFunction &old = baseline[i];
            if (seen_paths_.insert(old.path).second) {
                // The path itself and what follows each '/' in it.
                by_suffix_.emplace(old.path, &old.path);
                for (size_t slash = old.path.find('/'); slash != std::string::npos;
                     slash = old.path.find('/', slash + 1)) {
                    by_suffix_.emplace(old.path.substr(slash + 1), &old.path);
                }
            }
            in_file_[key(old.path, old.name)].items.push_back(i);
            by_shape_.emplace(key(old.name, std::to_string(old.line_count)), i);
            auto [at, added] = costliest_.emplace(old.name, old.complexity);
            if (!added && complexity_class_compare(old.complexity, at->second) > 0) at->second = old.complexity;
        }
    }

    // The first earlier file's path that is rel or ends in "/rel"; null for
    // none.
    const std::string *earlier_path(const std::string &rel) const {
        auto at = by_suffix_.find(rel);
        return at != by_suffix_.end() ? at->second : nullptr;
    }

    // The next function of this name in this file not taken yet.
    const BaselineFunction *take(const std::string &path, const std::string &name) {
        auto at = in_file_.find(key(path, name));
        if (at == in_file_.end() || at->second.next == at->second.items.size()) return nullptr;
        return &baseline_[at->second.items[at->second.next++]];
    }

    // The baseline's function that the new one is, moved: the same name
    // and length in another place; null when there is none.
    const BaselineFunction *moved_from(const FunctionReport *function) const {
        auto at =
            by_shape_.find(key(function->name != nullptr ? function->name : "", std::to_string(function->line_count)));
        return at != by_shape_.end() ? &baseline_[at->second] : nullptr;
    }

    // Whether a function of this name has this class or a costlier one.
    bool costs_at_least(std::string_view name, ComplexityClass c) const {
        auto at = costliest_.find(std::string(name));
        return at != costliest_.end() && complexity_class_compare(at->second, c) >= 0;
    }

  private:
    struct Queue {
        std::vector<size_t> items;
        size_t next = 0;
    };
    static std::string key(const std::string &a, const std::string &b) { return a + '\0' + b; }

    const std::vector<BaselineFunction> &baseline_;
    std::unordered_set<std::string> seen_paths_;
    std::unordered_map<std::string, const std::string *> by_suffix_;
    std::unordered_map<std::string, Queue> in_file_;
    std::unordered_map<std::string, size_t> by_shape_;
    std::unordered_map<std::string, ComplexityClass> costliest_;
};

// Whether a new function's class is that of a call to a function the
// baseline has, at that class or above: cost moved into a wrapper.
bool wraps_known_cost(const BaselineIndex &index, const FunctionReport *function, ComplexityClass now) {
    const ComplexityResult *result = function->complexity_result;
    for (size_t i = 0; result != nullptr && i < result->explanation_count; i++) {
        const ComplexityExplanation &e = result->explanations[i];
        std::string_view text = e.description != nullptr ? e.description : "";
        constexpr std::string_view kCall = "Call to '";
        if (text.substr(0, kCall.size()) != kCall || complexity_class_compare(e.complexity, now) < 0) continue;
        size_t end = text.find('\'', kCall.size());
        if (end == std::string_view::npos) continue;
        if (index.costs_at_least(text.substr(kCall.size(), end - kCall.size()), now)) return true;
    }
    return false;
}

// Calls visit(file, function, old) for every function of the report, old
// being its match in the baseline (null for none): the same name's next
// unused occurrence in the first earlier file whose path agrees.
template <typename Visit>
void match_functions(BaselineIndex &index, const AnalysisReport *report, const std::vector<std::string> &roots,
                     Visit visit) {
    for (size_t f = 0; report != nullptr && f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        const std::string *earlier = index.earlier_path(relative(file->path != nullptr ? file->path : "", roots));
        for (size_t i = 0; i < file->function_count; i++) {
            const FunctionReport *function = file->functions[i];
            const BaselineFunction *old =
                earlier != nullptr ? index.take(*earlier, function->name != nullptr ? function->name : "") : nullptr;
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
    BaselineIndex index(baseline);
    match_functions(
        index, report, roots, [&](const FileReport *file, const FunctionReport *function, const BaselineFunction *old) {
            std::string path = file->path != nullptr ? file->path : "";
            std::string shown = "'" + std::string(function->name != nullptr ? function->name : "") + "'";
            ComplexityClass now = class_now(function);
            if (old == nullptr) {
                if (complexity_class_compare(now, threshold) < 0) return;
                const BaselineFunction *moved = index.moved_from(function);
                if (moved != nullptr && complexity_class_compare(now, moved->complexity) <= 0) return;
                if (moved != nullptr) {
                    found.push_back({path, function->start_line,
                                     shown + " got worse: " + complexity_class_to_string(moved->complexity) + " -> " +
                                         complexity_class_to_string(now) + " (moved from " + moved->path + ")"});
                    return;
                }
                if (wraps_known_cost(index, function, now)) return;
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
    BaselineIndex index(baseline);
    match_functions(
        index, report, roots, [&](const FileReport *, const FunctionReport *function, const BaselineFunction *old) {
            if (old == nullptr) old = index.moved_from(function);
            const char *state = old == nullptr                                                        ? "new"
                                : complexity_class_compare(class_now(function), old->complexity) != 0 ? "updated"
                                                                                                      : "unchanged";
            states.push_back({function, state});
        });
    return states;
}

}  // namespace varnel
