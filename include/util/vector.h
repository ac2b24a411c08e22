#ifndef VARNEL_UTIL_VECTOR_H
#define VARNEL_UTIL_VECTOR_H

/* A growable sequence of fixed-size elements, each stored by value in a
 * block of its own. Functions returning int give 0 or -1. */

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* items[i] points to element i's block, owned by the vector. */
typedef struct Vector {
    void **items;
    size_t count;
    size_t capacity;
    size_t element_size;
} Vector;

/* Receives one element pointer to release. */
typedef void (*VectorReleaseFn)(void *element);
/* Receives two pointers to slots (each pointing to an element's block). */
typedef int (*VectorCompareFn)(const void *a, const void *b);

/* A new empty vector; capacity 0 means 8. Null when memory runs out. */
Vector *vector_create(size_t element_size, size_t initial_capacity);

/* Hands every element to release (when given), then frees the vector. */
void vector_free(Vector *vector, VectorReleaseFn release);

int vector_push(Vector *vector, const void *element);
void *vector_get(const Vector *vector, size_t index);
int vector_set(Vector *vector, size_t index, const void *element);
int vector_pop(Vector *vector, void *out);
int vector_remove(Vector *vector, size_t index);
void vector_clear(Vector *vector, VectorReleaseFn release);
int vector_reserve(Vector *vector, size_t capacity);
int vector_shrink_to_fit(Vector *vector);
void **vector_data(const Vector *vector);
size_t vector_size(const Vector *vector);
size_t vector_capacity(const Vector *vector);
bool vector_is_empty(const Vector *vector);
void vector_sort(Vector *vector, VectorCompareFn compare);

/* Index of the first element whose slot compares equal to key; SIZE_MAX
 * when none. */
size_t vector_find(const Vector *vector, const void *key, VectorCompareFn compare);

#ifdef __cplusplus
}
#endif

#endif
