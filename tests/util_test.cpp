// The utility library: string builder, vector and hash map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "util/hashmap.h"
#include "util/string_builder.h"
#include "util/vector.h"

namespace {

// ---- String builder --------------------------------------------------------

TEST(StringBuilder, CreationAndGrowth) {
    StringBuilder *sb = sb_create();
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->capacity, 64u);
    EXPECT_EQ(sb_length(sb), 0u);
    EXPECT_STREQ(sb_to_string(sb), "");
    EXPECT_EQ(sb_append_n(sb, 'a', 62), 0);
    EXPECT_EQ(sb_append_char(sb, 'b'), 0);  // needs 64: fits
    EXPECT_EQ(sb->capacity, 64u);
    EXPECT_EQ(sb_append_char(sb, 'c'), 0);  // needs 65: doubles
    EXPECT_EQ(sb->capacity, 128u);
    EXPECT_EQ(sb_length(sb), 64u);
    EXPECT_EQ(sb_to_string(sb)[64], '\0');
    sb_free(sb, nullptr);

    for (auto [asked, got] : {std::pair<size_t, size_t>{0, 16}, {5, 16}, {100, 100}}) {
        StringBuilder *sized = sb_create_with_capacity(asked);
        EXPECT_EQ(sized->capacity, got);
        sb_free(sized, nullptr);
    }

    StringBuilder *big = sb_create();
    std::string text(200, 'x');
    EXPECT_EQ(sb_append(big, text.c_str()), 0);
    EXPECT_EQ(big->capacity, 256u);
    EXPECT_EQ(std::string(sb_to_string(big)), text);
    sb_free(big, nullptr);
}

TEST(StringBuilder, FormattedAppendAtTheExactBoundary) {
    StringBuilder *sb = sb_create_with_capacity(16);
    EXPECT_EQ(sb_append(sb, "abcdef"), 0);  // length 6, room 10
    EXPECT_EQ(sb_appendf(sb, "%s", "123456789"), 0);  // 9 < 10: first pass
    EXPECT_EQ(sb->capacity, 16u);
    EXPECT_EQ(sb_appendf(sb, "%d", 7), 0);  // formatted 1 == room 1: second pass
    EXPECT_EQ(sb->capacity, 32u);
    EXPECT_STREQ(sb_to_string(sb), "abcdef1234567897");
    EXPECT_EQ(sb_length(sb), 16u);
    EXPECT_EQ(sb_appendf(sb, "%05.1f|%x", 2.25, 255u), 0);
    EXPECT_STREQ(sb_to_string(sb), "abcdef1234567897002.2|ff");
    sb_free(sb, nullptr);
}

TEST(StringBuilder, ErrorsEmbeddedZerosAndHandOver) {
    StringBuilder *sb = sb_create();
    EXPECT_EQ(sb_append(sb, ""), 0);
    EXPECT_EQ(sb_length(sb), 0u);
    EXPECT_EQ(sb_append(sb, nullptr), -1);
    EXPECT_EQ(sb_append_substr(sb, nullptr, 0), -1);
    EXPECT_EQ(sb_append_n(sb, 'z', 0), 0);
    EXPECT_EQ(sb_appendf(sb, nullptr), -1);
    EXPECT_EQ(sb_append_substr(sb, "a\0b", 3), 0);
    EXPECT_EQ(sb_append_char(sb, '\0'), 0);
    EXPECT_EQ(sb_length(sb), 4u);
    EXPECT_EQ(std::memcmp(sb_to_string(sb), "a\0b\0", 5), 0);
    EXPECT_EQ(sb_reserve(sb, 1000), 0);
    EXPECT_GE(sb->capacity, 1005u);
    size_t capacity = sb->capacity;
    sb_clear(sb);
    EXPECT_EQ(sb_length(sb), 0u);
    EXPECT_EQ(sb->capacity, capacity);
    sb_append(sb, "kept");
    char *text = nullptr;
    sb_free(sb, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "kept");
    std::free(text);
    char *untouched = reinterpret_cast<char *>(0x1);
    sb_free(nullptr, &untouched);
    EXPECT_EQ(untouched, reinterpret_cast<char *>(0x1));
    EXPECT_EQ(sb_append_char(nullptr, 'a'), -1);
    EXPECT_EQ(sb_appendf(nullptr, "%s", "x"), -1);
    EXPECT_EQ(sb_reserve(nullptr, 1), -1);
    EXPECT_EQ(sb_to_string(nullptr), nullptr);
    EXPECT_EQ(sb_length(nullptr), 0u);
    sb_clear(nullptr);
}

// ---- Vector ----------------------------------------------------------------

// Release callbacks that count every element they are handed.
std::multiset<int> g_released;  // only touched by the tests of this file

void release_counted(void *element) {
    g_released.insert(*static_cast<int *>(element));
    std::free(element);
}

int compare_slots(const void *a, const void *b) {
    int x = **static_cast<int *const *>(a);
    int y = **static_cast<int *const *>(b);
    return (x > y) - (x < y);
}

int compare_key(const void *slot, const void *key) {
    return **static_cast<int *const *>(slot) - *static_cast<const int *>(key);
}

int at(const Vector *v, size_t i) { return *static_cast<int *>(vector_get(v, i)); }

TEST(Vector, CapacitiesAndGrowth) {
    Vector *v = vector_create(sizeof(int), 0);
    EXPECT_EQ(vector_capacity(v), 8u);
    vector_free(v, nullptr);
    v = vector_create(sizeof(int), 3);
    EXPECT_EQ(vector_capacity(v), 3u);
    for (int i = 0; i < 4; i++) ASSERT_EQ(vector_push(v, &i), 0);
    EXPECT_EQ(vector_capacity(v), 6u);
    EXPECT_EQ(vector_push(v, nullptr), -1);
    EXPECT_EQ(vector_push(nullptr, &v), -1);
    vector_free(v, std::free);

    Vector *shrunk = vector_create(sizeof(int), 0);
    EXPECT_EQ(vector_shrink_to_fit(shrunk), 0);
    EXPECT_EQ(vector_capacity(shrunk), 0u);
    EXPECT_EQ(vector_data(shrunk), nullptr);
    int one = 1;
    EXPECT_EQ(vector_push(shrunk, &one), 0);
    EXPECT_EQ(vector_capacity(shrunk), 8u);
    EXPECT_EQ(vector_shrink_to_fit(shrunk), 0);
    EXPECT_EQ(vector_capacity(shrunk), 1u);
    EXPECT_EQ(vector_shrink_to_fit(shrunk), 0);  // count equals capacity: nothing to do
    EXPECT_EQ(vector_reserve(shrunk, 0), 0);
    EXPECT_EQ(vector_capacity(shrunk), 1u);
    EXPECT_EQ(vector_reserve(shrunk, 20), 0);
    EXPECT_EQ(vector_capacity(shrunk), 20u);
    EXPECT_EQ(at(shrunk, 0), 1);
    vector_free(shrunk, std::free);
}

TEST(Vector, AccessRemovalSortAndRelease) {
    g_released.clear();
    Vector *v = vector_create(sizeof(int), 0);
    for (int value : {30, 10, 20}) vector_push(v, &value);
    EXPECT_EQ(vector_get(v, 3), nullptr);
    int nine = 9;
    EXPECT_EQ(vector_set(v, 3, &nine), -1);
    EXPECT_EQ(vector_set(v, 2, &nine), 0);
    EXPECT_EQ(at(v, 2), 9);
    int key = 10;
    EXPECT_EQ(vector_find(v, &key, compare_key), 1u);
    key = 77;
    EXPECT_EQ(vector_find(v, &key, compare_key), SIZE_MAX);
    EXPECT_EQ(vector_find(v, nullptr, compare_key), SIZE_MAX);
    EXPECT_EQ(vector_remove(v, 0), 0);  // [10, 9]
    EXPECT_EQ(vector_size(v), 2u);
    EXPECT_EQ(at(v, 0), 10);
    EXPECT_EQ(at(v, 1), 9);
    EXPECT_EQ(vector_data(v)[2], nullptr);
    EXPECT_EQ(vector_remove(v, 2), -1);
    for (int value : {4, 12, 1}) vector_push(v, &value);
    vector_sort(v, compare_slots);
    const int sorted[] = {1, 4, 9, 10, 12};
    for (size_t i = 0; i < 5; i++) EXPECT_EQ(at(v, i), sorted[i]);
    int out = -1;
    EXPECT_EQ(vector_pop(v, &out), 0);
    EXPECT_EQ(out, 12);
    EXPECT_EQ(vector_pop(v, nullptr), 0);
    vector_clear(v, release_counted);
    EXPECT_TRUE(vector_is_empty(v));
    EXPECT_EQ(g_released, (std::multiset<int>{1, 4, 9}));
    out = -1;
    EXPECT_EQ(vector_pop(v, &out), -1);
    EXPECT_EQ(out, -1);
    for (int value : {5, 6}) vector_push(v, &value);
    g_released.clear();
    vector_free(v, release_counted);
    EXPECT_EQ(g_released, (std::multiset<int>{5, 6}));
    EXPECT_TRUE(vector_is_empty(nullptr));
    EXPECT_EQ(vector_size(nullptr), 0u);
    EXPECT_EQ(vector_reserve(nullptr, 4), 0);
    EXPECT_EQ(vector_shrink_to_fit(nullptr), 0);
    vector_sort(nullptr, compare_slots);
    vector_free(nullptr, nullptr);
}

// ---- Hash map --------------------------------------------------------------

uint64_t fnv(const std::string &key) {
    uint64_t h = 0x811C9DC5u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

TEST(HashMap, CapacityHashAndProbing) {
    for (auto [asked, capacity, threshold] :
         {std::tuple<size_t, size_t, size_t>{0, 32, 24}, {10, 32, 24}, {100, 100, 75}}) {
        HashMap *map = hashmap_create(asked);
        EXPECT_EQ(map->capacity, capacity);
        EXPECT_EQ(map->threshold, threshold);
        hashmap_free(map, nullptr);
    }
    HashMap *map = hashmap_create(0);
    int a = 1, b = 2;
    ASSERT_EQ(hashmap_put(map, "", &a), 0);
    EXPECT_TRUE(map->entries[5].occupied);
    EXPECT_STREQ(map->entries[5].key, "");
    EXPECT_EQ(fnv("") % 32, 5u);
    // Two keys with the same home slot in 32.
    std::string first = "k0", second;
    for (int i = 1; second.empty(); i++) {
        std::string candidate = "k" + std::to_string(i);
        if (fnv(candidate) % 32 == fnv(first) % 32) second = candidate;
    }
    ASSERT_EQ(hashmap_put(map, first.c_str(), &a), 0);
    ASSERT_EQ(hashmap_put(map, second.c_str(), &b), 0);
    EXPECT_EQ(hashmap_count(map), 3u);
    void *removed = nullptr;
    EXPECT_EQ(hashmap_remove(map, first.c_str(), &removed), 0);
    EXPECT_EQ(removed, &a);
    EXPECT_EQ(hashmap_remove(map, first.c_str(), nullptr), -1);
    EXPECT_EQ(hashmap_get(map, second.c_str()), &b);  // found across the deletion marker
    EXPECT_EQ(hashmap_put(map, second.c_str(), &a), 0);
    EXPECT_EQ(hashmap_count(map), 2u);
    EXPECT_EQ(hashmap_get(map, second.c_str()), &a);
    size_t live = 0;
    for (size_t i = 0; i < map->capacity; i++) {
        if (map->entries[i].occupied && !map->entries[i].deleted && map->entries[i].key == second) live++;
    }
    EXPECT_EQ(live, 1u);  // replacing kept one entry
    hashmap_free(map, nullptr);
}

TEST(HashMap, GrowthIterationClearAndNullValues) {
    HashMap *map = hashmap_create(0);
    std::map<std::string, int *> stored;
    for (int i = 0; i < 24; i++) {
        std::string key = "key" + std::to_string(i);
        int *value = static_cast<int *>(std::malloc(sizeof(int)));
        *value = i;
        stored[key] = value;
        ASSERT_EQ(hashmap_put(map, key.c_str(), value), 0);
    }
    EXPECT_EQ(map->capacity, 32u);
    int *extra = static_cast<int *>(std::malloc(sizeof(int)));
    *extra = 24;
    ASSERT_EQ(hashmap_put(map, "key24", extra), 0);
    EXPECT_EQ(map->capacity, 64u);
    EXPECT_EQ(map->threshold, 48u);
    EXPECT_EQ(hashmap_count(map), 25u);
    for (const auto &[key, value] : stored) EXPECT_EQ(hashmap_get(map, key.c_str()), value);
    size_t cursor = 0, seen = 0;
    const char *key = nullptr;
    void *value = nullptr;
    while (hashmap_iter(map, &cursor, &key, &value)) seen++;
    EXPECT_EQ(seen, 25u);
    EXPECT_EQ(cursor, map->capacity);
    EXPECT_FALSE(hashmap_iter(map, &cursor, &key, &value));
    EXPECT_FALSE(hashmap_iter(map, nullptr, &key, &value));
    g_released.clear();
    hashmap_clear(map, release_counted);
    EXPECT_EQ(g_released.size(), 25u);
    EXPECT_EQ(std::set<int>(g_released.begin(), g_released.end()).size(), 25u);
    EXPECT_TRUE(hashmap_is_empty(map));
    EXPECT_EQ(map->capacity, 64u);
    ASSERT_EQ(hashmap_put(map, "nothing", nullptr), 0);
    EXPECT_FALSE(hashmap_contains(map, "nothing"));
    EXPECT_EQ(hashmap_count(map), 1u);
    EXPECT_EQ(hashmap_put(map, nullptr, nullptr), -1);
    EXPECT_EQ(hashmap_get(map, nullptr), nullptr);
    EXPECT_EQ(hashmap_remove(nullptr, "x", nullptr), -1);
    int *last = static_cast<int *>(std::malloc(sizeof(int)));
    *last = 99;
    hashmap_put(map, "last", last);
    g_released.clear();
    hashmap_free(map, release_counted);
    EXPECT_EQ(g_released, (std::multiset<int>{99}));
    EXPECT_TRUE(hashmap_is_empty(nullptr));
    EXPECT_EQ(hashmap_count(nullptr), 0u);
    hashmap_free(nullptr, nullptr);
}

}  // namespace
