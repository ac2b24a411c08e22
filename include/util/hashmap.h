#ifndef VARNEL_UTIL_HASHMAP_H
#define VARNEL_UTIL_HASHMAP_H

/* A map from C-string keys to caller-owned pointers: open addressing with
 * linear probing and deletion markers, growing at three quarters. Keys are
 * copied and owned by the map. Functions returning int give 0 or -1. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HashMapEntry {
    char *key;
    void *value;
    bool occupied;
    bool deleted;
} HashMapEntry;

typedef struct HashMap {
    HashMapEntry *entries;
    size_t capacity;
    size_t count;
    size_t threshold;
    /* A keyed map hashes with SipHash-1-3 under this random key. */
    bool keyed;
    uint64_t key[2];
} HashMap;

/* Receives one value to release. */
typedef void (*HashMapReleaseFn)(void *value);

/* A new map with max(capacity, 32) slots; null when memory runs out. */
HashMap *hashmap_create(size_t capacity);

/* As hashmap_create, for keys that come from outside (names in a source
 * file): the hash is keyed with a random key, so that no choice of keys
 * makes their slots collide. The order hashmap_iter gives then differs
 * from map to map. */
HashMap *hashmap_create_keyed(size_t capacity);

/* Releases keys, values (through release, when given), table and record. */
void hashmap_free(HashMap *map, HashMapReleaseFn release);

int hashmap_put(HashMap *map, const char *key, void *value);
void *hashmap_get(const HashMap *map, const char *key);
bool hashmap_contains(const HashMap *map, const char *key);
int hashmap_remove(HashMap *map, const char *key, void **out_value);
void hashmap_clear(HashMap *map, HashMapReleaseFn release);
size_t hashmap_count(const HashMap *map);
bool hashmap_is_empty(const HashMap *map);

/* One iteration step from *cursor (start at 0): true with the next live
 * entry's key (the map's own copy) and value, false at the end. */
bool hashmap_iter(const HashMap *map, size_t *cursor, const char **out_key, void **out_value);

#ifdef __cplusplus
}
#endif

#endif
