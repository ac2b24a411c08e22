#!/usr/bin/env python3
"""Scores a varnel binary on the held-out functions of labels.tsv, in both
modes (the files of one source package in one run): how many land in their
labelled class, how many of those labelled
below O(n^2) it rates O(n^2) or worse (false alarms), and the wrong answers
by class. The sources come from Debian's source packages (glibc-source,
binutils-source: /usr/src), extracted into a temporary folder.

    python3 bench/heldout/score.py [--varnel build/varnel] [--misses]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RANK = ["O(1)", "O(log n)", "O(n)", "O(n log n)", "O(n^2)", "O(n^3)", "O(n^k)", "O(2^n)", "O(n!)", "Unknown"]


def labels():
    with open(os.path.join(HERE, "labels.tsv")) as table:
        for line in table:
            if line.startswith("#") or not line.strip():
                continue
            tarball, path, function, cls, reason = line.rstrip("\n").split("\t")
            yield tarball, path, function, cls, reason


def classes_of(varnel, paths, precise):
    """The class of every function of the files at paths, analysed in one
    run (so that precise mode follows calls between them), by path."""
    out = subprocess.run([varnel, "analyze"] + paths + ["-f", "json"] + (["--precise"] if precise else []),
                         capture_output=True, text=True).stdout
    found = {}
    for file in json.loads(out)["files"]:
        for path, functions in file.items():
            for entry in functions["functions"]:
                for name, record in entry.items():
                    found.setdefault((path, name), (record.get("complexity", "Unknown"), record.get("confidence", 0)))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--varnel", default=os.path.join(HERE, "..", "..", "build", "varnel"))
    parser.add_argument("--misses", action="store_true")
    args = parser.parse_args()
    rows = list(labels())
    with tempfile.TemporaryDirectory() as work:
        for tarball in sorted({row[0] for row in rows}):
            members = sorted({row[1] for row in rows if row[0] == tarball})
            subprocess.run(["tar", "xf", os.path.join("/usr/src", tarball), "-C", work] + members, check=True)
        for precise in (False, True):
            right = wrong = alarms = below = 0
            misses = []
            found = {}
            for tarball in sorted({row[0] for row in rows}):
                paths = sorted({os.path.join(work, row[1]) for row in rows if row[0] == tarball})
                found.update(classes_of(args.varnel, paths, precise))
            by_confidence = {}
            for _, path, function, cls, reason in rows:
                got, confidence = found.get((os.path.join(work, path), function), ("missing", 0))
                if got != "missing":
                    level = by_confidence.setdefault(confidence, [0, 0])
                    level[0] += 1
                    level[1] += got == cls
                if got == cls:
                    right += 1
                else:
                    wrong += 1
                    misses.append("  %s:%s labelled %s, rated %s (%s)" % (path, function, cls, got, reason))
                if RANK.index(cls) < RANK.index("O(n^2)"):
                    below += 1
                    if got in RANK and RANK.index("O(n^2)") <= RANK.index(got) < RANK.index("Unknown"):
                        alarms += 1
            print("%-8s %d of %d right (%.1f %%); false alarms (below O(n^2) rated O(n^2) or worse): %d of %d" % (
                "precise" if precise else "default", right, len(rows), 100.0 * right / len(rows), alarms, below))
            print("  by confidence: " + ", ".join("%.2f: %d of %d right" % (c, r, n)
                                                for c, (n, r) in sorted(by_confidence.items(), reverse=True)))
            if args.misses:
                print("\n".join(misses))
    return 0


if __name__ == "__main__":
    sys.exit(main())
