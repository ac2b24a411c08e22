/* Compares every pair i < j for the largest a[j] - a[i], and returns 0 when none is positive. */
int maxgap(const int *a, int n) {
    int best = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (a[j] - a[i] > best) best = a[j] - a[i];
    return best;
}
