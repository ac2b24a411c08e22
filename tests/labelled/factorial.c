/* Factorial functions: permutations and placements over remaining choices. */
#include <stdio.h>

static void swap(char *a, char *b) {
    char t = *a;
    *a = *b;
    *b = t;
}

// expect: O(n!) | permutations by swapping
void permute(char *s, int l, int r) {
    if (l == r) {
        puts(s);
        return;
    }
    for (int i = l; i <= r; i++) {
        swap(&s[l], &s[i]);
        permute(s, l + 1, r);
        swap(&s[l], &s[i]);
    }
}

// expect: O(n!) | permutations with a used[] array
void permutations(const int *a, int n, int depth, int *used, int *out) {
    if (depth == n) {
        for (int i = 0; i < n; i++) printf("%d ", out[i]);
        printf("\n");
        return;
    }
    for (int i = 0; i < n; i++) {
        if (used[i]) continue;
        used[i] = 1;
        out[depth] = a[i];
        permutations(a, n, depth + 1, used, out);
        used[i] = 0;
    }
}

static int safe(const int *cols, int row, int col) {
    for (int r = 0; r < row; r++)
        if (cols[r] == col || cols[r] - col == r - row || cols[r] - col == row - r) return 0;
    return 1;
}

// expect: O(n!) | N-queens by backtracking
int queens(int *cols, int n, int row) {
    if (row == n) return 1;
    int count = 0;
    for (int col = 0; col < n; col++) {
        if (safe(cols, row, col)) {
            cols[row] = col;
            count += queens(cols, n, row + 1);
        }
    }
    return count;
}

// expect: O(n!) | Heap's algorithm
void heap_permute(int *a, int k, int n) {
    if (k == 1) {
        for (int i = 0; i < n; i++) printf("%d", a[i]);
        printf("\n");
        return;
    }
    for (int i = 0; i < k; i++) {
        heap_permute(a, k - 1, n);
        int j = k % 2 == 0 ? i : 0;
        int t = a[j];
        a[j] = a[k - 1];
        a[k - 1] = t;
    }
}

// expect: O(n!) | travelling salesman by trying every order
int tsp(int n, int dist[][12], int *visited, int city, int count, int cost, int best) {
    if (count == n) return cost + dist[city][0] < best ? cost + dist[city][0] : best;
    for (int next = 0; next < n; next++) {
        if (!visited[next]) {
            visited[next] = 1;
            best = tsp(n, dist, visited, next, count + 1, cost + dist[city][next], best);
            visited[next] = 0;
        }
    }
    return best;
}

// expect: O(n!) | anagrams of a word, fixing one letter per level
void anagrams(char *word, int start, int len) {
    if (start == len - 1) {
        puts(word);
        return;
    }
    for (int i = start; i < len; i++) {
        char t = word[start];
        word[start] = word[i];
        word[i] = t;
        anagrams(word, start + 1, len);
        word[i] = word[start];
        word[start] = t;
    }
}

// expect: O(n!) | count derangements by trying every placement
int derangements(int n, int pos, int *used) {
    if (pos == n) return 1;
    int total = 0;
    for (int v = 0; v < n; v++) {
        if (used[v] || v == pos) continue;
        used[v] = 1;
        total += derangements(n, pos + 1, used);
        used[v] = 0;
    }
    return total;
}

// expect: O(n!) | orderings of tasks tried one task per level
int best_schedule(const int *len, int n, int *done, int placed, int time, int best) {
    if (placed == n) return time < best ? time : best;
    for (int t = 0; t < n; t++) {
        if (done[t]) continue;
        done[t] = 1;
        best = best_schedule(len, n, done, placed + 1, time + len[t] * placed, best);
        done[t] = 0;
    }
    return best;
}
