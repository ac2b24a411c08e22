// Precise mode as one file's analysis: the complete tree, the precise
// detectors, and every function's cost derived over the file's call graph.
#ifndef VARNEL_PRECISE_MODE_H
#define VARNEL_PRECISE_MODE_H

#include <memory>

#include "modes/file_analysis.h"
#include "util/chunk_pool.h"

namespace varnel {

class ProgramStore;

// Null when memory runs out. pool, when given, lends the chunks of the cost
// model's working memory; program, when given, takes the summaries of the
// file's functions as file number item of the run.
std::unique_ptr<FileAnalysis> precise_file_analysis(const Config &config, Arena &arena, ChunkPool *pool,
                                                    ProgramStore *program = nullptr, size_t item = 0);

}  // namespace varnel

#endif
