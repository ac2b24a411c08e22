// Precise mode as one file's analysis: the complete tree, the precise
// detectors, and every function's cost derived over the file's call graph.
#ifndef VARNEL_PRECISE_MODE_H
#define VARNEL_PRECISE_MODE_H

#include <memory>

#include "modes/file_analysis.h"
#include "util/chunk_pool.h"

namespace varnel {

// Null when memory runs out. pool, when given, lends the chunks of the cost
// model's working memory.
std::unique_ptr<FileAnalysis> precise_file_analysis(const Config &config, Arena &arena, ChunkPool *pool);

}  // namespace varnel

#endif
