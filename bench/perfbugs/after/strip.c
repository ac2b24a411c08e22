/* Removes negatives in one pass, keeping order, and returns the new length. */
int strip(int *a, int n) {
    int m = 0;
    for (int i = 0; i < n; i++)
        if (a[i] >= 0) a[m++] = a[i];
    return m;
}
