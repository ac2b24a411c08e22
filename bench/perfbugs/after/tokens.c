/* Sums s[0] and the byte after each of the first n-1 spaces. */
int tokens(const char *s, int n) {
    int total = *s, k = 0;
    for (const char *p = s; *p && k < n - 1; p++) {
        if (*p == ' ') {
            k++;
            total += p[1];
        }
    }
    return total;
}
