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
#include "util/bytes.h"

namespace varnel {

// A call into a function the caller's file does not define, or into one
// it does whose cost may grow once the whole program is known (local).
struct OuterCall {
    const char *callee;
    int line;
    uint8_t argc;
    // The callee is the caller's file's own: its cost within the file is
    // in the caller's bound already.
    bool local;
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
    // Its report in its file's report (null when none was kept), and where
    // that stands among the file's functions.
    const FunctionReport *report;
    int report_index;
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
    cost::Form *sizes;
    size_t size_count;
    // Its parameters' names, in order (null for an unnamed one).
    const char **params;
    uint8_t param_count;
    OuterCall *calls;
    size_t call_count;
};

struct StoredFunction;
struct ProgramNode;

// Records that live as long as the run, in large blocks of their own
// (apart from the many small blocks each file's analysis takes and gives
// back).
class Slab {
  public:
    Slab() = default;
    Slab(const Slab &) = delete;
    Slab &operator=(const Slab &) = delete;
    ~Slab();
    // size bytes at the alignment asked for (a power of two, at most that
    // of any record), their contents undefined; null when memory runs out.
    void *reserve(size_t size, size_t align = alignof(std::max_align_t));
    void *allocate(size_t size);
    char *copy(const char *text);

  private:
    struct Block {
        Block *next;
    };
    static constexpr size_t kBlock = 1u << 20;
    Block *blocks_ = nullptr;
    char *next_ = nullptr;
    size_t available_ = 0;
};

// The summaries of every file of a run, in the order of the run's files,
// packed: names kept once, forms and bounds in as little room as they need.
class ProgramStore {
  public:
    ProgramStore();
    ProgramStore(const ProgramStore &) = delete;
    ProgramStore &operator=(const ProgramStore &) = delete;
    ~ProgramStore();

    // Room for the files of the run; false when memory runs out.
    bool reserve(size_t files);
    // Keeps the summaries of file number item (safe from several
    // threads); false when memory runs out.
    bool adopt(size_t item, const FunctionSummary *functions, size_t count);

    // The summaries of file number item as bytes (added to out), for
    // keeping between runs; false when memory runs out.
    bool save(size_t item, ByteBuffer &out);
    // Keeps the summaries that save gave as those of file number item;
    // false when the bytes are not whole summaries of this build, or when
    // memory runs out.
    bool restore(size_t item, const uint8_t *bytes, size_t size);

    // Every call into another file takes its callee's cost, each function
    // rated anew with config; false when memory runs out.
    bool resolve(const Config &config);
    // Brings the reports of file number item up to date with what resolve
    // found (file is that item's report, as its analysis left it).
    void apply(size_t item, FileReport *file);

  private:
    struct Part {
        StoredFunction *functions;
        size_t count;
        // The node of its first function in the resolved program.
        size_t first_node;
    };
    // The one copy of a name.
    const char *intern(const char *name);

    std::mutex lock_;
    Slab arena_;
    Part *parts_ = nullptr;
    size_t part_count_ = 0;
    // The names, by a hash keyed at random (open addressing; a power of
    // two slots): names from the sources cannot be chosen to collide.
    uint64_t name_key_[2] = {0, 0};
    const char **names_ = nullptr;
    size_t name_slots_ = 0;
    size_t name_count_ = 0;
    // What resolve found, kept until the reports are brought up to date.
    Slab work_;
    ProgramNode *nodes_ = nullptr;
    size_t node_count_ = 0;
    int *targets_ = nullptr;
    const Config *config_ = nullptr;
};

}  // namespace varnel

#endif
