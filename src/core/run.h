// A run: the files its inputs name, analysed in order or on several
// threads, their reports taken in queue order, and the run timed.
#ifndef VARNEL_CORE_RUN_H
#define VARNEL_CORE_RUN_H

#include <cstddef>

#include "core/api.h"
#include "model/config.h"
#include "report/report.h"

namespace varnel {

// What a run analyses: the file or folder at path when it is not null, else
// the inputs.
struct RunInputs {
    const char *path;
    const VarnelInput *inputs;
    size_t count;
};

// Queues the files, analyses them with the caller's configuration or a
// default one, and times the run in processor milliseconds (of every
// thread). With a sink each file report goes to it instead of the report.
// Null when a file could not be kept in the report.
AnalysisReport *run_analysis(const Config *config, const RunInputs &inputs, VarnelFileSink sink = nullptr,
                             void *context = nullptr);

// The report of a whole run made from the results of its shards (see
// varnel_merge).
AnalysisReport *merge_parts(VarnelPart *parts, size_t count, const char *const *skipped, size_t skipped_count,
                            const Config *config);

}  // namespace varnel

#endif
