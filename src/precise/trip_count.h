// How often a loop runs, from the exits it has and what one pass around it
// does to the variables those exits test: each path from the loop's head
// back to it is followed, with every variable's value kept as a range of
// linear forms in the values it had at the head; an exit bounds the loop
// when the distance it tests shrinks on every path.
#ifndef VARNEL_PRECISE_TRIP_COUNT_H
#define VARNEL_PRECISE_TRIP_COUNT_H

#include "precise/cost_context.h"

namespace varnel::cost {

struct LoopShape {
    // The iterations, over the function's sizes; unknown when no exit is
    // shown to be reached.
    Bound iterations;
    // A walk down one path of a tree: its height, balanced assumed.
    bool balanced = false;
    // Steps by a variable of an enclosing loop (n/1 + n/2 + ... overall).
    bool harmonic = false;
    // The variable whose progress bounds the loop; for an unbounded loop,
    // the one whose progress could not be shown (null when it has none).
    const char *var = nullptr;
    double constant_count = 1;
    bool symbolic = false;
    // The bound rests on the loop ending: a step of unknown size, or a
    // comparison by != that an exact step could skip, taken to reach it.
    bool assumed = false;
    // No exit was shown to be reached.
    bool unbounded = false;
    // The range of var inside the body, when known.
    Value var_value = Value::invalid();
    // Each pass visits a new item of this collection (a list var walks, the
    // input var is read from): what the items' sizes add up to.
    const char *items = nullptr;
    // The table whose next record (or string) var points at on each pass.
    const char *walked = nullptr;
    // The search whose result each pass moves past (strchr in
    // `while ((q = strchr(p, c))) p = q + 1;`): its scans do not overlap,
    // so together they cost what the cursor walks, once.
    const VarnelNode *search = nullptr;
};

// The iterations of a for, while or do-while loop.
LoopShape trip_count(Evaluation &ev, const VarnelNode *loop);

// What one loop may change (assigned, stepped, declared, its address
// taken), the roots it hands to calls, its labels and its gotos; its inner
// loops' included. Keys are names, fields (s->len) and pointees (*p).
struct LoopWrites {
    enum Kind : uint8_t { assigned, passed, label, jump };
    const VarnelNode *loop;
    const char *const *keys;
    const uint8_t *kinds;
    size_t count;
};

// The writes of a loop of the function being evaluated, from one pass over
// its body made when first asked for; null when memory ran out.
const LoopWrites *writes_of(Evaluation &ev, const VarnelNode *loop);

}  // namespace varnel::cost

#endif
