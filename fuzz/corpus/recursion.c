/* A file-name line, then recursive functions: factorial, two-way Fibonacci, a binary search, a
   merge sort that calls merge, and one with no base case. */
src/recursion.c
int fact(int n) { if (n <= 1) return 1; return n * fact(n - 1); }
int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
int search(int *a, int lo, int hi, int x) { int mid = (lo + hi) / 2; if (a[mid] < x) return search(a, mid + 1, hi, x); return search(a, lo, mid - 1, x); }
void merge(int *a, int n) { for (int i = 0; i < n; i++) t[i] = a[i]; }
void sort(int *a, int lo, int hi) { if (hi - lo < 2) return; int mid = (lo + hi) / 2; sort(a, lo, mid); sort(a, mid, hi); merge(a, hi); }
int down(int n) { return down(n - 1); }
