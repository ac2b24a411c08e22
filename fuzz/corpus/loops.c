/* The first line names the file, followed by nested, halving, doubling, binary-search, do-while
   and endless loops. */
src/loops.c
int f(int n) {
    for (int i = 0; i < n; i++) for (int j = 0; j < 10; j++) s++;
    for (i = n; i > 0; i /= 2) s++;
    for (i = 1; i < n; i <<= 1) s++;
    while (lo <= hi) { mid = (lo + hi) >> 1; if (a[mid] < x) lo = mid + 1; else hi = mid - 1; }
    do { k = k * 2; } while (k < n);
    for (;;) { memset(b, 0, n); if (c) break; }
    return s;
}
