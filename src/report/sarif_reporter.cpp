// The SARIF 2.1.0 log, built in one string builder, or a file at a time.
#include "report/sarif_reporter.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "analyzers/rules.h"
#include "model/version.h"
#include "report/findings.h"
#include "report/json_text.h"
#include "report/levels.h"
#include "report/streamed.h"
#include "util/growth.h"
#include "util/string_builder.h"

namespace {

using varnel::escape_json;
using varnel::severity_level;

// The index of a rule in the driver's list: the rules, then (for a
// precise run) precise mode's own.
size_t rule_index(const char *id) {
    for (size_t i = 0; i < varnel_rule_count(); i++) {
        if (std::strcmp(varnel_rule_at(i)->id, id) == 0) return i;
    }
    for (size_t i = 0; i < varnel_precise_rule_count(); i++) {
        if (std::strcmp(varnel_precise_rule_at(i)->id, id) == 0) return varnel_rule_count() + i;
    }
    return 0;
}

// A path as a URI reference: relative to the working folder when it lies
// below it (or is relative), else a file URI; bytes outside the unreserved
// set and "/" are percent-encoded.
void append_uri(StringBuilder *sb, const char *path, std::string_view cwd) {
    std::string_view p = path != nullptr ? path : "";
    bool absolute = !p.empty() && p[0] == '/';
    if (absolute && !cwd.empty() && p.size() > cwd.size() && p.substr(0, cwd.size()) == cwd && p[cwd.size()] == '/') {
        p = p.substr(cwd.size() + 1);
        absolute = false;
    }
    while (p.substr(0, 2) == "./") p = p.substr(2);
    sb_append_char(sb, '"');
    if (absolute) sb_append(sb, "file://");
    for (char ch : p) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            sb_append_char(sb, ch);
        } else {
            sb_appendf(sb, "%%%02X", c);
        }
    }
    sb_append_char(sb, '"');
}

void append_location(StringBuilder *sb, const FileReport *file, int start, int end, std::string_view cwd) {
    sb_append(sb, "          \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ");
    append_uri(sb, file->path, cwd);
    if (start < 1) start = 1;
    if (end < start) end = start;
    sb_appendf(sb, "}, \"region\": {\"startLine\": %d, \"endLine\": %d}}}]", start, end);
}

void append_rules(StringBuilder *sb, bool precise) {
    sb_append(sb, "          \"rules\": [\n");
    size_t count = varnel_rule_count() + (precise ? varnel_precise_rule_count() : 0);
    for (size_t i = 0; i < count; i++) {
        const RuleInfo *rule =
            i < varnel_rule_count() ? varnel_rule_at(i) : varnel_precise_rule_at(i - varnel_rule_count());
        sb_append(sb, "            {\"id\": ");
        escape_json(sb, rule->id);
        sb_append(sb, ", \"shortDescription\": {\"text\": ");
        escape_json(sb, rule->summary);
        sb_append(sb, "}, \"fullDescription\": {\"text\": ");
        escape_json(sb, rule->description);
        sb_appendf(sb, "}, \"defaultConfiguration\": {\"level\": \"%s\"}}", severity_level(rule->severity));
        sb_append(sb, i + 1 < count ? ",\n" : "\n");
    }
    sb_append(sb, "          ]\n");
}

struct Results {
    StringBuilder *sb;
    std::string_view cwd;
    bool first = true;

    void open(const char *rule, Severity severity) {
        sb_append(sb, first ? "\n        {\n" : ",\n        {\n");
        first = false;
        sb_append(sb, "          \"ruleId\": ");
        escape_json(sb, rule);
        sb_appendf(sb, ",\n          \"ruleIndex\": %zu,\n          \"level\": \"%s\",\n", rule_index(rule),
                   severity_level(severity));
    }
};

void append_function(Results &r, const FileReport *file, const FunctionReport *function,
                     const varnel::Thresholds &thresholds) {
    StringBuilder *sb = r.sb;
    const ComplexityResult *result = function->complexity_result;
    ComplexityClass c = result != nullptr ? result->complexity : COMPLEXITY_UNKNOWN;
    Severity level = thresholds.rate(c);
    if (level != SEVERITY_INFO) {
        r.open(VARNEL_RULE_COMPLEXITY, level);
        varnel::OwnedText message(varnel::format_text("'%s' is %s", function->name != nullptr ? function->name : "",
                                                      complexity_class_to_string(c)));
        sb_append(sb, "          \"message\": {\"text\": ");
        escape_json(sb, message ? message.get() : complexity_class_to_string(c));
        sb_append(sb, "},\n");
        append_location(sb, file, function->start_line, function->end_line, r.cwd);
        sb_appendf(sb, ",\n          \"properties\": {\"complexity\": \"%s\"", complexity_class_to_string(c));
        if (result != nullptr) {
            if (result->bound != nullptr) {
                sb_append(sb, ", \"bound\": ");
                escape_json(sb, result->bound);
            }
            sb_appendf(sb, ", \"confidence\": %.2f", result->confidence);
        }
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
        if (function_finding_at(function, i, &finding) != 0) continue;
        r.open(finding.rule_id, finding.severity);
        sb_append(sb, "          \"message\": {\"text\": ");
        escape_json(sb, finding.message);
        sb_append(sb, "},\n");
        append_location(sb, file, finding.start_line, finding.end_line, r.cwd);
        sb_append(sb, "\n        }");
    }
}

void free_builder(StringBuilder *sb) { sb_free(sb, nullptr); }

// The log up to the opening of its list of results.
void append_head(StringBuilder *sb, const AnalysisReport *report, bool precise) {
    const char *version = report->version != nullptr ? report->version : varnel_version();
    sb_append(sb, "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n");
    sb_append(sb, "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n");
    sb_append(sb, "          \"name\": \"Varnel\",\n          \"informationUri\": ");
    escape_json(sb, VARNEL_INFORMATION_URI);
    sb_append(sb, ",\n");
    sb_appendf(sb, "          \"version\": \"%s\",\n          \"semanticVersion\": \"%s\",\n", version, version);
    append_rules(sb, precise);
    sb_append(sb, "        }\n      },\n      \"results\": [");
}

void append_file(Results &results, const FileReport *file, const varnel::Thresholds &thresholds) {
    for (size_t i = 0; i < file->function_count; i++) append_function(results, file, file->functions[i], thresholds);
}

void append_tail(StringBuilder *sb, const Results &results) {
    sb_append(sb, results.first ? "]\n    }\n  ]\n}\n" : "\n      ]\n    }\n  ]\n}\n");
}

// The log a file at a time: the results in one section.
class SarifStream final : public varnel::StreamedWriter {
  public:
    explicit SarifStream(const FormatOptions &options)
        : sb_(sb_create()), thresholds_(varnel::options_thresholds(&options)) {
        cwd_[0] = '\0';
        if (getcwd(cwd_, sizeof cwd_) == nullptr) cwd_[0] = '\0';
        results_.sb = sb_.get();
        results_.cwd = cwd_;
    }
    bool made() const { return sb_ != nullptr; }
    size_t section_count() const override { return 1; }
    bool add_file(const FileReport &file, const varnel::Sections &sections) override {
        append_file(results_, &file, thresholds_);
        return varnel::flush_builder(sb_.get(), sections.at(0));
    }
    bool finish(const AnalysisReport &run, const ReportTotals &, const varnel::Sections &sections,
                std::FILE *out) override {
        append_head(sb_.get(), &run, thresholds_.precise);
        if (!varnel::flush_builder(sb_.get(), out) || !sections.copy(0, out)) return false;
        append_tail(sb_.get(), results_);
        return varnel::flush_builder(sb_.get(), out);
    }

  private:
    varnel::Owned<StringBuilder, free_builder> sb_;
    varnel::Thresholds thresholds_;
    char cwd_[4096];
    Results results_{nullptr, {}};
};

}  // namespace

namespace varnel {

StreamedWriter *new_sarif_stream(const FormatOptions &options) {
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
    char cwd_buffer[4096];
    std::string_view cwd = getcwd(cwd_buffer, sizeof cwd_buffer) != nullptr ? cwd_buffer : "";
    append_head(sb.get(), report, thresholds.precise);
    Results results{sb.get(), cwd};
    for (size_t f = 0; f < report->file_count; f++) append_file(results, report->files[f], thresholds);
    append_tail(sb.get(), results);
    const char *text = sb_to_string(sb.get());
    if (text == nullptr) return -1;
    std::fwrite(text, 1, std::strlen(text), stream);
    return 0;
}

}  // extern "C"
