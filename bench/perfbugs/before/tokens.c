/* For each k below n, rescans s from its start past k spaces and adds the byte reached there,
   which is s[0] when k is 0. */
int tokens(const char *s, int n) {
    int total = 0;
    for (int k = 0; k < n; k++) {
        const char *p = s;
        for (int t = 0; t < k && *p; p++)
            if (*p == ' ') t++;
        total += *p;
    }
    return total;
}
