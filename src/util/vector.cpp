// The vector: an array of pointers to element blocks of one fixed size.
#include "util/vector.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Grows or shrinks the slot array and nulls every new slot, so unused slots never hold stale
// pointers. On failure the old array and capacity remain.
int resize_slots(Vector *vector, size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(void *)) return -1;
    auto **items = static_cast<void **>(std::realloc(vector->items, capacity * sizeof(void *)));
    if (items == nullptr) return -1;
    for (size_t i = vector->capacity; i < capacity; i++) items[i] = nullptr;
    vector->items = items;
    vector->capacity = capacity;
    return 0;
}

}  // namespace

extern "C" {

// Each element lives in its own malloc'd block and items holds only pointers. A pointer from
// vector_get therefore stays valid across later growth until that element is popped, removed or
// cleared.
Vector *vector_create(size_t element_size, size_t initial_capacity) {
    if (initial_capacity == 0) initial_capacity = 8;
    auto *vector = static_cast<Vector *>(std::calloc(1, sizeof(Vector)));
    if (vector == nullptr) return nullptr;
    vector->items = static_cast<void **>(std::calloc(initial_capacity, sizeof(void *)));
    if (vector->items == nullptr) {
        std::free(vector);
        return nullptr;
    }
    vector->capacity = initial_capacity;
    vector->element_size = element_size;
    return vector;
}

void vector_free(Vector *vector, VectorReleaseFn release) {
    if (vector == nullptr) return;
    vector_clear(vector, release);
    std::free(vector->items);
    std::free(vector);
}

int vector_push(Vector *vector, const void *element) {
    if (vector == nullptr || element == nullptr) return -1;
    if (vector->count == vector->capacity) {
        // Starts again from 8 when shrink_to_fit left capacity 0. The capacity < old check catches
        // a doubled value that wrapped.
        size_t capacity = vector->capacity == 0 ? 8 : vector->capacity * 2;
        if (capacity < vector->capacity || resize_slots(vector, capacity) != 0) return -1;
    }
    // A zero element_size still gets a one-byte block, so the slot is non-null.
    void *block = std::malloc(vector->element_size > 0 ? vector->element_size : 1);
    if (block == nullptr) return -1;
    std::memcpy(block, element, vector->element_size);
    vector->items[vector->count++] = block;
    return 0;
}

void *vector_get(const Vector *vector, size_t index) {
    if (vector == nullptr || index >= vector->count) return nullptr;
    return vector->items[index];
}

int vector_set(Vector *vector, size_t index, const void *element) {
    if (vector == nullptr || element == nullptr || index >= vector->count) return -1;
    std::memcpy(vector->items[index], element, vector->element_size);
    return 0;
}

int vector_pop(Vector *vector, void *out) {
    if (vector == nullptr || vector->count == 0) return -1;
    // Decrements first, so it takes the last element. The block is freed only after its bytes are
    // copied to out.
    void *block = vector->items[--vector->count];
    if (out != nullptr) std::memcpy(out, block, vector->element_size);
    std::free(block);
    vector->items[vector->count] = nullptr;
    return 0;
}

int vector_remove(Vector *vector, size_t index) {
    if (vector == nullptr || index >= vector->count) return -1;
    std::free(vector->items[index]);
    // Shifts the later slots left to keep order. With count 4 and index 1, slots 2 and 3 move down
    // and slot 3 is then cleared.
    std::memmove(&vector->items[index], &vector->items[index + 1], (vector->count - index - 1) * sizeof(void *));
    vector->items[--vector->count] = nullptr;
    return 0;
}

// Blocks are handed to release, which is what frees them; vector_free passes the same function.
// Capacity and the slot array are kept.
void vector_clear(Vector *vector, VectorReleaseFn release) {
    if (vector == nullptr) return;
    for (size_t i = 0; i < vector->count; i++) {
        if (release != nullptr && vector->items[i] != nullptr) release(vector->items[i]);
        vector->items[i] = nullptr;
    }
    vector->count = 0;
}

int vector_reserve(Vector *vector, size_t capacity) {
    if (vector == nullptr || vector->capacity >= capacity) return 0;
    return resize_slots(vector, capacity);
}

int vector_shrink_to_fit(Vector *vector) {
    if (vector == nullptr || vector->count == vector->capacity) return 0;
    // With no elements the slot array is released entirely, and vector_push later starts again at
    // 8 slots.
    if (vector->count == 0) {
        std::free(vector->items);
        vector->items = nullptr;
        vector->capacity = 0;
        return 0;
    }
    auto **items = static_cast<void **>(std::realloc(vector->items, vector->count * sizeof(void *)));
    if (items == nullptr) return -1;
    vector->items = items;
    vector->capacity = vector->count;
    return 0;
}

void **vector_data(const Vector *vector) { return vector == nullptr ? nullptr : vector->items; }

size_t vector_size(const Vector *vector) { return vector == nullptr ? 0 : vector->count; }

size_t vector_capacity(const Vector *vector) { return vector == nullptr ? 0 : vector->capacity; }

bool vector_is_empty(const Vector *vector) { return vector == nullptr || vector->count == 0; }

// qsort moves the slot pointers, not the blocks. compare therefore receives pointers to slots and
// must dereference twice to reach an element.
void vector_sort(Vector *vector, VectorCompareFn compare) {
    if (vector == nullptr || compare == nullptr || vector->count < 2) return;
    std::qsort(vector->items, vector->count, sizeof(void *), compare);
}

size_t vector_find(const Vector *vector, const void *key, VectorCompareFn compare) {
    if (vector == nullptr || key == nullptr || compare == nullptr) return SIZE_MAX;
    for (size_t i = 0; i < vector->count; i++) {
        // The element is passed as a pointer to its slot, as in vector_sort, so one compare can
        // serve both; key is passed as given. SIZE_MAX means no match or bad input.
        if (compare(&vector->items[i], key) == 0) return i;
    }
    return SIZE_MAX;
}

}  // extern "C"
