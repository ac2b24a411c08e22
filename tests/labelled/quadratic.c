/* Quadratic functions: nested passes, triangular loops, 2-D tables. */
#include <stdio.h>
#include <string.h>

#define N 64

// expect: O(n^2) | bubble sort
void bubble_sort(int *a, int n) {
    for (int i = 0; i < n - 1; i++)
        for (int j = 0; j < n - 1 - i; j++)
            if (a[j] > a[j + 1]) {
                int t = a[j];
                a[j] = a[j + 1];
                a[j + 1] = t;
            }
}

// expect: O(n^2) | selection sort
void selection_sort(int *a, int n) {
    for (int i = 0; i < n - 1; i++) {
        int min = i;
        for (int j = i + 1; j < n; j++)
            if (a[j] < a[min]) min = j;
        int t = a[i];
        a[i] = a[min];
        a[min] = t;
    }
}

// expect: O(n^2) | insertion sort with an inner while
void insertion_sort(int *a, int n) {
    for (int i = 1; i < n; i++) {
        int key = a[i];
        int j = i - 1;
        while (j >= 0 && a[j] > key) {
            a[j + 1] = a[j];
            j--;
        }
        a[j + 1] = key;
    }
}

// expect: O(n^2) | all pairs with a given sum
int count_pairs(const int *a, int n, int target) {
    int c = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (a[i] + a[j] == target) c++;
    return c;
}

// expect: O(n^2) | duplicate check comparing every pair
int has_duplicate(const int *a, int n) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < i; j++)
            if (a[i] == a[j]) return 1;
    return 0;
}

// expect: O(n^2) | add two n x n matrices
void matrix_add(int n, int a[][N], int b[][N], int c[][N]) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) c[i][j] = a[i][j] + b[i][j];
}

// expect: O(n^2) | transpose in place
void transpose(int n, int m[][N]) {
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            int t = m[i][j];
            m[i][j] = m[j][i];
            m[j][i] = t;
        }
}

// expect: O(n^2) | strlen in the loop condition
int count_spaces_slow(const char *s) {
    int c = 0;
    for (int i = 0; i < (int)strlen(s); i++)
        if (s[i] == ' ') c++;
    return c;
}

// expect: O(n^2) | Pascal's triangle rows
void pascal(int rows, int t[][N]) {
    for (int i = 0; i < rows; i++) {
        t[i][0] = t[i][i] = 1;
        for (int j = 1; j < i; j++) t[i][j] = t[i - 1][j - 1] + t[i - 1][j];
    }
}

// expect: O(n^2) | prints a triangle of stars
void print_triangle(int n) {
    for (int i = 1; i <= n; i++) {
        for (int j = 0; j < i; j++) putchar('*');
        putchar('\n');
    }
}

// expect: O(n^2) | longest common subsequence table
int lcs_length(const char *a, const char *b) {
    static int dp[N + 1][N + 1];
    int n = (int)strlen(a), m = (int)strlen(b);
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= m; j++) {
            if (i == 0 || j == 0)
                dp[i][j] = 0;
            else if (a[i - 1] == b[j - 1])
                dp[i][j] = dp[i - 1][j - 1] + 1;
            else
                dp[i][j] = dp[i - 1][j] > dp[i][j - 1] ? dp[i - 1][j] : dp[i][j - 1];
        }
    return dp[n][m];
}

// expect: O(n^2) | edit distance table over two lengths
int edit_distance(const char *a, int n, const char *b, int m, int d[][N + 1]) {
    for (int i = 0; i <= n; i++) d[i][0] = i;
    for (int j = 0; j <= m; j++) d[0][j] = j;
    for (int i = 1; i <= n; i++) {
        for (int j = 1; j <= m; j++) {
            int sub = d[i - 1][j - 1] + (a[i - 1] != b[j - 1]);
            int del = d[i - 1][j] + 1, ins = d[i][j - 1] + 1;
            int best = sub < del ? sub : del;
            d[i][j] = best < ins ? best : ins;
        }
    }
    return d[n][m];
}

// expect: O(n^2) | 0/1 knapsack over items and capacity
int knapsack(const int *w, const int *v, int n, int cap, int *best) {
    for (int c = 0; c <= cap; c++) best[c] = 0;
    for (int i = 0; i < n; i++)
        for (int c = cap; c >= w[i]; c--)
            if (best[c - w[i]] + v[i] > best[c]) best[c] = best[c - w[i]] + v[i];
    return best[cap];
}

// expect: O(n^2) | degree of every vertex of an adjacency matrix
void degrees(int n, int adj[][N], int *deg) {
    for (int u = 0; u < n; u++) {
        deg[u] = 0;
        for (int v = 0; v < n; v++) deg[u] += adj[u][v];
    }
}

static int visited[N];

// expect: O(n^2) | depth-first search over an adjacency matrix
void dfs_matrix(int n, int adj[][N], int u) {
    visited[u] = 1;
    for (int v = 0; v < n; v++)
        if (adj[u][v] && !visited[v]) dfs_matrix(n, adj, v);
}

static int index_of(const int *a, int n, int key) {
    for (int i = 0; i < n; i++)
        if (a[i] == key) return i;
    return -1;
}

// expect: O(n^2) | a linear helper called in a loop
int count_present(const int *a, int n, const int *b, int m) {
    int c = 0;
    for (int i = 0; i < m; i++)
        if (index_of(a, n, b[i]) >= 0) c++;
    return c;
}

// expect: O(n^2) | string built by strcat in a loop
void join_words(char *out, char words[][16], int n) {
    out[0] = '\0';
    for (int i = 0; i < n; i++) {
        strcat(out, words[i]);
        strcat(out, " ");
    }
}

// expect: O(n^2) | naive substring search
int find_substring(const char *text, int n, const char *pat, int m) {
    for (int i = 0; i + m <= n; i++) {
        int j = 0;
        while (j < m && text[i + j] == pat[j]) j++;
        if (j == m) return i;
    }
    return -1;
}

// expect: O(n^2) | count of smaller elements to the right
void smaller_to_right(const int *a, int n, int *out) {
    for (int i = 0; i < n; i++) {
        out[i] = 0;
        for (int j = i + 1; j < n; j++)
            if (a[j] < a[i]) out[i]++;
    }
}

// expect: O(n^2) | gnome sort with one index moving both ways
void gnome_sort(int *a, int n) {
    for (int i = 1; i < n;) {
        if (a[i - 1] <= a[i]) {
            i++;
        } else {
            int t = a[i];
            a[i] = a[i - 1];
            a[i - 1] = t;
            if (i > 1) i--;
        }
    }
}

// expect: O(n^2) | longest palindromic substring by expanding around centres
int longest_palindrome(const char *s, int n) {
    int best = n > 0;
    for (int c = 0; c < n; c++) {
        int lo = c - 1, hi = c + 1;
        while (lo >= 0 && hi < n && s[lo] == s[hi]) {
            lo--;
            hi++;
        }
        if (hi - lo - 1 > best) best = hi - lo - 1;
    }
    return best;
}
