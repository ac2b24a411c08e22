// SHA-256 after FIPS 180-4: sixty-four rounds over each 64-byte block.
#include "util/sha256.h"

#include <cstring>

namespace {

// Round words, added into t1 as kRound[i] in round i, so their order must be kept.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Right rotation of a 32-bit word. Callers pass bits from 2 to 25, so neither shift reaches 32.
constexpr uint32_t rotate(uint32_t x, int bits) { return (x >> bits) | (x << (32 - bits)); }

// Folds one 64-byte block into the eight-word state. It expands the block into 64 schedule words,
// runs the rounds on working copies, then adds those copies back; every sum wraps modulo 2^32.
void compress(uint32_t state[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++) {
        // Big-endian load: bytes 01 02 03 04 give w[0] = 0x01020304.
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | static_cast<uint32_t>(block[4 * i + 3]);
    }
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Each schedule word depends on words i-16, i-15, i-7 and i-2, so w must be filled in
        // increasing order.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; i++) {
        uint32_t t1 = h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        uint32_t t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the incoming state, rather than replacing it, chains this block onto every earlier
    // one.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

extern "C" {

// The eight starting words every message begins from; length and used also start at zero, so the
// first block fills from byte 0.
void sha256_init(Sha256 *sha) {
    constexpr uint32_t kStart[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(sha->state, kStart, sizeof kStart);
    sha->length = 0;
    sha->used = 0;
}

// Buffers bytes in sha->block and compresses whenever the buffer reaches 64. A 100-byte call on an
// empty buffer compresses one block and leaves 36 bytes waiting. length counts every byte ever
// added.
void sha256_add(Sha256 *sha, const void *bytes, size_t size) {
    const auto *at = static_cast<const uint8_t *>(bytes);
    sha->length += size;
    while (size > 0) {
        size_t room = 64 - sha->used;
        size_t taken = size < room ? size : room;
        std::memcpy(sha->block + sha->used, at, taken);
        sha->used += taken;
        at += taken;
        size -= taken;
        if (sha->used == 64) {
            compress(sha->state, sha->block);
            sha->used = 0;
        }
    }
}

void sha256_finish(Sha256 *sha, uint8_t digest[32]) {
    // Read before padding, because the sha256_add calls below also raise length.
    uint64_t bits = sha->length * 8;
    uint8_t pad = 0x80;
    sha256_add(sha, &pad, 1);
    uint8_t zero = 0;
    while (sha->used != 56) sha256_add(sha, &zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; i++) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    sha256_add(sha, length, 8);
    // The last sha256_add filled the block, so state already holds the final digest, written out
    // big-endian word by word. sha is not reset, so call sha256_init before hashing again.
    for (int i = 0; i < 8; i++) {
        for (int k = 0; k < 4; k++) digest[4 * i + k] = static_cast<uint8_t>(sha->state[i] >> (24 - 8 * k));
    }
}

// Each byte becomes two lowercase digits, high nibble first. hex needs 65 bytes to hold the
// terminator.
void sha256_hex(const uint8_t digest[32], char hex[65]) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 32; i++) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    hex[64] = '\0';
}

}  // extern "C"
