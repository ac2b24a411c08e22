// The utility library: string builder, vector and hash map.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "util/hashmap.h"
#include "util/blake2b.h"
#include "util/sha256.h"
#include "util/string_builder.h"
#include "util/utf8.h"
#include "test_support.h"
#include "util/growth.h"
#include "util/vector.h"

namespace {

// ---- String builder --------------------------------------------------------

TEST(StringBuilder, CreationAndGrowth) {
    varnel::Owned<StringBuilder, testing_support::free_builder> sb(sb_create());
    ASSERT_NE(sb.get(), nullptr);
    EXPECT_EQ(sb->capacity, 64u);
    EXPECT_EQ(sb_length(sb.get()), 0u);
    EXPECT_STREQ(sb_to_string(sb.get()), "");
    // 62 characters plus 'b' make 63, and with the terminator that is exactly the 64 bytes the
    // builder starts with.
    EXPECT_EQ(sb_append_n(sb.get(), 'a', 62), 0);
    EXPECT_EQ(sb_append_char(sb.get(), 'b'), 0);  // needs 64: fits
    EXPECT_EQ(sb->capacity, 64u);
    EXPECT_EQ(sb_append_char(sb.get(), 'c'), 0);  // needs 65: doubles
    EXPECT_EQ(sb->capacity, 128u);
    EXPECT_EQ(sb_length(sb.get()), 64u);
    EXPECT_EQ(sb_to_string(sb.get())[64], '\0');

    // Requests below 16 are raised to 16, while a larger request is taken as given, not rounded to
    // a power of two.
    for (auto [asked, got] : {std::pair<size_t, size_t>{0, 16}, {5, 16}, {100, 100}}) {
        varnel::Owned<StringBuilder, testing_support::free_builder> sized(sb_create_with_capacity(asked));
        EXPECT_EQ(sized->capacity, got);
    }

    varnel::Owned<StringBuilder, testing_support::free_builder> big(sb_create());
    std::string text(200, 'x');
    // 200 characters plus the terminator need 201 bytes, so the capacity doubles twice: 64 to 128,
    // still short, then 256.
    EXPECT_EQ(sb_append(big.get(), text.c_str()), 0);
    EXPECT_EQ(big->capacity, 256u);
    EXPECT_EQ(std::string(sb_to_string(big.get())), text);
}

TEST(StringBuilder, FormattedAppendAtTheExactBoundary) {
    varnel::Owned<StringBuilder, testing_support::free_builder> sb(sb_create_with_capacity(16));
    EXPECT_EQ(sb_append(sb.get(), "abcdef"), 0);            // length 6, room 10
    EXPECT_EQ(sb_appendf(sb.get(), "%s", "123456789"), 0);  // 9 < 10: first pass
    EXPECT_EQ(sb->capacity, 16u);
    EXPECT_EQ(sb_appendf(sb.get(), "%d", 7), 0);  // formatted 1 == room 1: second pass
    EXPECT_EQ(sb->capacity, 32u);
    EXPECT_STREQ(sb_to_string(sb.get()), "abcdef1234567897");
    EXPECT_EQ(sb_length(sb.get()), 16u);
    // "%05.1f" pads the one-decimal form of 2.25 with zeros to five characters, giving "002.2";
    // "%x" of 255 gives "ff".
    EXPECT_EQ(sb_appendf(sb.get(), "%05.1f|%x", 2.25, 255u), 0);
    EXPECT_STREQ(sb_to_string(sb.get()), "abcdef1234567897002.2|ff");
}

TEST(StringBuilder, ErrorsEmbeddedZerosAndHandOver) {
    varnel::Owned<StringBuilder, testing_support::free_builder> sb(sb_create());
    // Empty input and a zero count succeed without change, while a null text, format or substring
    // fails with -1 even when the length is zero.
    EXPECT_EQ(sb_append(sb.get(), ""), 0);
    EXPECT_EQ(sb_length(sb.get()), 0u);
    EXPECT_EQ(sb_append(sb.get(), nullptr), -1);
    EXPECT_EQ(sb_append_substr(sb.get(), nullptr, 0), -1);
    EXPECT_EQ(sb_append_n(sb.get(), 'z', 0), 0);
    EXPECT_EQ(sb_appendf(sb.get(), nullptr), -1);
    // The given length, not a terminator, bounds the copy, so embedded zeros are kept and counted:
    // 3 bytes plus one '\0' character make 4, and memcmp also checks the builder's own terminator
    // as a fifth byte.
    EXPECT_EQ(sb_append_substr(sb.get(), "a\0b", 3), 0);
    EXPECT_EQ(sb_append_char(sb.get(), '\0'), 0);
    EXPECT_EQ(sb_length(sb.get()), 4u);
    EXPECT_EQ(std::memcmp(sb_to_string(sb.get()), "a\0b\0", 5), 0);
    // Room for 1000 more characters after the 4 stored ones, plus the terminator, means at least
    // 1005 bytes.
    EXPECT_EQ(sb_reserve(sb.get(), 1000), 0);
    EXPECT_GE(sb->capacity, 1005u);
    size_t capacity = sb->capacity;
    sb_clear(sb.get());
    EXPECT_EQ(sb_length(sb.get()), 0u);
    EXPECT_EQ(sb->capacity, capacity);
    sb_append(sb.get(), "kept");
    char *text = nullptr;
    // release() takes the builder out of the guard so it is not freed twice; with an out pointer
    // sb_free hands the text to the caller, who frees it.
    sb_free(sb.release(), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "kept");
    std::free(text);
    // A non-null sentinel shows that sb_free on a null builder leaves the out pointer as it was
    // instead of writing null.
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

// Records each value before freeing it, so a test can check which elements, and how many times
// each, a clear handed back.
void release_counted(void *element) {
    g_released.insert(*static_cast<int *>(element));
    std::free(element);
}

// The vector holds pointers to its element copies, so sort hands the comparator slot addresses
// that need a double dereference; comparing rather than subtracting gives -1, 0 or 1.
int compare_slots(const void *a, const void *b) {
    int x = **static_cast<int *const *>(a);
    int y = **static_cast<int *const *>(b);
    return (x > y) - (x < y);
}

// vector_find passes the slot address and the key as given, so only the slot side is dereferenced
// twice.
int compare_key(const void *slot, const void *key) {
    return **static_cast<int *const *>(slot) - *static_cast<const int *>(key);
}

int at(const Vector *v, size_t i) { return *static_cast<int *>(vector_get(v, i)); }

TEST(Vector, CapacitiesAndGrowth) {
    varnel::Owned<Vector, testing_support::free_vector> v(vector_create(sizeof(int), 0));
    EXPECT_EQ(vector_capacity(v.get()), 8u);
    // Asking for 0 gave the default 8; asking for 3 gives exactly 3, and the fourth push below
    // doubles it to 6.
    v.reset(vector_create(sizeof(int), 3));
    EXPECT_EQ(vector_capacity(v.get()), 3u);
    for (int i = 0; i < 4; i++) ASSERT_EQ(vector_push(v.get(), &i), 0);
    EXPECT_EQ(vector_capacity(v.get()), 6u);
    EXPECT_EQ(vector_push(v.get(), nullptr), -1);
    EXPECT_EQ(vector_push(nullptr, &v), -1);
    // The stored elements are heap copies owned by the vector and freed here, which is why the
    // guard later frees the vector with no release callback.
    vector_clear(v.get(), std::free);

    varnel::Owned<Vector, testing_support::free_vector> shrunk(vector_create(sizeof(int), 0));
    // Shrinking an empty vector drops its buffer entirely, capacity 0 and null data, and the next
    // push starts over at the default 8.
    EXPECT_EQ(vector_shrink_to_fit(shrunk.get()), 0);
    EXPECT_EQ(vector_capacity(shrunk.get()), 0u);
    EXPECT_EQ(vector_data(shrunk.get()), nullptr);
    int one = 1;
    EXPECT_EQ(vector_push(shrunk.get(), &one), 0);
    EXPECT_EQ(vector_capacity(shrunk.get()), 8u);
    // One element shrinks to capacity 1; reserve(0) then changes nothing, and reserve(20) sets
    // exactly 20 while the element stays.
    EXPECT_EQ(vector_shrink_to_fit(shrunk.get()), 0);
    EXPECT_EQ(vector_capacity(shrunk.get()), 1u);
    EXPECT_EQ(vector_shrink_to_fit(shrunk.get()), 0);  // count equals capacity: nothing to do
    EXPECT_EQ(vector_reserve(shrunk.get(), 0), 0);
    EXPECT_EQ(vector_capacity(shrunk.get()), 1u);
    EXPECT_EQ(vector_reserve(shrunk.get(), 20), 0);
    EXPECT_EQ(vector_capacity(shrunk.get()), 20u);
    EXPECT_EQ(at(shrunk.get(), 0), 1);
    vector_clear(shrunk.get(), std::free);
}

TEST(Vector, AccessRemovalSortAndRelease) {
    g_released.clear();
    varnel::Owned<Vector, testing_support::free_vector> v(vector_create(sizeof(int), 0));
    // Each push copies the value, so the loop variable's reuse leaves the stored 30, 10, 20
    // unchanged.
    for (int value : {30, 10, 20}) vector_push(v.get(), &value);
    EXPECT_EQ(vector_get(v.get(), 3), nullptr);
    int nine = 9;
    // Index 3 equals the count, so set fails; index 2 replaces 20 with 9.
    EXPECT_EQ(vector_set(v.get(), 3, &nine), -1);
    EXPECT_EQ(vector_set(v.get(), 2, &nine), 0);
    EXPECT_EQ(at(v.get(), 2), 9);
    int key = 10;
    // The comparator matches 10 at index 1; an absent key and a null key both give SIZE_MAX.
    EXPECT_EQ(vector_find(v.get(), &key, compare_key), 1u);
    key = 77;
    EXPECT_EQ(vector_find(v.get(), &key, compare_key), SIZE_MAX);
    EXPECT_EQ(vector_find(v.get(), nullptr, compare_key), SIZE_MAX);
    EXPECT_EQ(vector_remove(v.get(), 0), 0);  // [10, 9]
    EXPECT_EQ(vector_size(v.get()), 2u);
    EXPECT_EQ(at(v.get(), 0), 10);
    EXPECT_EQ(at(v.get(), 1), 9);
    // Removal shifts later elements down and nulls the vacated slot at the old end, index 2.
    EXPECT_EQ(vector_data(v.get())[2], nullptr);
    EXPECT_EQ(vector_remove(v.get(), 2), -1);
    for (int value : {4, 12, 1}) vector_push(v.get(), &value);
    // [10, 9, 4, 12, 1] sorts to 1, 4, 9, 10, 12.
    vector_sort(v.get(), compare_slots);
    const int sorted[] = {1, 4, 9, 10, 12};
    for (size_t i = 0; i < 5; i++) EXPECT_EQ(at(v.get(), i), sorted[i]);
    int out = -1;
    EXPECT_EQ(vector_pop(v.get(), &out), 0);
    EXPECT_EQ(out, 12);
    // Popped without an out pointer, 10 is discarded inside the pop and never reaches
    // release_counted, so the clear below reports only 1, 4 and 9.
    EXPECT_EQ(vector_pop(v.get(), nullptr), 0);
    vector_clear(v.get(), release_counted);
    EXPECT_TRUE(vector_is_empty(v.get()));
    EXPECT_EQ(g_released, (std::multiset<int>{1, 4, 9}));
    out = -1;
    // Popping an empty vector fails and leaves out at its old value.
    EXPECT_EQ(vector_pop(v.get(), &out), -1);
    EXPECT_EQ(out, -1);
    // A cleared vector stays usable, and a second clear releases only what was pushed since.
    for (int value : {5, 6}) vector_push(v.get(), &value);
    g_released.clear();
    vector_clear(v.get(), release_counted);
    EXPECT_EQ(g_released, (std::multiset<int>{5, 6}));
    // Null vectors read as empty, and reserve and shrink on null report success.
    EXPECT_TRUE(vector_is_empty(nullptr));
    EXPECT_EQ(vector_size(nullptr), 0u);
    EXPECT_EQ(vector_reserve(nullptr, 4), 0);
    EXPECT_EQ(vector_shrink_to_fit(nullptr), 0);
    vector_sort(nullptr, compare_slots);
    vector_free(nullptr, nullptr);
}

// ---- Hash map --------------------------------------------------------------

uint64_t fnv(const std::string &key) {
    // Computes the byte-wise xor-then-multiply hash the test expects the plain map to use, so home
    // slots can be predicted; the empty key keeps the start value, whose remainder modulo 32 is 5.
    uint64_t h = 0x811C9DC5u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x01000193u;
    }
    return h;
}

TEST(HashMap, CapacityHashAndProbing) {
    // Requests up to 32 become 32 and larger ones are kept; the threshold is three quarters of the
    // capacity, 24 of 32 and 75 of 100.
    for (auto [asked, capacity, threshold] :
         {std::tuple<size_t, size_t, size_t>{0, 32, 24}, {10, 32, 24}, {100, 100, 75}}) {
        varnel::Owned<HashMap, testing_support::free_map> map(hashmap_create(asked));
        EXPECT_EQ(map->capacity, capacity);
        EXPECT_EQ(map->threshold, threshold);
    }
    varnel::Owned<HashMap, testing_support::free_map> map(hashmap_create(0));
    int a = 1, b = 2;
    ASSERT_EQ(hashmap_put(map.get(), "", &a), 0);
    EXPECT_TRUE(map->entries[5].occupied);
    EXPECT_STREQ(map->entries[5].key, "");
    EXPECT_EQ(fnv("") % 32, 5u);
    // Two keys with the same home slot in 32.
    std::string first = "k0", second;
    // Scans k1, k2, ... for the first key sharing k0's home slot modulo 32, so the second insert
    // must probe past the first.
    for (int i = 1; second.empty(); i++) {
        std::string candidate = "k" + std::to_string(i);
        if (fnv(candidate) % 32 == fnv(first) % 32) second = candidate;
    }
    ASSERT_EQ(hashmap_put(map.get(), first.c_str(), &a), 0);
    ASSERT_EQ(hashmap_put(map.get(), second.c_str(), &b), 0);
    EXPECT_EQ(hashmap_count(map.get()), 3u);
    void *removed = nullptr;
    // Removal leaves a deletion marker rather than an empty slot, so the lookup for second, whose
    // probe passes that slot, keeps going.
    EXPECT_EQ(hashmap_remove(map.get(), first.c_str(), &removed), 0);
    EXPECT_EQ(removed, &a);
    EXPECT_EQ(hashmap_remove(map.get(), first.c_str(), nullptr), -1);
    EXPECT_EQ(hashmap_get(map.get(), second.c_str()), &b);  // found across the deletion marker
    // Put must find second beyond the marker and replace its value rather than reuse the marker
    // for a duplicate; the count stays 2 and the scan finds one live entry.
    EXPECT_EQ(hashmap_put(map.get(), second.c_str(), &a), 0);
    EXPECT_EQ(hashmap_count(map.get()), 2u);
    EXPECT_EQ(hashmap_get(map.get(), second.c_str()), &a);
    size_t live = 0;
    for (size_t i = 0; i < map->capacity; i++) {
        if (map->entries[i].occupied && !map->entries[i].deleted && map->entries[i].key == second) live++;
    }
    EXPECT_EQ(live, 1u);  // replacing kept one entry
}

// Names made to share the low bits of their FNV-1a hash: the suffixes of
// a set that all reach one low state, joined to those of a second set from
// that state, give count squared names whose low bits all agree.
std::vector<std::string> colliding_names(int bits, size_t per_set) {
    // Xor with a byte and multiplication modulo 2^64 never carry higher bits downward, so the
    // masked bits of a state after any suffix depend only on the masked bits before it.
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    auto step = [](uint64_t h, const std::string &text) {
        for (unsigned char c : text) {
            h ^= c;
            h *= 0x01000193u;
        }
        return h;
    };
    // Collects per_set suffixes "_0", "_1", ... whose end states share their masked bits with the
    // first suffix tried; low receives that shared value.
    auto set_from = [&](uint64_t state, uint64_t &low) {
        std::vector<std::string> found;
        low = ~uint64_t{0};
        for (uint32_t i = 0; found.size() < per_set; i++) {
            std::string text = "_" + std::to_string(i);
            uint64_t h = step(state, text) & mask;
            if (low == ~uint64_t{0}) low = h;
            if (h == low) found.push_back(text);
        }
        return found;
    };
    uint64_t low = 0;
    std::vector<std::string> first = set_from(step(0x811C9DC5u, "f"), low);
    // Every first suffix ends in the same masked state as first[0], so each pair a, b yields the
    // same masked hash: 64 per set gives 4096 names.
    std::vector<std::string> second = set_from(step(0x811C9DC5u, "f" + first[0]), low);
    std::vector<std::string> names;
    for (const std::string &a : first) {
        for (const std::string &b : second) names.push_back("f" + a + b);
    }
    return names;
}

// The longest run of occupied slots: what a lookup may have to walk.
size_t longest_cluster(const HashMap *map) {
    // Runs do not wrap from the last slot to the first, and deleted slots count because they keep
    // occupied set.
    size_t longest = 0, run = 0;
    for (size_t i = 0; i < map->capacity; i++) {
        run = map->entries[i].occupied ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Crafted names pile into one cluster of the plain map; the keyed map
// spreads them like any other names.
TEST(HashMap, KeyedMapsSpreadCraftedNames) {
    // 13 bits cover exactly the 8192 slots, so all names leave one remainder: the plain map piles
    // them into a single run of 4096, while the keyed map must stay under 200 and still find every
    // name.
    std::vector<std::string> names = colliding_names(13, 64);
    ASSERT_EQ(names.size(), 4096u);
    varnel::Owned<HashMap, testing_support::free_map> plain(hashmap_create(8192));
    varnel::Owned<HashMap, testing_support::free_map> keyed(hashmap_create_keyed(8192));
    int value = 0;
    for (const std::string &name : names) {
        ASSERT_EQ(hashmap_put(plain.get(), name.c_str(), &value), 0);
        ASSERT_EQ(hashmap_put(keyed.get(), name.c_str(), &value), 0);
    }
    EXPECT_EQ(longest_cluster(plain.get()), 4096u);
    EXPECT_LT(longest_cluster(keyed.get()), 200u);
    for (const std::string &name : names) EXPECT_EQ(hashmap_get(keyed.get(), name.c_str()), &value);
    EXPECT_EQ(hashmap_count(keyed.get()), 4096u);
}

TEST(HashMap, GrowthIterationClearAndNullValues) {
    varnel::Owned<HashMap, testing_support::free_map> map(hashmap_create(0));
    std::map<std::string, int *> stored;
    // 24 puts reach the threshold of 24 without growing; the 25th doubles the table to 64 with
    // threshold 48, and every earlier key must still be found.
    for (int i = 0; i < 24; i++) {
        std::string key = "key" + std::to_string(i);
        int *value = static_cast<int *>(std::malloc(sizeof(int)));
        *value = i;
        stored[key] = value;
        ASSERT_EQ(hashmap_put(map.get(), key.c_str(), value), 0);
    }
    EXPECT_EQ(map->capacity, 32u);
    int *extra = static_cast<int *>(std::malloc(sizeof(int)));
    *extra = 24;
    ASSERT_EQ(hashmap_put(map.get(), "key24", extra), 0);
    EXPECT_EQ(map->capacity, 64u);
    EXPECT_EQ(map->threshold, 48u);
    EXPECT_EQ(hashmap_count(map.get()), 25u);
    for (const auto &[key, value] : stored) EXPECT_EQ(hashmap_get(map.get(), key.c_str()), value);
    // The cursor walks slots and ends equal to the capacity; further calls and a null cursor
    // return false.
    size_t cursor = 0, seen = 0;
    const char *key = nullptr;
    void *value = nullptr;
    while (hashmap_iter(map.get(), &cursor, &key, &value)) seen++;
    EXPECT_EQ(seen, 25u);
    EXPECT_EQ(cursor, map->capacity);
    EXPECT_FALSE(hashmap_iter(map.get(), &cursor, &key, &value));
    EXPECT_FALSE(hashmap_iter(map.get(), nullptr, &key, &value));
    g_released.clear();
    // The clear hands each of the 25 distinct values over exactly once and keeps the capacity at
    // 64.
    hashmap_clear(map.get(), release_counted);
    EXPECT_EQ(g_released.size(), 25u);
    EXPECT_EQ(std::set<int>(g_released.begin(), g_released.end()).size(), 25u);
    EXPECT_TRUE(hashmap_is_empty(map.get()));
    EXPECT_EQ(map->capacity, 64u);
    // A null value is stored and counted, yet contains answers false for its key.
    ASSERT_EQ(hashmap_put(map.get(), "nothing", nullptr), 0);
    EXPECT_FALSE(hashmap_contains(map.get(), "nothing"));
    EXPECT_EQ(hashmap_count(map.get()), 1u);
    EXPECT_EQ(hashmap_put(map.get(), nullptr, nullptr), -1);
    EXPECT_EQ(hashmap_get(map.get(), nullptr), nullptr);
    EXPECT_EQ(hashmap_remove(nullptr, "x", nullptr), -1);
    int *last = static_cast<int *>(std::malloc(sizeof(int)));
    *last = 99;
    hashmap_put(map.get(), "last", last);
    g_released.clear();
    // Only 99 is reported: the entry with a null value is not passed to release_counted.
    hashmap_clear(map.get(), release_counted);
    EXPECT_EQ(g_released, (std::multiset<int>{99}));
    EXPECT_TRUE(hashmap_is_empty(nullptr));
    EXPECT_EQ(hashmap_count(nullptr), 0u);
    hashmap_free(nullptr, nullptr);
}

// ---- Formatting -------------------------------------------------------------

// A null text the compiler cannot see, as an argument for %s.
const char *volatile g_null_text = nullptr;

// A text copied or appended without formatting is cut where format_cut
// with "%s" cuts it: after the last whole UTF-8 character that fits.
TEST(Format, CopiesAndAppendsCutWhereTheFormatCuts) {
    const char *kTexts[] = {"",
                            "abc",
                            "a\xc3\xb1"
                            "b",
                            "\xe6\x97\xa5\xe6\x9c\xac",
                            "\xf0\x9f\x98\x80x",
                            "a\xc3",
                            g_null_text};
    // Buffers are prefilled with '#' and compared in full, so any byte one call writes and the
    // other does not, inside or past size, shows up, including at size 0.
    for (const char *text : kTexts) {
        for (size_t size = 0; size <= 10; size++) {
            char copied[16];
            char formatted[16];
            std::memset(copied, '#', sizeof copied);
            std::memset(formatted, '#', sizeof formatted);
            varnel::copy_cut(copied, size, text);
            varnel::format_cut(formatted, size, "%s", text);
            EXPECT_EQ(std::memcmp(copied, formatted, sizeof copied), 0) << (text ? text : "null") << " " << size;
            // After a prefix "x", the rest of the buffer as the format cuts it.
            if (size < 2) continue;
            // The prefix "x" and its terminator need 2 bytes, so smaller sizes are skipped;
            // format_cut gets size - 1 bytes after the x, the room append_cut has left.
            char appended[16] = "x";
            std::memset(formatted, '#', sizeof formatted);
            formatted[0] = 'x';
            varnel::format_cut(formatted + 1, size - 1, "%s", text);
            varnel::append_cut(appended, size, text);
            EXPECT_STREQ(appended, formatted) << (text ? text : "null") << " " << size;
        }
    }
    // Several texts one after another, cut where the format cuts them.
    for (const char *first : kTexts) {
        for (const char *second : kTexts) {
            for (size_t size = 0; size <= 12; size++) {
                char joined[16];
                char formatted[16];
                std::memset(joined, '#', sizeof joined);
                std::memset(formatted, '#', sizeof formatted);
                // The four parts match the format's two %s, the space and the closing bracket, so
                // a cut may fall inside either text or a literal part.
                varnel::concat_cut(joined, size, {first, " ", second, "]"});
                varnel::format_cut(formatted, size, "%s %s]", first, second);
                EXPECT_EQ(std::memcmp(joined, formatted, sizeof joined), 0)
                    << (first ? first : "null") << " " << (second ? second : "null") << " " << size;
            }
        }
    }
}

}  // namespace

// The digests of FIPS 180-4's examples, and one given in uneven pieces.
TEST(Sha256, KnownDigests) {
    // Feeds the pieces in separate add calls, so split input must give the digest of the whole.
    auto digest = [](const std::vector<std::string> &pieces) {
        Sha256 sha;
        sha256_init(&sha);
        for (const std::string &piece : pieces) sha256_add(&sha, piece.data(), piece.size());
        uint8_t bytes[32];
        sha256_finish(&sha, bytes);
        char hex[65];
        sha256_hex(bytes, hex);
        return std::string(hex);
    };
    EXPECT_EQ(digest({""}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest({"abc"}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes plus the padding's marker byte and 8-byte length need 65 bytes, more than one
    // 64-byte block, so padding spills into a second block.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(digest({two_blocks}), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Pieces of 3, 50 and 3 bytes leave partial data buffered between calls.
    EXPECT_EQ(digest({two_blocks.substr(0, 3), two_blocks.substr(3, 50), two_blocks.substr(53)}), digest({two_blocks}));
    EXPECT_EQ(digest({std::string(1000000, 'a')}), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// BLAKE2b-256 of inputs around the block size, given whole and in pieces.
TEST(Blake2b, KnownDigests) {
    // The state is set up for a 32-byte digest; sha256_hex only turns those 32 bytes into hex.
    auto digest = [](const std::string &text, size_t piece) {
        Blake2b b;
        blake2b_init(&b, 32);
        for (size_t at = 0; at < text.size(); at += piece)
            blake2b_add(&b, text.data() + at, std::min(piece, text.size() - at));
        uint8_t bytes[32];
        blake2b_finish(&b, bytes);
        char hex[65];
        sha256_hex(bytes, hex);
        return std::string(hex);
    };
    std::string table;
    // 40 runs of all 256 byte values make 10240 bytes, exactly 80 blocks of 128.
    for (int i = 0; i < 40; i++) {
        for (int c = 0; c < 256; c++) table += static_cast<char>(c);
    }
    // BLAKE2b compresses its last block as final, so 128 bytes checks that a full block is held
    // back until finish, and 129 spills one byte into a second block.
    const std::pair<std::string, const char *> kCases[] = {
        {"", "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"},
        {"abc", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
        {std::string(128, 'a'), "ae2aa48507885c4c950fb809b2076f959cde9f8ea6da260d9a3587df33dac450"},
        {std::string(129, 'a'), "2f64744a6de0d2c0b56e64cf6e29a5aaa255010d415d51c75ccc82f73dccd865"},
        {table, "1ed0d7616785400ccd2dc0ba224e13482b6120adff1b9cd7fb31be806b6892d1"},
    };
    for (const auto &[text, expected] : kCases) {
        // Pieces of 1, 7 and 128 bytes meet block boundaries at different offsets; 1000000 gives
        // each input in one call.
        for (size_t piece : {size_t{1}, size_t{7}, size_t{128}, size_t{1000000}}) {
            EXPECT_EQ(digest(text, piece), expected) << text.size() << " bytes in pieces of " << piece;
        }
    }
}
