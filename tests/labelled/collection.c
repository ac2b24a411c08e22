/* A fourth set, labelled before its first run, in the style of public
 * collections of algorithms: structs with sizes, globals, helpers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct MinHeap {
    int *arr;
    int size;
    int capacity;
};

struct Graph {
    int V;
    int **adj;
};

struct Queue {
    int items[100];
    int front, rear;
};

int stack[100];
int top = -1;

// expect: O(1) | push onto a global array stack
void push(int x) {
    if (top == 99) return;
    stack[++top] = x;
}

// expect: O(1) | peek at a queue
int peekQueue(struct Queue *q) {
    if (q->front == -1) return -1;
    return q->items[q->front];
}

// expect: O(log n) | insert into a min-heap with sift-up
void heapInsert(struct MinHeap *h, int key) {
    if (h->size == h->capacity) return;
    h->size++;
    int i = h->size - 1;
    h->arr[i] = key;
    while (i != 0 && h->arr[(i - 1) / 2] > h->arr[i]) {
        int t = h->arr[i];
        h->arr[i] = h->arr[(i - 1) / 2];
        h->arr[(i - 1) / 2] = t;
        i = (i - 1) / 2;
    }
}

// expect: O(log n) | min-heapify down a heap held in a struct
void minHeapify(struct MinHeap *h, int i) {
    int l = 2 * i + 1, r = 2 * i + 2, smallest = i;
    if (l < h->size && h->arr[l] < h->arr[smallest]) smallest = l;
    if (r < h->size && h->arr[r] < h->arr[smallest]) smallest = r;
    if (smallest != i) {
        int t = h->arr[i];
        h->arr[i] = h->arr[smallest];
        h->arr[smallest] = t;
        minHeapify(h, smallest);
    }
}

// expect: O(log n) | extract the minimum of a heap
int extractMin(struct MinHeap *h) {
    if (h->size <= 0) return -1;
    int root = h->arr[0];
    h->arr[0] = h->arr[h->size - 1];
    h->size--;
    minHeapify(h, 0);
    return root;
}

// expect: O(n) | print a heap's elements
void printHeap(struct MinHeap *h) {
    for (int i = 0; i < h->size; i++) printf("%d ", h->arr[i]);
    printf("\n");
}

// expect: O(n^2) | count edges of a graph with an adjacency matrix
int countEdges(struct Graph *g) {
    int e = 0;
    for (int i = 0; i < g->V; i++)
        for (int j = 0; j < g->V; j++)
            if (g->adj[i][j]) e++;
    return e / 2;
}

// expect: O(log n) | convert a number to a base: one digit per division
void toBase(unsigned long n, unsigned base, char *out) {
    char buf[65];
    int i = 0;
    do {
        int d = n % base;
        buf[i++] = d < 10 ? '0' + d : 'a' + d - 10;
        n /= base;
    } while (n > 0);
    int j = 0;
    while (i > 0) out[j++] = buf[--i];
    out[j] = '\0';
}

// expect: O(n) | sum of an array by recursion on its length
int sumRec(int arr[], int n) {
    if (n <= 0) return 0;
    return sumRec(arr, n - 1) + arr[n - 1];
}

// expect: O(n) | maximum of an array by recursion on its length
int maxRec(int arr[], int n) {
    if (n == 1) return arr[0];
    int m = maxRec(arr, n - 1);
    return m > arr[n - 1] ? m : arr[n - 1];
}

// expect: O(log n) | binary search by recursion on a pointer and length
int bsearchRec(const int *a, int n, int key) {
    if (n <= 0) return 0;
    int mid = n / 2;
    if (a[mid] == key) return 1;
    if (a[mid] < key) return bsearchRec(a + mid + 1, n - mid - 1, key);
    return bsearchRec(a, mid, key);
}

// expect: O(n^2) | selection of the k smallest by repeated scans (k up to n)
void kSmallest(int *a, int n, int k, int *out) {
    for (int t = 0; t < k; t++) {
        int best = -1;
        for (int i = 0; i < n; i++)
            if (a[i] >= 0 && (best < 0 || a[i] < a[best])) best = i;
        out[t] = a[best];
        a[best] = -1;
    }
}

// expect: O(n) | check balanced parentheses with a stack array
int balanced(const char *exp) {
    char st[256];
    int sp = 0;
    for (int i = 0; exp[i]; i++) {
        if (exp[i] == '(') st[sp++] = '(';
        else if (exp[i] == ')') {
            if (sp == 0) return 0;
            sp--;
        }
    }
    return sp == 0;
}

// expect: O(n) | remove a value from an array by shifting
int removeValue(int *a, int n, int v) {
    int k = 0;
    for (int i = 0; i < n; i++)
        if (a[i] != v) a[k++] = a[i];
    return k;
}

// expect: O(n^2) | remove duplicates from an unsorted array with an inner shift
int removeDuplicates(int *a, int n) {
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n;) {
            if (a[j] == a[i]) {
                for (int k = j; k < n - 1; k++) a[k] = a[k + 1];
                n--;
            } else {
                j++;
            }
        }
    }
    return n;
}

// expect: O(n) | convert a binary string to a number
int binToInt(const char *bits) {
    int v = 0;
    while (*bits) {
        v = v * 2 + (*bits - '0');
        bits++;
    }
    return v;
}

// expect: O(log n) | convert a number to binary digits count
int bitLength(unsigned v) {
    int len = 0;
    for (; v; v >>= 1) len++;
    return len;
}

// expect: O(n) | queue dequeue with a shift of the remaining items
int dequeueShift(struct Queue *q) {
    int front = q->items[0];
    for (int i = 0; i < q->rear; i++) q->items[i] = q->items[i + 1];
    q->rear--;
    return front;
}

// expect: O(n^3) | all triplets printed
void printTriplets(int *a, int n) {
    for (int i = 0; i < n - 2; i++)
        for (int j = i + 1; j < n - 1; j++)
            for (int k = j + 1; k < n; k++) printf("%d %d %d\n", a[i], a[j], a[k]);
}

// expect: O(2^n) | count ways to climb stairs by plain recursion
int climbStairs(int n) {
    if (n <= 2) return n;
    return climbStairs(n - 1) + climbStairs(n - 2);
}

static int memoStairs[100];

// expect: O(n) | climb stairs with memoisation in a global table
int climbMemo(int n) {
    if (n <= 2) return n;
    if (memoStairs[n] != 0) return memoStairs[n];
    memoStairs[n] = climbMemo(n - 1) + climbMemo(n - 2);
    return memoStairs[n];
}

// expect: O(n) | reverse a linked list recursively
struct Node2 { int data; struct Node2 *next; };
struct Node2 *reverseRec(struct Node2 *head) {
    if (head == NULL || head->next == NULL) return head;
    struct Node2 *rest = reverseRec(head->next);
    head->next->next = head;
    head->next = NULL;
    return rest;
}

// expect: O(n) | length of a string by recursion on the rest
int strLenRec(const char *s) {
    return *s == '\0' ? 0 : 1 + strLenRec(s + 1);
}
