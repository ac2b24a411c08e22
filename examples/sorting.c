/*
 * Small array routines: a sum, a bubble sort, a binary search, and a top-down merge sort whose
 * merge step builds each run in one shared static buffer.
 */
#include <stdlib.h>
#include <string.h>

/* Sums an array: one pass. */
long sum(const int *a, int n) {
    long total = 0;
    for (int i = 0; i < n; i++) {
        total += a[i];
    }
    return total;
}

/* Bubble sort: two nested passes. */
void bubble_sort(int *a, int n) {
    for (int i = 0; i < n; i++) {
        /* After pass i the largest i+1 values sit at the end, so each pass stops one place
           earlier. */
        for (int j = 0; j + 1 < n - i; j++) {
            if (a[j] > a[j + 1]) {
                int t = a[j];
                a[j] = a[j + 1];
                a[j + 1] = t;
            }
        }
    }
}

/* Binary search over a sorted array. */
int find(const int *a, int n, int key) {
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (a[mid] == key) return mid;
        if (a[mid] < key) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

/* Shared by every merge call and holds one merged run at a time, so a merged range may span at
   most 1024 ints. */
static int scratch[1024];

/* Merges the sorted runs [lo, mid) and [mid, hi). Ties are taken from the left run, which keeps
   the sort stable. */
void merge(int *a, int lo, int mid, int hi) {
    int i = lo, j = mid, k = 0;
    while (i < mid && j < hi) {
        if (a[i] <= a[j]) scratch[k++] = a[i++];
        else scratch[k++] = a[j++];
    }
    while (i < mid) scratch[k++] = a[i++];
    while (j < hi) scratch[k++] = a[j++];
    memcpy(a + lo, scratch, sizeof(int) * k);
}

/* Top-down merge sort. */
void merge_sort(int *a, int lo, int hi) {
    if (hi - lo < 2) return;
    int mid = (lo + hi) / 2;
    merge_sort(a, lo, mid);
    merge_sort(a, mid, hi);
    merge(a, lo, mid, hi);
}
