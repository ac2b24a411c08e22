#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Joins words with strcat: quadratic. */
char *join(char **words, int n) {
    char *out = calloc(4096, 1);
    for (int i = 0; i < n; i++) {
        strcat(out, words[i]);
        strcat(out, " ");
    }
    return out;
}

/* Counts vowels, measuring the string on every step. */
int vowels(const char *s) {
    int count = 0;
    for (int i = 0; strlen(s) > i; i++) {
        if (strchr("aeiou", s[i])) count++;
    }
    return count;
}

/* Reads lines unsafely and grows a buffer one line at a time. */
int read_lines(char **lines, int max) {
    char line[256];
    int count = 0;
    while (count < max) {
        gets(line);
        realloc(lines, sizeof(char *) * (count + 1));
        lines[count++] = strdup(line);
    }
    return count;
    printf("never\n");
}

/* Naive Fibonacci. */
int fib(int n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}
