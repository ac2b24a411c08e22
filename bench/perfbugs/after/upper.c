/*
 * Uppercases ASCII letters in place and measures the string only once.
 */
#include <string.h>
void upper(char *s) {
    size_t n = strlen(s);
    for (size_t i = 0; i < n; i++)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] -= 32;
}
