// The cost model of precise mode: C functions -> class, bound, recurrence
// and the key line of the derivation, grouped by rule; the default mode's
// class on the same code stays what it was.
#include <gtest/gtest.h>

#include <string>

#include "precise/bound.h"
#include "precise/precise.h"
#include "precise/recurrence.h"
#include "precise/complete_tree.h"
#include "syntax/ts_parser.h"
#include "core/api.h"
#include "test_support.h"
#include "util/growth.h"

namespace {

struct CostCase {
    const char *code;
    ComplexityClass precise;
    const char *bound;
    const char *recurrence;
    const char *derivation;
    ComplexityClass fallback;  // the default mode's class
};

// clang-format off
const CostCase kLoops[] = {
    {"int f(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) s += a[i]; return s; }",
     COMPLEXITY_O_N, "n", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"int f(int n) { int s = 0; for (int i = 0; i < n; i++) for (int j = 0; j < i; j++) s++; return s; }",
     COMPLEXITY_O_N_SQUARED, "n^2", "",
     "for i < n (O(n)) x for j < i (O(n)) -> O(n^2)",
     COMPLEXITY_O_N_SQUARED},
    {"int f(int n) { int c = 0; while (n > 0) { n /= 10; c++; } return c; }",
     COMPLEXITY_O_LOG_N, "log n", "",
     "while n > 0 (O(log n)) -> O(log n)",
     COMPLEXITY_O_LOG_N},
    {"int f(int n) { int c = 0; for (int i = 1; i < n; i *= 2) c++; return c; }",
     COMPLEXITY_O_LOG_N, "log n", "",
     "for i < n (O(log n)) -> O(log n)",
     COMPLEXITY_O_LOG_N},
    {"int f(int n) { for (int d = 2; d * d <= n; d++) if (n % d == 0) return 0; return 1; }",
     COMPLEXITY_O_N, "sqrt(n)", "",
     "for d * d <= n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"#define K 8\nint f(int *a) { int s = 0; for (int i = 0; i < K; i++) s += a[i]; return s; }",
     COMPLEXITY_O_1, "1", "",
     "for i < K (O(1)) -> O(1)",
     COMPLEXITY_O_N},
    {"enum { K = 8 };\nint f(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) for (int k = 0; k < K; k++) s += a[i] * k; return s; }",
     COMPLEXITY_O_N, "n", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N_LOG_N},
    // NULL on the left of the comparison (the tree leaves it out).
    {"struct node { struct node *next; };\nint f(struct node *p) { int c = 0; do { c++; p = p->next; } while (NULL != p); return c; }",
     COMPLEXITY_O_N, "|p|", "",
     "(O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"struct node { struct node *next; };\nint f(struct node *p) { int n = 0; while (p) { n++; p = p->next; } return n; }",
     COMPLEXITY_O_N, "|p|", "",
     "while p (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"int f(const int *a, int n, int key) { int lo = 0, hi = n - 1; while (lo <= hi) { int mid = lo + (hi - lo) / 2; if (a[mid] == key) return mid; if (a[mid] < key) lo = mid + 1; else hi = mid - 1; } return -1; }",
     COMPLEXITY_O_LOG_N, "log n", "",
     "while lo <= hi (O(log n)) -> O(log n)",
     COMPLEXITY_O_LOG_N},
    {"int f(const int *a, int n, int t) { int best = 0, left = 0, sum = 0; for (int right = 0; right < n; right++) { sum += a[right]; while (sum > t) { sum -= a[left]; left++; } best++; } return best; }",
     COMPLEXITY_O_N, "n + |a|", "",
     "amortised over the enclosing loop",
     COMPLEXITY_O_N_SQUARED},
    // Skip blanks, then read a word: a pass where neither inner loop runs
    // has i >= n, so each pass of the outer loop moves i.
    {"int f(const char *s, int n) { int i = 0, w = 0; while (i < n) { while (i < n && s[i] == ' ') i++; if (i < n) w++; while (i < n && s[i] != ' ') i++; } return w; }",
     COMPLEXITY_O_N, "n", "",
     "while i < n (O(n)) x while i < n && s[i] != ' ' (O(n)), amortised over the enclosing loop -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    {"int f(const char *p) { int w = 0; while (*p) { while (isspace(*p)) p++; if (*p) w++; while (*p && !isspace(*p)) p++; } return w; }",
     COMPLEXITY_O_N, "|p|", "",
     "amortised over the enclosing loop -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    // Without the opposite test a pass may move nothing.
    {"int f(const char *s, int n) { int i = 0, w = 0; while (i < n) { while (i < n && s[i] == ' ') i++; while (i < n && s[i] == 'x') i++; w++; } return w; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "while i < n (Unknown)",
     COMPLEXITY_O_N_SQUARED},
    // A deque: t - h shrinks in the inner loop and grows once a pass.
    {"int f(const int *a, int n, int *q) { int h = 0, t = 0; for (int i = 0; i < n; i++) { while (t > h && a[q[t - 1]] <= a[i]) t--; q[t++] = i; if (q[h] + 3 <= i) h++; } return t; }",
     COMPLEXITY_O_N, "n + (t - h)", "",
     "amortised over the enclosing loop -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    // A branch that returns runs once, whatever the loop's count.
    {"void cleanup(char **d) { for (int i = 0; d[i]; i++) free(d[i]); }\nint f(char **d, int n) { for (int i = 0; i < n; i++) { if (d[i] == 0) { cleanup(d); return -1; } } return 0; }",
     COMPLEXITY_O_N, "n + |d|", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // Copies of the fields between commas: start catches up with i, so the
    // copies do not overlap; without the catching up each copy is i long.
    {"int f(const char *s, int n, char *out) { int start = 0, c = 0; for (int i = 0; i < n; i++) { if (s[i] == ',') { memcpy(out, s + start, i - start); start = i + 1; c++; } } return c; }",
     COMPLEXITY_O_N, "n", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    {"int f(const char *s, int n, char *out) { int start = 0, c = 0; for (int i = 0; i < n; i++) { if (s[i] == ',') { memcpy(out, s + start, i - start); c++; } } return c; }",
     COMPLEXITY_O_N_SQUARED, "n^2", "",
     "loop at line 1 calls memcpy (O(n)) n times -> O(n^2)",
     COMPLEXITY_O_N_SQUARED},
    // No exit met on every pass, but every path back takes the next node
    // of one of two lists: as many passes as their nodes together.
    {"struct n { struct n *next; int v; };\nstruct n *f(struct n *a, struct n *b) { struct n *head, **tail = &head; for (;;) { if (a->v <= b->v) { *tail = a; tail = &a->next; a = a->next; if (!a) { *tail = b; break; } } else { *tail = b; tail = &b->next; b = b->next; if (!b) { *tail = a; break; } } } return head; }",
     COMPLEXITY_O_N, "|a| + |b|", "",
     "for (;;) (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // A path back that moves nothing leaves the count unknown.
    {"struct n { struct n *next; int v; };\nint f(struct n *a) { int c = 0; for (;;) { if (a->v) c++; else a = a->next; } return c; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "for (;;) (Unknown)",
     COMPLEXITY_O_N},
    // The way back with len left as it was knows len is 0: it leaves.
    {"int f(const char *s, unsigned len) { int c = 0; while (len) { while (len && *s) s++, len--; if (len) s++, len--; c++; } return c; }",
     COMPLEXITY_O_N, "len", "",
     "while len (O(n)) x while len && *s (O(n)), amortised over the enclosing loop -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    // What the way back knows (n <= 5) does not end the loop.
    {"int f(unsigned n) { int c = 0; while (n) { if (n > 5) n--; c++; } return c; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "while n (Unknown)",
     COMPLEXITY_O_N},
    // Each strlen scans the part the cursor then moves past: once in all.
    // Moved by less, the scans overlap.
    {"size_t f(const char *argz, size_t len) { size_t count = 0; while (len > 0) { size_t part_len = strlen(argz); argz += part_len + 1; len -= part_len + 1; count++; } return count; }",
     COMPLEXITY_O_N, "len + |argz|", "",
     "while len > 0 (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"size_t f(const char *argz, size_t len) { size_t count = 0; while (len > 0) { size_t part_len = strlen(argz); argz += 1; len -= part_len + 1; count++; } return count; }",
     COMPLEXITY_O_N_SQUARED, "len*|argz|", "",
     "loop at line 1 calls strlen (O(|argz|)) len times -> O(n^2)",
     COMPLEXITY_O_N},
    // A walk by the link to change (pointer to pointer): what p points at
    // moves along the list, also where a node is unlinked.
    {"struct s { struct s *next; int v; };\nstruct h { struct s *head; };\nstruct s *f(struct h *hh, int v) { struct s **pss, *lss; for (pss = &hh->head; (lss = *pss) != NULL; pss = &lss->next) { if (lss->v == v) return lss; } return 0; }",
     COMPLEXITY_O_N, "|*pss|", "",
     "for (lss = *pss) != NULL (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"struct s { struct s *next; int v; };\nvoid f(struct s **pf) { while (*pf != NULL) { if ((*pf)->v != 0) pf = &(*pf)->next; else { struct s *g = (*pf)->next; free(*pf); *pf = g; } } }",
     COMPLEXITY_O_N, "|*pf|", "",
     "while *pf != NULL (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // Pointed at something other than a link, p's target is not followed.
    {"struct s { struct s *next; int v; };\nvoid f(struct s **pf, struct s **other) { while (*pf != NULL) { pf = other; } }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "while *pf != NULL (Unknown)",
     COMPLEXITY_O_N},
    // A failure table read below the index falls back (an assumption), at
    // most as often as k rose; read at the index itself, nothing is shown.
    {"void f(const char *p, int m, int *fail) { int k = 0; fail[0] = 0; for (int q = 1; q < m; q++) { while (k > 0 && p[k] != p[q]) k = fail[k - 1]; if (p[k] == p[q]) k++; fail[q] = k; } }",
     COMPLEXITY_O_N, "m + k", "",
     "for q < m (O(n)) x while k > 0 && p[k] != p[q] (O(n)), amortised over the enclosing loop -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    {"void f(const char *p, int m, int *fail) { int k = 0; for (int q = 1; q < m; q++) { while (k > 0 && p[k] != p[q]) k = fail[k]; if (p[k] == p[q]) k++; fail[q] = k; } }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "while k > 0 && p[k] != p[q] (Unknown)",
     COMPLEXITY_O_N_SQUARED},
    // A table of records ending in a sentinel, walked by index.
    {"struct op { const char *name; int len; };\nint f(const struct op *t) { for (int i = 0; t[i].name; ++i) if (t[i].len == 3) return i; return -1; }",
     COMPLEXITY_O_N, "|t|", "",
     "for t[i].name (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // Table-driven scanners: a table read at the character (and a bit of
    // it) is the character mapped; where the walk ends is assumed.
    {"extern char *input_line_pointer;\nextern const char is_end_of_line[256];\nvoid f(void) { while (!is_end_of_line[(unsigned char) *input_line_pointer]) ++input_line_pointer; }",
     COMPLEXITY_O_N, "|input_line_pointer|", "",
     "while !is_end_of_line[*input_line_pointer] (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"int f(const char *p, const unsigned char *cls) { int n = 0; while (cls[(unsigned char) p[n]] & 1) n++; return n; }",
     COMPLEXITY_O_N, "|p|", "",
     "while cls[p[n]] & 1 (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // Against a character read where the loop does not move.
    {"int f(const char *str, const char *accept) { const char *a = str; for (; *str == *accept; str++); return str - a; }",
     COMPLEXITY_O_N, "|str|", "",
     "for *str == *accept (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // strcmp stops at the shorter string: the item on its second side
    // bounds it, the items together once.
    {"struct op { const char *name; };\nint f(const struct op *t, int n, const char *s) { for (int i = 0; i < n; i++) if (strcmp(s, t[i].name) == 0) return i; return -1; }",
     COMPLEXITY_O_N, "n + |t|", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // A list cursor moved only along its links and never reset: the list
    // once over the whole loop (a merge of an array with a list).
    {"struct r { struct r *next; int v; };\nint f(const int *a, int n, struct r *r) { int c = 0; for (int i = 0; i < n; i++) { while (r != 0 && r->v < a[i]) { c++; r = r->next; } } return c; }",
     COMPLEXITY_O_N, "n + |r|", "",
     "amortised over the enclosing loop -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    // The search tested by an exit in the body, then moved past: its scans
    // do not overlap. Moved only to what it found, the cursor may not move.
    {"int f(const char *p) { int c = 0; while (1) { const char *meta = strchr(p, '%'); if (!meta) return c; c++; p = meta + 1; } }",
     COMPLEXITY_O_N, "|p|", "",
     "while 1 (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"int f(const char *p) { int c = 0; for (;;) { const char *q = strchr(p, ','); if (q == NULL) break; c++; p = q; } return c; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "calls strchr (O(|p|)) unknown times -> Unknown",
     COMPLEXITY_O_N},
    // A cursor never reset in two enclosing loops: charged to the outer one.
    {"int f(const char *s, int n, int m) { int i = 0, c = 0; for (int r = 0; r < m; r++) for (int k = 0; k < n; k++) { while (i < n && s[i] != ',') i++; c++; } return c; }",
     COMPLEXITY_O_N_SQUARED, "m*n + (n - i)", "",
     "amortised over the enclosing loop -> O(n^2)",
     COMPLEXITY_O_N_CUBED},
    {"int f(long n) { int s = 0; while (n != 1) { if (n % 2 == 0) n /= 2; else n = 3 * n + 1; s++; } return s; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "while n != 1 (Unknown) -> Unknown",
     COMPLEXITY_O_LOG_N},
    // An end pointer made before the loop, and a limit written as a sum.
    {"int f(char *b, int n) { char *e = b + n; int c = 0; while (b < e) { c += *b; b++; } return c; }",
     COMPLEXITY_O_N, "n", "",
     "while b < e (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"int f(char *buf, int n) { int c = 0; for (char *p = buf; p < buf + n; p++) c += *p; return c; }",
     COMPLEXITY_O_N, "n", "",
     "for p < buf + n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // Two cursors, one moved on each path: the sum of their distances.
    {"int f(const int *a, int n, const int *b, int m) { int i = 0, j = 0, k = 0; "
     "while (i < n && j < m) { if (a[i] < b[j]) i++; else j++; k++; } return k; }",
     COMPLEXITY_O_N, "n + m", "",
     "while i < n && j < m (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // Characters read at a cursor, tested after they are read: to the end
    // of the string.
    {"int f(const char *s, const char *t) { unsigned char a, b; for (;;) { a = *s++; b = *t++; "
     "if (a != b) return a - b; if (!a) break; } return 0; }",
     COMPLEXITY_O_N, "|s|", "",
     "(;;) (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"int f(const char *s) { int n = 0; while (*s >= '0' && *s <= '9') { n = n * 10 + *s - '0'; s++; } return n; }",
     COMPLEXITY_O_N, "|s|", "",
     "while *s >= '0' && *s <= '9' (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // A list walked until it comes back to where it began.
    {"struct n { struct n *next; };\nint f(struct n *e) { int c = 0; for (struct n *p = e->next; p != e; p = p->next) c++; "
     "return c; }",
     COMPLEXITY_O_N, "|e|", "",
     "for p != e (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // A flag the body sets is no bound; neither is a loop that never ends.
    {"int f(int *a, int n) { int swapped = 1; while (swapped) { swapped = 0; if (a[0] > a[1]) swapped = 1; } return 0; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "while swapped (Unknown) -> Unknown",
     COMPLEXITY_O_N},
    {"void f(void) { for (;;) g(); }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "(;;) (Unknown) -> Unknown",
     COMPLEXITY_O_N},
    // A local the enclosing loop grows is no constant inside it: a scan of
    // what was kept so far, for each item, is quadratic.
    {"int f(int *a, int n) { int m = 0; for (int i = 0; i < n; i++) { int seen = 0; for (int j = 0; j < m; j++) "
     "if (a[j] == a[i]) { seen = 1; break; } if (!seen) a[m++] = a[i]; } return m; }",
     COMPLEXITY_O_N_SQUARED, "n*m", "",
     "for i < n (O(n)) x for j < m (O(n)) -> O(n^2)",
     COMPLEXITY_O_N_SQUARED},
    // A cursor that only steps forward, shared by an inner loop: the inner
    // loop's distance is never given back, so it runs its bound once over
    // the whole nest; a search each pass moves past costs the text once.
    {"int f(const char *s, int n) { int i = 0, c = 0; while (i < n) { while (i < n && s[i] != '\\n') i++; i++; c++; } "
     "return c; }",
     COMPLEXITY_O_N, "n", "",
     "amortised over the enclosing loop -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    {"int f(int *a, int n) { int k = 0, c = 0; for (int i = 0; i < n; i++) { k = 0; while (k < n) k++; c += k; } return c; }",
     COMPLEXITY_O_N_SQUARED, "n^2", "",
     "for i < n (O(n)) x while k < n (O(n)) -> O(n^2)",
     COMPLEXITY_O_N_SQUARED},
    {"#include <string.h>\nint f(const char *p) { const char *nl; int c = 0; while ((nl = strchr(p, '\\n'))) { c++; p = nl + 1; } "
     "return c; }",
     COMPLEXITY_O_N, "|p|", "",
     "-> O(n)",
     COMPLEXITY_O_N},
    // Loops made of a label and jumps back to it: a test at the top, a
    // test at the end, exits of any kind, one inside another.
    {"int f(int n) { int i = 0; top: if (i < n) { i++; goto top; } return i; }",
     COMPLEXITY_O_N, "n", "",
     "while i < n (O(n)) -> O(n)",
     COMPLEXITY_O_1},
    {"int f(int n) { int k = 0; again: k++; if (k < n) goto again; return k; }",
     COMPLEXITY_O_N, "n", "",
     "do-while k < n (O(n)) -> O(n)",
     COMPLEXITY_O_1},
    {"int f(int *a, int n) { int i = 0; next: if (i >= n) return 0; if (a[i] == 3) return 1; i++; goto next; }",
     COMPLEXITY_O_N, "n", "",
     "(;;) (O(n)) -> O(n)",
     COMPLEXITY_O_1},
    {"int f(int n, int m) { int i = 0; outer: { int j = 0; inner: if (j < m) { j++; goto inner; } } i++; "
     "if (i < n) goto outer; return i; }",
     COMPLEXITY_O_N_SQUARED, "n*m", "",
     "do-while i < n (O(n)) x while j < m (O(n)) -> O(n^2)",
     COMPLEXITY_O_1},
    // Waiting for a value that nothing moves.
    {"int f(volatile int *p) { int x; retry: x = *p; if (x == 5) goto retry; return x; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "do-while x == 5 (Unknown) -> Unknown",
     COMPLEXITY_O_1},
    // The width of an element (it steps the pointer and multiplies a count)
    // is no size: copying one element, or n of them, is not n times width.
    {"void f(char *b, char *t, unsigned long n, unsigned long size) { while (n > 0) { memcpy(t, b, size); "
     "b += size; t += size; n--; } memcpy(t, b, n * size); }",
     COMPLEXITY_O_N, "n", "",
     "while n > 0 (O(n)) -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    {"struct par { unsigned long s; char *t; };\nvoid f(const struct par *p, char *b, unsigned long n) { "
     "unsigned long s = p->s; char *tmp = p->t; while (n > 0) { unsigned long *w = (unsigned long *) tmp; "
     "tmp += s; while (w < (unsigned long *) tmp) *w++ = 0; b += s; n--; } memcpy(tmp, b, n * p->s); }",
     COMPLEXITY_O_N, "n", "",
     "while n > 0 (O(n)) -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    // Not a width without a product: the length of what is copied.
    {"void f(char *d, const char *s, unsigned long len) { memcpy(d, s, len); d += len; *d = 0; }",
     COMPLEXITY_O_N, "len", "",
     "Call to 'memcpy' costs O(len) -> O(n)",
     COMPLEXITY_O_N},
    // A pointer moved by a constant before the loop: that many steps.
    {"void f(char *p) { char *q = p; p += 8; while (q < p) *q++ = 0; }",
     COMPLEXITY_O_1, "1", "",
     "while q < p (O(1)) -> O(1)",
     COMPLEXITY_O_N},
    // Growth by a factor past a fixed limit, digits added on the way.
    {"int f(unsigned num, const char *q) { while (num < 32) { num <<= 3; num += (*q++) & 7; } return num; }",
     COMPLEXITY_O_1, "1", "",
     "while num < 32 (O(1)) -> O(1)",
     COMPLEXITY_O_LOG_N},
    // Nonzero while the value shifted is: a fraction each pass.
    {"int f(unsigned long long size) { int i = 0; while (size >> 32) { size >>= 10; i++; } return i; }",
     COMPLEXITY_O_LOG_N, "log size", "",
     "while size >> 32 (O(log n)) -> O(log n)",
     COMPLEXITY_O_LOG_N},
    // At most three characters past where a fixed pointer points.
    {"int isodigit(int c);\nint f(char **src) { char *q = *src; int n = 0; "
     "while (isodigit(*q) && (q - *src < 3)) n += *q++; return n; }",
     COMPLEXITY_O_1, "1", "",
     "q - *src < 3 (O(1)) -> O(1)",
     COMPLEXITY_O_N},
    // A circular list walked by container_of over the links, back to the
    // first record.
    {"struct link { struct link *next; };\nstruct item { int prio; struct link l; };\n"
     "struct item *f(struct item *first, int prio) { struct item *it = first; "
     "do { if (prio < it->prio) return it; it = container_of(it->l.next, struct item, l); } while (it != first); "
     "return 0; }",
     COMPLEXITY_O_N, "|first|", "",
     "do-while it != first (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // glibc's own name for strnlen: each part once, the parts consecutive.
    {"void f(char *argz, unsigned long len, int sep) { if (len > 0) while (1) { unsigned long part = "
     "__strnlen(argz, len); argz += part; len -= part; if (len-- <= 1) break; *argz++ = sep; } }",
     COMPLEXITY_O_N, "len + |argz|", "",
     "while 1 (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // A table walked by pointer, each record's name compared once.
    {"struct t { const char *name; int entry; };\nextern const struct t traps[];\n"
     "int f(const char *s) { const struct t *p; for (p = traps; p < traps + NTRAPS; p++) "
     "if (strcasecmp(p->name, s) == 0) return p->entry; return 0; }",
     COMPLEXITY_O_N, "NTRAPS + |traps|", "",
     "for p < traps + NTRAPS (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // Each entry of an array of strings compared once, by a bounded compare.
    {"extern char **environ;\nchar *f(const char *name, unsigned long len) { char **ep; "
     "for (ep = environ; *ep != 0; ++ep) if (!strncmp(*ep + 2, name, len)) return *ep; return 0; }",
     COMPLEXITY_O_N, "environ + |environ|", "",
     "for *ep != 0 (O(n)) -> O(n)",
     COMPLEXITY_O_1},
    // A cursor into one text is no item: a compare at every position.
    {"char *f(char *s, unsigned long n, const char *w, unsigned long m) { for (char *p = s; p < s + n; p++) "
     "if (*p == *w && !strncmp(p, w, m)) return p; return 0; }",
     COMPLEXITY_O_N_SQUARED, "n*m", "",
     "loop at line 1 calls strncmp (O(m)) n times -> O(n^2)",
     COMPLEXITY_O_N},
    // A value set in one branch only: the other keeps the old one.
    {"void f(char *b, int n, int x) { if (x) n = 16; for (int j = 0; j < n; j++) b[j] = 0; }",
     COMPLEXITY_O_N, "n", "",
     "for j < n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"void f(char *b, int n) { if (n < 64) n = 16; else b[0] = 1; for (int j = 0; j < n; j++) b[j] = 0; }",
     COMPLEXITY_O_N, "n", "",
     "for j < n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // What a condition says of a value on each path: clamped, checked and
    // left, one of two sizes.
    {"void f(char *b, unsigned long len) { if (len > 16) len = 16; for (unsigned long j = 0; j < len; j++) b[j] = 0; }",
     COMPLEXITY_O_1, "1", "",
     "for j < len (O(1)) -> O(1)",
     COMPLEXITY_O_N},
    {"void f(char *b, int n) { if (n < 0 || n > 64) return; for (int j = 0; j < n; j++) b[j] = 0; }",
     COMPLEXITY_O_1, "1", "",
     "for j < n (O(1)) -> O(1)",
     COMPLEXITY_O_N},
    {"void f(char *b, int rows) { if (rows != 16 && rows != 32) rows = 16; for (int j = 0; j < rows; j++) b[j] = 0; }",
     COMPLEXITY_O_1, "1", "",
     "for j < rows (O(1)) -> O(1)",
     COMPLEXITY_O_N},
    // An item's length with its terminator is the item's size.
    {"void f(char **array, unsigned long n) { for (unsigned long i = 0; i < n; i++) { "
     "unsigned long len = strlen(array[i]) + 1; char *q = malloc(len); memcpy(q, array[i], len); array[i] = q; } }",
     COMPLEXITY_O_N, "n + |array|", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N_SQUARED},
};
// clang-format on

// clang-format off
const CostCase kCalls[] = {
    // Recursive descent: each call comes after a step of a cursor that
    // only moves forward, so the calls are linear in the input.
    {"int pos; const char *src;\nint expr(void);\n"
     "int atom(void) { if (src[pos] == '(') { pos++; int v = expr(); pos++; return v; } return src[pos++] - '0'; }\n"
     "int expr(void) { int v = atom(); while (src[pos] == '+') { pos++; v += atom(); } return v; }",
     COMPLEXITY_O_N, "|src|", "",
     "recursive descent over 'src' with the cursor 'pos'",
     COMPLEXITY_O_N},
    // The size of one item kept in a variable: a copy of that many bytes,
    // for each item, is the whole collection once.
    {"#include <string.h>\nvoid f(char *out, char **parts, int n) { char *end = out; for (int i = 0; i < n; i++) { "
     "size_t len = strlen(parts[i]); memcpy(end, parts[i], len); end += len; } *end = 0; }",
     COMPLEXITY_O_N, "n + |parts|", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N_SQUARED},
    // A function linear in one item, called on each item: the whole
    // collection, once.
    {"static int mylen(const char *s) { int n = 0; while (s[n]) n++; return n; }\n"
     "int f(int argc, char **argv) { int t = 0; for (int i = 0; i < argc; i++) t += mylen(argv[i]); return t; }",
     COMPLEXITY_O_N, "argc + |argv|", "",
     "for i < argc (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    // A callee's cursors are named by what they were set from; a callee's
    // own variable is nothing the caller can name.
    {"static char *find(const char *cs, const char *ct) { for (const char *a = cs; *a; ++a) "
     "for (const char *b = ct; *b; ++b) if (*a == *b) return (char *)a; return 0; }\n"
     "char *f(const char *s, const char *t) { return find(s, t); }",
     COMPLEXITY_O_N_SQUARED, "|s|*|t|", "",
     "Call to 'find' costs O(|s|*|t|) -> O(n^2)",
     COMPLEXITY_O_1},
    {"static int scan(int *a) { int len = a[0]; int s = 0; for (int i = 0; i < len; i++) s += a[i]; return s; }\n"
     "int g(int *a, int n) { int t = 0; for (int k = 0; k < n; k++) t += scan(a); return t; }",
     COMPLEXITY_O_N, "n", "",
     "Cost of 'scan' in its own variable 'len' taken as a constant",
     COMPLEXITY_O_N},
    {"#include <string.h>\nint f(const char *s) { int c = 0; for (int i = 0; i < strlen(s); i++) c += s[i] == ' '; return c; }",
     COMPLEXITY_O_N_SQUARED, "|s|^2", "",
     "loop at line 2 calls strlen (O(|s|)) |s| times -> O(n^2)",
     COMPLEXITY_O_N},
    {"static int bits(unsigned v) { int c = 0; while (v) { c += v & 1; v >>= 1; } return c; }\nlong f(unsigned n) { long s = 0; for (unsigned i = 0; i < n; i++) s += bits(i); return s; }",
     COMPLEXITY_O_N_LOG_N, "n log n", "",
     "loop at line 2 calls bits (O(log n)) n times -> O(n log n)",
     COMPLEXITY_O_N},
    {"#include <stdlib.h>\nint cmp(const void *a, const void *b) { return 0; }\nvoid f(int *a, int n) { qsort(a, n, sizeof *a, cmp); }",
     COMPLEXITY_O_N_LOG_N, "n log n", "",
     "Call to 'qsort' costs O(n log n) -> O(n log n)",
     COMPLEXITY_O_1},
    // One item's size in a loop over the items sums to the whole; a
    // constant table is no size.
    {"#include <string.h>\nsize_t f(int argc, char **argv) { size_t t = 0; for (int i = 0; i < argc; i++) "
     "t += strlen(argv[i]); return t; }",
     COMPLEXITY_O_N, "argc + |argv|", "",
     "for i < argc (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"#include <string.h>\nstatic const char table[] = \"ABCDEFGH\";\nint f(const char *s, int n) { int c = 0; "
     "for (int i = 0; i < n; i++) c += strchr(table, s[i]) != 0; return c; }",
     COMPLEXITY_O_N, "n", "",
     "for i < n (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"#include <stdarg.h>\n#include <string.h>\nunsigned long f(const char *first, va_list ap) { unsigned long n = 0; "
     "for (const char *arg = first; arg; arg = va_arg(ap, const char *)) n += strlen(arg); return n; }",
     COMPLEXITY_O_N, "|input|", "",
     "for arg (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"#include <string.h>\nstruct s { struct s *next; char *name; };\nunsigned long f(struct s *p) { unsigned long n = 0; "
     "for (; p; p = p->next) n += strlen(p->name); return n; }",
     COMPLEXITY_O_N, "|p|", "",
     "for p (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"#include <ctype.h>\nvoid f(const char **input) { while (isspace(**input)) (*input)++; }",
     COMPLEXITY_O_N, "|input|", "",
     "while isspace(...) (O(n)) -> O(n)",
     COMPLEXITY_O_N},
    {"int f(int *a, int n) { helper(a, n); return a[0]; }",
     COMPLEXITY_O_1, "1", "",
     "Calls to 'helper' (not defined in the analysed files) counted as O(1)",
     COMPLEXITY_O_1},
    {"#include <string.h>\nint f(const char *t, const char *w) { return strstr(t, w) != 0; }",
     COMPLEXITY_O_N_SQUARED, "|t|*|w|", "",
     "Call to 'strstr' costs O(|t|*|w|) -> O(n^2)",
     COMPLEXITY_O_1},
    {"static int sum(const int *a, int n) { int s = 0; for (int i = 0; i < n; i++) s += a[i]; return s; }\nint f(const int *a, int n) { int t = 0; for (int i = 0; i < n; i++) t += sum(a, n); return t; }",
     COMPLEXITY_O_N_SQUARED, "n^2", "",
     "loop at line 2 calls sum (O(n)) n times -> O(n^2)",
     COMPLEXITY_O_N},
};
// clang-format on

// clang-format off
const CostCase kRecurrences[] = {
    // Selection: one call, on one side of the pivot.
    {"int part(int *a, int lo, int hi) { int i = lo; for (int j = lo; j < hi; j++) if (a[j] < a[hi]) i++; return i; }\nint f(int *a, int lo, int hi, int k) { if (lo == hi) return a[lo]; int p = part(a, lo, hi); if (k == p) return a[p]; if (k < p) return f(a, lo, p - 1, k); return f(a, p + 1, hi, k); }",
     COMPLEXITY_O_N, "hi - lo", "T(n) = T(k) + O(n)",
     "T(n) = T(k) + O(n) -> O(n) (selection, expected case; worst case O(n^2), n = hi - lo)",
     COMPLEXITY_O_N_FACTORIAL},
    // Calls from i + 1 for each i: every smaller size in turn, 2^n.
    {"void f(int *a, int n, int start, int *cur, int k) { for (int i = start; i < n; i++) { cur[k] = a[i]; f(a, n, i + 1, cur, k + 1); } }",
     COMPLEXITY_O_2_N, "2^(n - start)", "T(n) = 2T(n-1) + O(n)",
     "T(n) = 2T(n-1) + O(n) -> O(2^n) (subtractive, 2 calls, n = n - start)",
     COMPLEXITY_O_N},
    // Recursive descent over a cursor passed by pointer; when one function
    // hands a pointer of its own on, the depth of the mutual recursion is
    // not shown.
    {"int g(const char *s, int *pos);\nint f(const char *s, int *pos) { if (s[*pos] == '(') { (*pos)++; int v = g(s, pos); (*pos)++; return v; } int v = 0; while (s[*pos] >= '0' && s[*pos] <= '9') { v = v * 10 + s[*pos] - '0'; (*pos)++; } return v; }\nint g(const char *s, int *pos) { int v = f(s, pos); while (s[*pos] == '+') { (*pos)++; v += f(s, pos); } return v; }",
     COMPLEXITY_O_N, "|s|", "",
     "recursive descent over 's' with the cursor '*pos'",
     COMPLEXITY_O_N},
    {"int g(const char *s, int *pos);\nint f(const char *s, int *pos) { int mine = *pos; if (s[*pos] == '(') { (*pos)++; int v = g(s, &mine); return v; } return 0; }\nint g(const char *s, int *pos) { int v = f(s, pos); while (s[*pos] == '+') { (*pos)++; v += f(s, pos); } return v; }",
     COMPLEXITY_UNKNOWN, "unknown", "",
     "recursion through 2 functions with no argument the model can follow: its depth is unknown",
     COMPLEXITY_O_N},
    {"void merge(int *a, int lo, int mid, int hi) { for (int k = lo; k <= hi; k++) a[k] = a[k]; }\nvoid f(int *a, int lo, int hi) { if (lo >= hi) return; int mid = lo + (hi - lo) / 2; f(a, lo, mid); f(a, mid + 1, hi); merge(a, lo, mid, hi); }",
     COMPLEXITY_O_N_LOG_N, "(hi - lo) log (hi - lo)", "T(n) = 2T(n/2) + O(n)",
     "T(n) = 2T(n/2) + O(n) -> O(n log n) (master theorem, case 2, n = hi - lo)",
     COMPLEXITY_O_N_LOG_N},
    {"int f(const int *a, int lo, int hi, int x) { if (lo > hi) return -1; int mid = (lo + hi) / 2; if (a[mid] == x) return mid; if (a[mid] < x) return f(a, mid + 1, hi, x); return f(a, lo, mid - 1, x); }",
     COMPLEXITY_O_LOG_N, "log (hi - lo)", "T(n) = T(n/2) + O(1)",
     "T(n) = T(n/2) + O(1) -> O(log n) (master theorem, case 2, n = hi - lo)",
     COMPLEXITY_O_LOG_N},
    {"int f(int *a, int n) { if (n < 2) return 0; f(a, n / 2); f(a + n / 2, n - n / 2); for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) a[i] += a[j]; return 1; }",
     COMPLEXITY_O_N_SQUARED, "n^2", "T(n) = 2T(n/2) + O(n^2)",
     "T(n) = 2T(n/2) + O(n^2) -> O(n^2) (master theorem, case 3)",
     COMPLEXITY_O_2_N},
    {"long f(const int *x, int n) { if (n <= 1) return x[0]; return f(x, n / 2) + f(x + 1, n / 2) + f(x + 2, n / 2) + f(x + 3, n / 2); }",
     COMPLEXITY_O_N_SQUARED, "n^2", "T(n) = 4T(n/2) + O(1)",
     "T(n) = 4T(n/2) + O(1) -> O(n^2) (master theorem, case 1)",
     COMPLEXITY_O_2_N},
    {"int f(int *a, int lo, int hi) { if (hi - lo < 2) return 0; int third = (hi - lo) / 3; f(a, lo, lo + third); f(a, lo + third, hi); for (int i = lo; i < hi; i++) a[i]++; return 1; }",
     COMPLEXITY_O_N_LOG_N, "(hi - lo) log (hi - lo)", "T(n) = T(n/3) + T(2n/3) + O(n)",
     "T(n) = T(n/3) + T(2n/3) + O(n) -> O(n log n) (Akra-Bazzi, p = 1",
     COMPLEXITY_O_2_N},
    {"void f(int *a, int lo, int hi) { if (a[lo] > a[hi]) a[lo] = a[hi]; if (hi - lo + 1 > 2) { int t = (hi - lo + 1) / 3; f(a, lo, hi - t); f(a, lo + t, hi); f(a, lo, hi - t); } }",
     COMPLEXITY_O_N_K, "(hi - lo)^2.71", "T(n) = 3T(2n/3) + O(1)",
     "T(n) = 3T(2n/3) + O(1) -> O(n^k) (master theorem, case 1, n = hi - lo)",
     COMPLEXITY_O_2_N},
    {"int f(int n) { if (n < 2) return n; return f(n - 1) + f(n - 2); }",
     COMPLEXITY_O_2_N, "2^n", "T(n) = T(n-1) + T(n-2) + O(1)",
     "T(n) = T(n-1) + T(n-2) + O(1) -> O(2^n) (subtractive, 2 calls)",
     COMPLEXITY_O_2_N},
    {"int f(int n) { if (n == 0) return 0; int s = 0; for (int i = 0; i < n; i++) s += i; return s + f(n - 1); }",
     COMPLEXITY_O_N_SQUARED, "n^2", "T(n) = T(n-1) + O(n)",
     "T(n) = T(n-1) + O(n) -> O(n^2) (subtractive, one call)",
     COMPLEXITY_O_N},
    {"int part(int *a, int lo, int hi) { int i = lo; for (int j = lo; j < hi; j++) if (a[j] < a[hi]) i++; return i; }\nvoid f(int *a, int lo, int hi) { if (lo < hi) { int p = part(a, lo, hi); f(a, lo, p - 1); f(a, p + 1, hi); } }",
     COMPLEXITY_O_N_LOG_N, "(hi - lo) log (hi - lo)", "T(n) = T(k) + T(n-k-1) + O(n)",
     "(partition, expected case; worst case O(n^2), n = hi - lo)",
     COMPLEXITY_O_N_FACTORIAL},
    {"struct tree { struct tree *left, *right; };\nint f(struct tree *t) { if (!t) return 0; return 1 + f(t->left) + f(t->right); }",
     COMPLEXITY_O_N, "|t|", "",
     "structural recursion: each node of t once, O(1) per node -> O(n)",
     COMPLEXITY_O_2_N},
    {"void sw(char *a, char *b) { char t = *a; *a = *b; *b = t; }\nvoid f(char *s, int l, int r) { if (l == r) return; for (int i = l; i <= r; i++) { sw(s + l, s + i); f(s, l + 1, r); sw(s + l, s + i); } }",
     COMPLEXITY_O_N_FACTORIAL, "(r - l)!", "T(n) = n T(n-1) + O(n)",
     "T(n) = n T(n-1) + O(n) -> O(n!) (a call per remaining choice, n = r - l)",
     COMPLEXITY_O_N},
    {"long memo[100];\nlong f(int n) { if (n < 2) return n; if (memo[n]) return memo[n]; return memo[n] = f(n - 1) + f(n - 2); }",
     COMPLEXITY_O_N, "n", "",
     "memoised in memo: n states x O(1) per state -> O(n)",
     COMPLEXITY_O_1},
    {"int f(int a, int b) { return b == 0 ? a : f(b, a % b); }",
     COMPLEXITY_O_LOG_N, "log a", "T(n) = T(n mod m) + O(1)",
     "T(n) = T(n mod m) + O(1) -> O(log n) (Euclid's algorithm, n = a)",
     COMPLEXITY_O_1},
    {"int g(int n);\nint h(int n) { return n == 0 ? 0 : g(n - 1); }\nint g(int n) { return n == 0 ? 1 : h(n - 1); }\nint f(int n) { return g(n); }",
     COMPLEXITY_O_N, "n", "",
     "Call to 'g' costs O(n) -> O(n)",
     COMPLEXITY_O_1},
};
// clang-format on
// The result of the file's last function.
const ComplexityResult *last_result(const AnalysisReport *report) {
    if (report == nullptr || report->file_count != 1 || report->files[0]->function_count == 0) return nullptr;
    const FileReport *file = report->files[0];
    return file->functions[file->function_count - 1]->complexity_result;
}

using OwnedReport = varnel::Owned<AnalysisReport, analysis_report_free>;

OwnedReport analyse(const char *code, bool precise) {
    varnel::Owned<Config, config_free> config(config_create_default());
    config->precise = precise;
    return OwnedReport(varnel_analyze_source(code, "case.c", config.get()));
}

class CostModel : public ::testing::TestWithParam<CostCase> {};

TEST_P(CostModel, DerivesClassBoundAndExplanation) {
    const CostCase &c = GetParam();
    OwnedReport report = analyse(c.code, true);
    const ComplexityResult *result = last_result(report.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->complexity, c.precise) << complexity_class_to_string(result->complexity);
    ASSERT_NE(result->bound, nullptr);
    EXPECT_STREQ(result->bound, c.bound);
    EXPECT_STREQ(result->recurrence != nullptr ? result->recurrence : "", c.recurrence);
    std::string explanations;
    for (size_t i = 0; i < result->explanation_count; i++) {
        explanations += result->explanations[i].description;
        explanations += "\n";
    }
    EXPECT_NE(explanations.find(c.derivation), std::string::npos) << explanations;
}

// A loop's explanation shows its condition as it is written: postfix
// steps, member access by '.', grouped operands, '?:', sizeof, NULL.
TEST(CostModelText, ConditionsPrintAsWritten) {
    struct {
        const char *code;
        const char *shown;
    } const cases[] = {
        {"void f(int n) { while (n--) g(); }", "while n-- (O(n))"},
        {"void f(int n) { while (--n) g(); }", "while --n (O(n))"},
        {"struct s { int n; }; void f(struct s v, int i) { while (i < v.n) i++; }", "while i < v.n"},
        {"void f(int *a, int b, int n) { for (int i = 0; !(i >= n || a[i] == b); i++) g(); }",
         "for !(i >= n || a[i] == b)"},
        {"void f(int n, int k) { for (int i = 0; i < (k ? n : 4); i++) g(); }", "for i < (k ? n : 4)"},
        {"int t[8]; void f(void) { for (unsigned i = 0; i < sizeof t / sizeof t[0]; i++) g(); }",
         "for i < sizeof t / sizeof t[0]"},
        {"struct node { struct node *next; }; void f(struct node *p) { while (p->next != NULL) p = p->next; }",
         "while p->next != NULL"},
        {"void f(char *p) { while (*p != 'x') p++; }", "while *p != 'x'"},
    };
    for (const auto &c : cases) {
        OwnedReport report = analyse(c.code, true);
        const ComplexityResult *result = last_result(report.get());
        ASSERT_NE(result, nullptr) << c.code;
        std::string explanations;
        for (size_t i = 0; i < result->explanation_count; i++)
            explanations += result->explanations[i].description + std::string("\n");
        EXPECT_NE(explanations.find(c.shown), std::string::npos) << c.code << "\n" << explanations;
    }
}

TEST_P(CostModel, LeavesTheDefaultModeAlone) {
    const CostCase &c = GetParam();
    OwnedReport report = analyse(c.code, false);
    const ComplexityResult *result = last_result(report.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->complexity, c.fallback) << complexity_class_to_string(result->complexity);
    EXPECT_EQ(result->bound, nullptr);
    EXPECT_EQ(result->recurrence, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Loops, CostModel, ::testing::ValuesIn(kLoops), testing_support::CaseName<CostCase>);
INSTANTIATE_TEST_SUITE_P(Calls, CostModel, ::testing::ValuesIn(kCalls), testing_support::CaseName<CostCase>);
INSTANTIATE_TEST_SUITE_P(Recurrences, CostModel, ::testing::ValuesIn(kRecurrences),
                         testing_support::CaseName<CostCase>);

// Confidence follows what the bound rests on.
TEST(CostModelConfidence, LowerWhenTheBoundRestsOnAnAssumption) {
    struct {
        const char *code;
        double confidence;
    } const cases[] = {
        {"int f(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) s += a[i]; return s; }", 0.90},
        {"int f(int *a, int n) { helper(a); for (int i = 0; i < n; i++) a[i]++; return 0; }", 0.75},
        {"#define K 8\nint f(int *a) { int s = 0; for (int i = 0; i < K; i++) s += a[i]; return s; }", 0.75},
        {"int part(int *a, int lo, int hi);\nvoid f(int *a, int lo, int hi) { if (lo < hi) { int p = part(a, lo, hi); "
         "f(a, lo, p - 1); f(a, p + 1, hi); } }",
         0.70},
        {"int f(int *a) { int i = 0; while (a[i] != 7) i++; return i; }", 0.75},
        {"int f(long n) { while (n != 1) n = n % 2 ? 3 * n + 1 : n / 2; return 0; }", 0.5},
    };
    for (const auto &c : cases) {
        OwnedReport report = analyse(c.code, true);
        const ComplexityResult *result = last_result(report.get());
        ASSERT_NE(result, nullptr) << c.code;
        EXPECT_DOUBLE_EQ(result->confidence, c.confidence) << c.code;
    }
}

// A loop bounded by a local holds its bound however many locals come
// before it.
TEST(CostModelLocals, ManyLocalsKeepTheBoundOfALoopAfterThem) {
    const std::string loop = "  int k = 10;\n  int i;\n  for (i = 0; i < k; i++) s += a[i];\n  return s;\n}\n";
    std::string small = "int f(int *a, int n) {\n  int s = 0;\n" + loop;
    std::string large = "int f(int *a, int n) {\n  int s = 0;\n";
    for (int i = 0; i < 100; i++) large += "  int v" + std::to_string(i) + " = n + " + std::to_string(i) + ";\n";
    large += loop;
    OwnedReport few = analyse(small.c_str(), true);
    OwnedReport many = analyse(large.c_str(), true);
    const ComplexityResult *expected = last_result(few.get());
    const ComplexityResult *result = last_result(many.get());
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(expected->complexity, COMPLEXITY_O_1);
    EXPECT_EQ(result->complexity, expected->complexity);
    EXPECT_DOUBLE_EQ(result->confidence, expected->confidence);
    EXPECT_STREQ(result->bound, expected->bound);
}

// A warning names a loop whose progress cannot be shown; the recursion
// warnings a derived bound contradicts are gone.
TEST(CostModelWarnings, NameUnknownProgressAndDropContradictedHints) {
    OwnedReport unknown = analyse(
        "int f(long n) { int s = 0; while (n != 1) { if (n % 2) n = 3 * n + 1; else n /= 2; "
        "s++; } return s; }",
        true);
    const ComplexityResult *result = last_result(unknown.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->warning_count, 1u);
    EXPECT_STREQ(result->warnings[0],
                 "Loop at line 1: cannot show that 'n' moves towards an exit; its iterations are unknown");
    EXPECT_STREQ(complexity_warning_rule(result, 0), "unbounded_loop");
    // Unknown rests on no derived bound: it is rated info, and so is the
    // finding that names the loop.
    EXPECT_EQ(unknown->files[0]->functions[0]->severity, SEVERITY_INFO);

    OwnedReport memoised = analyse(
        "long memo[100];\nlong f(int n) { if (n < 2) return n; if (memo[n]) return memo[n]; "
        "return memo[n] = f(n - 1) + f(n - 2); }",
        true);
    result = last_result(memoised.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->warning_count, 0u);

    OwnedReport guarded = analyse(
        "void f(int *a, int lo, int hi) { if (lo < hi) { int m = (lo + hi) / 2; f(a, lo, m); "
        "f(a, m + 1, hi); } }",
        true);
    result = last_result(guarded.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->warning_count, 0u);
    EXPECT_TRUE(result->recursion_info->has_base_case);
}

// Many unknown callees with long names: the note is cut to fit, on a
// whole character, and says there were others.
TEST(CostModelNotes, UnknownCalleesAreListedWithinTheRoomThereIs) {
    std::string code = "void f(void) {";
    for (int i = 0; i < 6; i++)
        code += " callee_with_a_rather_long_name_number_" + std::to_string(i) + std::string(60, 'x') + "();";
    code += " }";
    OwnedReport report = analyse(code.c_str(), true);
    const ComplexityResult *result = last_result(report.get());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->explanation_count, 1u);
    std::string note = result->explanations[0].description;
    EXPECT_EQ(note.rfind("Calls to 'callee_with_a_rather_long_name_number_0", 0), 0u) << note;
    EXPECT_NE(note.find("and others (not defined in the analysed files) counted as O(1)"), std::string::npos) << note;
    EXPECT_LT(note.size(), 256u);
    EXPECT_DOUBLE_EQ(result->confidence, 0.75);
}

// A function the model does not cost gets the estimate as by default from
// the precise detectors' records: class, explanations, confidence,
// bottleneck and the recursion warnings.
TEST(CostModelEstimate, AFunctionTheModelDoesNotCostGetsTheDetectorsEstimate) {
    struct {
        const char *code;
        size_t warnings;
        ComplexityClass complexity;
        const char *explanations;
        double confidence;
    } const cases[] = {
        {"int f(int *a, int n) { int s = 0; for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) s += a[i] * a[j]; "
         "return s; }",
         0, COMPLEXITY_O_N_LOG_N, "For loop at line 1 -> O(n log n) iterations\n", 0.85},
        {"int f(int n) { return f(n - 1) + f(n - 2); }", 2, COMPLEXITY_O_2_N,
         "Recursive function with 2 branch(es), exponential depth (memoizable)\n", 0.5},
        {"#include <stdlib.h>\nvoid f(int *a, int n, int (*c)(const void *, const void *)) {\n  mergesort(a, n, 4, "
         "c);\n}",
         0, COMPLEXITY_O_N_LOG_N, "Call to 'mergesort' has O(n log n) complexity\n", 0.95},
    };
    for (const auto &c : cases) {
        varnel::Owned<VarnelNode, varnel_node_free> root(ts_parse_c_precise(c.code, VARNEL_MAX_NESTING, nullptr));
        ASSERT_NE(root, nullptr);
        VarnelNode *function = nullptr;
        for (size_t i = 0; i < root->block.children.count; i++) {
            if (root->block.children.items[i]->type == NODE_FUNCTION_DEF) function = root->block.children.items[i];
        }
        ASSERT_NE(function, nullptr) << c.code;
        varnel::Owned<ComplexityResult, complexity_result_free> result(varnel::estimate_complexity_precise(function));
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result->loop_analysis, nullptr);
        EXPECT_NE(result->recursion_info, nullptr);
        EXPECT_EQ(result->complexity, c.complexity) << complexity_class_to_string(result->complexity);
        std::string explanations;
        for (size_t i = 0; i < result->explanation_count; i++) {
            explanations += result->explanations[i].description;
            explanations += "\n";
        }
        EXPECT_EQ(explanations, c.explanations);
        EXPECT_DOUBLE_EQ(result->confidence, c.confidence) << c.code;
        ASSERT_NE(result->bottleneck, nullptr);
        EXPECT_EQ(result->bottleneck + std::string("\n"), c.explanations);
        EXPECT_EQ(result->warning_count, c.warnings) << c.code;
    }
}

// The whole program: a call into another file of the run costs what its
// callee costs there, with the arguments written in, through any number of
// files (also through the caller's own functions, whose cost grows with
// what they call), and on several threads as on one; a name defined in
// two files is not followed.
TEST(CostModelProgram, CallsIntoOtherFilesTakeTheirCalleesCost) {
    const char *sum = "int sum(const int *a, int n) { int s = 0; for (int i = 0; i < n; i++) s += a[i]; return s; }";
    const char *wrap = "int sum(const int *a, int n);\nint wrap(const int *a, int m) { return sum(a, m); }";
    const char *use =
        "int wrap(const int *a, int m);\nint all(const int *a, int k) {\n  int t = 0;\n"
        "  for (int i = 0; i < k; i++) t += wrap(a, k);\n  return t;\n}\n"
        "int other(int *a) { return helper(a); }\n"
        "int twice(int *a) { return dup(a); }\n"
        "static int middle(const int *a, int n) { return sum(a, n) + 1; }\n"
        "int outer(const int *a, int n) { int t = 0; for (int j = 0; j < n; j++) t += middle(a, n); return t; }\n"
        "int top(const int *a, int n) { return outer(a, n); }";
    const char *dup1 = "int dup(int *a) { int s = 0; while (*a) s += *a++; return s; }";
    const char *dup2 = "int dup(int *a) { return a[0]; }";
    const VarnelInput inputs[] = {{"use.c", use}, {"wrap.c", wrap}, {"sum.c", sum}, {"d1.c", dup1}, {"d2.c", dup2}};
    for (int jobs : {1, 2}) {
        varnel::Owned<Config, config_free> config(config_create_default());
        config->precise = true;
        config->jobs = jobs;
        OwnedReport report(varnel_analyze_inputs(inputs, std::size(inputs), config.get()));
        ASSERT_NE(report, nullptr);
        auto find = [&](const char *name) -> const FunctionReport * {
            for (size_t f = 0; f < report->file_count; f++) {
                for (size_t i = 0; i < report->files[f]->function_count; i++) {
                    if (std::string(report->files[f]->functions[i]->name) == name)
                        return report->files[f]->functions[i];
                }
            }
            return nullptr;
        };
        struct {
            const char *name;
            ComplexityClass complexity;
            const char *bound;
            const char *explanation;
        } const cases[] = {
            {"wrap", COMPLEXITY_O_N, "m", "Call to 'sum' costs O(m) -> O(n), via sum (sum.c:1)"},
            {"all", COMPLEXITY_O_N_SQUARED, "k^2",
             "Call to 'wrap' costs O(k), k times -> O(n^2), via wrap -> sum (sum.c:1)"},
            {"other", COMPLEXITY_O_1, "1", "Calls to 'helper' (not defined in the analysed files) counted as O(1)"},
            {"twice", COMPLEXITY_O_1, "1", "Calls to 'dup' (defined in several files) counted as O(1)"},
            {"outer", COMPLEXITY_O_N_SQUARED, "n^2",
             "Call to 'middle' costs O(n), n times -> O(n^2), via middle -> sum (sum.c:1)"},
            {"top", COMPLEXITY_O_N_SQUARED, "n^2",
             "Call to 'outer' costs O(n^2) -> O(n^2), via outer -> middle -> sum (sum.c:1)"},
        };
        for (const auto &c : cases) {
            const FunctionReport *fn = find(c.name);
            ASSERT_NE(fn, nullptr) << c.name;
            const ComplexityResult *result = fn->complexity_result;
            EXPECT_EQ(result->complexity, c.complexity) << c.name << " jobs " << jobs;
            EXPECT_STREQ(result->bound, c.bound) << c.name;
            std::string explanations;
            for (size_t i = 0; i < result->explanation_count; i++)
                explanations += result->explanations[i].description + std::string("\n");
            EXPECT_NE(explanations.find(c.explanation), std::string::npos) << explanations;
        }
        // Every call found: the bound rests on no assumption.
        EXPECT_DOUBLE_EQ(find("wrap")->complexity_result->confidence, 0.90);
        EXPECT_EQ(find("all")->severity, SEVERITY_WARNING);
        // The file's own note on the call it now costs anew is gone.
        const ComplexityResult *top = find("top")->complexity_result;
        ASSERT_EQ(top->explanation_count, 1u);
    }
}

// The solver on its own: the three cases of the master theorem, unequal
// splits, subtractive rules.
TEST(Recurrences, SolveByTheTextbookRules) {
    const char *const names[] = {"n"};
    varnel::SizeNames view{[](const void *context, uint16_t) { return static_cast<const char *const *>(context)[0]; },
                           names};
    struct {
        std::initializer_list<varnel::RecursiveBranch> branches;
        double work_degree;
        const char *bound;
        const char *method;
    } const cases[] = {
        {{{varnel::Shrink::divide, 0.5, 2, false}}, 1, "n log n", "master theorem, case 2"},
        {{{varnel::Shrink::divide, 0.5, 8, false}}, 2, "n^3", "master theorem, case 1"},
        {{{varnel::Shrink::divide, 0.5, 2, false}}, 2, "n^2", "master theorem, case 3"},
        {{{varnel::Shrink::divide, 0.5, 1, false}}, 0, "log n", "master theorem, case 2"},
        {{{varnel::Shrink::divide, 0.5, 3, false}}, 1, "n^1.58", "master theorem, case 1"},
        {{{varnel::Shrink::divide, 0.25, 1, false}, {varnel::Shrink::divide, 0.75, 1, false}},
         1,
         "n log n",
         "Akra-Bazzi, p = 1"},
        {{{varnel::Shrink::subtract, 1, 1, false}}, 1, "n^2", "subtractive, one call"},
        {{{varnel::Shrink::subtract, 1, 2, false}}, 0, "2^n", "subtractive, 2 calls"},
        {{{varnel::Shrink::subtract, 1, 1, true}}, 1, "n!", "a call per remaining choice"},
    };
    for (const auto &c : cases) {
        varnel::Recurrence r;
        for (const varnel::RecursiveBranch &b : c.branches) r.branches[r.count++] = b;
        r.work = c.work_degree > 0 ? varnel::Bound::of_size(0, c.work_degree) : varnel::Bound::constant();
        varnel::RecurrenceSolution solution;
        ASSERT_TRUE(varnel::solve_recurrence(r, view, &solution)) << c.bound;
        char text[64];
        varnel::bound_print(solution.bound, view, text, sizeof text);
        EXPECT_STREQ(text, c.bound);
        EXPECT_STREQ(solution.method, c.method) << c.bound;
    }
}

// Bounds map to the class enumeration: non-integer exponents above 1 and
// degrees of 4 or more are O(n^k).
TEST(Bounds, MapToClasses) {
    struct {
        double poly;
        uint8_t log;
        ComplexityClass expected;
    } const cases[] = {
        {0, 0, COMPLEXITY_O_1},       {0, 1, COMPLEXITY_O_LOG_N},   {0.5, 0, COMPLEXITY_O_N},
        {1, 0, COMPLEXITY_O_N},       {1, 1, COMPLEXITY_O_N_LOG_N}, {2, 0, COMPLEXITY_O_N_SQUARED},
        {2, 1, COMPLEXITY_O_N_CUBED}, {3, 0, COMPLEXITY_O_N_CUBED}, {1.58, 0, COMPLEXITY_O_N_K},
        {4, 0, COMPLEXITY_O_N_K},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(varnel::bound_class(varnel::Bound::of_size(0, c.poly, c.log)), c.expected)
            << c.poly << " " << int(c.log);
    }
    varnel::Bound exponential = varnel::Bound::constant();
    exponential.terms[0].growth = varnel::Growth::exponential;
    exponential.terms[0].base = 2;
    EXPECT_EQ(varnel::bound_class(varnel::bound_multiply(exponential, varnel::Bound::of_size(0, 3))), COMPLEXITY_O_2_N);
    EXPECT_EQ(varnel::bound_class(varnel::Bound::of_unknown()), COMPLEXITY_UNKNOWN);
}

}  // namespace
