// The whole program of a run in precise mode. Each file's functions are
// summarised as the file is analysed (their cost as a bound over their
// parameters, and the calls they make into functions the file does not
// define); once every file is done, the summaries form one call graph, and
// each call into another file adds its callee's cost, with the arguments
// written in, callees before callers. Only summaries are kept between the
// two phases, never trees.
#ifndef VARNEL_PRECISE_PROGRAM_H
#define VARNEL_PRECISE_PROGRAM_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "model/config.h"
#include "precise/bound.h"
#include "precise/cost_context.h"
#include "report/report.h"
#include "util/arena.h"

namespace varnel {

// A call into a function the caller's file does not define.
struct OuterCall {
    const char *callee;
    int line;
    uint8_t argc;
    // The arguments' values, as linear forms over the caller's atoms.
    cost::Value *args;
    // The iterations of the loops around the call.
    const Bound *multiplier;
};

// One function of the run, as its file's analysis left it.
struct FunctionSummary {
    const char *name;
    const char *path;
    int line;
    // Its report in the run's report (null when none was kept).
    FunctionReport *report;
    // Whether the cost model derived its cost (else its estimate stands).
    bool costed;
    double confidence;
    // Its confidence counts the calls into other files as an assumption.
    bool callees_assumed;
    // The bound derived within its file, the calls into other files
    // counted as constant.
    Bound bound;
    cost::Atom *atoms;
    uint8_t atom_count;
    // Its sizes; room is left for those the calls into other files add.
    cost::Form *sizes;
    size_t size_count;
    size_t size_room;
    // Its parameters' names, in order (null for an unnamed one).
    const char **params;
    uint8_t param_count;
    OuterCall *calls;
    size_t call_count;
};

// A copy of a summary in arena, with room for the sizes its calls may add
// (texts copied too); false when memory runs out.
bool copy_summary(const FunctionSummary &from, FunctionSummary &to, Arena &arena);

// The summaries of every file of a run, in the order of the run's files.
class ProgramStore {
  public:
    ProgramStore() = default;
    ProgramStore(const ProgramStore &) = delete;
    ProgramStore &operator=(const ProgramStore &) = delete;
    ~ProgramStore();

    // Room for the files of the run; false when memory runs out.
    bool reserve(size_t files);
    // Copies the summaries of file number item (safe from several
    // threads); false when memory runs out.
    bool adopt(size_t item, const FunctionSummary *functions, size_t count);

    // Every call into another file takes its callee's cost; the reports of
    // the functions whose cost changes are brought up to date and rated
    // anew with config.
    void resolve(const Config &config);

  private:
    struct Part {
        FunctionSummary *functions;
        size_t count;
    };
    std::mutex lock_;
    Arena arena_;
    Part *parts_ = nullptr;
    size_t part_count_ = 0;
};

}  // namespace varnel

#endif
