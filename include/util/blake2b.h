#ifndef VARNEL_UTIL_BLAKE2B_H
#define VARNEL_UTIL_BLAKE2B_H

/* BLAKE2b (RFC 7693), unkeyed, with a digest of 1 to 64 bytes: the digest
 * of bytes given in any number of pieces, several times faster than
 * SHA-256 on 64-bit processors. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Blake2b {
    uint64_t state[8];
    uint64_t counted[2];
    uint8_t block[128];
    size_t used;
    size_t digest_size;
} Blake2b;

/* Starts a digest of digest_size bytes (1 to 64). */
void blake2b_init(Blake2b *b, size_t digest_size);

/* Adds size bytes. */
void blake2b_add(Blake2b *b, const void *bytes, size_t size);

/* Ends the digest: its digest_size bytes in digest. */
void blake2b_finish(Blake2b *b, uint8_t *digest);

#ifdef __cplusplus
}
#endif

#endif
