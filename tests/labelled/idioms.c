/* A third set, labelled before its first run: C idioms of everyday code. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#define BUF 128

struct item { int key; struct item *next; };

// expect: O(n) | trim trailing spaces walking back from the end
void rtrim(char *s) {
    char *end = s + strlen(s);
    while (end > s && isspace((unsigned char)end[-1])) end--;
    *end = '\0';
}

// expect: O(n) | count words with a state flag
int countWords(const char *s) {
    int words = 0, inside = 0;
    for (; *s != '\0'; s++) {
        if (isspace((unsigned char)*s)) {
            inside = 0;
        } else if (!inside) {
            inside = 1;
            words++;
        }
    }
    return words;
}

// expect: O(n) | reverse a string by recursion on the rest
void printReverse(const char *s) {
    if (*s == '\0') return;
    printReverse(s + 1);
    putchar(*s);
}

// expect: O(n) | check a palindrome by recursion on both ends
int isPalindromeRec(const char *s, int lo, int hi) {
    if (lo >= hi) return 1;
    if (s[lo] != s[hi]) return 0;
    return isPalindromeRec(s, lo + 1, hi - 1);
}

// expect: O(n) | half the array swapped with the other half
void swapHalves(int *a, int n) {
    for (int i = 0; i <= n / 2 - 1; i++) {
        int t = a[i];
        a[i] = a[n / 2 + i];
        a[n / 2 + i] = t;
    }
}

// expect: O(log n) | fast power by shifting the exponent
double fastPow(double x, int n) {
    if (n == 0) return 1.0;
    double half = fastPow(x, n >> 1);
    return (n & 1) ? half * half * x : half * half;
}

// expect: O(n) | switch on each character of a buffer
int countBrackets(const char *buf, int len) {
    int open = 0;
    for (int i = 0; i < len; i++) {
        switch (buf[i]) {
            case '(':
            case '[':
                open++;
                break;
            case ')':
            case ']':
                open--;
                break;
            default:
                break;
        }
    }
    return open;
}

// expect: O(1) | copy into a fixed-size buffer
void copyName(char dst[BUF], const char *src) {
    int i = 0;
    while (i < BUF - 1 && src[i] != '\0') {
        dst[i] = src[i];
        i++;
    }
    dst[i] = '\0';
}

// expect: O(n) | find a key in a chained list, pointer to pointer
struct item **findLink(struct item **link, int key) {
    while (*link != NULL && (*link)->key != key) link = &(*link)->next;
    return link;
}

// expect: O(n^2) | print a multiplication table up to n
void table(int n) {
    int i = 1;
    while (i <= n) {
        int j = 1;
        while (j <= n) {
            printf("%4d", i * j);
            j++;
        }
        printf("\n");
        i++;
    }
}

// expect: O(n) | sum of squares up to a square root bound, then a linear pass
long mixed(const int *a, int n) {
    long s = 0;
    for (int i = 1; i * i <= n; i++) s += i;
    for (int i = 0; i < n; i++) s += a[i];
    return s;
}

// expect: O(n) | a helper that walks the rest of the array
static int countGreater(const int *a, int from, int n, int v) {
    int c = 0;
    for (int k = from; k < n; k++)
        if (a[k] > v) c++;
    return c;
}

// expect: O(n^2) | for each element, count larger ones after it
long inversionsByHelper(const int *a, int n) {
    long total = 0;
    for (int i = 0; i < n; i++) total += countGreater(a, i + 1, n, a[i]);
    return total;
}

// expect: O(n) | fill an array by recursion on the index
void fillRec(int *a, int i, int n, int v) {
    if (i == n) return;
    a[i] = v;
    fillRec(a, i + 1, n, v);
}

// expect: O(n log n) | for each element, a binary search in a sorted copy
int rankAll(const int *a, const int *sorted, int n, int *rank) {
    for (int i = 0; i < n; i++) {
        int lo = 0, hi = n;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (sorted[mid] < a[i])
                lo = mid + 1;
            else
                hi = mid;
        }
        rank[i] = lo;
    }
    return n;
}

// expect: O(2^n) | all subsets printed by a recursive include/exclude with a buffer
void subsets(const char *set, int n, int i, char *out, int k) {
    if (i == n) {
        out[k] = '\0';
        puts(out);
        return;
    }
    subsets(set, n, i + 1, out, k);
    out[k] = set[i];
    subsets(set, n, i + 1, out, k + 1);
}
