/* Tracks the running minimum in one pass and returns the largest a[j] - a[i] with j after i, or 0. */
int maxgap(const int *a, int n) {
    int best = 0, low = n > 0 ? a[0] : 0;
    for (int i = 1; i < n; i++) {
        if (a[i] - low > best) best = a[i] - low;
        if (a[i] < low) low = a[i];
    }
    return best;
}
