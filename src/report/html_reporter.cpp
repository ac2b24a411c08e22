// The basic HTML page: the summary grid, then a section per file with a box
// per function.
#include "report/html_reporter.h"

#include <cstdio>

#include "report/html_markup.h"

namespace {

using namespace varnel::html;

// Writes the page in a fixed order: head with no extra style rules, top with the summary grid, one
// section per file, then the footer. Each function box opened by write_box_heading stays open so
// that the derivation, fields and findings go inside it.
void write_page(std::FILE *out, const AnalysisReport *report) {
    write_head(out, {});
    write_top(out, report);
    for (size_t f = 0; f < report->file_count; f++) {
        const FileReport *file = report->files[f];
        std::fputs("<div class=\"file-section\">\n", out);
        std::fputs("<div class=\"file-header\">", out);
        put_escaped(out, file->path);
        std::fprintf(out, " (%d lines)</div>\n", file->line_count);
        // Only a file not analysed whole: why.
        if (file->failure != nullptr) {
            std::fputs("<div class=\"issue\">Not analysed whole: ", out);
            put_escaped(out, file->failure);
            std::fputs("</div>\n", out);
        }
        for (size_t i = 0; i < file->function_count; i++) {
            const FunctionReport *function = file->functions[i];
            write_box_heading(out, function, nullptr);
            write_derivation(out, function->complexity_result);
            write_fields(out, function);
            write_box_findings(out, function);
            // Closes the function box that write_box_heading left open. Without it, each later box
            // and the file section's closing tag would nest inside it.
            std::fputs("</div>\n", out);
        }
        std::fputs("</div>\n", out);
    }
    write_footer(out, report);
    std::fputs("</body>\n</html>\n", out);
}

}  // namespace
extern "C" {

// The options are not used. It returns -1 only for a null report or stream. Write errors on the
// stream are not checked here, so 0 does not mean that the page reached the stream.
int html_write(const AnalysisReport *report, const FormatOptions *, std::FILE *stream) {
    if (report == nullptr || stream == nullptr) return -1;
    write_page(stream, report);
    return 0;
}

// Returns path on success. It returns nullptr when the file cannot be opened, when any write left
// the stream's error flag set, or when fclose fails, so a full disk shows up even if only the
// final flush fails.
const char *save_html_report(const AnalysisReport *report, const char *path) {
    if (report == nullptr || path == nullptr) return nullptr;
    std::FILE *out = std::fopen(path, "w");
    if (out == nullptr) return nullptr;
    write_page(out, report);
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    return failed ? nullptr : path;
}

}  // extern "C"
