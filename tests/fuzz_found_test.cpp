// Inputs the fuzzers found, each of which once crashed the analysis or a
// writer: every one analysed in both modes and written in every format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/api.h"
#include "report/formats.h"
#include "report/report.h"

namespace {

struct Found {
    const char *what;
    const char *text;
};

const Found kFound[] = {
    // Error recovery left a product without its left operand.
    {"product without an operand", "c a  \n{\n\t       false   * a \n}\n"},
    {"do-while over a pointer",
     "int f(struct n *p) { int c = 0; do { c++; p = p->next; } while (NULL != p); return c; }"},
    // Error recovery left a loop condition without the value it tests.
    {"loop condition without its value",
     "v6 *v14)\n"
     "{ for (;\n"
     "\tv7((unsigned long)v14->v17);\n"
     "\t\t\t} v2(v25, v9);\n"
     "\t\t/*\n"
     "\t\t xxxx xxxxxxxxxxxxxxx x24\n"
     "\t\t xxxx xxxx x18 x8 x17 xxxxx x16 x15\n"
     "\t\t * x18 x22 x13 xxx x18 x20 x11 x21 xxxx\n"
     "\t\t */\n"
     "\t\tif (v5(v19))\n"
     "\t\t\tv4 = true; {\n"
     "\t\t\tv0(v3(v23)); *v10, *v12;\n"
     "\t\t\tv1(v23);\n"
     "\n"
     ""},
};

TEST(FuzzFound, EveryInputIsAnalysedAndWrittenInEveryFormat) {
    for (const Found &found : kFound) {
        for (bool precise : {false, true}) {
            Config *config = config_create_default();
            ASSERT_NE(config, nullptr);
            config->precise = precise;
            config->metrics = true;
            AnalysisReport *report = varnel_analyze_source(found.text, "found.c", config);
            config_free(config);
            ASSERT_NE(report, nullptr) << found.what;
            for (size_t i = 0; i < report_format_count(); i++) {
                char *buffer = nullptr;
                size_t size = 0;
                std::FILE *stream = open_memstream(&buffer, &size);
                ASSERT_NE(stream, nullptr);
                FormatOptions options{true,  false,   false,   SEVERITY_INFO, COMPLEXITY_O_1,   COMPLEXITY_O_1,
                                      false, nullptr, nullptr, nullptr,       REPORT_SORT_FILE, 0,
                                      false, nullptr};
                EXPECT_EQ(report_format_at(i)->write(report, &options, stream), 0) << found.what;
                std::fclose(stream);
                std::free(buffer);
            }
            analysis_report_free(report);
        }
    }
}

}  // namespace
