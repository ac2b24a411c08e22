/* Counts indices i below n whose prefix s[0..i) has no newline, rescanning each prefix from zero. */
int lines(const char *s, int n) {
    int c = 0;
    for (int i = 0; i < n; i++) {
        int j = 0;
        while (j < i && s[j] != '\n') j++;
        if (j == i) c++;
    }
    return c;
}
