/* Keeps each value's first occurrence at the front in order, scanning the kept values for each,
   and returns their count. */
int dedup(int *a, int n) {
    int m = 0;
    for (int i = 0; i < n; i++) {
        int seen = 0;
        for (int j = 0; j < m; j++)
            if (a[j] == a[i]) {
                seen = 1;
                break;
            }
        if (!seen) a[m++] = a[i];
    }
    return m;
}
