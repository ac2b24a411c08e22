/* Textbook-style code written after the model was tuned, kept as a check
 * on code the model was not fitted to. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX 100
#define SIZE 10

struct Node {
    int data;
    struct Node *next;
};

struct Stack {
    int top;
    unsigned capacity;
    int *array;
};

int queue[MAX];
int front = -1, rear = -1;

// expect: O(1) | enqueue into a global array queue
void enqueue(int value) {
    if (rear == MAX - 1) {
        printf("Queue is full\n");
        return;
    }
    if (front == -1) front = 0;
    rear++;
    queue[rear] = value;
}

// expect: O(1) | stack pop
int pop(struct Stack *stack) {
    if (stack->top == -1) return -1;
    return stack->array[stack->top--];
}

// expect: O(n) | append at the tail of a singly linked list
void append(struct Node **head_ref, int new_data) {
    struct Node *new_node = (struct Node *)malloc(sizeof(struct Node));
    struct Node *last = *head_ref;
    new_node->data = new_data;
    new_node->next = NULL;
    if (*head_ref == NULL) {
        *head_ref = new_node;
        return;
    }
    while (last->next != NULL) last = last->next;
    last->next = new_node;
}

// expect: O(n) | print a linked list
void printList(struct Node *node) {
    while (node != NULL) {
        printf(" %d ", node->data);
        node = node->next;
    }
}

// expect: O(n) | delete the first node holding a key
void deleteNode(struct Node **head_ref, int key) {
    struct Node *temp = *head_ref, *prev = NULL;
    if (temp != NULL && temp->data == key) {
        *head_ref = temp->next;
        free(temp);
        return;
    }
    while (temp != NULL && temp->data != key) {
        prev = temp;
        temp = temp->next;
    }
    if (temp == NULL) return;
    prev->next = temp->next;
    free(temp);
}

// expect: O(n) | reverse a string in place
void reverse(char *str) {
    int n = strlen(str);
    for (int i = 0; i < n / 2; i++) {
        char ch = str[i];
        str[i] = str[n - i - 1];
        str[n - i - 1] = ch;
    }
}

// expect: O(log n) | decimal to binary: one bit per halving
void decToBinary(int n) {
    int binaryNum[32];
    int i = 0;
    while (n > 0) {
        binaryNum[i] = n % 2;
        n = n / 2;
        i++;
    }
    for (int j = i - 1; j >= 0; j--) printf("%d", binaryNum[j]);
}

// expect: O(n^2) | print all pairs of an array
void printPairs(int arr[], int n) {
    int i, j;
    for (i = 0; i < n; i++) {
        for (j = 0; j < n; j++) {
            printf("(%d, %d)\n", arr[i], arr[j]);
        }
    }
}

// expect: O(n^2) | bubble sort with an early exit flag
void bubbleSort(int arr[], int n) {
    int i, j, swapped;
    for (i = 0; i < n - 1; i++) {
        swapped = 0;
        for (j = 0; j < n - i - 1; j++) {
            if (arr[j] > arr[j + 1]) {
                int temp = arr[j];
                arr[j] = arr[j + 1];
                arr[j + 1] = temp;
                swapped = 1;
            }
        }
        if (swapped == 0) break;
    }
}

// expect: O(n^2) | insertion sort written with a for inner loop
void insertionSort(int arr[], int n) {
    int i, key, j;
    for (i = 1; i < n; i++) {
        key = arr[i];
        for (j = i - 1; j >= 0 && arr[j] > key; j--) arr[j + 1] = arr[j];
        arr[j + 1] = key;
    }
}

// expect: O(n^2) | shell sort with Shell's halving gaps (worst case)
void shellSort(int arr[], int n) {
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; i += 1) {
            int temp = arr[i];
            int j;
            for (j = i; j >= gap && arr[j - gap] > temp; j -= gap) arr[j] = arr[j - gap];
            arr[j] = temp;
        }
    }
}

void mergeArrays(int arr[], int l, int m, int r) {
    int i, j, k;
    int n1 = m - l + 1;
    int n2 = r - m;
    int L[MAX], R[MAX];
    for (i = 0; i < n1; i++) L[i] = arr[l + i];
    for (j = 0; j < n2; j++) R[j] = arr[m + 1 + j];
    i = 0;
    j = 0;
    k = l;
    while (i < n1 && j < n2) {
        if (L[i] <= R[j]) {
            arr[k] = L[i];
            i++;
        } else {
            arr[k] = R[j];
            j++;
        }
        k++;
    }
    while (i < n1) {
        arr[k] = L[i];
        i++;
        k++;
    }
    while (j < n2) {
        arr[k] = R[j];
        j++;
        k++;
    }
}

// expect: O(n log n) | merge sort, textbook form
void mergeSort(int arr[], int l, int r) {
    if (l < r) {
        int m = l + (r - l) / 2;
        mergeSort(arr, l, m);
        mergeSort(arr, m + 1, r);
        mergeArrays(arr, l, m, r);
    }
}

void swapInts(int *a, int *b) {
    int t = *a;
    *a = *b;
    *b = t;
}

int partitionArray(int arr[], int low, int high) {
    int pivot = arr[high];
    int i = (low - 1);
    for (int j = low; j <= high - 1; j++) {
        if (arr[j] < pivot) {
            i++;
            swapInts(&arr[i], &arr[j]);
        }
    }
    swapInts(&arr[i + 1], &arr[high]);
    return (i + 1);
}

// expect: O(n log n) | quick sort, textbook form
void quickSort(int arr[], int low, int high) {
    if (low < high) {
        int pi = partitionArray(arr, low, high);
        quickSort(arr, low, pi - 1);
        quickSort(arr, pi + 1, high);
    }
}

// expect: O(log n) | iterative binary search returning the index
int binarySearch(int arr[], int l, int r, int x) {
    while (l <= r) {
        int m = l + (r - l) / 2;
        if (arr[m] == x) return m;
        if (arr[m] < x)
            l = m + 1;
        else
            r = m - 1;
    }
    return -1;
}

// expect: O(log n) | power with a recursive half
int power(int x, unsigned int y) {
    int temp;
    if (y == 0) return 1;
    temp = power(x, y / 2);
    if (y % 2 == 0)
        return temp * temp;
    else
        return x * temp * temp;
}

// expect: O(n) | power with two recursive halves: T(n) = 2T(n/2) + O(1)
int powerSlow(int x, unsigned int y) {
    if (y == 0) return 1;
    else if (y % 2 == 0)
        return powerSlow(x, y / 2) * powerSlow(x, y / 2);
    else
        return x * powerSlow(x, y / 2) * powerSlow(x, y / 2);
}

// expect: O(n) | digits of a string summed by recursion on the rest
int sumDigitsString(const char *digits) {
    if (*digits == '\0') return 0;
    return (*digits - '0') + sumDigitsString(digits + 1);
}

// expect: O(n^3) | matrix multiply with global size
void multiply(int mat1[][SIZE], int mat2[][SIZE], int res[][SIZE], int n) {
    int i, j, k;
    for (i = 0; i < n; i++) {
        for (j = 0; j < n; j++) {
            res[i][j] = 0;
            for (k = 0; k < n; k++) res[i][j] += mat1[i][k] * mat2[k][j];
        }
    }
}

// expect: O(2^n) | recursive fibonacci printing each term
int fibonacci(int n) {
    if (n == 0)
        return 0;
    else if (n == 1)
        return 1;
    else
        return (fibonacci(n - 1) + fibonacci(n - 2));
}

// expect: O(n!) | permutations of a string, textbook form
void permuteString(char *a, int l, int r) {
    int i;
    if (l == r)
        printf("%s\n", a);
    else {
        for (i = l; i <= r; i++) {
            char t = a[l];
            a[l] = a[i];
            a[i] = t;
            permuteString(a, l + 1, r);
            t = a[l];
            a[l] = a[i];
            a[i] = t;
        }
    }
}

// expect: O(n) | count occurrences of a character with a pointer walk
int countChar(const char *s, char c) {
    int count = 0;
    for (; *s; s++)
        if (*s == c) count++;
    return count;
}

// expect: O(n) | linear search in a linked list, recursive
int searchList(struct Node *head, int x) {
    if (head == NULL) return 0;
    if (head->data == x) return 1;
    return searchList(head->next, x);
}

// expect: O(n^2) | selection sort on a linked list
void sortList(struct Node *head) {
    for (struct Node *i = head; i != NULL; i = i->next) {
        for (struct Node *j = i->next; j != NULL; j = j->next) {
            if (i->data > j->data) {
                int t = i->data;
                i->data = j->data;
                j->data = t;
            }
        }
    }
}

// expect: O(n) | average of an array with a while loop
float average(int a[], int n) {
    int i = 0;
    float sum = 0;
    while (i < n) {
        sum += a[i];
        i++;
    }
    return sum / n;
}

// expect: O(log n) | number of times n can be halved
int halvings(int n) {
    int count = 0;
    while (n > 1) {
        n = n >> 1;
        count++;
    }
    return count;
}

// expect: O(n) | tower of squares: loop up to n with a constant inner print
void printSquares(int n) {
    for (int i = 1; i <= n; i++) printf("%d squared is %d\n", i, i * i);
}

// expect: O(n) | hash table lookup walking a bucket chain
struct Node *lookup(struct Node **table, int size, int key) {
    struct Node *p = table[key % size];
    while (p && p->data != key) p = p->next;
    return p;
}
