// Running the tree-sitter parser so that running out of memory is an
// answer rather than an abort.
#ifndef VARNEL_SYNTAX_TS_MEMORY_H
#define VARNEL_SYNTAX_TS_MEMORY_H

#include <tree_sitter/api.h>

#include <cstdint>

namespace varnel {

enum class ParseResult { parsed, no_tree, out_of_memory };

// Parses length bytes of text with a new parser for language; on parsed,
// *tree is the caller's. When the runtime runs out of memory, the parser's
// memory is given up (it cannot be released safely) and out_of_memory is
// returned.
ParseResult parse_recoverable(const TSLanguage *language, const char *text, uint32_t length, TSTree **tree);

// Deletes tree; when the runtime runs out of memory doing so, the rest of
// the tree is given up instead of aborting.
void delete_tree_recoverable(TSTree *tree);

// Memory held back while a parse runs and given back when it runs out, so
// that the failure can still be recorded and reported.
class MemoryReserve {
  public:
    MemoryReserve();
    ~MemoryReserve();
    MemoryReserve(const MemoryReserve &) = delete;
    MemoryReserve &operator=(const MemoryReserve &) = delete;
    void release();

  private:
    void *block_;
};

}  // namespace varnel

#endif
