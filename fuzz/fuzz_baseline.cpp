// libFuzzer target: reads the input as a baseline (an earlier JSON report)
// and, when it reads, compares a small analysed report with it, as the
// regression gate and SARIF's baseline states do.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/baseline.h"
#include "core/api.h"
#include "report/report.h"

namespace {

// A report of a few functions in two files, made once.
AnalysisReport *current_report() {
    static AnalysisReport *report = [] {
        Config *config = config_create_default();
        const VarnelInput inputs[] = {
            {"src/a.c",
             "int f(int n) { int s = 0; for (int i = 0; i < n; i++) s += i; return s; }\n"
             "int g(int n) { return n ? g(n - 1) + g(n - 1) : 1; }\nint f(int n) { return f(n); }\n"},
            {"lib/b.c",
             "void h(int *a, int n) { for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) a[j]++; }\n"
             "int w(int n) { return h(0, n), 0; }\n"},
        };
        AnalysisReport *made = varnel_analyze_inputs(inputs, 2, config);
        config_free(config);
        return made;
    }();
    return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<varnel::BaselineFunction> functions;
    bool precise = false;
    std::string error;
    if (!varnel::read_baseline(text, functions, precise, error)) return 0;
    const AnalysisReport *report = current_report();
    for (const std::vector<std::string> &roots :
         {std::vector<std::string>{"src/a.c", "lib/b.c"}, std::vector<std::string>{"src", "lib/"},
          std::vector<std::string>{}}) {
        varnel::find_regressions(functions, report, roots, COMPLEXITY_O_N);
        varnel::baseline_states(functions, report, roots);
    }
    return 0;
}
