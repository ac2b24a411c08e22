/*
 * Copies each part after the previous one, follows every part with a comma, then terminates once.
 */
#include <string.h>
void join(char *out, char **parts, int n) {
    char *end = out;
    for (int i = 0; i < n; i++) {
        size_t len = strlen(parts[i]);
        memcpy(end, parts[i], len);
        end += len;
        *end++ = ',';
    }
    *end = '\0';
}
