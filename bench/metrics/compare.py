#!/usr/bin/env python3
"""Compares varnel's --metrics with the peers installed from Debian, on the
C files of a folder: cyclomatic complexity (traditional) and the
non-comment line count against pmccabe -c, cognitive complexity against
clang-tidy's readability-function-cognitive-complexity (threshold 0).
Functions are matched by file, name and first line. Prints the shares that
agree and, with --misses, the functions that differ.

    python3 bench/metrics/compare.py FOLDER [--varnel build/varnel] [--misses] [-I DIR ...] [-D NAME ...] [--tidy-cache FILE]

clang-tidy takes minutes on a large folder: with --tidy-cache its findings
are kept in FILE and read from there on the next run.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys


def varnel_metrics(varnel, files):
    out = subprocess.run([varnel, "analyze", *files, "--metrics", "-f", "json", "--fail-on", "never", "-j", "2"],
                         capture_output=True, text=True).stdout
    found = {}
    for entry in json.loads(out)["files"]:
        for path, data in entry.items():
            for fn in data["functions"]:
                for name, record in fn.items():
                    if "ccn" in record:
                        found[(os.path.abspath(path), name, record["lineno"])] = record
    return found


def pmccabe(files):
    found = {}
    out = subprocess.run(["pmccabe", "-c", *files], capture_output=True, text=True).stdout
    for line in out.splitlines():
        m = re.match(r"(\d+)\t(\d+)\t(\d+)\t(\d+)\t(\d+)\t(.*)\((\d+)\): (.*)$", line)
        if m:
            found[(os.path.abspath(m.group(6)), m.group(8), int(m.group(7)))] = (int(m.group(2)), int(m.group(5)))
    return found


def clang_tidy(files, includes, defines=()):
    """Cognitive complexity by file, name and line, from the files clang
    parses without an error (a missing header or type leaves it counting a
    body it could not read), and how many files were left out."""
    found = {}
    left_out = 0
    config = "{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: 0}]}"
    for path in files:
        args = ["clang-tidy", path, "-checks=-*,readability-function-cognitive-complexity", "-config=" + config,
                "--", "-w"] + ["-I" + i for i in includes] + ["-D" + d for d in defines]
        run = subprocess.run(args, capture_output=True, text=True)
        out = run.stdout
        if re.search(r": error: ", out + run.stderr):
            left_out += 1
            continue
        for line in out.splitlines():
            m = re.match(r"(.*):(\d+):\d+: warning: function '(.*)' has cognitive complexity of (\d+)", line)
            if m:
                found[(os.path.abspath(m.group(1)), m.group(3), int(m.group(2)))] = int(m.group(4))
    return found, left_out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--varnel", default="build/varnel")
    parser.add_argument("--misses", action="store_true")
    parser.add_argument("-I", dest="includes", action="append", default=[])
    parser.add_argument("-D", dest="defines", action="append", default=[])
    parser.add_argument("--tidy-cache")
    args = parser.parse_args()
    files = sorted(glob.glob(os.path.join(args.folder, "*.c")))
    ours = varnel_metrics(args.varnel, files)
    # Our key is the function's first line; the peers give the name's line.
    by_name = {}
    for (path, name, line), record in ours.items():
        by_name.setdefault((path, name), []).append((line, record))

    def match(path, name, line):
        candidates = by_name.get((path, name), [])
        best = [r for l, r in candidates if l <= line and line - l <= 3]
        return best[0] if len(best) == 1 else None

    peers = pmccabe(files)
    ccn = nloc = both = 0
    for (path, name, line), (traditional, lines) in peers.items():
        record = match(path, name, line)
        if record is None:
            continue
        both += 1
        ccn += record["ccn"] == str(traditional)
        nloc += record["nloc"] == str(lines)
        if args.misses and (record["ccn"] != str(traditional) or record["nloc"] != str(lines)):
            print(f"  pmccabe {path}:{line} {name}: ccn {record['ccn']} vs {traditional}, nloc {record['nloc']} vs {lines}")
    print(f"pmccabe: {both} functions both see; CCN equal {ccn} ({100.0 * ccn / max(both, 1):.1f} %), "
          f"NLOC equal {nloc} ({100.0 * nloc / max(both, 1):.1f} %)")
    if args.tidy_cache and os.path.exists(args.tidy_cache):
        with open(args.tidy_cache) as cache:
            kept = json.load(cache)
        tidy = {(p, n, l): v for p, n, l, v in kept["found"]}
        left_out = kept["left_out"]
    else:
        tidy, left_out = clang_tidy(files, args.includes, args.defines)
        if args.tidy_cache:
            with open(args.tidy_cache, "w") as cache:
                json.dump({"found": [[p, n, l, v] for (p, n, l), v in tidy.items()], "left_out": left_out}, cache)
    cog = seen = 0
    for (path, name, line), value in tidy.items():
        record = match(path, name, line)
        if record is None:
            continue
        seen += 1
        cog += record["cognitive"] == str(value)
        if args.misses and record["cognitive"] != str(value):
            print(f"  clang-tidy {path}:{line} {name}: cognitive {record['cognitive']} vs {value}")
    print(f"clang-tidy: {seen} functions both see in the {len(files) - left_out} files it parses without an error "
          f"({left_out} left out); cognitive equal {cog} ({100.0 * cog / max(seen, 1):.1f} %)")


if __name__ == "__main__":
    sys.exit(main())
