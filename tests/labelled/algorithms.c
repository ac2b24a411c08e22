/* A second set written after the model, in the style of collections of
 * textbook algorithms, labelled before it was first analysed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct ListNode {
    int val;
    struct ListNode *next;
};

struct TreeNode {
    int key;
    int height;
    struct TreeNode *left;
    struct TreeNode *right;
};

// expect: O(n) | counting sort with a range given by the caller
void countingSort(int *arr, int n, int range) {
    int *count = calloc(range + 1, sizeof(int));
    int *output = malloc(n * sizeof(int));
    for (int i = 0; i < n; i++) count[arr[i]]++;
    for (int i = 1; i <= range; i++) count[i] += count[i - 1];
    for (int i = n - 1; i >= 0; i--) output[--count[arr[i]]] = arr[i];
    for (int i = 0; i < n; i++) arr[i] = output[i];
    free(count);
    free(output);
}

// expect: O(n^2) | cocktail shaker sort
void cocktailSort(int a[], int n) {
    int swapped = 1;
    int start = 0;
    int end = n - 1;
    while (swapped) {
        swapped = 0;
        for (int i = start; i < end; ++i) {
            if (a[i] > a[i + 1]) {
                int t = a[i];
                a[i] = a[i + 1];
                a[i + 1] = t;
                swapped = 1;
            }
        }
        if (!swapped) break;
        swapped = 0;
        --end;
        for (int i = end - 1; i >= start; --i) {
            if (a[i] > a[i + 1]) {
                int t = a[i];
                a[i] = a[i + 1];
                a[i + 1] = t;
                swapped = 1;
            }
        }
        ++start;
    }
}

static void flip(int arr[], int i) {
    int start = 0;
    while (start < i) {
        int temp = arr[start];
        arr[start] = arr[i];
        arr[i] = temp;
        start++;
        i--;
    }
}

static int findMax(int arr[], int n) {
    int mi = 0;
    for (int i = 0; i < n; ++i)
        if (arr[i] > arr[mi]) mi = i;
    return mi;
}

// expect: O(n^2) | pancake sort: a linear flip per size
void pancakeSort(int *arr, int n) {
    for (int curr_size = n; curr_size > 1; --curr_size) {
        int mi = findMax(arr, curr_size);
        if (mi != curr_size - 1) {
            flip(arr, mi);
            flip(arr, curr_size - 1);
        }
    }
}

// expect: O(log n) | interpolation search
int interpolationSearch(int arr[], int n, int x) {
    int lo = 0, hi = (n - 1);
    while (lo <= hi && x >= arr[lo] && x <= arr[hi]) {
        if (lo == hi) {
            if (arr[lo] == x) return lo;
            return -1;
        }
        int pos = lo + (((double)(hi - lo) / (arr[hi] - arr[lo])) * (x - arr[lo]));
        if (arr[pos] == x) return pos;
        if (arr[pos] < x)
            lo = pos + 1;
        else
            hi = pos - 1;
    }
    return -1;
}

// expect: O(log n) | exponential search: doubling then binary search
int exponentialSearch(int arr[], int n, int x) {
    if (arr[0] == x) return 0;
    int i = 1;
    while (i < n && arr[i] <= x) i = i * 2;
    int lo = i / 2, hi = i < n - 1 ? i : n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (arr[mid] == x) return mid;
        if (arr[mid] < x)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// expect: O(n^2) | longest increasing subsequence by DP
int lis(int arr[], int n) {
    int *dp = malloc(sizeof(int) * n);
    int best = 1;
    for (int i = 0; i < n; i++) {
        dp[i] = 1;
        for (int j = 0; j < i; j++)
            if (arr[j] < arr[i] && dp[j] + 1 > dp[i]) dp[i] = dp[j] + 1;
        if (dp[i] > best) best = dp[i];
    }
    free(dp);
    return best;
}

// expect: O(n^2) | coin change count by DP over coins and amounts
long coinChange(int coins[], int m, int n) {
    long *table = calloc(n + 1, sizeof(long));
    table[0] = 1;
    for (int i = 0; i < m; i++)
        for (int j = coins[i]; j <= n; j++) table[j] += table[j - coins[i]];
    long ways = table[n];
    free(table);
    return ways;
}

static void multiply2(long F[2][2], long M[2][2]) {
    long x = F[0][0] * M[0][0] + F[0][1] * M[1][0];
    long y = F[0][0] * M[0][1] + F[0][1] * M[1][1];
    long z = F[1][0] * M[0][0] + F[1][1] * M[1][0];
    long w = F[1][0] * M[0][1] + F[1][1] * M[1][1];
    F[0][0] = x;
    F[0][1] = y;
    F[1][0] = z;
    F[1][1] = w;
}

// expect: O(log n) | matrix power for Fibonacci by halving
void matrixPower(long F[2][2], int n) {
    if (n == 0 || n == 1) return;
    long M[2][2] = {{1, 1}, {1, 0}};
    matrixPower(F, n / 2);
    multiply2(F, F);
    if (n % 2 != 0) multiply2(F, M);
}

// expect: O(n) | KMP failure table
void computeLPS(const char *pat, int m, int *lps) {
    int len = 0;
    lps[0] = 0;
    int i = 1;
    while (i < m) {
        if (pat[i] == pat[len]) {
            len++;
            lps[i] = len;
            i++;
        } else if (len != 0) {
            len = lps[len - 1];
        } else {
            lps[i] = 0;
            i++;
        }
    }
}

// expect: O(n) | anagram check with letter counts
int areAnagrams(const char *a, const char *b) {
    int count[256] = {0};
    int i;
    for (i = 0; a[i] && b[i]; i++) {
        count[(unsigned char)a[i]]++;
        count[(unsigned char)b[i]]--;
    }
    if (a[i] || b[i]) return 0;
    for (i = 0; i < 256; i++)
        if (count[i]) return 0;
    return 1;
}

static struct TreeNode *minValueNode(struct TreeNode *node) {
    struct TreeNode *current = node;
    while (current && current->left != NULL) current = current->left;
    return current;
}

// expect: O(log n) | delete from a binary search tree
struct TreeNode *deleteNode(struct TreeNode *root, int key) {
    if (root == NULL) return root;
    if (key < root->key)
        root->left = deleteNode(root->left, key);
    else if (key > root->key)
        root->right = deleteNode(root->right, key);
    else {
        if (root->left == NULL) {
            struct TreeNode *temp = root->right;
            free(root);
            return temp;
        } else if (root->right == NULL) {
            struct TreeNode *temp = root->left;
            free(root);
            return temp;
        }
        struct TreeNode *temp = minValueNode(root->right);
        root->key = temp->key;
        root->right = deleteNode(root->right, temp->key);
    }
    return root;
}

// expect: O(n) | Floyd's cycle detection on a list
int hasCycle(struct ListNode *head) {
    struct ListNode *slow = head, *fast = head;
    while (fast && fast->next) {
        slow = slow->next;
        fast = fast->next->next;
        if (slow == fast) return 1;
    }
    return 0;
}

// expect: O(n) | middle of a list with two pointers
struct ListNode *middleNode(struct ListNode *head) {
    struct ListNode *slow = head;
    struct ListNode *fast = head;
    while (fast != NULL && fast->next != NULL) {
        slow = slow->next;
        fast = fast->next->next;
    }
    return slow;
}

// expect: O(n) | majority element, Boyer-Moore vote
int majorityElement(int *nums, int numsSize) {
    int count = 0, candidate = 0;
    for (int i = 0; i < numsSize; i++) {
        if (count == 0) candidate = nums[i];
        count += (nums[i] == candidate) ? 1 : -1;
    }
    return candidate;
}

// expect: O(n) | trapping rain water with two pointers
int trap(int *height, int n) {
    int left = 0, right = n - 1, lmax = 0, rmax = 0, water = 0;
    while (left < right) {
        if (height[left] < height[right]) {
            if (height[left] >= lmax)
                lmax = height[left];
            else
                water += lmax - height[left];
            left++;
        } else {
            if (height[right] >= rmax)
                rmax = height[right];
            else
                water += rmax - height[right];
            right--;
        }
    }
    return water;
}

// expect: O(n) | staircase search in a sorted matrix (rows + columns)
int searchMatrix(int m[][64], int rows, int cols, int target) {
    int r = 0, c = cols - 1;
    while (r < rows && c >= 0) {
        if (m[r][c] == target) return 1;
        if (m[r][c] > target)
            c--;
        else
            r++;
    }
    return 0;
}

// expect: O(n^2) | print a matrix in spiral order
void spiralPrint(int rows, int cols, int a[][64]) {
    int top = 0, bottom = rows - 1, left = 0, right = cols - 1;
    while (top <= bottom && left <= right) {
        for (int i = left; i <= right; i++) printf("%d ", a[top][i]);
        top++;
        for (int i = top; i <= bottom; i++) printf("%d ", a[i][right]);
        right--;
        if (top <= bottom) {
            for (int i = right; i >= left; i--) printf("%d ", a[bottom][i]);
            bottom--;
        }
        if (left <= right) {
            for (int i = bottom; i >= top; i--) printf("%d ", a[i][left]);
            left++;
        }
    }
}

// expect: O(n^2) | rotate a square matrix by layers
void rotate(int n, int m[][64]) {
    for (int layer = 0; layer < n / 2; layer++) {
        int first = layer, last = n - 1 - layer;
        for (int i = first; i < last; i++) {
            int offset = i - first;
            int top = m[first][i];
            m[first][i] = m[last - offset][first];
            m[last - offset][first] = m[last][last - offset];
            m[last][last - offset] = m[i][last];
            m[i][last] = top;
        }
    }
}

// expect: O(2^n) | Catalan numbers by plain recursion
unsigned long catalan(unsigned int n) {
    if (n <= 1) return 1;
    unsigned long res = 0;
    for (unsigned int i = 0; i < n; i++) res += catalan(i) * catalan(n - i - 1);
    return res;
}

// expect: O(n^2) | Catalan numbers by DP
unsigned long catalanDP(unsigned int n) {
    unsigned long c[64];
    c[0] = c[1] = 1;
    for (unsigned int i = 2; i <= n; i++) {
        c[i] = 0;
        for (unsigned int j = 0; j < i; j++) c[i] += c[j] * c[i - j - 1];
    }
    return c[n];
}

// expect: O(n^2) | Dijkstra's algorithm on an adjacency matrix
void dijkstra(int n, int graph[][64], int src, int *dist) {
    int done[64] = {0};
    for (int i = 0; i < n; i++) dist[i] = 1 << 30;
    dist[src] = 0;
    for (int count = 0; count < n - 1; count++) {
        int u = -1;
        for (int v = 0; v < n; v++)
            if (!done[v] && (u == -1 || dist[v] < dist[u])) u = v;
        done[u] = 1;
        for (int v = 0; v < n; v++)
            if (!done[v] && graph[u][v] && dist[u] + graph[u][v] < dist[v]) dist[v] = dist[u] + graph[u][v];
    }
}

// expect: O(n) | reverse the words of a sentence in place
void reverseWords(char *s) {
    int n = strlen(s);
    int start = 0;
    for (int end = 0; end <= n; end++) {
        if (s[end] == ' ' || s[end] == '\0') {
            int i = start, j = end - 1;
            while (i < j) {
                char t = s[i];
                s[i] = s[j];
                s[j] = t;
                i++;
                j--;
            }
            start = end + 1;
        }
    }
}

// expect: O(n) | maximum product subarray
int maxProduct(int *nums, int n) {
    int best = nums[0], hi = nums[0], lo = nums[0];
    for (int i = 1; i < n; i++) {
        int a = hi * nums[i], b = lo * nums[i];
        hi = nums[i];
        if (a > hi) hi = a;
        if (b > hi) hi = b;
        lo = nums[i];
        if (a < lo) lo = a;
        if (b < lo) lo = b;
        if (hi > best) best = hi;
    }
    return best;
}

// expect: O(log n) | AVL-style insert with height updates
struct TreeNode *avlInsert(struct TreeNode *node, int key) {
    if (node == NULL) {
        struct TreeNode *n = malloc(sizeof *n);
        n->key = key;
        n->left = n->right = NULL;
        n->height = 1;
        return n;
    }
    if (key < node->key)
        node->left = avlInsert(node->left, key);
    else if (key > node->key)
        node->right = avlInsert(node->right, key);
    else
        return node;
    int hl = node->left ? node->left->height : 0;
    int hr = node->right ? node->right->height : 0;
    node->height = 1 + (hl > hr ? hl : hr);
    return node;
}

// expect: O(n) | sum of a list by iteration with a for loop over next
int sumList(struct ListNode *head) {
    int s = 0;
    for (struct ListNode *p = head; p; p = p->next) s += p->val;
    return s;
}

// expect: O(n^2) | bubble sort on a linked list by swapping values
void bubbleSortList(struct ListNode *head) {
    int swapped;
    struct ListNode *ptr1;
    struct ListNode *lptr = NULL;
    if (head == NULL) return;
    do {
        swapped = 0;
        ptr1 = head;
        while (ptr1->next != lptr) {
            if (ptr1->val > ptr1->next->val) {
                int t = ptr1->val;
                ptr1->val = ptr1->next->val;
                ptr1->next->val = t;
                swapped = 1;
            }
            ptr1 = ptr1->next;
        }
        lptr = ptr1;
    } while (swapped);
}
