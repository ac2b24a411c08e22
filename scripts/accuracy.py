#!/usr/bin/env python3
"""Accuracy of the complexity classes on the labelled suite.

Every function of tests/labelled/*.c carries a label on the line before it:
    // expect: O(n log n) | merge sort: two halves, linear merge
The script analyses the suite in the default and in the precise mode and
prints, per class, how many functions each mode puts in the labelled class.

    scripts/accuracy.py [--varnel PATH] [--misses] [--markdown] [--require PERCENT]

With --require the run fails (status 1) when precise mode puts fewer than
PERCENT of the functions in their class, or gets one wrong that the default
mode gets right.
"""
import argparse
import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CLASSES = ["O(1)", "O(log n)", "O(n)", "O(n log n)", "O(n^2)", "O(n^3)", "O(n^k)", "O(2^n)", "O(n!)", "Unknown"]
LABEL = re.compile(r"^\s*//\s*expect:\s*(?P<cls>[^|]+?)\s*\|\s*(?P<why>.*)$")
DEFINITION = re.compile(r"\b(?P<name>[A-Za-z_]\w*)\s*\(")


def labels(path):
    """(name, class, reason) for every labelled definition of the file."""
    lines = path.read_text().splitlines()
    found = []
    for i, line in enumerate(lines):
        m = LABEL.match(line)
        if not m:
            continue
        for following in lines[i + 1:i + 4]:
            head = following.split("(")[0]
            names = re.findall(r"[A-Za-z_]\w*", head)
            if names and "(" in following:
                found.append((names[-1], m.group("cls"), m.group("why")))
                break
    return found


def analyse(varnel, path, precise):
    command = [varnel, "analyze", str(path), "--format", "json"] + (["--precise"] if precise else [])
    out = subprocess.run(command, capture_output=True, text=True, check=False).stdout
    report = json.loads(out)
    classes = {}
    for entry in report["files"]:
        for _, data in entry.items():
            for function in data["functions"]:
                for name, result in function.items():
                    classes.setdefault(name, result.get("complexity", "?"))
    return classes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--varnel", default=str(ROOT / "build" / "varnel"))
    parser.add_argument("--misses", action="store_true", help="list the functions precise mode gets wrong")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    parser.add_argument("--require", type=float, help="least share (percent) precise mode must get right")
    args = parser.parse_args()
    rows = []
    for path in sorted((ROOT / "tests" / "labelled").glob("*.c")):
        default = analyse(args.varnel, path, False)
        precise = analyse(args.varnel, path, True)
        for name, cls, why in labels(path):
            rows.append((path.name, name, cls, why, default.get(name, "missing"), precise.get(name, "missing")))
    if not rows:
        sys.exit("no labelled functions found")
    unknown = sorted({r[2] for r in rows} - set(CLASSES))
    if unknown:
        sys.exit("unknown labels: " + ", ".join(unknown))
    table = []
    for cls in CLASSES:
        mine = [r for r in rows if r[2] == cls]
        if not mine:
            continue
        table.append((cls, len(mine), sum(r[4] == cls for r in mine), sum(r[5] == cls for r in mine)))
    total = len(rows)
    right_default = sum(r[4] == r[2] for r in rows)
    right_precise = sum(r[5] == r[2] for r in rows)
    # Precise mode may say it cannot show a bound (Unknown) where the
    # default mode's guess happens to be right; a wrong class is a
    # regression.
    regressions = [r for r in rows if r[4] == r[2] and r[5] != r[2] and r[5] != "Unknown"]
    abstained = [r for r in rows if r[5] == "Unknown" and r[2] != "Unknown"]
    if args.markdown:
        print("| class | functions | default | precise |")
        print("|---|---:|---:|---:|")
        for cls, n, d, p in table:
            print(f"| {cls} | {n} | {d} ({100 * d / n:.0f} %) | {p} ({100 * p / n:.0f} %) |")
        print(f"| all | {total} | {right_default} ({100 * right_default / total:.0f} %) | "
              f"{right_precise} ({100 * right_precise / total:.0f} %) |")
    else:
        print(f"{'class':<12}{'functions':>10}{'default':>16}{'precise':>16}")
        for cls, n, d, p in table:
            print(f"{cls:<12}{n:>10}{d:>9} ({100 * d / n:3.0f} %){p:>9} ({100 * p / n:3.0f} %)")
        print(f"{'all':<12}{total:>10}{right_default:>9} ({100 * right_default / total:3.0f} %)"
              f"{right_precise:>9} ({100 * right_precise / total:3.0f} %)")
    print(f"\nprecise Unknown where a class is expected: {len(abstained)}")
    print(f"precise wrong where default right: {len(regressions)}")
    if args.misses or args.require is not None:
        for r in rows:
            if r[5] != r[2]:
                print(f"  {r[0]}:{r[1]}: expected {r[2]}, precise {r[5]}, default {r[4]}  ({r[3]})")
    if args.require is not None and (100 * right_precise / total < args.require or regressions):
        sys.exit(f"precise mode below {args.require:g} % or worse than the default somewhere")


if __name__ == "__main__":
    main()
