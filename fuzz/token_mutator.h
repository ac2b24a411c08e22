// A mutator for C text that works on tokens rather than bytes: it deletes,
// duplicates, swaps and splices token ranges, flips operators and operand
// order, and wraps statements in loops, preprocessor branches and
// do ... while, so that the inputs stay close to code a compiler would
// take. The first line of an input (the file name) is kept as it is, apart
// from a change of its length that switches the analysis mode.
#ifndef VARNEL_FUZZ_TOKEN_MUTATOR_H
#define VARNEL_FUZZ_TOKEN_MUTATOR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::fuzz {

// One token of the text: its place and whether it is white space or a
// comment (never chosen as a range's ends).
struct Token {
    size_t begin;
    size_t end;
    bool blank;
};

// The tokens of a C text: identifiers, numbers, string and character
// literals, whole preprocessor lines, operators (longest first) and runs of
// white space and comments.
std::vector<Token> tokenize(std::string_view text);

// A random source the mutations share (a linear congruential generator: the
// same seed, the same mutation).
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
    // A number in [0, bound); 0 when bound is 0.
    size_t below(size_t bound);
    bool chance(unsigned one_in) { return below(one_in) == 0; }

  private:
    uint64_t state_;
};

// The input mutated once: name line kept, text changed at the token level.
// byte_mutate, when given, is the fuzzer's own byte mutator, used now and
// then on the text.
using ByteMutate = size_t (*)(uint8_t *data, size_t size, size_t max_size);
std::string mutate(std::string_view input, size_t max_size, Random &random, ByteMutate byte_mutate);

// A range of statements of one input put into the other.
std::string cross_over(std::string_view into, std::string_view from, size_t max_size, Random &random);

}  // namespace varnel::fuzz

#endif
