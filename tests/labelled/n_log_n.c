/* n log n: divide and conquer sorts, loops over logarithmic helpers. */
#include <stdlib.h>
#include <string.h>

static void merge(int *a, int lo, int mid, int hi, int *tmp) {
    int i = lo, j = mid + 1, k = lo;
    while (i <= mid && j <= hi) tmp[k++] = a[i] <= a[j] ? a[i++] : a[j++];
    while (i <= mid) tmp[k++] = a[i++];
    while (j <= hi) tmp[k++] = a[j++];
    for (k = lo; k <= hi; k++) a[k] = tmp[k];
}

// expect: O(n log n) | top-down merge sort on a subrange
void merge_sort(int *a, int lo, int hi, int *tmp) {
    if (lo >= hi) return;
    int mid = lo + (hi - lo) / 2;
    merge_sort(a, lo, mid, tmp);
    merge_sort(a, mid + 1, hi, tmp);
    merge(a, lo, mid, hi, tmp);
}

// expect: O(n log n) | merge sort on a length, splitting the pointer
void msort(int *a, int n) {
    if (n < 2) return;
    int half = n / 2;
    msort(a, half);
    msort(a + half, n - half);
    int *buf = malloc((size_t)n * sizeof *buf);
    int i = 0, j = half, k = 0;
    while (i < half && j < n) buf[k++] = a[i] < a[j] ? a[i++] : a[j++];
    while (i < half) buf[k++] = a[i++];
    while (j < n) buf[k++] = a[j++];
    memcpy(a, buf, (size_t)n * sizeof *buf);
    free(buf);
}

static int partition(int *a, int lo, int hi) {
    int pivot = a[hi], i = lo - 1;
    for (int j = lo; j < hi; j++) {
        if (a[j] <= pivot) {
            i++;
            int t = a[i];
            a[i] = a[j];
            a[j] = t;
        }
    }
    int t = a[i + 1];
    a[i + 1] = a[hi];
    a[hi] = t;
    return i + 1;
}

// expect: O(n log n) | quicksort with Lomuto partition (expected case)
void quick_sort(int *a, int lo, int hi) {
    if (lo < hi) {
        int p = partition(a, lo, hi);
        quick_sort(a, lo, p - 1);
        quick_sort(a, p + 1, hi);
    }
}

// expect: O(n log n) | quicksort with the partition inline (Hoare)
void quick_sort_hoare(int *a, int left, int right) {
    if (left >= right) return;
    int pivot = a[(left + right) / 2];
    int i = left, j = right;
    while (i <= j) {
        while (a[i] < pivot) i++;
        while (a[j] > pivot) j--;
        if (i <= j) {
            int t = a[i];
            a[i] = a[j];
            a[j] = t;
            i++;
            j--;
        }
    }
    quick_sort_hoare(a, left, j);
    quick_sort_hoare(a, i, right);
}

static void heapify(int *a, int n, int i) {
    int largest = i;
    int l = 2 * i + 1;
    int r = 2 * i + 2;
    if (l < n && a[l] > a[largest]) largest = l;
    if (r < n && a[r] > a[largest]) largest = r;
    if (largest != i) {
        int t = a[i];
        a[i] = a[largest];
        a[largest] = t;
        heapify(a, n, largest);
    }
}

// expect: O(n log n) | heap sort: n sift-downs
void heap_sort(int *a, int n) {
    for (int i = n / 2 - 1; i >= 0; i--) heapify(a, n, i);
    for (int i = n - 1; i > 0; i--) {
        int t = a[0];
        a[0] = a[i];
        a[i] = t;
        heapify(a, i, 0);
    }
}

static int cmp_int(const void *x, const void *y) {
    int a = *(const int *)x, b = *(const int *)y;
    return (a > b) - (a < b);
}

// expect: O(n log n) | sort with qsort, then one pass
int count_distinct(int *a, int n) {
    qsort(a, (size_t)n, sizeof *a, cmp_int);
    int distinct = n > 0;
    for (int i = 1; i < n; i++)
        if (a[i] != a[i - 1]) distinct++;
    return distinct;
}

static int contains(const int *a, int n, int key) {
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (a[mid] == key) return 1;
        if (a[mid] < key) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0;
}

// expect: O(n log n) | a binary search for each element
int count_common(const int *a, int n, const int *sorted_b, int m) {
    int c = 0;
    for (int i = 0; i < n; i++)
        if (contains(sorted_b, m, a[i])) c++;
    return c;
}

static int bits(unsigned v) {
    int c = 0;
    while (v) {
        c += v & 1;
        v >>= 1;
    }
    return c;
}

// expect: O(n log n) | popcount of every number below n
long total_bits(unsigned n) {
    long s = 0;
    for (unsigned i = 0; i < n; i++) s += bits(i);
    return s;
}

// expect: O(n log n) | doubling inner loop
int doubling_pairs(int n) {
    int c = 0;
    for (int i = 0; i < n; i++)
        for (int j = 1; j < n; j *= 2) c++;
    return c;
}

// expect: O(n log n) | halving outer loop, linear inner loop
long halving_outer(const int *a, int n) {
    long s = 0;
    for (int len = n; len > 0; len /= 2)
        for (int i = 0; i < n; i++) s += a[i] * len;
    return s;
}

static long inversions(int *a, int *tmp, int lo, int hi) {
    if (hi - lo < 1) return 0;
    int mid = (lo + hi) / 2;
    long c = inversions(a, tmp, lo, mid) + inversions(a, tmp, mid + 1, hi);
    int i = lo, j = mid + 1, k = lo;
    while (i <= mid && j <= hi) {
        if (a[i] <= a[j]) {
            tmp[k++] = a[i++];
        } else {
            tmp[k++] = a[j++];
            c += mid - i + 1;
        }
    }
    while (i <= mid) tmp[k++] = a[i++];
    while (j <= hi) tmp[k++] = a[j++];
    for (k = lo; k <= hi; k++) a[k] = tmp[k];
    return c;
}

// expect: O(n log n) | inversion count through merge sort
long count_inversions(int *a, int n) {
    int *tmp = malloc((size_t)n * sizeof *tmp);
    long c = inversions(a, tmp, 0, n - 1);
    free(tmp);
    return c;
}

// expect: O(n log n) | merge sort counting inversions on a subrange
long inversion_count_range(int *a, int *tmp, int lo, int hi) {
    return inversions(a, tmp, lo, hi);
}

// expect: O(n log n) | harmonic inner loop: n/1 + n/2 + ... + n/n
long divisor_sums(int n, long *out) {
    long total = 0;
    for (int i = 1; i <= n; i++)
        for (int j = i; j <= n; j += i) {
            out[j] += i;
            total++;
        }
    return total;
}

// expect: O(n log n) | sort two arrays and merge-count common values
int common_after_sort(int *a, int n, int *b, int m) {
    qsort(a, (size_t)n, sizeof *a, cmp_int);
    qsort(b, (size_t)m, sizeof *b, cmp_int);
    int i = 0, j = 0, c = 0;
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            c++;
            i++;
            j++;
        } else if (a[i] < b[j]) {
            i++;
        } else {
            j++;
        }
    }
    return c;
}

// expect: O(n log n) | build a heap by n insertions with sift-up
void build_heap_by_insertion(int *heap, const int *values, int n) {
    for (int k = 0; k < n; k++) {
        heap[k] = values[k];
        int i = k;
        while (i > 0 && heap[(i - 1) / 2] < heap[i]) {
            int p = (i - 1) / 2;
            int t = heap[p];
            heap[p] = heap[i];
            heap[i] = t;
            i = p;
        }
    }
}

// expect: O(n log n) | divide and conquer maximum subarray
int max_crossing(const int *a, int lo, int hi) {
    if (lo == hi) return a[lo];
    int mid = (lo + hi) / 2;
    int left = max_crossing(a, lo, mid), right = max_crossing(a, mid + 1, hi);
    int best_l = a[mid], s = 0;
    for (int i = mid; i >= lo; i--) {
        s += a[i];
        if (s > best_l) best_l = s;
    }
    int best_r = a[mid + 1];
    s = 0;
    for (int i = mid + 1; i <= hi; i++) {
        s += a[i];
        if (s > best_r) best_r = s;
    }
    int cross = best_l + best_r;
    int m = left > right ? left : right;
    return m > cross ? m : cross;
}
