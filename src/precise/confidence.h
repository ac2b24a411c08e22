// The confidence of a derived bound: how often bounds derived that way
// were right on the held-out functions (the docs' table gives the figures).
#ifndef VARNEL_PRECISE_CONFIDENCE_H
#define VARNEL_PRECISE_CONFIDENCE_H

#include <cstddef>

namespace varnel::cost {

// Without assumption, with one, with more.
constexpr double kDerived[] = {0.90, 0.75, 0.70};
// A recursion whose shrinking argument was not found.
constexpr double kGuessed = 0.6;

constexpr double confidence_for(size_t assumptions, bool guessed) {
    if (guessed) return kGuessed;
    return kDerived[assumptions < 2 ? assumptions : 2];
}

// The confidence with one assumption fewer (an unknown callee that turned
// out to be defined); others unchanged.
constexpr double one_assumption_fewer(double confidence) {
    for (size_t i = 1; i < sizeof kDerived / sizeof kDerived[0]; i++) {
        if (confidence == kDerived[i]) return kDerived[i - 1];
    }
    return confidence;
}

}  // namespace varnel::cost

#endif
