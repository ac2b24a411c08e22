// The hash map: FNV-1a (32-bit basis and prime, carried in 64 bits), or
// for keys from outside SipHash-1-3 under a random key; linear probing
// with deletion markers, doubling at three quarters.
#include "util/hashmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/growth.h"
#include "util/siphash.h"

namespace {

// Smaller requested capacities are raised to this, so a table starts with at least 32 slots and a
// threshold of 24.
constexpr size_t kMinimumCapacity = 32;

uint64_t fnv1a(const char *key) {
    uint64_t h = 0x811C9DC5u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p != 0; p++) {
        h ^= *p;
        h *= 0x01000193u;
    }
    return h;
}

// A keyed map hashes with the random key drawn when it was made, the same for each call on that
// map.
uint64_t hash_key(const HashMap *map, const char *key) {
    return map->keyed ? varnel::siphash13(map->key, key) : fnv1a(key);
}

// Three quarters, rounded down: 32 slots give 24, 64 give 48.
size_t threshold_of(size_t capacity) { return static_cast<size_t>(static_cast<double>(capacity) * 0.75); }

// A removed entry stays occupied with deleted set, a marker; never-used slots have occupied clear.
bool is_live(const HashMapEntry &entry) { return entry.occupied && !entry.deleted; }

// The slot holding key, or capacity when the key is absent.
size_t find_slot(const HashMap *map, const char *key) {
    // Probing stops at a never-occupied slot but steps over markers, so a removal does not hide
    // keys placed after it; at most capacity slots are visited.
    size_t home = static_cast<size_t>(hash_key(map, key) % map->capacity);
    for (size_t step = 0; step < map->capacity; step++) {
        const HashMapEntry &entry = map->entries[(home + step) % map->capacity];
        if (!entry.occupied) break;
        if (!entry.deleted && std::strcmp(entry.key, key) == 0) return (home + step) % map->capacity;
    }
    return map->capacity;
}

// Stores an entry whose key is known to be absent in the first free slot or
// deletion marker of its probe sequence; false when there is none.
bool store_new(HashMap *map, char *owned_key, void *value) {
    size_t home = static_cast<size_t>(hash_key(map, owned_key) % map->capacity);
    for (size_t step = 0; step < map->capacity; step++) {
        HashMapEntry &entry = map->entries[(home + step) % map->capacity];
        // The first marker or empty slot is taken; the map now owns owned_key, and a key already
        // present would be stored a second time.
        if (is_live(entry)) continue;
        entry = HashMapEntry{owned_key, value, true, false};
        map->count++;
        return true;
    }
    return false;
}

// Doubles the table. Live entries move over with their key copies, so
// growth cannot lose an entry; deletion markers are dropped.
int grow(HashMap *map) {
    size_t capacity = map->capacity * 2;
    auto *entries = static_cast<HashMapEntry *>(std::calloc(capacity, sizeof(HashMapEntry)));
    // On allocation failure the map is left as it was.
    if (entries == nullptr) return -1;
    HashMapEntry *old = map->entries;
    size_t old_capacity = map->capacity;
    map->entries = entries;
    map->capacity = capacity;
    map->threshold = threshold_of(capacity);
    // count is rebuilt by store_new as live entries move; their key pointers move over without new
    // copies.
    map->count = 0;
    for (size_t i = 0; i < old_capacity; i++) {
        if (is_live(old[i])) store_new(map, old[i].key, old[i].value);
    }
    std::free(old);
    return 0;
}

void release_live(HashMap *map, HashMapReleaseFn release) {
    for (size_t i = 0; i < map->capacity; i++) {
        HashMapEntry &entry = map->entries[i];
        if (!is_live(entry)) continue;
        std::free(entry.key);
        // Null values are skipped, so release is never called with null.
        if (release != nullptr && entry.value != nullptr) release(entry.value);
    }
}

}  // namespace

extern "C" {

HashMap *hashmap_create(size_t capacity) {
    if (capacity < kMinimumCapacity) capacity = kMinimumCapacity;
    // calloc zeroes the map, so count is 0 and keyed false; the entries' calloc leaves every slot
    // unoccupied.
    auto *map = static_cast<HashMap *>(std::calloc(1, sizeof(HashMap)));
    if (map == nullptr) return nullptr;
    map->entries = static_cast<HashMapEntry *>(std::calloc(capacity, sizeof(HashMapEntry)));
    if (map->entries == nullptr) {
        std::free(map);
        return nullptr;
    }
    map->capacity = capacity;
    map->threshold = threshold_of(capacity);
    return map;
}

HashMap *hashmap_create_keyed(size_t capacity) {
    HashMap *map = hashmap_create(capacity);
    if (map == nullptr) return nullptr;
    map->keyed = true;
    varnel::random_key(map->key);
    return map;
}

void hashmap_free(HashMap *map, HashMapReleaseFn release) {
    if (map == nullptr) return;
    release_live(map, release);
    std::free(map->entries);
    std::free(map);
}

int hashmap_put(HashMap *map, const char *key, void *value) {
    if (map == nullptr || key == nullptr) return -1;
    // Growth is checked before the lookup, so replacing an existing key can still double the
    // table, and failed growth fails the put.
    if (map->count >= map->threshold && grow(map) != 0) return -1;
    size_t slot = find_slot(map, key);
    if (slot < map->capacity) {
        // Replacement keeps the stored key and drops the old value without releasing it.
        map->entries[slot].value = value;
        return 0;
    }
    // The map stores its own copy; the caller keeps ownership of key.
    char *copy = varnel::copy_text(key);
    if (copy == nullptr) return -1;
    if (!store_new(map, copy, value)) {
        std::free(copy);
        return -1;
    }
    return 0;
}

void *hashmap_get(const HashMap *map, const char *key) {
    if (map == nullptr || key == nullptr) return nullptr;
    size_t slot = find_slot(map, key);
    return slot < map->capacity ? map->entries[slot].value : nullptr;
}

// hashmap_get returns null both for an absent key and for a key stored with a null value, so this
// is false for both.
bool hashmap_contains(const HashMap *map, const char *key) { return hashmap_get(map, key) != nullptr; }

int hashmap_remove(HashMap *map, const char *key, void **out_value) {
    if (map == nullptr || key == nullptr) return -1;
    size_t slot = find_slot(map, key);
    if (slot >= map->capacity) return -1;
    HashMapEntry &entry = map->entries[slot];
    if (out_value != nullptr) *out_value = entry.value;
    std::free(entry.key);
    // A marker rather than an empty slot, so probe sequences through this slot keep going; the
    // value is handed back, not released.
    entry = HashMapEntry{nullptr, nullptr, true, true};
    map->count--;
    return 0;
}

void hashmap_clear(HashMap *map, HashMapReleaseFn release) {
    if (map == nullptr) return;
    release_live(map, release);
    // Zeroing drops markers too; the capacity stays.
    std::memset(map->entries, 0, map->capacity * sizeof(HashMapEntry));
    map->count = 0;
}

size_t hashmap_count(const HashMap *map) { return map == nullptr ? 0 : map->count; }

bool hashmap_is_empty(const HashMap *map) { return map == nullptr || map->count == 0; }

// Start with *cursor at 0; each true result moves it past the slot returned, and entries come in
// slot order. A put that grows the table moves entries, so a cursor from before no longer matches
// their slots.
bool hashmap_iter(const HashMap *map, size_t *cursor, const char **out_key, void **out_value) {
    if (map == nullptr || cursor == nullptr || *cursor >= map->capacity) return false;
    for (size_t i = *cursor; i < map->capacity; i++) {
        if (!is_live(map->entries[i])) continue;
        if (out_key != nullptr) *out_key = map->entries[i].key;
        if (out_value != nullptr) *out_value = map->entries[i].value;
        *cursor = i + 1;
        return true;
    }
    *cursor = map->capacity;
    return false;
}

}  // extern "C"
