// One file's analysis within a run: its tree and functions in the mode the
// configuration asks for, each function rated, and every problem that kept
// it from being analysed whole recorded in its report.
#ifndef VARNEL_CORE_ANALYZE_FILE_H
#define VARNEL_CORE_ANALYZE_FILE_H

#include "input/source_loader.h"
#include "model/config.h"
#include "report/report.h"
#include "util/chunk_pool.h"

namespace varnel {

class ProgramStore;

// The report of source, converting at most nesting_bound levels deep; pool,
// when given, lends the chunks of the file's working memory. Null when not
// even the report could be made.
// In precise mode, program (when given) takes the summaries of the file's
// functions as file number item of the run. *short_of_memory (when given)
// tells whether memory ran out for any part of the file.
FileReport *analyze_file(const Source *source, const Config *config, int nesting_bound, ChunkPool *pool = nullptr,
                         ProgramStore *program = nullptr, size_t item = 0, bool *short_of_memory = nullptr);

// The report of a file that could not be loaded (error is the errno),
// listed with the reason.
FileReport *unreadable_file(const char *path, int error);

}  // namespace varnel

#endif
