// The full HTML page: what the basic page shows, with a way into it. Under
// the summary come a chart of the classes, the worst functions in a table
// (each row links to its box), and an index of the files with their class
// mix; every box also lists its explanations and dead-code findings, and
// long lists fold. Ids are made from paths and names, so a link to a
// function stays valid from one run to the next. A box links to its file
// (relative to the page) with its path and line, shows the lines of its
// hottest loop, and the table names the calls an inherited cost comes
// through.
#include "report/html_full_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/findings.h"
#include "report/html_markup.h"
#include "report/locations.h"
#include "util/arena.h"
#include "util/growth.h"
#include "util/hashmap.h"

namespace {

using namespace varnel::html;

constexpr const char *kExtraStyle[] = {
    "nav.toc { font-size: 14px; }",
    "nav.toc a { margin-right: 15px; color: #1a73e8; }",
    ".chart text { font-size: 12px; fill: #333; }",
    "table.list { width: 100%; border-collapse: collapse; font-size: 13px; }",
    "table.list th, table.list td { text-align: left; padding: 4px 6px; border-bottom: 1px solid #eee; }",
    "table.list th { background: #f8f9fa; cursor: pointer; user-select: none; white-space: nowrap; }",
    "table.list td.num, table.list th.num { text-align: right; }",
    "table.list .complexity { margin-left: 0; }",
    "th[aria-sort=ascending]::after { content: ' \\25b2'; }",
    "th[aria-sort=descending]::after { content: ' \\25bc'; }",
    ".scroll { max-height: 480px; overflow-y: auto; }",
    "table.list thead th { position: sticky; top: 0; }",
    ".filters { margin: 10px 0; font-size: 13px; }",
    ".filters label { margin-right: 15px; }",
    ".note { font-size: 12px; color: #666; }",
    "svg.mix { vertical-align: middle; background: #eee; }",
    "details > summary { cursor: pointer; color: #1a73e8; font-size: 13px; margin: 6px 0; }",
    ".function > p { margin: 6px 0 0; font-size: 13px; color: #555; }",
    ".dead { color: #666; }",
    ".error { color: #d93025; }",
    ".function:target { outline: 2px solid #1a73e8; }",
    ".function { font-size: 12px; color: #555; }",
    ".function.info { border-left-color: #1a73e8; background: #e8f0fe; }",
    ".function.warning { border-left-color: #f9ab00; background: #fef7e0; }",
    ".function.critical { border-left-color: #d93025; background: #fce8e6; }",
    ".function > b { font-size: 16px; color: #333; font-family: 'Courier New', monospace; }",
    ".function > a { margin: 0 4px 0 10px; }",
    ".complexity.low { background: #1a73e8; color: white; }",
    ".complexity.mid { background: #f9ab00; color: white; }",
    ".complexity.high { background: #d93025; color: white; }",
    "pre.snippet { margin: 6px 0 0; padding: 4px 8px; background: #fff; font-size: 12px; overflow-x: auto; }",
    ".path { font-size: 12px; }",
    "@media print {",
    "  body { background: white; padding: 0; }",
    "  .summary { box-shadow: none; padding: 0; }",
    "  nav.toc, .filters, #files, .file-section { display: none; }",
    "  .path a { color: inherit; }",
    "  .scroll { max-height: none; overflow: visible; }",
    "  table.list { font-size: 10px; }",
    "  a { color: inherit; text-decoration: none; }",
    "}",
};

// Sorts the tables by a click on a heading (by a cell's data-k, else its
// text, with the numbers in a text compared as numbers; numbers and ranks
// first from the largest; ties keep the order), filters the table of worst
// functions, opens the folds around the element a link leads to (a
// fragment that is no valid escape leads nowhere), and finds any function
// of the page by its name or file (opening its folds).
constexpr const char *kScript[] = {
    "(function () {",
    "  function key(row, column, numeric) {",
    "    var cell = row.cells[column], k = cell.getAttribute('data-k');",
    "    if (k !== null) return Number(k);",
    "    return numeric ? Number(cell.textContent) : cell.textContent.toLowerCase();",
    "  }",
    "  Array.prototype.forEach.call(document.querySelectorAll('table.list'), function (table) {",
    "    var body = table.tBodies[0], rows = Array.prototype.slice.call(body.rows);",
    "    rows.forEach(function (row, i) { row.order = i; });",
    "    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (th, column) {",
    "      th.addEventListener('click', function () {",
    "        var numeric = th.classList.contains('num') || th.classList.contains('rank');",
    "        var current = th.getAttribute('aria-sort');",
    "        var down = current ? current === 'ascending' : numeric;",
    "        Array.prototype.forEach.call(table.tHead.rows[0].cells, function (h) {",
    "          h.removeAttribute('aria-sort');",
    "        });",
    "        th.setAttribute('aria-sort', down ? 'descending' : 'ascending');",
    "        rows.sort(function (a, b) {",
    "          var x = key(a, column, numeric), y = key(b, column, numeric);",
    "          var c = numeric ? x - y : x.localeCompare(y, undefined, {numeric: true});",
    "          if (c !== 0) return down ? -c : c;",
    "          return a.order - b.order;",
    "        });",
    "        rows.forEach(function (row) { body.appendChild(row); });",
    "      });",
    "    });",
    "  });",
    "  var table = document.getElementById('hotspot-table');",
    "  var severity = document.getElementById('hotspot-severity');",
    "  var text = document.getElementById('hotspot-text');",
    "  function filter() {",
    "    var least = Number(severity.value), wanted = text.value.toLowerCase();",
    "    Array.prototype.forEach.call(table.tBodies[0].rows, function (row) {",
    "      row.hidden = Number(row.getAttribute('data-s')) < least ||",
    "        (wanted !== '' && row.textContent.toLowerCase().indexOf(wanted) < 0);",
    "    });",
    "  }",
    "  if (table && severity && text) {",
    "    severity.addEventListener('change', filter);",
    "    text.addEventListener('input', filter);",
    "    filter();",
    "  }",
    "  function reveal() {",
    "    var id;",
    "    try { id = decodeURIComponent(location.hash.slice(1)); } catch (e) { id = ''; }",
    "    var target = id ? document.getElementById(id) : null;",
    "    for (var node = target; node; node = node.parentElement) if (node.tagName === 'DETAILS') node.open = true;",
    "    if (target) target.scrollIntoView();",
    "  }",
    "  window.addEventListener('hashchange', reveal);",
    "  reveal();",
    "  var any = document.getElementById('function-text');",
    "  if (any) any.addEventListener('input', function () {",
    "    var wanted = any.value.toLowerCase();",
    "    Array.prototype.forEach.call(document.querySelectorAll('div.function'), function (box) {",
    "      var section = box.closest('.file-section'), name = box.querySelector('b');",
    "      var header = section ? section.querySelector('.file-header') : null;",
    "      var text = ((name ? name.textContent : '') + ' ' + (header ? header.textContent : '')).toLowerCase();",
    "      var hit = wanted === '' || text.indexOf(wanted) >= 0;",
    "      box.hidden = !hit;",
    "      if (hit && wanted !== '') {",
    "        for (var node = box; node; node = node.parentElement) if (node.tagName === 'DETAILS') node.open = true;",
    "      }",
    "    });",
    "  });",
    "})();",
};

// The ids of the page's own parts, which no file or function may take.
constexpr const char *kPageIds[] = {"hotspots", "hotspot-severity", "hotspot-text", "hotspot-table", "classes",
                                    "files",    "function-text"};

constexpr int kClassCount = COMPLEXITY_UNKNOWN + 1;
constexpr const char *kSeverityWords[] = {"info", "warning", "critical"};

int severity_rank(Severity severity) {
    return severity == SEVERITY_CRITICAL ? 2 : severity == SEVERITY_WARNING ? 1 : 0;
}

bool keeps(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '/' || c == '-';
}

void release_map(HashMap *map) { hashmap_free(map, nullptr); }

// Where a function stands in the report; next: the next of its name
// (-1 for none).
struct Place {
    size_t file;
    size_t function;
    long next;
};

// The functions of one name, first and last.
struct Named {
    long first;
    long last;
};

// What the page needs of a file: its ids and its counts.
struct FileView {
    const char *id;
    // The link to the file from the page's folder.
    const char *href;
    const char **function_ids;
    int classes[kClassCount];
    int critical;
    int warning;
    int issues;
    ComplexityClass worst;
};

struct Hotspot {
    size_t file;
    size_t function;
    int rank;
    int severity;
    int lines;
    // The class is derived (not Unknown) and rests on at most one
    // assumption (confidence 0.75 and above): such answers come first.
    bool firm;
    double confidence;
};

// The page's ids and what it counted, all in one arena.
class PageView {
  public:
    // False when memory runs out.
    bool build(const AnalysisReport *report, const FormatOptions *options) {
        if (claimed_ == nullptr) return false;
        folder_ = page_folder(options);
        for (const char *id : kPageIds) {
            if (claim(id) == nullptr) return false;
        }
        files_ = static_cast<FileView *>(arena_.allocate(report->file_count * sizeof(FileView)));
        if (files_ == nullptr && report->file_count > 0) return false;
        size_t total = static_cast<size_t>(analysis_total_functions(report));
        places_ = static_cast<Place *>(arena_.allocate(total * sizeof(Place) + 1));
        if (names_ == nullptr || in_file_ == nullptr || places_ == nullptr) return false;
        for (size_t f = 0; f < report->file_count; f++) {
            if (!view_file(report->files[f], f, files_[f])) return false;
        }
        return true;
    }

    const FileView &file(size_t index) const { return files_[index]; }

    // The function called name that a call from the file at index reaches:
    // the file's own, else the one of that name; null when there is none
    // or several.
    const Place *callee(const char *name, size_t from) const {
        const auto *named = static_cast<const Named *>(hashmap_get(names_.get(), name));
        if (named == nullptr) return nullptr;
        std::string key = in_file_key(name, from);
        const auto *own = static_cast<const long *>(hashmap_get(in_file_.get(), key.c_str()));
        if (own != nullptr) return &places_[*own];
        return named->first == named->last ? &places_[named->first] : nullptr;
    }

  private:
    // text with every byte outside letters, digits and "._/-" made '_', then
    // ":2", ":3", ... when the id is taken; null when memory runs out. Each
    // repeated base keeps its next number, so repeats cost no more than the
    // first.
    const char *claim(const char *text) {
        size_t length = text != nullptr ? std::strlen(text) : 0;
        constexpr size_t kSuffix = 24;
        auto *id = static_cast<char *>(arena_.allocate(length + kSuffix));
        if (id == nullptr) return nullptr;
        for (size_t i = 0; i < length; i++) id[i] = keeps(text[i]) ? text[i] : '_';
        size_t end = length;
        auto *next = static_cast<int *>(hashmap_get(claimed_.get(), id));
        if (next != nullptr) {
            do {
                std::snprintf(id + end, kSuffix, ":%d", (*next)++);
            } while (hashmap_contains(claimed_.get(), id));
        }
        auto *counter = static_cast<int *>(arena_.allocate(sizeof(int)));
        if (counter == nullptr) return nullptr;
        *counter = 2;
        if (hashmap_put(claimed_.get(), id, counter) != 0) return nullptr;
        return id;
    }

    // Adds the function at index of the file to those of its name (in
    // report order); false when memory runs out.
    bool place(const char *name, size_t file, size_t function) {
        if (name == nullptr) return true;
        long at = place_count_++;
        places_[at] = Place{file, function, -1};
        std::string key = in_file_key(name, file);
        if (!hashmap_contains(in_file_.get(), key.c_str())) {
            auto *first = static_cast<long *>(arena_.allocate(sizeof(long)));
            if (first == nullptr) return false;
            *first = at;
            if (hashmap_put(in_file_.get(), key.c_str(), first) != 0) return false;
        }
        auto *named = static_cast<Named *>(hashmap_get(names_.get(), name));
        if (named == nullptr) {
            named = static_cast<Named *>(arena_.allocate(sizeof(Named)));
            if (named == nullptr) return false;
            *named = Named{at, at};
            return hashmap_put(names_.get(), name, named) == 0;
        }
        places_[named->last].next = at;
        named->last = at;
        return true;
    }

    // The key of a name in one file: its index, a colon, the name.
    static std::string in_file_key(const char *name, size_t file) { return std::to_string(file) + ":" + name; }

    bool view_file(const FileReport *file, size_t file_index, FileView &view) {
        view.worst = COMPLEXITY_O_1;
        view.id = claim(file->path);
        view.href = link_to(file->path);
        if (view.id == nullptr || view.href == nullptr) return false;
        view.function_ids = static_cast<const char **>(arena_.allocate(file->function_count * sizeof(char *)));
        if (view.function_ids == nullptr && file->function_count > 0) return false;
        for (size_t i = 0; i < file->function_count; i++) {
            const FunctionReport *function = file->functions[i];
            view.function_ids[i] = claim(function->name);
            if (view.function_ids[i] == nullptr || !place(function->name, file_index, i)) return false;
            ComplexityClass c = function_class(function);
            view.classes[complexity_class_rank(c)]++;
            if (complexity_class_compare(c, view.worst) > 0) view.worst = c;
            view.critical += function->severity == SEVERITY_CRITICAL;
            view.warning += function->severity == SEVERITY_WARNING;
            view.issues += function_issue_count(function);
        }
        return true;
    }

    // The folder the page is written to, absolute.
    static std::string page_folder(const FormatOptions *options) {
        const char *page = options != nullptr ? options->output_path : nullptr;
        std::string full = page != nullptr ? page : "";
        if (full.empty() || full[0] != '/') full = varnel::working_folder() + "/" + full;
        full = varnel::normal_path(full);
        return page != nullptr ? full.substr(0, full.rfind('/')) : full;
    }

    // The path of a file from the page's folder, each byte outside
    // letters, digits and "-._~/" written as %XX; null when memory runs
    // out.
    const char *link_to(const char *path) {
        std::string full = path != nullptr ? path : "";
        if (full.empty() || full[0] != '/') full = varnel::working_folder() + "/" + full;
        std::string relative = varnel::relative_path(folder_, varnel::normal_path(full));
        auto *link = static_cast<char *>(arena_.allocate(3 * relative.size() + 1));
        if (link == nullptr) return nullptr;
        char *at = link;
        for (unsigned char c : relative) {
            if (keeps(static_cast<char>(c)) || c == '~') {
                *at++ = static_cast<char>(c);
            } else {
                at += std::snprintf(at, 4, "%%%02X", c);
            }
        }
        *at = '\0';
        return link;
    }

    std::string folder_;
    varnel::Arena arena_;
    // Ids, names and the first function of each name in each file: keys
    // from the sources, so the maps are keyed (no choice of names makes
    // them collide).
    varnel::Owned<HashMap, release_map> claimed_{hashmap_create_keyed(64)};
    varnel::Owned<HashMap, release_map> names_{hashmap_create_keyed(64)};
    varnel::Owned<HashMap, release_map> in_file_{hashmap_create_keyed(64)};
    FileView *files_ = nullptr;
    Place *places_ = nullptr;
    long place_count_ = 0;
};

// The worst functions, at most HTML_HOTSPOT_ROWS of them: severity, then
// the derived class (Unknown below every derived one), the firm answers of
// a class before its low-confidence ones, confidence and size, then report
// order. Null when memory runs out.
std::unique_ptr<Hotspot, varnel::FreeMalloc> hotspots(const AnalysisReport *report, size_t &rows) {
    size_t total = static_cast<size_t>(analysis_total_functions(report));
    std::unique_ptr<Hotspot, varnel::FreeMalloc> all(
        static_cast<Hotspot *>(std::malloc((total + 1) * sizeof(Hotspot))));
    if (all == nullptr) return all;
    size_t count = 0;
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        for (size_t i = 0; i < file->function_count; i++) {
            const FunctionReport *function = file->functions[i];
            ComplexityClass c = function_class(function);
            double confidence = function->complexity_result != nullptr ? function->complexity_result->confidence : 0;
            all.get()[count++] = {f,
                                  i,
                                  c == COMPLEXITY_UNKNOWN ? -1 : complexity_class_rank(c),
                                  severity_rank(function->severity),
                                  function->line_count,
                                  c != COMPLEXITY_UNKNOWN && confidence >= 0.75 - 1e-9,
                                  confidence};
        }
    }
    auto worse = [](const Hotspot &a, const Hotspot &b) {
        if (a.severity != b.severity) return a.severity > b.severity;
        if (a.rank != b.rank) return a.rank > b.rank;
        if (a.firm != b.firm) return a.firm;
        if (a.confidence != b.confidence) return a.confidence > b.confidence;
        if (a.lines != b.lines) return a.lines > b.lines;
        return a.file != b.file ? a.file < b.file : a.function < b.function;
    };
    rows = std::min<size_t>(count, HTML_HOTSPOT_ROWS);
    std::partial_sort(all.get(), all.get() + rows, all.get() + count, worse);
    return all;
}

// The explanation that weighs most (the first of the highest class);
// null for none.
const ComplexityExplanation *heaviest(const FunctionReport *function) {
    const ComplexityResult *result = function->complexity_result;
    const ComplexityExplanation *best = nullptr;
    for (size_t i = 0; result != nullptr && i < result->explanation_count; i++) {
        const ComplexityExplanation &e = result->explanations[i];
        if (best == nullptr || complexity_class_rank(e.complexity) > complexity_class_rank(best->complexity)) best = &e;
    }
    return best;
}

// The calls a function's cost comes through ("top → middle → scan"), each
// a link to its box, as far as the cost is inherited: while what weighs
// most in a function is a call (or a loop repeating one) of its class, up
// to six calls. Nothing for a cost of the function's own or O(1).
void write_call_path(std::FILE *out, const AnalysisReport *report, const PageView &page, size_t file,
                     const FunctionReport *function) {
    constexpr int kHops = 6;
    const FunctionReport *seen[kHops + 1] = {function};
    int hops = 0;
    for (const FunctionReport *at = function; at != nullptr && hops < kHops;) {
        ComplexityClass c = function_class(at);
        const ComplexityExplanation *e = heaviest(at);
        if (c == COMPLEXITY_O_1 || e == nullptr || e->callee == nullptr ||
            complexity_class_rank(e->complexity) < complexity_class_rank(c)) {
            break;
        }
        if (hops > 0) std::fputs(" \u2192 ", out);
        const Place *next = page.callee(e->callee, file);
        at = nullptr;
        if (next != nullptr) {
            std::fputs("<a href=\"#", out);
            put_escaped(out, page.file(next->file).function_ids[next->function]);
            std::fputs("\">", out);
            put_escaped(out, e->callee);
            std::fputs("</a>", out);
            at = report->files[next->file]->functions[next->function];
            file = next->file;
        } else {
            put_escaped(out, e->callee);
        }
        seen[++hops] = at;
        for (int k = 0; k < hops && at != nullptr; k++) {
            if (seen[k] == at) at = nullptr;
        }
    }
}

void write_badge(std::FILE *out, ComplexityClass c) {
    constexpr const char *kTiers[] = {"low", "mid", "high"};
    std::fprintf(out, "<span class=\"complexity %s\">%s</span>", kTiers[badge_tier(c)], complexity_class_to_string(c));
}

// The horizontal bars of the number of functions per class.
void write_chart(std::FILE *out, const AnalysisReport *report, const PageView &page) {
    int totals[kClassCount] = {};
    for (size_t f = 0; f < report->file_count; f++) {
        for (int c = 0; c < kClassCount; c++) totals[c] += page.file(f).classes[c];
    }
    int most = std::max(1, *std::max_element(totals, totals + kClassCount));
    constexpr int kRow = 20, kLabel = 90, kWidth = 400;
    std::fputs("<div class=\"summary\" id=\"classes\">\n<h2>Functions per class</h2>\n", out);
    std::fprintf(out,
                 "<svg class=\"chart\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" role=\"img\" "
                 "aria-label=\"Functions per class\">\n",
                 kLabel + kWidth + 60, kRow * kClassCount, kLabel + kWidth + 60, kRow * kClassCount);
    for (int c = 0; c < kClassCount; c++) {
        auto cls = static_cast<ComplexityClass>(c);
        int width = totals[c] == 0 ? 0 : std::max(1, totals[c] * kWidth / most);
        int y = c * kRow;
        std::fprintf(out,
                     "<text x=\"0\" y=\"%d\">%s</text><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"14\" "
                     "fill=\"%s\"><title>%s: %d</title></rect><text x=\"%d\" y=\"%d\">%d</text>\n",
                     y + 14, complexity_class_to_string(cls), kLabel, y + 3, width, badge_colour(cls),
                     complexity_class_to_string(cls), totals[c], kLabel + width + 6, y + 14, totals[c]);
    }
    std::fputs("</svg>\n</div>\n", out);
}

// A small bar of a file's class mix in the badge colours; a tooltip counts
// each class.
void write_mix(std::FILE *out, const FileView &file, size_t function_count) {
    if (function_count == 0) return;
    std::fprintf(out,
                 "<svg class=\"mix\" width=\"120\" height=\"10\" viewBox=\"0 0 %zu 10\" preserveAspectRatio=\"none\" "
                 "role=\"img\"><title>",
                 function_count);
    const char *separator = "";
    for (int c = 0; c < kClassCount; c++) {
        if (file.classes[c] == 0) continue;
        std::fprintf(out, "%s%s: %d", separator, complexity_class_to_string(static_cast<ComplexityClass>(c)),
                     file.classes[c]);
        separator = ", ";
    }
    std::fputs("</title>", out);
    // One segment per badge: the classes of a badge are adjacent.
    int x = 0;
    for (int c = 0; c < kClassCount;) {
        auto first = static_cast<ComplexityClass>(c);
        int width = 0;
        for (; c < kClassCount && badge_tier(static_cast<ComplexityClass>(c)) == badge_tier(first); c++) {
            width += file.classes[c];
        }
        if (width == 0) continue;
        std::fprintf(out, "<rect x=\"%d\" width=\"%d\" height=\"10\" fill=\"%s\"/>", x, width, badge_colour(first));
        x += width;
    }
    std::fputs("</svg>", out);
}

void write_hotspots(std::FILE *out, const AnalysisReport *report, const PageView &page, const Hotspot *rows,
                    size_t count, int least_severity) {
    std::fputs("<div class=\"summary\" id=\"hotspots\">\n<h2>Hotspots</h2>\n", out);
    std::fprintf(out,
                 "<p class=\"note\">The %zu worst of %d functions: severity, then derived class (Unknown last, "
                 "guesses after the derived answers of their class), confidence and size; an inherited cost "
                 "names the calls it comes through. A click on a heading sorts by it.</p>\n",
                 count, analysis_total_functions(report));
    std::fputs("<div class=\"filters\"><label>Severity <select id=\"hotspot-severity\">", out);
    constexpr const char *kChoices[] = {"all", "warning and critical", "critical"};
    for (int s = 0; s < 3; s++) {
        std::fprintf(out, "<option value=\"%d\"%s>%s</option>", s, s == least_severity ? " selected" : "", kChoices[s]);
    }
    std::fputs(
        "</select></label><label>Find <input id=\"hotspot-text\" type=\"search\" placeholder=\"function or "
        "file\"></label></div>\n",
        out);
    std::fputs(
        "<div class=\"scroll\"><table class=\"list\" id=\"hotspot-table\">\n<thead><tr><th "
        "class=\"rank\">Class</th><th class=\"rank\">Severity</th><th>Bound</th><th "
        "class=\"num\">Confidence</th><th class=\"num\">Lines</th><th>Function</th><th>Cost "
        "through</th><th>File</th></tr></thead>\n"
        "<tbody>\n",
        out);
    for (size_t r = 0; r < count; r++) {
        const Hotspot &row = rows[r];
        const FileReport *file = report->files[row.file];
        const FunctionReport *function = file->functions[row.function];
        ComplexityClass c = function_class(function);
        std::fprintf(out, "<tr data-s=\"%d\"><td data-k=\"%d\">", row.severity, row.rank);
        write_badge(out, c);
        std::fprintf(out, "</td><td data-k=\"%d\">%s</td><td>", row.severity, kSeverityWords[row.severity]);
        const ComplexityResult *result = function->complexity_result;
        if (result != nullptr && result->bound != nullptr) put_escaped(out, result->bound);
        std::fprintf(out, "</td><td class=\"num\">%.2f</td><td class=\"num\">%d</td><td><a href=\"#", row.confidence,
                     row.lines);
        put_escaped(out, page.file(row.file).function_ids[row.function]);
        std::fputs("\">", out);
        put_escaped(out, function->name);
        std::fputs("</a></td><td class=\"path\">", out);
        write_call_path(out, report, page, row.file, function);
        std::fputs("</td><td>", out);
        put_escaped(out, file->path);
        std::fprintf(out, ":%d</td></tr>\n", function->start_line);
    }
    std::fputs("</tbody>\n</table></div>\n</div>\n", out);
}

void write_index(std::FILE *out, const AnalysisReport *report, const PageView &page) {
    std::fputs("<div class=\"summary\" id=\"files\">\n<h2>Files</h2>\n", out);
    std::fputs(
        "<div class=\"filters\"><label>Find any function <input id=\"function-text\" type=\"search\" "
        "placeholder=\"function or file\"></label></div>\n",
        out);
    std::fprintf(out, "<details%s><summary>%zu file%s</summary>\n", report->file_count <= 20 ? " open" : "",
                 report->file_count, report->file_count == 1 ? "" : "s");
    std::fputs(
        "<table class=\"list\">\n<thead><tr><th>File</th><th class=\"num\">Lines</th><th "
        "class=\"num\">Functions</th><th class=\"num\">Critical</th><th class=\"num\">Warning</th><th "
        "class=\"num\">Issues</th><th class=\"rank\">Worst</th><th>Class mix</th></tr></thead>\n<tbody>\n",
        out);
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        const FileView &view = page.file(f);
        std::fputs("<tr><td><a href=\"#", out);
        put_escaped(out, view.id);
        std::fputs("\">", out);
        put_escaped(out, file->path);
        std::fprintf(out,
                     "</a></td><td class=\"num\">%d</td><td class=\"num\">%zu</td><td class=\"num\">%d</td><td "
                     "class=\"num\">%d</td><td class=\"num\">%d</td><td data-k=\"%d\">",
                     file->line_count, file->function_count, view.critical, view.warning, view.issues,
                     file->function_count > 0 ? complexity_class_rank(view.worst) : -1);
        if (file->function_count > 0) write_badge(out, view.worst);
        std::fputs("</td><td>", out);
        write_mix(out, view, file->function_count);
        std::fputs("</td></tr>\n", out);
    }
    std::fputs("</tbody>\n</table>\n</details>\n</div>\n", out);
}

// The box's first lines: name, class, a link to the file with the text
// path:line, and its size.
void write_heading(std::FILE *out, const FileReport *file, const FileView &view, const FunctionReport *function,
                   const char *id) {
    ComplexityClass c = function_class(function);
    std::fprintf(out, "<div class=\"function %s\" id=\"", kSeverityWords[severity_rank(function->severity)]);
    put_escaped(out, id);
    std::fputs("\">\n<b>", out);
    put_escaped(out, function->name);
    std::fputs("</b> ", out);
    write_badge(out, c);
    std::fprintf(out, "<a href=\"%s\">", view.href);
    put_escaped(out, file->path);
    std::fprintf(out, ":%d</a>%d line%s\n", function->start_line, function->line_count,
                 function->line_count == 1 ? "" : "s");
}

// The lines of the function's hottest loop (the loop that weighs most,
// when it weighs O(n) or more), at most kSnippetLines of them with their
// numbers, their common indent taken away; nothing when the file cannot
// be read.
constexpr int kSnippetLines = 3;

void write_snippet(std::FILE *out, const FunctionReport *function, const varnel::SourceLines &source) {
    const ComplexityResult *result = function->complexity_result;
    const ComplexityExplanation *hot = nullptr;
    for (size_t i = 0; result != nullptr && i < result->explanation_count; i++) {
        const ComplexityExplanation &e = result->explanations[i];
        if (std::strcmp(e.source, "loop") != 0 ||
            complexity_class_rank(e.complexity) < complexity_class_rank(COMPLEXITY_O_N)) {
            continue;
        }
        if (hot == nullptr || complexity_class_rank(e.complexity) > complexity_class_rank(hot->complexity)) hot = &e;
    }
    if (hot == nullptr || hot->line < function->start_line || hot->line > function->end_line) return;
    int last = hot->line;
    const LoopAnalysis *loops = result->loop_analysis;
    for (size_t i = 0; loops != nullptr && i < loops->loop_count; i++) {
        if (loops->loops[i]->start_line == hot->line) last = std::max(last, loops->loops[i]->end_line);
    }
    last = std::min(last, function->end_line);
    int shown = std::min(last, hot->line + kSnippetLines - 1);
    std::string lines[kSnippetLines];
    size_t indent = std::string::npos;
    for (int line = hot->line; line <= shown; line++) {
        std::string &text = lines[line - hot->line];
        text = source.raw(line);
        size_t first = text.find_first_not_of(" \t");
        if (first != std::string::npos) indent = std::min(indent, first);
    }
    if (indent == std::string::npos) return;
    std::fputs("<pre class=\"snippet\">", out);
    for (int line = hot->line; line <= shown; line++) {
        const std::string &text = lines[line - hot->line];
        std::fprintf(out, "%s%d  ", line > hot->line ? "\n" : "", line);
        put_text(out, text.size() > indent ? text.c_str() + indent : "");
    }
    if (shown < last) std::fputs("\n\u2026", out);
    std::fputs("</pre>\n", out);
}

// The box, with its dead-code findings, its explanations and its hottest
// loop.
void write_box(std::FILE *out, const FileReport *file, const FileView &view, size_t index,
               const varnel::SourceLines &source) {
    const FunctionReport *function = file->functions[index];
    const ComplexityResult *result = function->complexity_result;
    write_heading(out, file, view, function, view.function_ids[index]);
    write_fields(out, function);
    write_box_findings(out, function);
    for (size_t i = 0, count = function_finding_count(function); i < count; i++) {
        Finding finding{};
        if (function_finding_at(function, i, &finding) != 0 || finding.suppressed ||
            finding_family(&finding) != RULE_DEAD_CODE) {
            continue;
        }
        std::fputs("<div class=\"issue dead\">Dead code: ", out);
        put_text(out, finding.rule_id);
        std::fprintf(out, " (L%d): ", finding.start_line);
        put_text(out, finding.message);
        std::fputs("</div>\n", out);
    }
    // The derived bound (where there is one) or the confidence, then the explanations, a
    // line each.
    if (result != nullptr && (result->bound != nullptr || result->explanation_count > 0)) {
        if (result->bound != nullptr) {
            std::fputs("<p>", out);
            write_bound(out, result);
        } else {
            std::fprintf(out, "<p>Confidence %.2f", result->confidence);
        }
        for (size_t i = 0; i < result->explanation_count; i++) {
            const ComplexityExplanation &why = result->explanations[i];
            std::fprintf(out, "<br>L%d ", why.line);
            for (const char *p = why.source != nullptr ? why.source : ""; *p != '\0'; p++) {
                const char one[2] = {*p == '_' ? ' ' : *p, '\0'};
                put_text(out, one);
            }
            // The class, unless the text names it already.
            const char *name = complexity_class_to_string(why.complexity);
            if (why.description != nullptr && std::strstr(why.description, name) != nullptr) {
                std::fputs(": ", out);
            } else {
                std::fprintf(out, " %s: ", name);
            }
            put_text(out, why.description);
        }
        std::fputs("</p>\n", out);
    }
    write_snippet(out, function, source);
    std::fputs("</div>\n", out);
}

void write_file(std::FILE *out, const FileReport *file, const FileView &view, bool unfolded) {
    std::fputs("<div class=\"file-section\" id=\"", out);
    put_escaped(out, view.id);
    std::fputs("\">\n<div class=\"file-header\">", out);
    put_escaped(out, file->path);
    std::fprintf(out, " (%d lines)</div>\n", file->line_count);
    for (size_t e = 0; e < file->error_count; e++) {
        std::fputs("<div class=\"issue error\">\u26a0 ", out);
        put_escaped(out, file->errors[e]);
        std::fputs("</div>\n", out);
    }
    if (file->function_count > 0) {
        std::fprintf(out, "<details class=\"functions\"%s><summary>%zu function%s, worst %s", unfolded ? " open" : "",
                     file->function_count, file->function_count == 1 ? "" : "s",
                     complexity_class_to_string(view.worst));
        if (view.critical > 0) std::fprintf(out, ", %d critical", view.critical);
        if (view.warning > 0) std::fprintf(out, ", %d warning", view.warning);
        std::fputs(" ", out);
        write_mix(out, view, file->function_count);
        std::fputs("</summary>\n", out);
        varnel::SourceLines source(file->path);
        for (size_t i = 0; i < file->function_count; i++) write_box(out, file, view, i, source);
        std::fputs("</details>\n", out);
    }
    std::fputs("</div>\n", out);
}

// Counts and ids come first, so that memory running out leaves nothing
// written.
bool write_page(std::FILE *out, const AnalysisReport *report, const FormatOptions *options) {
    PageView page;
    if (!page.build(report, options)) return false;
    size_t count = 0;
    std::unique_ptr<Hotspot, varnel::FreeMalloc> rows = hotspots(report, count);
    if (rows == nullptr) return false;
    int least = options != nullptr && options->filtered ? severity_rank(options->min_severity) : 0;
    write_head(out, kExtraStyle);
    write_top(out, report);
    std::fputs(
        "<nav class=\"toc\"><a href=\"#hotspots\">Hotspots</a><a href=\"#classes\">Functions per class</a><a "
        "href=\"#files\">Files</a></nav>\n",
        out);
    write_hotspots(out, report, page, rows.get(), count, least);
    write_chart(out, report, page);
    write_index(out, report, page);
    bool unfolded = analysis_total_functions(report) <= HTML_UNFOLDED_FUNCTIONS;
    for (size_t f = 0; f < report->file_count; f++) write_file(out, report->files[f], page.file(f), unfolded);
    write_footer(out, report);
    std::fputs("<script>\n", out);
    for (const char *line : kScript) std::fprintf(out, "%s\n", line);
    std::fputs("</script>\n</body>\n</html>\n", out);
    return true;
}

}  // namespace

extern "C" {

int html_full_write(const AnalysisReport *report, const FormatOptions *options, std::FILE *stream) {
    if (report == nullptr || stream == nullptr) return -1;
    return write_page(stream, report, options) ? 0 : -1;
}

}  // extern "C"
