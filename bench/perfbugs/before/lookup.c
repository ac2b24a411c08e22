/* Answers each query with a linear scan of keys for its first position, or -1 when the key is
   absent. */
static int find(const int *keys, int n, int k) {
    for (int i = 0; i < n; i++)
        if (keys[i] == k) return i;
    return -1;
}
int lookup(const int *keys, int n, const int *queries, int q, int *out) {
    for (int i = 0; i < q; i++) out[i] = find(keys, n, queries[i]);
    return q;
}
