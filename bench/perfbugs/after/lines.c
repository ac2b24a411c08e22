/* Counts lines in the first n bytes, including a final line with no newline. */
int lines(const char *s, int n) {
    int c = 0, i = 0;
    while (i < n) {
        while (i < n && s[i] != '\n') i++;
        i++;
        c++;
    }
    return c;
}
