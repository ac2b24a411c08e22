// BLAKE2b after RFC 7693: twelve rounds of the G mixing over each 128-byte
// block, the last block marked.
#include "util/blake2b.h"

#include <bit>
#include <cstring>

namespace {

// The eight words the state starts from; compress also loads them into the upper half of its
// working vector for every block.
constexpr uint64_t kStart[8] = {0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull,
                                0xa54ff53a5f1d36f1ull, 0x510e527fade682d1ull, 0x9b05688c2b3e6c1full,
                                0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};

// Gives each of the twelve rounds its order of the sixteen message words; rows 10 and 11 repeat
// rows 0 and 1.
constexpr uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// Rotation right; bits must lie in 1..63, since a shift by 64 is undefined, and the only amounts
// passed are 32, 24, 16 and 63.
constexpr uint64_t rotate(uint64_t x, int bits) { return (x >> bits) | (x << (64 - bits)); }

// The mixing of four words of the state with two of the message.
inline void mix(uint64_t &a, uint64_t &b, uint64_t &c, uint64_t &d, uint64_t x, uint64_t y) {
    a = a + b + x;
    d = rotate(d ^ a, 32);
    c = c + d;
    b = rotate(b ^ c, 24);
    a = a + b + y;
    d = rotate(d ^ a, 16);
    c = c + d;
    b = rotate(b ^ c, 63);
}

// Folds one block into b->state. The working vector's lower half is the state and its upper half
// the start words, with the byte count and the last-block flag worked into words 12 to 14 before
// the rounds.
void compress(Blake2b *b, const uint8_t block[128], bool last) {
    // The block's words, little-endian.
    uint64_t m[16];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(m, block, sizeof m);
    } else {
        for (int i = 0; i < 16; i++) {
            uint64_t word = 0;
            // Byte 8*i+7 goes in first and ends highest: bytes 01 02 ... 08 give the word
            // 0x0807060504030201.
            for (int k = 7; k >= 0; k--) word = (word << 8) | block[8 * i + k];
            m[i] = word;
        }
    }
    uint64_t v[16];
    for (int i = 0; i < 8; i++) {
        v[i] = b->state[i];
        v[i + 8] = kStart[i];
    }
    // The 128-bit count of bytes so far, this block's included, since count runs before each
    // compress.
    v[12] ^= b->counted[0];
    v[13] ^= b->counted[1];
    // Only the block compressed by blake2b_finish has word 14 inverted.
    if (last) v[14] = ~v[14];
        // Unrolled, the message words each round takes are known.
#pragma GCC unroll 12
    for (const uint8_t *s : kSigma) {
        mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
        mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
        mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
        mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
        mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
        mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
        mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
        mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
    }
    for (int i = 0; i < 8; i++) b->state[i] ^= v[i] ^ v[i + 8];
}

void count(Blake2b *b, size_t bytes) {
    b->counted[0] += bytes;
    // Carry into the high word: a low word of 2^64 - 64 plus 128 wraps to 64, which is below 128.
    if (b->counted[0] < bytes) b->counted[1]++;
}

}  // namespace

extern "C" {

void blake2b_init(Blake2b *b, size_t digest_size) {
    if (digest_size < 1 || digest_size > 64) digest_size = 64;
    std::memcpy(b->state, kStart, sizeof kStart);
    // The digest size enters the low byte of state word 0, so a 32-byte digest XORs in 0x01010020
    // and starts from different words than a 64-byte one.
    b->state[0] ^= 0x01010000ull ^ digest_size;
    b->counted[0] = b->counted[1] = 0;
    b->used = 0;
    b->digest_size = digest_size;
}

void blake2b_add(Blake2b *b, const void *bytes, size_t size) {
    const auto *at = static_cast<const uint8_t *>(bytes);
    while (size > 0) {
        // A full block is compressed only once more bytes follow: the
        // last block is compressed as the last.
        if (b->used == 128) {
            count(b, 128);
            compress(b, b->block, false);
            b->used = 0;
        }
        // With nothing buffered, whole blocks are compressed straight from the input while more
        // than 128 bytes remain: 300 bytes compress two blocks and buffer 44, while 256 compress
        // one and buffer the other for finish or a later add.
        if (b->used == 0) {
            while (size > 128) {
                count(b, 128);
                compress(b, at, false);
                at += 128;
                size -= 128;
            }
        }
        size_t taken = size < 128 - b->used ? size : 128 - b->used;
        std::memcpy(b->block + b->used, at, taken);
        b->used += taken;
        at += taken;
        size -= taken;
    }
}

void blake2b_finish(Blake2b *b, uint8_t *digest) {
    // Counts only the bytes held and zero-pads the rest; empty input compresses an all-zero block
    // with a count of zero.
    count(b, b->used);
    std::memset(b->block + b->used, 0, 128 - b->used);
    compress(b, b->block, true);
    // Digest bytes come from the state words low byte first: byte 9 is state[1] >> 8.
    for (size_t i = 0; i < b->digest_size; i++) digest[i] = static_cast<uint8_t>(b->state[i / 8] >> (8 * (i % 8)));
}

}  // extern "C"
