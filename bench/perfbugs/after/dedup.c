/*
 * Sorts a, then compacts its distinct values to the front and returns their count.
 */
#include <stdlib.h>
static int cmp(const void *x, const void *y) { return *(const int *)x - *(const int *)y; }
int dedup(int *a, int n) {
    if (n == 0) return 0;
    qsort(a, n, sizeof a[0], cmp);
    int m = 1;
    for (int i = 1; i < n; i++)
        if (a[i] != a[m - 1]) a[m++] = a[i];
    return m;
}
