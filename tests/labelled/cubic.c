/* Cubic and higher polynomial functions. */
#define N 32

// expect: O(n^3) | matrix multiplication
void matmul(int n, double a[][N], double b[][N], double c[][N]) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double s = 0;
            for (int k = 0; k < n; k++) s += a[i][k] * b[k][j];
            c[i][j] = s;
        }
}

// expect: O(n^3) | Floyd-Warshall shortest paths
void floyd_warshall(int n, int d[][N]) {
    for (int k = 0; k < n; k++)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                if (d[i][k] + d[k][j] < d[i][j]) d[i][j] = d[i][k] + d[k][j];
}

// expect: O(n^3) | brute-force three-sum
int three_sum_count(const int *a, int n) {
    int c = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            for (int k = j + 1; k < n; k++)
                if (a[i] + a[j] + a[k] == 0) c++;
    return c;
}

// expect: O(n^3) | matrix-chain order by interval DP
int matrix_chain(const int *p, int n, int m[][N]) {
    for (int i = 1; i < n; i++) m[i][i] = 0;
    for (int len = 2; len < n; len++) {
        for (int i = 1; i < n - len + 1; i++) {
            int j = i + len - 1;
            m[i][j] = 1 << 30;
            for (int k = i; k < j; k++) {
                int cost = m[i][k] + m[k + 1][j] + p[i - 1] * p[k] * p[j];
                if (cost < m[i][j]) m[i][j] = cost;
            }
        }
    }
    return m[1][n - 1];
}

// expect: O(n^3) | triangles in an adjacency matrix
int count_triangles(int n, int adj[][N]) {
    int c = 0;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            for (int k = j + 1; k < n; k++)
                if (adj[i][j] && adj[j][k] && adj[i][k]) c++;
    return c;
}

// expect: O(n^3) | Gaussian elimination
void gauss(int n, double a[][N + 1]) {
    for (int col = 0; col < n; col++) {
        for (int row = col + 1; row < n; row++) {
            double f = a[row][col] / a[col][col];
            for (int k = col; k <= n; k++) a[row][k] -= f * a[col][k];
        }
    }
}

// expect: O(n^3) | largest sum over all subarrays, summing each one again
int max_subarray_cubic(const int *a, int n) {
    int best = a[0];
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            int s = 0;
            for (int k = i; k <= j; k++) s += a[k];
            if (s > best) best = s;
        }
    return best;
}

static int row_dot(int n, const int *x, const int *y) {
    int s = 0;
    for (int i = 0; i < n; i++) s += x[i] * y[i];
    return s;
}

// expect: O(n^3) | a linear helper inside a double loop
void gram_matrix(int n, int v[][N], int g[][N]) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) g[i][j] = row_dot(n, v[i], v[j]);
}

// expect: O(n^k) | four nested loops over n
long quadruples(const int *a, int n) {
    long c = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++)
                for (int l = 0; l < n; l++)
                    if (a[i] + a[j] == a[k] + a[l]) c++;
    return c;
}

// expect: O(n^k) | sum of every sub-rectangle, computed directly
long all_rectangles(int n, int m[][N]) {
    long total = 0;
    for (int r1 = 0; r1 < n; r1++)
        for (int c1 = 0; c1 < n; c1++)
            for (int r2 = r1; r2 < n; r2++)
                for (int c2 = c1; c2 < n; c2++) total += m[r2][c2] - m[r1][c1];
    return total;
}

static void mul_into(int n, double a[][N], double b[][N], double out[][N]) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            out[i][j] = 0;
            for (int k = 0; k < n; k++) out[i][j] += a[i][k] * b[k][j];
        }
}

// expect: O(n^k) | matrix power by n repeated multiplications
void matrix_power(int n, int p, double a[][N], double r[][N], double tmp[][N]) {
    for (int step = 0; step < p; step++) {
        mul_into(n, r, a, tmp);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) r[i][j] = tmp[i][j];
    }
}

// expect: O(n^k) | five nested loops
int five_loops(int n) {
    int c = 0;
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++)
            for (int d = 0; d < n; d++)
                for (int e = 0; e < n; e++)
                    for (int f = 0; f < n; f++) c += a ^ b ^ d ^ e ^ f;
    return c;
}

// expect: O(n^k) | Karatsuba-style recursion: three calls on halves
long karatsuba_like(const int *x, int n) {
    if (n <= 1) return x[0];
    int half = n / 2;
    long a = karatsuba_like(x, half);
    long b = karatsuba_like(x + half, half);
    long c = karatsuba_like(x, half);
    for (int i = 0; i < n; i++) a += x[i];
    return a + b + c;
}

// expect: O(n^k) | Stooge sort
void stooge_sort(int *a, int lo, int hi) {
    if (a[lo] > a[hi]) {
        int t = a[lo];
        a[lo] = a[hi];
        a[hi] = t;
    }
    if (hi - lo + 1 > 2) {
        int third = (hi - lo + 1) / 3;
        stooge_sort(a, lo, hi - third);
        stooge_sort(a, lo + third, hi);
        stooge_sort(a, lo, hi - third);
    }
}
