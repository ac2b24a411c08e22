/* Functions whose class comes from helpers, globals, macros and less
 * common loop shapes. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#define BUCKETS 256

struct vec { int *data; int size; int capacity; };

int count;
int values[1024];

// expect: O(n) | loop bound is a global
long sum_globals(void) {
    long s = 0;
    for (int i = 0; i < count; i++) s += values[i];
    return s;
}

// expect: O(n) | loop over a vector's size field
long vec_sum(const struct vec *v) {
    long s = 0;
    for (int i = 0; i < v->size; i++) s += v->data[i];
    return s;
}

// expect: O(1) | amortised push with doubling
int vec_push(struct vec *v, int x) {
    if (v->size == v->capacity) {
        int cap = v->capacity ? v->capacity * 2 : 8;
        int *grown = realloc(v->data, (size_t)cap * sizeof *grown);
        if (!grown) return -1;
        v->data = grown;
        v->capacity = cap;
    }
    v->data[v->size++] = x;
    return 0;
}

// expect: O(n) | trial division up to the square root
int is_prime(int n) {
    if (n < 2) return 0;
    for (int d = 2; d * d <= n; d++)
        if (n % d == 0) return 0;
    return 1;
}

// expect: O(n) | counting sort over a fixed number of buckets
void counting_sort(unsigned char *a, int n) {
    int freq[BUCKETS] = {0};
    for (int i = 0; i < n; i++) freq[a[i]]++;
    int k = 0;
    for (int b = 0; b < BUCKETS; b++)
        while (freq[b]-- > 0) a[k++] = (unsigned char)b;
}

// expect: Unknown | Collatz steps: no monotone progress
int collatz_steps(long n) {
    int steps = 0;
    while (n != 1) {
        if (n % 2 == 0)
            n /= 2;
        else
            n = 3 * n + 1;
        steps++;
    }
    return steps;
}

static int helper_linear(const int *a, int n) {
    int s = 0;
    for (int i = 0; i < n; i++) s += a[i];
    return s;
}

static int helper_calls_linear(const int *a, int n) {
    return helper_linear(a, n) + helper_linear(a, n / 2);
}

// expect: O(n) | chain of helpers, each linear
int chain_of_helpers(const int *a, int n) {
    return helper_calls_linear(a, n) * 2;
}

// expect: O(n^2) | loop over a linear helper chain
int loop_over_chain(const int *a, int n) {
    int s = 0;
    for (int i = 0; i < n; i++) s += helper_calls_linear(a, n);
    return s;
}

// expect: O(n^2) | helper on a prefix whose length is the loop index
long prefix_totals(const int *a, int n) {
    long s = 0;
    for (int i = 1; i <= n; i++) s += helper_linear(a, i);
    return s;
}

// expect: O(n) | two consecutive loops
int two_passes(const int *a, int n) {
    int mx = a[0], mn = a[0];
    for (int i = 0; i < n; i++)
        if (a[i] > mx) mx = a[i];
    for (int i = 0; i < n; i++)
        if (a[i] < mn) mn = a[i];
    return mx - mn;
}

// expect: O(n^2) | loop over n times a loop over m
int grid_sum(int rows, int cols, const int *g) {
    int s = 0;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) s += g[r * cols + c];
    return s;
}

// expect: O(n^2) | strstr is the product of both lengths
int contains_word(const char *text, const char *word) {
    return strstr(text, word) != NULL;
}

// expect: O(n) | strcmp of two strings
int same_string(const char *a, const char *b) {
    return strcmp(a, b) == 0;
}

// expect: O(n) | a do-while loop counting down
int countdown(int n) {
    int steps = 0;
    do {
        n--;
        steps++;
    } while (n > 0);
    return steps;
}

// expect: O(n) | while (n--) idiom
void fill_value(int *a, int n, int v) {
    while (n--) *a++ = v;
}

// expect: O(n) | a loop that breaks out of an infinite for
int first_negative(const int *a, int n) {
    int i = 0;
    for (;;) {
        if (i >= n) break;
        if (a[i] < 0) return i;
        i++;
    }
    return -1;
}

// expect: O(n log n) | n times a call to a logarithmic helper with a global table
int lookup_all(const int *keys, int n, const int *table, int m) {
    int found = 0;
    for (int i = 0; i < n; i++) {
        int lo = 0, hi = m - 1;
        while (lo <= hi) {
            int mid = (lo + hi) >> 1;
            if (table[mid] == keys[i]) {
                found++;
                break;
            }
            if (table[mid] < keys[i]) lo = mid + 1;
            else hi = mid - 1;
        }
    }
    return found;
}

// expect: O(1) | sqrt from the math library
double hypotenuse(double a, double b) {
    return sqrt(a * a + b * b);
}

// expect: O(n) | moves zeros to the end with a write index
void move_zeros(int *a, int n) {
    int w = 0;
    for (int r = 0; r < n; r++)
        if (a[r] != 0) a[w++] = a[r];
    while (w < n) a[w++] = 0;
}
