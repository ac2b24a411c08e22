/* Constant-time functions: straight-line code and loops with fixed bounds. */
#include <stddef.h>
#include <string.h>

#define DIRECTIONS 4
#define KEY_BYTES 16

enum { CHANNELS = 3 };

struct point { int x, y; };
struct stack { int items[64]; int top; };
struct list { int value; struct list *next; };

// expect: O(1) | three assignments
void swap_ints(int *a, int *b) {
    int t = *a;
    *a = *b;
    *b = t;
}

// expect: O(1) | two comparisons
int max3(int a, int b, int c) {
    int m = a > b ? a : b;
    return m > c ? m : c;
}

// expect: O(1) | arithmetic only
int is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// expect: O(1) | a switch on the month
int days_in_month(int month, int year) {
    switch (month) {
        case 2:
            return is_leap_year(year) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

// expect: O(1) | array push without growth
int stack_push(struct stack *s, int value) {
    if (s->top >= 64) return -1;
    s->items[s->top++] = value;
    return 0;
}

// expect: O(1) | linked list push at the head
struct list *list_push_front(struct list *head, struct list *node) {
    node->next = head;
    return node;
}

// expect: O(1) | loop over the four neighbours, a #define bound
int count_open_neighbours(int grid[][8], int x, int y) {
    static const int dx[DIRECTIONS] = {1, -1, 0, 0};
    static const int dy[DIRECTIONS] = {0, 0, 1, -1};
    int open = 0;
    for (int d = 0; d < DIRECTIONS; d++) {
        int nx = x + dx[d], ny = y + dy[d];
        if (nx >= 0 && nx < 8 && ny >= 0 && ny < 8 && grid[nx][ny] == 0) open++;
    }
    return open;
}

// expect: O(1) | fixed-size key hashed byte by byte
unsigned hash_key(const unsigned char *key) {
    unsigned h = 2166136261u;
    for (int i = 0; i < KEY_BYTES; i++) {
        h ^= key[i];
        h *= 16777619u;
    }
    return h;
}

// expect: O(1) | loop bounded by an enumerator
int sum_channels(const int *pixel) {
    int total = 0;
    for (int c = 0; c < CHANNELS; c++) total += pixel[c];
    return total;
}

// expect: O(1) | loop over a local array of known size
int small_table_sum(void) {
    int table[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    int s = 0;
    for (size_t i = 0; i < sizeof table / sizeof table[0]; i++) s += table[i];
    return s;
}

// expect: O(1) | clamps a value
int clamp(int v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// expect: O(1) | squared distance of two points
long distance2(struct point a, struct point b) {
    long dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// expect: O(1) | bit trick
int is_power_of_two(unsigned x) {
    return x != 0 && (x & (x - 1)) == 0;
}

// expect: O(1) | ring buffer index arithmetic
int ring_next(int index, int capacity) {
    return (index + 1) % capacity;
}

// expect: O(1) | fixed loop of 12 iterations
int months_total(const int *per_month) {
    int total = 0;
    int m = 0;
    while (m < 12) {
        total += per_month[m];
        m++;
    }
    return total;
}

// expect: O(1) | memset of a fixed-size buffer
void clear_header(char *header) {
    memset(header, 0, 64);
}

// expect: O(1) | a character classification
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// expect: O(1) | unrolled nested loop of fixed size (3x3 kernel)
int convolve_at(int image[][32], int x, int y, int kernel[3][3]) {
    int sum = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) sum += image[x + i][y + j] * kernel[i][j];
    return sum;
}
