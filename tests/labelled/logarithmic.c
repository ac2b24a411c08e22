/* Logarithmic functions: halving, doubling, digits, searches. */
#include <stddef.h>

struct tree { int key; struct tree *left, *right; };

// expect: O(log n) | binary search over a sorted array
int binary_search(const int *a, int n, int key) {
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (a[mid] == key) return mid;
        if (a[mid] < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// expect: O(log n) | recursive binary search on a subrange
int binary_search_rec(const int *a, int lo, int hi, int key) {
    if (lo > hi) return -1;
    int mid = (lo + hi) / 2;
    if (a[mid] == key) return mid;
    if (a[mid] > key) return binary_search_rec(a, lo, mid - 1, key);
    return binary_search_rec(a, mid + 1, hi, key);
}

// expect: O(log n) | lower bound with a half-open range
size_t lower_bound(const int *a, size_t n, int key) {
    size_t first = 0, last = n;
    while (first < last) {
        size_t mid = first + (last - first) / 2;
        if (a[mid] < key)
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

// expect: O(log n) | exponentiation by squaring, iterative
long power_iter(long base, unsigned exp) {
    long result = 1;
    while (exp > 0) {
        if (exp & 1) result *= base;
        base *= base;
        exp >>= 1;
    }
    return result;
}

// expect: O(log n) | exponentiation by squaring, recursive
long power_rec(long base, int exp) {
    if (exp == 0) return 1;
    long half = power_rec(base, exp / 2);
    if (exp % 2 == 0) return half * half;
    return half * half * base;
}

// expect: O(log n) | number of decimal digits
int count_digits(long n) {
    int count = 0;
    do {
        count++;
        n /= 10;
    } while (n != 0);
    return count;
}

// expect: O(log n) | sum of the decimal digits
int digit_sum(int n) {
    int s = 0;
    while (n > 0) {
        s += n % 10;
        n = n / 10;
    }
    return s;
}

// expect: O(log n) | reverse the decimal digits
int reverse_number(int n) {
    int r = 0;
    while (n) {
        r = r * 10 + n % 10;
        n /= 10;
    }
    return r;
}

// expect: O(log n) | population count by shifting
int popcount(unsigned x) {
    int c = 0;
    while (x) {
        c += x & 1u;
        x >>= 1;
    }
    return c;
}

// expect: O(log n) | Kernighan's bit count
int popcount_fast(unsigned x) {
    int c = 0;
    while (x) {
        x &= x - 1;
        c++;
    }
    return c;
}

// expect: O(log n) | smallest power of two not below n
unsigned next_power_of_two(unsigned n) {
    unsigned p = 1;
    while (p < n) p *= 2;
    return p;
}

// expect: O(log n) | floor of log2 by doubling
int ilog2(int n) {
    int k = 0;
    for (int i = 1; i * 2 <= n; i *= 2) k++;
    return k;
}

// expect: O(log n) | Euclid's algorithm, iterative
int gcd_iter(int a, int b) {
    while (b != 0) {
        int t = b;
        b = a % b;
        a = t;
    }
    return a;
}

// expect: O(log n) | Euclid's algorithm, recursive
int gcd_rec(int a, int b) {
    return b == 0 ? a : gcd_rec(b, a % b);
}

// expect: O(log n) | search in a binary search tree, recursive
struct tree *bst_find(struct tree *t, int key) {
    if (t == NULL || t->key == key) return t;
    if (key < t->key) return bst_find(t->left, key);
    return bst_find(t->right, key);
}

// expect: O(log n) | search in a binary search tree, iterative
struct tree *bst_find_iter(struct tree *t, int key) {
    while (t != NULL && t->key != key) {
        if (key < t->key)
            t = t->left;
        else
            t = t->right;
    }
    return t;
}

// expect: O(log n) | sift an element down a binary heap
void sift_down(int *heap, int n, int i) {
    for (;;) {
        int largest = i, l = 2 * i + 1, r = 2 * i + 2;
        if (l < n && heap[l] > heap[largest]) largest = l;
        if (r < n && heap[r] > heap[largest]) largest = r;
        if (largest == i) break;
        int t = heap[i];
        heap[i] = heap[largest];
        heap[largest] = t;
        i = largest;
    }
}

// expect: O(log n) | sift an element up a binary heap
void sift_up(int *heap, int i) {
    while (i > 0 && heap[(i - 1) / 2] < heap[i]) {
        int p = (i - 1) / 2;
        int t = heap[p];
        heap[p] = heap[i];
        heap[i] = t;
        i = p;
    }
}

// expect: O(log n) | binary digits printed into a buffer
int to_binary(unsigned n, char *out) {
    int len = 0;
    for (unsigned v = n; v > 0; v >>= 1) out[len++] = (char)('0' + (v & 1));
    out[len] = '\0';
    return len;
}

// expect: O(log n) | modular exponentiation
long mod_pow(long b, long e, long m) {
    long r = 1;
    b %= m;
    while (e > 0) {
        if (e % 2 == 1) r = r * b % m;
        b = b * b % m;
        e = e / 2;
    }
    return r;
}
