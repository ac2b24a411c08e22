// The SARIF 2.1.0 log, built in one string builder, or a file at a time.
#include "report/sarif_reporter.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analyzers/rules.h"
#include "model/version.h"
#include "report/findings.h"
#include "report/json_text.h"
#include "report/levels.h"
#include "report/locations.h"
#include "report/sarif_rules.h"
#include "report/streamed.h"
#include "util/growth.h"
#include "util/paths.h"
#include "util/string_builder.h"
#include "input/source_loader.h"

namespace {

using varnel::escape_json;
using varnel::severity_level;

// The index of a rule in the driver's list: the rules, then (for a
// precise run) precise mode's own.
// The rules of the metric limits, after those, when a finding uses one.
size_t rule_index(const char *id, bool precise) {
    for (size_t i = 0; i < varnel_rule_count(); i++) {
        if (std::strcmp(varnel_rule_at(i)->id, id) == 0) return i;
    }
    for (size_t i = 0; i < varnel_precise_rule_count(); i++) {
        if (std::strcmp(varnel_precise_rule_at(i)->id, id) == 0) return varnel_rule_count() + i;
    }
    for (size_t i = 0; i < varnel_metric_rule_count(); i++) {
        if (std::strcmp(varnel_metric_rule_at(i)->id, id) == 0) {
            // Worked example: with 10 rules, 3 precise ones and metric rule 2, the index is 15 for
            // a precise run and 12 otherwise. This matches append_rules, which lists the precise
            // rules only in a precise run.
            return varnel_rule_count() + (precise ? varnel_precise_rule_count() : 0) + i;
        }
    }
    // An unknown id falls back to index 0.
    return 0;
}

bool metric_rule(const char *id) {
    const RuleInfo *rule = varnel_rule_find(id);
    return rule != nullptr && rule->family == RULE_METRIC;
}

// Whether a finding of the report uses a metric limit's rule.
bool uses_metric_rules(const AnalysisReport *report) {
    // Scans the findings until the first that uses a metric rule. sarif_write needs this before
    // any result is written, because the rules list goes in the head.
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        for (size_t i = 0; i < file->function_count; i++) {
            for (size_t k = 0, count = function_finding_count(file->functions[i]); k < count; k++) {
                Finding finding{};
                // A finding that cannot be read is skipped.
                if (function_finding_at(file->functions[i], k, &finding) == 0 && metric_rule(finding.rule_id)) {
                    return true;
                }
            }
        }
    }
    return false;
}

void append_escaped_uri(StringBuilder *sb, std::string_view p) {
    for (char ch : p) {
        auto c = static_cast<unsigned char>(ch);
        // Letters, digits, '-', '.', '_', '~' and '/' pass as they are. Every other byte becomes %
        // and two uppercase hex digits, so "a b" becomes "a%20b", and each byte of a multi-byte
        // character gets its own escape.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            sb_append_char(sb, ch);
        } else {
            sb_appendf(sb, "%%%02X", c);
        }
    }
}

// An artifact location: relative to SRCROOT when the file lies below the
// source root, else an absolute file URI. Never with "..".
void append_artifact(StringBuilder *sb, const char *path, const std::string &root) {
    bool relative = false;
    // path_from_root sets relative, which decides both the URI prefix and whether uriBaseId is
    // written.
    std::string p = varnel::path_from_root(path, root, relative);
    sb_append(sb, relative ? "{\"uri\": \"" : "{\"uri\": \"file://");
    append_escaped_uri(sb, p);
    sb_append(sb, relative ? "\", \"uriBaseId\": \"SRCROOT\"}" : "\"}");
}

void append_region(StringBuilder *sb, int start, int end, int column = 0) {
    if (start < 1) start = 1;
    if (end < start) end = start;
    sb_appendf(sb, "\"region\": {\"startLine\": %d, ", start);
    // The column is written only when it is positive.
    if (column > 0) sb_appendf(sb, "\"startColumn\": %d, ", column);
    sb_appendf(sb, "\"endLine\": %d}", end);
}

void append_location(StringBuilder *sb, const FileReport *file, int start, int end, int column,
                     const std::string &root) {
    sb_append(sb, "          \"locations\": [{\"physicalLocation\": {\"artifactLocation\": ");
    append_artifact(sb, file->path, root);
    sb_append(sb, ", ");
    append_region(sb, start, end, column);
    sb_append(sb, "}}]");
}

const char *problem_severity(Severity severity) {
    return severity == SEVERITY_CRITICAL ? "error" : severity == SEVERITY_WARNING ? "warning" : "recommendation";
}

void append_text_list(StringBuilder *sb, std::string_view list) {
    sb_append_char(sb, '[');
    // Splits on commas and quotes each item, so "a,b" gives ["a", "b"] and an empty list gives [].
    for (bool first = true; !list.empty(); first = false) {
        size_t comma = list.find(',');
        std::string item(list.substr(0, comma));
        if (!first) sb_append(sb, ", ");
        escape_json(sb, item.c_str());
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    sb_append_char(sb, ']');
}

void append_rule_help(StringBuilder *sb, const RuleInfo *rule) {
    const varnel::SarifRuleHelp *help = varnel::sarif_rule_help(rule->id);
    // A rule with no help entry keeps only its id, descriptions and default level.
    if (help == nullptr) return;
    std::string name(help->name);
    // The plain text and the markdown use the same help parts. The markdown adds the summary in
    // bold and puts the example in a C code block.
    std::string text = std::string(help->finds) + " " + std::string(help->why) + " Fix: " + std::string(help->fix) +
                       " Example: " + std::string(help->example);
    std::string markdown = "**" + std::string(rule->summary) + "**\n\n" + std::string(help->finds) + " " +
                           std::string(help->why) + "\n\n**How to fix:** " + std::string(help->fix) + "\n\n```c\n" +
                           std::string(help->example) + "\n```\n";
    sb_append(sb, ", \"name\": ");
    escape_json(sb, name.c_str());
    sb_append(sb, ", \"help\": {\"text\": ");
    escape_json(sb, text.c_str());
    sb_append(sb, ", \"markdown\": ");
    escape_json(sb, markdown.c_str());
    sb_append(sb, "}, \"properties\": {\"tags\": ");
    append_text_list(sb, help->tags);
    // The help fields are string views and may not end in a zero byte, so their lengths are passed
    // with %.*s.
    sb_appendf(sb, ", \"precision\": \"%.*s\", \"problem.severity\": \"%s\"", static_cast<int>(help->precision.size()),
               help->precision.data(), problem_severity(rule->severity));
    if (!help->security_severity.empty()) {
        sb_appendf(sb, ", \"security-severity\": \"%.*s\"", static_cast<int>(help->security_severity.size()),
                   help->security_severity.data());
    }
    sb_append(sb, "}");
}

void append_rules(StringBuilder *sb, bool precise, bool metrics) {
    sb_append(sb, "          \"rules\": [\n");
    // The order is the rules, then the precise rules for a precise run, then the metric rules when
    // a finding used one. rule_index computes the same positions.
    size_t own = varnel_rule_count() + (precise ? varnel_precise_rule_count() : 0);
    size_t count = own + (metrics ? varnel_metric_rule_count() : 0);
    for (size_t i = 0; i < count; i++) {
        const RuleInfo *rule = i < varnel_rule_count() ? varnel_rule_at(i)
                               : i < own               ? varnel_precise_rule_at(i - varnel_rule_count())
                                                       : varnel_metric_rule_at(i - own);
        sb_append(sb, "            {\"id\": ");
        escape_json(sb, rule->id);
        sb_append(sb, ", \"shortDescription\": {\"text\": ");
        escape_json(sb, rule->summary);
        sb_append(sb, "}, \"fullDescription\": {\"text\": ");
        escape_json(sb, rule->description);
        sb_appendf(sb, "}, \"defaultConfiguration\": {\"level\": \"%s\"}", severity_level(rule->severity));
        append_rule_help(sb, rule);
        // The last rule gets no trailing comma.
        sb_append(sb, i + 1 < count ? "},\n" : "}\n");
    }
    sb_append(sb, "          ]\n");
}

using varnel::SourceLines;

// State shared while results are appended. first decides the comma before each result, metrics
// records whether any metric rule was used, and failures collects the files reported as
// notifications in the tail.
struct Results {
    StringBuilder *sb;
    std::string root;
    const FormatOptions *options;
    bool first = true;
    varnel::Fingerprints fingerprints;
    // The files not analysed whole: path and why.
    std::vector<std::pair<std::string, std::string>> failures;

    bool precise = false;
    // A finding used a metric limit's rule.
    bool metrics = false;

    void open(const char *rule, Severity severity) {
        // The first result gets no leading comma.
        sb_append(sb, first ? "\n        {\n" : ",\n        {\n");
        first = false;
        // Set as results are written. SarifStream::finish reads it when it writes the head.
        metrics = metrics || metric_rule(rule);
        sb_append(sb, "          \"ruleId\": ");
        escape_json(sb, rule);
        sb_appendf(sb, ",\n          \"ruleIndex\": %zu,\n          \"level\": \"%s\",\n", rule_index(rule, precise),
                   severity_level(severity));
    }

    void fingerprint(const char *rule, const FunctionReport *function, const std::string &line) {
        sb_append(sb, ",\n          \"partialFingerprints\": {\"varnelFinding/v1\": \"");
        // The fingerprint is taken from the rule, the function's name and the normalised text of
        // the result's line.
        sb_append(sb, fingerprints.next(rule, function->name, line).c_str());
        sb_append(sb, "\"}");
        // Against a baseline: the function's standing, for each of its results.
        const char *state = options != nullptr && options->baseline_state != nullptr
                                ? options->baseline_state(options->baseline_context, function)
                                : nullptr;
        // baselineState is written only when a callback is given and it returns a state.
        if (state != nullptr) sb_appendf(sb, ",\n          \"baselineState\": \"%s\"", state);
    }
};

// The line a warning names ("Loop at line 12: ..."), else fallback.
int named_line(const char *message, int fallback) {
    int line = 0;
    if (message != nullptr && std::sscanf(message, "Loop at line %d", &line) == 1 && line > 0) return line;
    return fallback;
}

void append_related(StringBuilder *sb, const FileReport *file, const ComplexityResult *result,
                    const std::string &root) {
    bool any = false;
    for (size_t i = 0; i < result->explanation_count; i++) {
        const ComplexityExplanation &e = result->explanations[i];
        if (e.line < 1 || e.description == nullptr) continue;
        // The list is opened at the first kept entry, and it is closed only if one was written.
        sb_append(sb, any ? ",\n            " : ",\n          \"relatedLocations\": [\n            ");
        any = true;
        // Each id is the explanation's index, so skipped entries leave gaps, such as ids 0 and 2.
        sb_appendf(sb, "{\"id\": %zu, \"physicalLocation\": {\"artifactLocation\": ", i);
        append_artifact(sb, file->path, root);
        sb_append(sb, ", ");
        append_region(sb, e.line, e.line);
        sb_append(sb, "}, \"message\": {\"text\": ");
        escape_json(sb, e.description);
        sb_append(sb, "}}");
    }
    if (any) sb_append(sb, "\n          ]");
}

void append_function(Results &r, const FileReport *file, const FunctionReport *function,
                     const varnel::Thresholds &thresholds, const SourceLines &lines) {
    StringBuilder *sb = r.sb;
    const ComplexityResult *result = function->complexity_result;
    ComplexityClass c = result != nullptr ? result->complexity : COMPLEXITY_UNKNOWN;
    Severity level = thresholds.rate(c);
    // A function rated INFO gets no complexity result, but its findings below are still written.
    if (level != SEVERITY_INFO) {
        r.open(VARNEL_RULE_COMPLEXITY, level);
        varnel::OwnedText message(varnel::format_text("'%s' is %s", function->name != nullptr ? function->name : "",
                                                      complexity_class_to_string(c)));
        sb_append(sb, "          \"message\": {\"text\": ");
        // Falls back to the class name alone when the message could not be formatted.
        escape_json(sb, message ? message.get() : complexity_class_to_string(c));
        sb_append(sb, "},\n");
        append_location(
            sb, file, function->start_line, function->end_line,
            varnel::construct_column(lines, function->start_line, VARNEL_RULE_COMPLEXITY, function->name, nullptr),
            r.root);
        if (result != nullptr) append_related(sb, file, result, r.root);
        r.fingerprint(VARNEL_RULE_COMPLEXITY, function, lines.normal(function->start_line));
        if (function_suppressed(function, 0))
            sb_append(sb, ",\n          \"suppressions\": [{\"kind\": \"inSource\"}]");
        sb_appendf(sb, ",\n          \"properties\": {\"complexity\": \"%s\"", complexity_class_to_string(c));
        if (result != nullptr) {
            if (result->bound != nullptr) {
                sb_append(sb, ", \"bound\": ");
                escape_json(sb, result->bound);
            }
            sb_appendf(sb, ", \"confidence\": %.2f", result->confidence);
        }
        // Each custom field is added to the properties as its key and its text.
        for (size_t i = 0; i < function->field_count; i++) {
            sb_append(sb, ", ");
            escape_json(sb, function->fields[i].key);
            sb_append(sb, ": ");
            escape_json(sb, function->fields[i].text);
        }
        sb_append(sb, "}\n        }");
    }
    for (size_t i = 0, count = function_finding_count(function); i < count; i++) {
        Finding finding{};
        // A finding that cannot be read is skipped.
        if (function_finding_at(function, i, &finding) != 0) continue;
        r.open(finding.rule_id, finding.severity);
        sb_append(sb, "          \"message\": {\"text\": ");
        escape_json(sb, finding.message);
        sb_append(sb, "},\n");
        int start = named_line(finding.message, finding.start_line);
        int end = start == finding.start_line ? finding.end_line : start;
        append_location(sb, file, start, end,
                        varnel::construct_column(lines, start, finding.rule_id, function->name, finding.message),
                        r.root);
        r.fingerprint(finding.rule_id, function, lines.normal(start));
        if (finding.suppressed) sb_append(sb, ",\n          \"suppressions\": [{\"kind\": \"inSource\"}]");
        sb_append(sb, "\n        }");
    }
}

void free_builder(StringBuilder *sb) { sb_free(sb, nullptr); }

// The log up to the opening of its list of results.
void append_head(StringBuilder *sb, const AnalysisReport *report, bool precise, bool metrics, const std::string &root) {
    // The report's own version wins over the built-in one.
    const char *version = report->version != nullptr ? report->version : varnel_version();
    sb_append(sb, "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n");
    sb_append(sb, "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n");
    sb_append(sb, "          \"name\": \"Varnel\",\n");
    // informationUri is written only when the URI is not empty.
    if (VARNEL_INFORMATION_URI[0] != '\0') {
        sb_append(sb, "          \"informationUri\": ");
        escape_json(sb, VARNEL_INFORMATION_URI);
        sb_append(sb, ",\n");
    }
    sb_appendf(sb, "          \"version\": \"%s\",\n          \"semanticVersion\": \"%s\",\n", version, version);
    append_rules(sb, precise, metrics);
    sb_append(sb, "        }\n      },\n");
    // The mode names the run, so that both modes' logs can stand side by side.
    sb_appendf(sb, "      \"automationDetails\": {\"id\": \"varnel/%s/\"},\n", precise ? "precise" : "default");
    // The root gets a trailing slash, so relative URIs resolve beneath it.
    sb_append(sb, "      \"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": \"file://");
    append_escaped_uri(sb, root);
    sb_append(sb, "/\"}},\n");
    // The results array is left open here; append_tail closes it.
    sb_append(sb, "      \"results\": [");
}

void append_file(Results &results, const FileReport *file, const varnel::Thresholds &thresholds) {
    // A file with a failure is still reported, and it is also listed as a notification in the
    // tail.
    if (file->failure != nullptr) results.failures.emplace_back(file->path != nullptr ? file->path : "", file->failure);
    // SourceLines gets a path only when there are functions to place.
    SourceLines lines(file->function_count > 0 ? file->path : nullptr);
    for (size_t i = 0; i < file->function_count; i++) {
        append_function(results, file, file->functions[i], thresholds, lines);
    }
}

// The end of the results, and the invocation: whether every file was
// analysed whole, and which were not.
void append_tail(StringBuilder *sb, const Results &results) {
    // If first is still set, no result was written, and the empty array is closed right away.
    sb_append(sb, results.first ? "],\n" : "\n      ],\n");
    // executionSuccessful is false as soon as any file was not analysed whole.
    sb_appendf(sb, "      \"invocations\": [{\"executionSuccessful\": %s, \"toolExecutionNotifications\": [",
               results.failures.empty() ? "true" : "false");
    for (size_t i = 0; i < results.failures.size(); i++) {
        sb_append(sb, i > 0 ? ",\n        " : "\n        ");
        sb_append(sb, "{\"level\": \"error\", \"message\": {\"text\": ");
        escape_json(sb, results.failures[i].second.c_str());
        sb_append(sb, "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": ");
        append_artifact(sb, results.failures[i].first.c_str(), results.root);
        sb_append(sb, "}}]}");
    }
    sb_append(sb, results.failures.empty() ? "]}]\n    }\n  ]\n}\n" : "\n      ]}]\n    }\n  ]\n}\n");
}

// The log a file at a time: the results in one section.
class SarifStream final : public varnel::StreamedWriter {
  public:
    // The options are copied into options_, and results_.options points at that copy, so baseline
    // callbacks keep working after the caller's options are gone.
    explicit SarifStream(const FormatOptions &options)
        : sb_(sb_create()), thresholds_(varnel::options_thresholds(&options)) {
        options_ = options;
        results_.sb = sb_.get();
        results_.root = varnel::source_root_of(&options);
        results_.options = &options_;
        results_.precise = thresholds_.precise;
    }
    // False when the builder could not be created; new_sarif_stream discards such a stream.
    bool made() const { return sb_ != nullptr; }
    size_t section_count() const override { return 1; }
    bool add_file(const FileReport &file, const varnel::Sections &sections) override {
        append_file(results_, &file, thresholds_);
        // Each file's results are written out to section 0 right after the file.
        return varnel::flush_builder(sb_.get(), sections.at(0));
    }
    bool finish(const AnalysisReport &run, const ReportTotals &, const varnel::Sections &sections,
                std::FILE *out) override {
        // The head is written only at finish, because the rules list depends on metrics, which is
        // known only after every file.
        append_head(sb_.get(), &run, thresholds_.precise, results_.metrics, results_.root);
        // The order is the head, then the saved results copied from the section, then the tail.
        if (!varnel::flush_builder(sb_.get(), out) || !sections.copy(0, out)) return false;
        append_tail(sb_.get(), results_);
        return varnel::flush_builder(sb_.get(), out);
    }

  private:
    varnel::Owned<StringBuilder, free_builder> sb_;
    varnel::Thresholds thresholds_;
    FormatOptions options_{};
    // first starts true, so the first result gets no leading comma.
    Results results_{nullptr, {}, nullptr, true, {}, {}};
};

}  // namespace

namespace varnel {

StreamedWriter *new_sarif_stream(const FormatOptions &options) {
    // Returns null on a failed allocation, or when the builder inside could not be made.
    std::unique_ptr<SarifStream> stream(new (std::nothrow) SarifStream(options));
    return stream != nullptr && stream->made() ? stream.release() : nullptr;
}

}  // namespace varnel

extern "C" {

int sarif_write(const AnalysisReport *report, const FormatOptions *options, std::FILE *stream) {
    if (report == nullptr || stream == nullptr) return -1;
    varnel::Thresholds thresholds = varnel::options_thresholds(options);
    varnel::Owned<StringBuilder, free_builder> sb(sb_create());
    if (!sb) return -1;
    Results results{sb.get(), varnel::source_root_of(options), options, true, {}, {}};
    results.precise = thresholds.precise;
    // Here the head comes before the results, so the findings are scanned for metric rules first.
    append_head(sb.get(), report, thresholds.precise, uses_metric_rules(report), results.root);
    for (size_t f = 0; f < report->file_count; f++) append_file(results, report->files[f], thresholds);
    append_tail(sb.get(), results);
    // The whole log is built in memory and then written in one call.
    const char *text = sb_to_string(sb.get());
    if (text == nullptr) return -1;
    std::fwrite(text, 1, std::strlen(text), stream);
    return 0;
}

}  // extern "C"
