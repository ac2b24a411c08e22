/* A file-name line, then strcat, realloc, gets and strlen used inside loops and calls. */
src/patterns.c
void p(char *out, char **parts, int n) {
    for (int i = 0; strlen(out) > i; i++) { strcat(out, parts[i]); realloc(out, n); }
    do { if (n) { strcat(out, "x"); } } while (n--);
    gets(out);
    printf("%s\n", strcat(out, "y"));
}
