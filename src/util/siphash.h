// SipHash-1-3 (Aumasson and Bernstein), a hash keyed with 128 random
// bits: for tables whose keys come from outside, so that no choice of keys
// makes their slots collide.
#ifndef VARNEL_UTIL_SIPHASH_H
#define VARNEL_UTIL_SIPHASH_H

#include <sys/random.h>
#include <time.h>

#include <cstdint>
#include <cstring>

namespace varnel {

constexpr uint64_t rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// SipHash-1-3 (Aumasson and Bernstein): one compression round a block,
// three to finish.
inline uint64_t siphash13(const uint64_t key[2], const char *text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t length = std::strlen(text);
    uint64_t v0 = key[0] ^ 0x736f6d6570736575ull;
    uint64_t v1 = key[1] ^ 0x646f72616e646f6dull;
    uint64_t v2 = key[0] ^ 0x6c7967656e657261ull;
    uint64_t v3 = key[1] ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1;
        v1 = rotate(v1, 13) ^ v0;
        v0 = rotate(v0, 32);
        v2 += v3;
        v3 = rotate(v3, 16) ^ v2;
        v0 += v3;
        v3 = rotate(v3, 21) ^ v0;
        v2 += v1;
        v1 = rotate(v1, 17) ^ v2;
        v2 = rotate(v2, 32);
    };
    auto block = [&](uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    };
    size_t whole = length - length % 8;
    for (size_t at = 0; at < whole; at += 8) {
        uint64_t m = 0;
        for (int b = 7; b >= 0; b--) m = (m << 8) | bytes[at + static_cast<size_t>(b)];
        block(m);
    }
    uint64_t last = static_cast<uint64_t>(length) << 56;
    for (size_t b = 0; b < length % 8; b++) last |= static_cast<uint64_t>(bytes[whole + b]) << (8 * b);
    block(last);
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// A new random key; from the clock and an address when the system gives
// no random bytes.
inline void random_key(uint64_t key[2]) {
    if (getrandom(key, 2 * sizeof key[0], 0) == static_cast<ssize_t>(2 * sizeof key[0])) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    key[0] = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(now.tv_sec);
    key[1] = reinterpret_cast<uintptr_t>(key) * 0xC2B2AE3D27D4EB4Full;
}

}  // namespace varnel

#endif
