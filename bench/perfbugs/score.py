#!/usr/bin/env python3
"""Scores a varnel binary on the reconstructed performance fixes: for each
case, the class of the function before and after the fix, whether the
before-version is rated O(n^2) or worse, whether the after-version is rated
lower, and whether the regression gate reports the function as got worse
when the after-version is the baseline.

    python3 bench/perfbugs/score.py [--varnel build/varnel] [--precise]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RANK = ["O(1)", "O(log n)", "O(n)", "O(n log n)", "O(n^2)", "O(n^3)", "O(n^k)", "O(2^n)", "O(n!)", "Unknown"]


def classes(varnel, folder, extra, out):
    subprocess.run([varnel, "analyze", folder, "-f", "json", "-o", out] + extra,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = {}
    for entry in json.load(open(out))["files"]:
        for path, report in entry.items():
            case = os.path.splitext(os.path.basename(path))[0]
            for function in report["functions"]:
                for name, body in function.items():
                    if name == case:
                        found[case] = body["complexity"]
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--varnel", default=os.path.join(HERE, "..", "..", "build", "varnel"))
    parser.add_argument("--precise", action="store_true")
    args = parser.parse_args()
    extra = ["--precise"] if args.precise else []
    cases = sorted(os.path.splitext(name)[0] for name in os.listdir(os.path.join(HERE, "before")))
    work = tempfile.mkdtemp(prefix="varnel-perfbugs-")
    try:
        # One folder holds each version in turn, so that paths match.
        tree = os.path.join(work, "cases")
        shutil.copytree(os.path.join(HERE, "after"), tree)
        after = classes(args.varnel, tree, extra, os.path.join(work, "after.json"))
        shutil.rmtree(tree)
        shutil.copytree(os.path.join(HERE, "before"), tree)
        before = classes(args.varnel, tree, extra, os.path.join(work, "before.json"))
        run = subprocess.run([args.varnel, "analyze", tree, "--baseline", os.path.join(work, "after.json"),
                              "--color", "never"] + extra, capture_output=True, text=True)
        gate = run.stdout + run.stderr
    finally:
        shutil.rmtree(work)
    high = lower = reported = worse = 0
    for case in cases:
        b, a = before.get(case, "?"), after.get(case, "?")
        rb = RANK.index(b) if b in RANK else -1
        ra = RANK.index(a) if a in RANK else -1
        is_high = b != "Unknown" and rb >= 4
        is_lower = a != "Unknown" and b != "Unknown" and ra < rb
        is_reported = ("'%s' " % case) in gate and "[regression]" in gate
        high += is_high
        lower += is_lower
        worse += a != "Unknown" and b != "Unknown" and ra > rb
        print("%-10s before %-10s after %-10s %s%s" % (case, b, a, "high " if is_high else "", "fixed" if is_lower else ""))
        reported += is_reported
    print("%s: %d of %d before-versions O(n^2) or worse, %d of %d fixes shown (after lower), the gate reports %d, "
          "%d after-versions rated higher" % ("precise" if args.precise else "default", high, len(cases), lower,
                                              len(cases), reported, worse))


if __name__ == "__main__":
    sys.exit(main())
