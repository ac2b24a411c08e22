/*
 * Copies in into out, then sorts the copy in ascending order with qsort.
 */
#include <stdlib.h>
#include <string.h>
static int cmp(const void *x, const void *y) { return *(const int *)x - *(const int *)y; }
void sorted(int *out, const int *in, int n) {
    memcpy(out, in, n * sizeof in[0]);
    qsort(out, n, sizeof out[0], cmp);
}
