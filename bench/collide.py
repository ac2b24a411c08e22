#!/usr/bin/env python3
"""Function names that all fall into one slot of a hash table keyed by
FNV-1a (32-bit basis and prime, carried in 64 bits) with a power-of-two
capacity: the low BITS bits of their hashes are equal.

The low bits of an FNV-1a state depend only on the low bits of the state
before and of the byte, and one step is a bijection on them. So for a
fixed prefix every three-letter tail Y has exactly one middle state that
leads to the target, and a middle X whose state is one of those gives a
name prefix+X+Y in the slot (meet in the middle)."""

import itertools
import sys

BASIS = 0x811C9DC5
PRIME = 0x01000193
LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"


def step(state, byte, mask):
    return ((state ^ byte) * PRIME) & mask


def colliding_names(count, bits=17, target=0):
    mask = (1 << bits) - 1
    inverse = pow(PRIME, -1, 1 << bits)
    tails = list("".join(t) for t in itertools.product(LETTERS, repeat=3))
    # The middle state each tail needs, walking the tail backwards.
    needed = {}
    for tail in tails:
        state = target
        for char in reversed(tail):
            state = ((state * inverse) & mask) ^ ord(char)
        needed.setdefault(state, []).append(tail)
    names = []
    for prefix_number in itertools.count():
        prefix = "f%d_" % prefix_number
        start = BASIS & mask
        for char in prefix:
            start = step(start, ord(char), mask)
        for middle in tails:
            state = start
            for char in middle:
                state = step(state, ord(char), mask)
            for tail in needed.get(state, ()):
                names.append(prefix + middle + tail)
                if len(names) == count:
                    return names


def fnv_low_bits(name, bits):
    state = BASIS
    for char in name.encode():
        state = ((state ^ char) * PRIME) & 0xFFFFFFFFFFFFFFFF
    return state & ((1 << bits) - 1)


def source(names):
    """One recursive function per name, each calling the next as a helper,
    so that the call graph pass looks every name up."""
    lines = []
    for i, name in enumerate(names):
        helper = names[(i + 1) % len(names)]
        lines.append("int %s(int n) { if (n == 0) return 0; %s(n); return %s(n - 1); }" % (name, helper, name))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1 << 14
    sys.stdout.write(source(colliding_names(count)))
