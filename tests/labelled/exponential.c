/* Exponential functions: branching recursion and subset enumeration. */
#include <stdio.h>

// expect: O(2^n) | naive Fibonacci
int fib(int n) {
    if (n <= 1) return n;
    return fib(n - 1) + fib(n - 2);
}

// expect: O(2^n) | Towers of Hanoi
void hanoi(int n, char from, char to, char via) {
    if (n == 0) return;
    hanoi(n - 1, from, via, to);
    printf("move %d from %c to %c\n", n, from, to);
    hanoi(n - 1, via, to, from);
}

// expect: O(2^n) | subset sum by include/exclude
int subset_sum(const int *a, int n, int target) {
    if (target == 0) return 1;
    if (n == 0) return 0;
    if (a[n - 1] > target) return subset_sum(a, n - 1, target);
    return subset_sum(a, n - 1, target) || subset_sum(a, n - 1, target - a[n - 1]);
}

// expect: O(2^n) | 0/1 knapsack by plain recursion
int knap(const int *w, const int *v, int n, int cap) {
    if (n == 0 || cap == 0) return 0;
    if (w[n - 1] > cap) return knap(w, v, n - 1, cap);
    int take = v[n - 1] + knap(w, v, n - 1, cap - w[n - 1]);
    int skip = knap(w, v, n - 1, cap);
    return take > skip ? take : skip;
}

// expect: O(2^n) | print every subset by recursion on the index
void print_subsets(const int *a, int n, int i, int *chosen, int k) {
    if (i == n) {
        for (int j = 0; j < k; j++) printf("%d ", chosen[j]);
        printf("\n");
        return;
    }
    print_subsets(a, n, i + 1, chosen, k);
    chosen[k] = a[i];
    print_subsets(a, n, i + 1, chosen, k + 1);
}

// expect: O(2^n) | enumerate subsets by bitmask
int count_zero_subsets(const int *a, int n) {
    int c = 0;
    for (int mask = 0; mask < (1 << n); mask++) {
        int s = 0;
        for (int i = 0; i < n; i++)
            if (mask & (1 << i)) s += a[i];
        if (s == 0) c++;
    }
    return c;
}

// expect: O(2^n) | binary strings of length n
void binary_strings(char *buf, int n, int pos) {
    if (pos == n) {
        buf[pos] = '\0';
        puts(buf);
        return;
    }
    buf[pos] = '0';
    binary_strings(buf, n, pos + 1);
    buf[pos] = '1';
    binary_strings(buf, n, pos + 1);
}

// expect: O(2^n) | Tribonacci by plain recursion
long trib(int n) {
    if (n < 3) return n == 2;
    return trib(n - 1) + trib(n - 2) + trib(n - 3);
}

// expect: O(2^n) | lattice paths in a grid by recursion
long grid_paths(int r, int c) {
    if (r == 0 || c == 0) return 1;
    return grid_paths(r - 1, c) + grid_paths(r, c - 1);
}

// expect: O(2^n) | naive longest common subsequence
int lcs_naive(const char *a, const char *b, int i, int j) {
    if (i == 0 || j == 0) return 0;
    if (a[i - 1] == b[j - 1]) return 1 + lcs_naive(a, b, i - 1, j - 1);
    int x = lcs_naive(a, b, i - 1, j), y = lcs_naive(a, b, i, j - 1);
    return x > y ? x : y;
}

// expect: O(2^n) | coin change counted by recursion
int coin_ways(const int *coins, int m, int amount) {
    if (amount == 0) return 1;
    if (amount < 0 || m == 0) return 0;
    return coin_ways(coins, m - 1, amount) + coin_ways(coins, m, amount - coins[m - 1]);
}

// expect: O(2^n) | brute-force boolean assignments
int count_satisfying(int n, int *assign, int i, int (*check)(const int *, int)) {
    if (i == n) return check(assign, n);
    assign[i] = 0;
    int a = count_satisfying(n, assign, i + 1, check);
    assign[i] = 1;
    return a + count_satisfying(n, assign, i + 1, check);
}

// expect: O(2^n) | Gray code by reflection
void gray(int n, int *out, int *len) {
    if (n == 0) {
        out[0] = 0;
        *len = 1;
        return;
    }
    gray(n - 1, out, len);
    for (int i = *len - 1; i >= 0; i--) out[*len + (*len - 1 - i)] = out[i] | (1 << (n - 1));
    *len *= 2;
}

// expect: O(2^n) | naive binomial coefficient
long binomial(int n, int k) {
    if (k == 0 || k == n) return 1;
    return binomial(n - 1, k - 1) + binomial(n - 1, k);
}
