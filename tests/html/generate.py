#!/usr/bin/env python3
"""Writes a C tree of FILES files with FUNCTIONS functions each, in the mix
of a real code base: straight-line code with calls, single and nested loops,
loops over library calls, recursion, early returns with dead code. One file
has a name full of HTML-significant characters.

    generate.py FOLDER [FILES [FUNCTIONS]]"""

import os
import sys

SHAPES = [
    # straight-line code with calls
    "static int {name}(struct state *s, int key) {{\n    if (s == NULL) return -1;\n"
    "    int slot = lookup_slot(s, key);\n    s->hits[slot] += 1;\n    return update_entry(s, slot, key);\n}}\n",
    # a single loop
    "int {name}(const int *values, size_t count) {{\n    int total = 0;\n"
    "    for (size_t i = 0; i < count; i++) {{\n        if (values[i] > 0) total += values[i];\n    }}\n"
    "    return total;\n}}\n",
    # nested loops
    "void {name}(double *out, const double *a, const double *b, int n) {{\n"
    "    for (int i = 0; i < n; i++) {{\n        double sum = 0;\n"
    "        for (int j = 0; j < n; j++) sum += a[i * n + j] * b[j];\n        out[i] = sum;\n    }}\n}}\n",
    # a loop over a library call
    "size_t {name}(char **lines, size_t count, char *buffer) {{\n    size_t used = 0;\n"
    "    for (size_t i = 0; i < count; i++) {{\n        size_t length = strlen(lines[i]);\n"
    "        memcpy(buffer + used, lines[i], length);\n        used += length;\n    }}\n    return used;\n}}\n",
    # recursion over a tree
    "static int {name}(const struct node *node) {{\n    if (node == NULL) return 0;\n"
    "    return 1 + {name}(node->left) + {name}(node->right);\n}}\n",
    # a while loop halving its range
    "int {name}(const int *sorted, int count, int wanted) {{\n    int low = 0, high = count - 1;\n"
    "    while (low <= high) {{\n        int mid = low + (high - low) / 2;\n"
    "        if (sorted[mid] == wanted) return mid;\n        if (sorted[mid] < wanted) low = mid + 1;\n"
    "        else high = mid - 1;\n    }}\n    return -1;\n}}\n",
    # an early return with dead code after it
    "int {name}(struct state *s) {{\n    if (s->closed) {{\n        release(s);\n        return 0;\n"
    "        s->closed = 0;\n    }}\n    return flush_state(s);\n}}\n",
    # string building in a loop
    "void {name}(char *out, char **parts, int n) {{\n    out[0] = 0;\n"
    "    for (int i = 0; i < n; i++) strcat(out, parts[i]);\n}}\n",
    # straight-line accessor
    "int {name}(const struct state *s) {{\n    return s->count;\n}}\n",
    "void {name}(struct state *s, int value) {{\n    s->count = value;\n    notify(s);\n}}\n",
]
WEIGHTS = [3, 3, 1, 1, 1, 1, 1, 1, 2, 2]


def write_tree(folder, files=100, functions=50):
    os.makedirs(os.path.join(folder, "src"), exist_ok=True)
    cycle = [shape for shape, weight in zip(SHAPES, WEIGHTS) for _ in range(weight)]
    for f in range(files):
        name = "we<ird & \"odd\" 'name'.c" if f == 0 else "module_%03d.c" % f
        with open(os.path.join(folder, "src", name), "w") as out:
            out.write("#include <string.h>\n\n")
            for i in range(functions):
                shape = cycle[(f * 7 + i) % len(cycle)]
                out.write(shape.format(name="module%d_step_%d" % (f, i)) + "\n")


if __name__ == "__main__":
    write_tree(sys.argv[1], *(int(a) for a in sys.argv[2:4]))
