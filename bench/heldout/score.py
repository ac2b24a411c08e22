#!/usr/bin/env python3
"""Scores a varnel binary on the held-out functions of labels.tsv and
labels-2.tsv (each table, and all together), in both
modes (the files of one source package in one run): how many land in their
labelled class, how many of those labelled
below O(n^2) it rates O(n^2) or worse (false alarms), and the wrong answers
by class. The sources come from Debian's source packages (glibc-source,
binutils-source: /usr/src), extracted into a temporary folder.

    python3 bench/heldout/score.py [--varnel build/varnel] [--misses] [--labels labels-2.tsv]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RANK = ["O(1)", "O(log n)", "O(n)", "O(n log n)", "O(n^2)", "O(n^3)", "O(n^k)", "O(2^n)", "O(n!)", "Unknown"]


def labels(names):
    for name in names:
        with open(os.path.join(HERE, name)) as table:
            for line in table:
                if line.startswith("#") or not line.strip():
                    continue
                tarball, path, function, cls, reason = line.rstrip("\n").split("\t")
                yield name, tarball, path, function, cls, reason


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


def report(mode, name, outcomes):
    right = alarms = below = 0
    by_confidence = {}
    for got, confidence, cls in outcomes:
        if got != "missing":
            level = by_confidence.setdefault(confidence, [0, 0])
            level[0] += 1
            level[1] += got == cls
        right += got == cls
        if RANK.index(cls) < RANK.index("O(n^2)"):
            below += 1
            if got in RANK and RANK.index("O(n^2)") <= RANK.index(got) < RANK.index("Unknown"):
                alarms += 1
    print("%-8s %-14s %d of %d right (%.1f %%); false alarms (below O(n^2) rated O(n^2) or worse): %d of %d" % (
        mode, name, right, len(outcomes), 100.0 * right / max(len(outcomes), 1), alarms, below))
    print("  by confidence: " + ", ".join("%.2f: %d of %d right" % (c, r, n)
                                        for c, (n, r) in sorted(by_confidence.items(), reverse=True)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--varnel", default=os.path.join(HERE, "..", "..", "build", "varnel"))
    parser.add_argument("--misses", action="store_true")
    parser.add_argument("--labels", action="append",
                        help="a table of labels (default: every labels*.tsv here, each scored and all together)")
    args = parser.parse_args()
    names = args.labels or sorted(n for n in os.listdir(HERE) if n.startswith("labels") and n.endswith(".tsv"))
    rows = [row[1:] for row in labels(names)]
    batches = [row[0] for row in labels(names)]
    with tempfile.TemporaryDirectory() as work:
        for tarball in sorted({row[0] for row in rows}):
            members = sorted({row[1] for row in rows if row[0] == tarball})
            subprocess.run(["tar", "xf", os.path.join("/usr/src", tarball), "-C", work] + members, check=True)
        for precise in (False, True):
            misses = []
            found = {}
            for tarball in sorted({row[0] for row in rows}):
                paths = sorted({os.path.join(work, row[1]) for row in rows if row[0] == tarball})
                found.update(classes_of(args.varnel, paths, precise))
            outcomes = []
            for _, path, function, cls, reason in rows:
                got, confidence = found.get((os.path.join(work, path), function), ("missing", 0))
                outcomes.append((got, confidence, cls))
                if got != cls:
                    misses.append("  %s:%s labelled %s, rated %s (%s)" % (path, function, cls, got, reason))
            mode = "precise" if precise else "default"
            groups = [(name, [o for o, b in zip(outcomes, batches) if b == name]) for name in names]
            if len(names) > 1:
                groups.append(("all", outcomes))
            for name, group in groups:
                report(mode, name, group)
            if args.misses:
                print("\n".join(misses))
    return 0


if __name__ == "__main__":
    sys.exit(main())
