/*
 * Removes negatives while keeping order, moving the tail with memmove for each one, and returns
 * the new length.
 */
#include <string.h>
int strip(int *a, int n) {
    int i = 0;
    while (i < n) {
        if (a[i] < 0) {
            memmove(a + i, a + i + 1, (n - i - 1) * sizeof a[0]);
            n--;
        } else
            i++;
    }
    return n;
}
