/*
 * Small C functions that the front-end tests parse as input. They give a summing loop, nested
 * loops, a strcat loop, self-calls, a resize loop and an early return, so the converter meets
 * varied shapes.
 */
#include <string.h>

int total(const int *a, int n) {
    int s = 0;
    for (int i = 0; i < n; i++) s += a[i];
    return s;
}

void square(int n) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            work(i, j);
}

char *join(char *out, char **parts, int n) {
    for (int i = 0; i < n; i++) {
        strcat(out, parts[i]);
    }
    return out;
    out[0] = 0;
}

int down(int n) {
    return down(n - 1);
}

int fib(int n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}

void grow(char **p, int n) {
    while (n--) {
        realloc(*p, n);
    }
}

int quiet(void) {
    return 0;
    done();
}
