// Loops made of labels and jumps back to them, as the loop statements
// they stand for, so that every analysis of the complete tree sees them
// as loops.
#ifndef VARNEL_PRECISE_GOTO_LOOPS_H
#define VARNEL_PRECISE_GOTO_LOOPS_H

#include "syntax/conversion.h"

namespace varnel {

// Rewrites, in the statements of body and of every statement in it, each
// label that a later `goto` of the same statements jumps back to:
//
//   L: S...; if (c) goto L;        as  L: do { S...; } while (c);
//   L: if (c) { S...; goto L; }    as  L: while (c) { S...; }
//   L: S... (goto L inside)        as  L: for (;;) { S... (goto L as
//                                          continue); break; }
//
// The last keeps every path: falling through the statements leaves the
// loop, a jump back begins it again. A label is left alone when a jump
// back stands inside an inner loop or switch, or when the statements hold
// a break or continue of an enclosing statement. Nodes are made with cv.
// True when something was rewritten.
bool make_goto_loops(Conversion &cv, VarnelNode *body);

}  // namespace varnel

#endif
