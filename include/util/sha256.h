#ifndef VARNEL_UTIL_SHA256_H
#define VARNEL_UTIL_SHA256_H

/* SHA-256 (FIPS 180-4): the digest of bytes given in any number of
 * pieces. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Sha256 {
    uint32_t state[8];
    uint64_t length;
    uint8_t block[64];
    size_t used;
} Sha256;

/* Starts a digest. */
void sha256_init(Sha256 *sha);

/* Adds size bytes. */
void sha256_add(Sha256 *sha, const void *bytes, size_t size);

/* Ends the digest: its 32 bytes in digest. The record must be started
 * again before it is used once more. */
void sha256_finish(Sha256 *sha, uint8_t digest[32]);

/* The digest as 64 lower-case hexadecimal digits and a NUL. */
void sha256_hex(const uint8_t digest[32], char hex[65]);

#ifdef __cplusplus
}
#endif

#endif
