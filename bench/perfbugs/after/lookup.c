/* Answers each query by indexing index directly, and n goes unused. */
static int find(const int *index, int k) { return index[k]; }
int lookup(const int *index, int n, const int *queries, int q, int *out) {
    (void)n;
    for (int i = 0; i < q; i++) out[i] = find(index, queries[i]);
    return q;
}
