/* Linear functions: one pass over an array, a string, a list or a tree. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct node { int value; struct node *next; };
struct tree { int key; struct tree *left, *right; };

// expect: O(n) | one pass summing an array
long sum_array(const int *a, int n) {
    long s = 0;
    for (int i = 0; i < n; i++) s += a[i];
    return s;
}

// expect: O(n) | largest element
int max_element(const int *a, int n) {
    int best = a[0];
    for (int i = 1; i < n; ++i)
        if (a[i] > best) best = a[i];
    return best;
}

// expect: O(n) | linear search with early exit
int linear_search(const int *a, int n, int key) {
    for (int i = 0; i < n; i++)
        if (a[i] == key) return i;
    return -1;
}

// expect: O(n) | counting down
int count_equal_from_end(const int *a, int n, int key) {
    int c = 0;
    for (int i = n - 1; i >= 0; i--)
        if (a[i] == key) c++;
    return c;
}

// expect: O(n) | reverse in place with two indices
void reverse_array(int *a, int n) {
    int i = 0, j = n - 1;
    while (i < j) {
        int t = a[i];
        a[i] = a[j];
        a[j] = t;
        i++;
        j--;
    }
}

// expect: O(n) | string length by pointer
size_t my_strlen(const char *s) {
    const char *p = s;
    while (*p) p++;
    return (size_t)(p - s);
}

// expect: O(n) | string copy by pointers
void my_strcpy(char *dst, const char *src) {
    while ((*dst++ = *src++) != '\0') {
    }
}

// expect: O(n) | palindrome check with a cached length
int is_palindrome(const char *s) {
    size_t len = strlen(s);
    if (len == 0) return 1;
    size_t i = 0, j = len - 1;
    while (i < j) {
        if (s[i] != s[j]) return 0;
        i++;
        j--;
    }
    return 1;
}

// expect: O(n) | count vowels walking the string by index
int count_vowels(const char *s) {
    int c = 0;
    for (int i = 0; s[i] != '\0'; i++)
        if (strchr("aeiou", s[i]) != NULL) c++;
    return c;
}

// expect: O(n) | reverse a linked list
struct node *reverse_list(struct node *head) {
    struct node *prev = NULL;
    while (head != NULL) {
        struct node *next = head->next;
        head->next = prev;
        prev = head;
        head = next;
    }
    return prev;
}

// expect: O(n) | length of a list with a for loop
int list_length(const struct node *head) {
    int n = 0;
    for (const struct node *p = head; p != NULL; p = p->next) n++;
    return n;
}

// expect: O(n) | recursive sum over a list
int list_sum(const struct node *p) {
    if (p == NULL) return 0;
    return p->value + list_sum(p->next);
}

// expect: O(n) | find the last node
struct node *list_last(struct node *p) {
    if (!p) return NULL;
    while (p->next) p = p->next;
    return p;
}

// expect: O(n) | number of nodes of a binary tree
int tree_count(const struct tree *t) {
    if (t == NULL) return 0;
    return 1 + tree_count(t->left) + tree_count(t->right);
}

// expect: O(n) | height of a binary tree
int tree_height(const struct tree *t) {
    if (!t) return 0;
    int l = tree_height(t->left);
    int r = tree_height(t->right);
    return 1 + (l > r ? l : r);
}

// expect: O(n) | in-order traversal printing keys
void inorder(const struct tree *t) {
    if (t == NULL) return;
    inorder(t->left);
    printf("%d\n", t->key);
    inorder(t->right);
}

// expect: O(n) | free every node of a tree
void tree_free(struct tree *t) {
    if (!t) return;
    tree_free(t->left);
    tree_free(t->right);
    free(t);
}

// expect: O(n) | Kadane's maximum subarray
int max_subarray(const int *a, int n) {
    int best = a[0], cur = a[0];
    for (int i = 1; i < n; i++) {
        cur = cur + a[i] > a[i] ? cur + a[i] : a[i];
        if (cur > best) best = cur;
    }
    return best;
}

// expect: O(n) | prefix sums
void prefix_sums(const int *a, int *out, int n) {
    if (n == 0) return;
    out[0] = a[0];
    for (int i = 1; i < n; i++) out[i] = out[i - 1] + a[i];
}

// expect: O(n) | parse an integer digit by digit
int parse_int(const char *s) {
    int sign = 1, v = 0;
    if (*s == '-') {
        sign = -1;
        s++;
    }
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s - '0');
        s++;
    }
    return sign * v;
}

// expect: O(n) | factorial by a loop
long factorial_iter(int n) {
    long f = 1;
    for (int i = 2; i <= n; i++) f *= i;
    return f;
}

// expect: O(n) | factorial by recursion
long factorial_rec(int n) {
    if (n <= 1) return 1;
    return n * factorial_rec(n - 1);
}

// expect: O(n) | Fibonacci by a loop
long fib_iter(int n) {
    long a = 0, b = 1;
    for (int i = 0; i < n; i++) {
        long t = a + b;
        a = b;
        b = t;
    }
    return a;
}

static long fib_cache[92];

// expect: O(n) | Fibonacci memoised in a table
long fib_memo(int n) {
    if (n < 2) return n;
    if (fib_cache[n] != 0) return fib_cache[n];
    fib_cache[n] = fib_memo(n - 1) + fib_memo(n - 2);
    return fib_cache[n];
}

// expect: O(n) | sum 1..n by recursion
int sum_to(int n) {
    if (n == 0) return 0;
    return n + sum_to(n - 1);
}

// expect: O(n) | merge two sorted arrays
void merge_sorted(const int *a, int n, const int *b, int m, int *out) {
    int i = 0, j = 0, k = 0;
    while (i < n && j < m) out[k++] = a[i] <= b[j] ? a[i++] : b[j++];
    while (i < n) out[k++] = a[i++];
    while (j < m) out[k++] = b[j++];
}

// expect: O(n) | remove duplicates from a sorted array, two pointers
int dedup_sorted(int *a, int n) {
    if (n == 0) return 0;
    int w = 1;
    for (int r = 1; r < n; r++)
        if (a[r] != a[w - 1]) a[w++] = a[r];
    return w;
}

// expect: O(n) | shortest subarray with sum at least target, sliding window
int min_window(const int *a, int n, int target) {
    int best = n + 1, left = 0, sum = 0;
    for (int right = 0; right < n; right++) {
        sum += a[right];
        while (sum >= target) {
            if (right - left + 1 < best) best = right - left + 1;
            sum -= a[left];
            left++;
        }
    }
    return best <= n ? best : 0;
}

// expect: O(n) | longest run of equal elements, inner loop advances the same index
int longest_run(const int *a, int n) {
    int best = 0, i = 0;
    while (i < n) {
        int j = i;
        while (j < n && a[j] == a[i]) j++;
        if (j - i > best) best = j - i;
        i = j;
    }
    return best;
}

// expect: O(n) | Dutch national flag partition
void dutch_flag(int *a, int n) {
    int lo = 0, mid = 0, hi = n - 1;
    while (mid <= hi) {
        if (a[mid] == 0) {
            int t = a[lo];
            a[lo++] = a[mid];
            a[mid++] = t;
        } else if (a[mid] == 1) {
            mid++;
        } else {
            int t = a[hi];
            a[hi--] = a[mid];
            a[mid] = t;
        }
    }
}

// expect: O(n) | count lines on standard input
int count_lines(void) {
    int c, lines = 0;
    while ((c = getchar()) != EOF)
        if (c == '\n') lines++;
    return lines;
}

static void reverse_range(int *a, int lo, int hi) {
    while (lo < hi) {
        int t = a[lo];
        a[lo++] = a[hi];
        a[hi--] = t;
    }
}

// expect: O(n) | rotate by three reversals
void rotate_left(int *a, int n, int k) {
    k %= n;
    reverse_range(a, 0, k - 1);
    reverse_range(a, k, n - 1);
    reverse_range(a, 0, n - 1);
}

// expect: O(n) | histogram of bytes over a buffer
void byte_histogram(const unsigned char *buf, size_t len, size_t counts[256]) {
    memset(counts, 0, 256 * sizeof counts[0]);
    for (size_t i = 0; i < len; i++) counts[buf[i]]++;
}

// expect: O(n) | nested loop whose inner bound is a constant
int count_small_multiples(const int *a, int n) {
    int c = 0;
    for (int i = 0; i < n; i++)
        for (int k = 1; k <= 9; k++)
            if (a[i] == 7 * k) c++;
    return c;
}

// expect: O(n) | copy with memcpy then one pass
int *copy_and_double(const int *a, int n) {
    int *b = malloc((size_t)n * sizeof *b);
    if (b == NULL) return NULL;
    memcpy(b, a, (size_t)n * sizeof *b);
    for (int i = 0; i < n; i++) b[i] *= 2;
    return b;
}

// expect: O(n) | checks that an array is sorted
int is_sorted(const int *a, int n) {
    for (int i = 1; i < n; i++)
        if (a[i - 1] > a[i]) return 0;
    return 1;
}

// expect: O(n) | stride-two loop
long sum_even_positions(const int *a, int n) {
    long s = 0;
    for (int i = 0; i < n; i += 2) s += a[i];
    return s;
}

// expect: O(n) | string to upper case with the length computed once
void to_upper(char *s) {
    size_t n = strlen(s);
    for (size_t i = 0; i < n; i++)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] -= 32;
}

int is_even_rec(int n);

// expect: O(n) | mutual recursion on n - 1
int is_odd_rec(int n) { return n == 0 ? 0 : is_even_rec(n - 1); }

// expect: O(n) | mutual recursion on n - 1
int is_even_rec(int n) { return n == 0 ? 1 : is_odd_rec(n - 1); }
