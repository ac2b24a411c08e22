// Precise mode, one file at a time: each definition's detector records are
// kept until the cost model has derived every function's cost; then each
// function's report is written once from them.
#include "precise/mode.h"

#include <new>

#include "analyzers/data_structure_analyzer.h"
#include "analyzers/estimate_parts.h"
#include "precise/conversion.h"
#include "precise/cost_model.h"
#include "precise/precise.h"
#include "precise/program.h"
#include "util/growth.h"

namespace {

// What precise mode holds of one definition until the file is done.
struct PreciseFunction {
    VarnelNode *definition;
    const varnel::Signature *signature;
    LoopAnalysis *loops;
    RecursionInfo *recursion;
    PatternAnalysis *patterns;
    DsAnalysis *data_structures;
    DeadCodeAnalysis *dead_code;
    varnel::CostOutcome cost;

    // Releases what was not handed over.
    void release() {
        loop_analysis_free(loops);
        recursion_info_free(recursion);
        pattern_analysis_free(patterns);
        ds_analysis_free(data_structures);
        dead_code_analysis_free(dead_code);
        complexity_result_free(cost.derived);
        *this = PreciseFunction{};
    }
};

// Moves the derived class, confidence, explanations, model warnings, bound
// and recurrence into result, after the warnings it holds.
void take_derived(ComplexityResult *result, ComplexityResult *derived) {
    result->complexity = derived->complexity;
    result->confidence = derived->confidence;
    result->explanations = derived->explanations;
    result->explanation_count = derived->explanation_count;
    derived->explanations = nullptr;
    derived->explanation_count = 0;
    for (size_t i = 0; i < derived->warning_count; i++) varnel::add_result_warning(result, derived->warnings[i]);
    result->bound = derived->bound;
    result->recurrence = derived->recurrence;
    derived->bound = nullptr;
    derived->recurrence = nullptr;
    varnel::pick_bottleneck(result);
}

// The estimate of one function: what the cost model derived when it costed
// it, else the detectors' estimate. The records go to the result (also when
// it cannot be made).
ComplexityResult *estimate_of(PreciseFunction &fn) {
    RecursionInfo *recursion = fn.recursion;
    if (fn.cost.costed && recursion != nullptr) {
        // What the model found replaces what the detector could not tell.
        if (fn.cost.base_case_found) recursion->has_base_case = true;
        if (fn.cost.memoization_needless) recursion->is_memoizable = false;
    }
    ComplexityResult *result = varnel::start_estimate(fn.definition, fn.loops, recursion);
    fn.loops = nullptr;
    fn.recursion = nullptr;
    if (result == nullptr) return nullptr;
    if (fn.cost.costed) {
        take_derived(result, fn.cost.derived);
    } else {
        varnel::finish_estimate(result, fn.definition, varnel::kEveryChild);
    }
    return result;
}

class PreciseFileAnalysis final : public varnel::FileAnalysis {
  public:
    PreciseFileAnalysis(const Config &config, varnel::Arena &arena, varnel::ChunkPool *pool,
                        varnel::ProgramStore *program, size_t item)
        : config_(config), arena_(arena), pool_(pool), program_(program), item_(item) {}

    ~PreciseFileAnalysis() override {
        for (size_t i = 0; i < count_; i++) functions_[i].release();
    }

    const VarnelNode *convert(const char *text, int nesting_bound, TsParseStatus *status) override {
        const VarnelNode *root = varnel::parse_c_complete_in_arena(text, nesting_bound, status, arena_, &declarations_);
        if (root == nullptr) return nullptr;
        // One record a definition at most. (From the arena: a large block
        // asked of the allocator for each file would have it merge the
        // small blocks the last file gave back.)
        capacity_ = root->block.children.count;
        functions_ = static_cast<PreciseFunction *>(arena_.reserve(capacity_ * sizeof(PreciseFunction) + 1));
        if (functions_ == nullptr) capacity_ = 0;
        return root;
    }

    size_t analyze(VarnelNode *node, FileReport *file) override {
        // Without room to keep it, the function is reported at once, with
        // the detectors' estimate.
        PreciseFunction alone{};
        PreciseFunction &fn = count_ < capacity_ ? functions_[count_++] : alone;
        fn = PreciseFunction{};
        detect(fn, node);
        if (&fn != &alone) return 0;
        return 1 + write_report(alone, file);
    }

    size_t finish(FileReport *file, const VarnelNode *) override {
        size_t lost = derive() ? 0 : 1;
        for (size_t i = 0; i < count_; i++) {
            FunctionReport *kept = nullptr;
            lost += write_report(functions_[i], file, &kept);
            if (summaries_ != nullptr) {
                summaries_[i].report = kept;
                summaries_[i].report_index = -1;
                for (size_t k = file->function_count; kept != nullptr && k-- > 0;) {
                    if (file->functions[k] == kept) {
                        summaries_[i].report_index = static_cast<int>(k);
                        break;
                    }
                }
                summaries_[i].path = file->path;
            }
        }
        if (summaries_ != nullptr && !program_->adopt(item_, summaries_, count_)) lost++;
        return lost;
    }

  private:
    // The detectors' records of one definition.
    void detect(PreciseFunction &fn, VarnelNode *node) {
        const varnel::Signature *signature = declarations_.signature_of(node);
        varnel::SiteList list{};
        const varnel::SiteList *sites = declarations_.sites_of(signature, &list) ? &list : nullptr;
        fn.definition = node;
        fn.signature = signature;
        fn.loops = varnel::detect_loops_precise(node, sites);
        fn.recursion = varnel::detect_recursion_precise(node, sites);
        if (config_.enable_patterns) fn.patterns = varnel::detect_patterns_precise(node, sites);
        if (config_.enable_data_structures) fn.data_structures = detect_data_structure_issues(node);
        if (config_.enable_dead_code) fn.dead_code = varnel::detect_dead_code_precise(node);
    }

    // Every function's cost over the file's call graph, callees before
    // callers; false when memory ran out.
    bool derive() {
        if (count_ == 0) return true;
        auto *costs = static_cast<varnel::CostFunction *>(arena_.reserve(count_ * sizeof(varnel::CostFunction)));
        if (costs == nullptr) return false;
        if (program_ != nullptr) {
            summaries_ =
                static_cast<varnel::FunctionSummary *>(arena_.allocate(count_ * sizeof(varnel::FunctionSummary)));
            if (summaries_ == nullptr) return false;
        }
        for (size_t i = 0; i < count_; i++) {
            PreciseFunction &fn = functions_[i];
            costs[i] = varnel::CostFunction{fn.definition, fn.signature, fn.recursion, &fn.cost,
                                            summaries_ != nullptr ? &summaries_[i] : nullptr};
        }
        return varnel::derive_costs(costs, count_, declarations_, pool_, &arena_);
    }

    // The report of one function, written once from its records; the
    // number of functions not analysed whole (0 or 1).
    size_t write_report(PreciseFunction &fn, FileReport *file, FunctionReport **kept = nullptr) {
        FunctionReport *function = varnel::report_of(fn.definition);
        if (function == nullptr) {
            fn.release();
            return 1;
        }
        function->complexity_result = estimate_of(fn);
        function->patterns = fn.patterns;
        function->data_structures = fn.data_structures;
        function->dead_code = fn.dead_code;
        fn.patterns = nullptr;
        fn.data_structures = nullptr;
        fn.dead_code = nullptr;
        fn.release();
        size_t before = file->function_count;
        size_t lost = varnel::keep_report(file, function, config_);
        if (kept != nullptr && file->function_count > before) *kept = file->functions[file->function_count - 1];
        return lost;
    }

    const Config &config_;
    varnel::Arena &arena_;
    varnel::ChunkPool *pool_;
    varnel::ProgramStore *program_;
    size_t item_;
    varnel::FunctionSummary *summaries_ = nullptr;
    varnel::Declarations declarations_;
    PreciseFunction *functions_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

}  // namespace

namespace varnel {

std::unique_ptr<FileAnalysis> precise_file_analysis(const Config &config, Arena &arena, ChunkPool *pool,
                                                    ProgramStore *program, size_t item) {
    return std::unique_ptr<FileAnalysis>(new (std::nothrow) PreciseFileAnalysis(config, arena, pool, program, item));
}

}  // namespace varnel
