// The steps of the recursion detector, for other readings of recursion:
// each looks where the table it is given says.
#ifndef VARNEL_ANALYZERS_RECURSION_PARTS_H
#define VARNEL_ANALYZERS_RECURSION_PARTS_H

#include <cstddef>

#include "analyzers/recursion_detector.h"
#include "syntax/walk.h"

namespace varnel {

// The calls of name below node.
int count_recursive_calls(const VarnelNode *node, const char *name, const WalkTable &table);

// Appends line to lines (nothing when memory runs out).
void add_line(int *&lines, size_t &count, int line);

// The tail calls of name: returns whose value is a call of it.
void check_tail_recursion(const VarnelNode *node, const char *name, RecursionInfo *info, const WalkTable &table);

// Whether a division by the literal 2 stands below node; a division
// decides its own subtree.
bool has_division_by_constant(const VarnelNode *node, const WalkTable &table);

// Replaces the depth pattern (nothing when memory runs out).
void set_depth(RecursionInfo *info, const char *pattern);

// A new record for definition node with count self-calls: recursive when
// count is above 0. Null when memory runs out.
RecursionInfo *recursion_of(const VarnelNode *node, int count);

// The depth from the self-calls: logarithmic when the body halves, else
// exponential and memoizable for other than one self-call.
void classify_depth(RecursionInfo *info, bool halves);

}  // namespace varnel

#endif
