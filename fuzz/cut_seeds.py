#!/usr/bin/env python3
"""Cuts C files into fuzzing seeds at function boundaries.

    fuzz/cut_seeds.py OUT_DIR SOURCE... [--max N] [--size BYTES]

Each seed is one top-level definition with a body (a function, and what
stands before it since the previous one: comments, declarations, macros),
in the fuzz target's input form: a file name line, then the text. Names of
odd and even length alternate, so that both modes get seeds. A SOURCE is a
.c file or a folder searched for them. The seeds are picked by a hash of
their text (the same sources give the same seeds), at most N of them
(default 2000), none larger than BYTES (default 4096).
"""
import argparse
import hashlib
import os
import sys


def definitions(text):
    """The top-level pieces of text that end with a brace block."""
    depth = 0
    start = 0
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == '/' and text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = n if end < 0 else end + 2
            continue
        if c == '/' and text.startswith('//', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
            continue
        if c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        if c == '#' and (i == 0 or text[i - 1] == '\n') and depth == 0:
            end = i
            while True:
                end = text.find('\n', end)
                if end < 0 or text[end - 1] != '\\':
                    break
                end += 1
            i = n if end < 0 else end
            continue
        if c == '{':
            depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0:
                piece = text[start:i + 1]
                if '(' in piece.split('{', 1)[0]:
                    yield piece.strip('\n')
                start = i + 1
            depth = max(depth, 0)
        elif c == ';' and depth == 0:
            pass
        i += 1


def c_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, subfolders, files in os.walk(path):
                subfolders.sort()
                for name in sorted(files):
                    if name.endswith('.c'):
                        yield os.path.join(folder, name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('out')
    parser.add_argument('sources', nargs='+')
    parser.add_argument('--max', type=int, default=2000)
    parser.add_argument('--size', type=int, default=4096)
    args = parser.parse_args()
    picked = []
    for path in c_files(args.sources):
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
        except OSError:
            continue
        for piece in definitions(text):
            if 0 < len(piece) <= args.size:
                key = hashlib.sha1(piece.encode()).hexdigest()
                picked.append((key, piece))
    picked.sort()
    os.makedirs(args.out, exist_ok=True)
    for number, (key, piece) in enumerate(picked[:args.max]):
        name = 'seed.c' if number % 2 == 0 else 'seed_.c'
        with open(os.path.join(args.out, key[:16]), 'w', encoding='utf-8') as f:
            f.write(name + '\n' + piece + '\n')
    print(f'{min(len(picked), args.max)} seeds of {len(picked)} definitions in {args.out}', file=sys.stderr)


if __name__ == '__main__':
    main()
