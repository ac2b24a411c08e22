#!/usr/bin/env python3
"""Benchmark: varnel analyze against a bare tree-sitter parse of the same
inputs, and varnel at input size N against 2N.

For every input, each program runs several times under /usr/bin/time; the
median CPU time (user + system) and peak memory are compared. Prints one
table; the targets are a CPU ratio of at most 1.15 and a memory ratio of at
most 1.3 against the bare parse on real C, and at most 2.2 between sizes N
and 2N."""

import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
MAX_NESTING = 512


def measure(command):
    """Median CPU seconds and median peak KiB of RUNS runs of command."""
    cpu, rss = [], []
    for _ in range(RUNS):
        result = subprocess.run(["/usr/bin/time", "-f", "%U %S %M"] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        user, system, peak = result.stderr.strip().splitlines()[-1].split()
        cpu.append(float(user) + float(system))
        rss.append(int(peak))
    return statistics.median(cpu), statistics.median(rss)


def wide(n):
    return "".join("int f%d(int *a, int n) {\n  int s = 0;\n  for (int i = 0; i < n; i++) s += a[i];\n"
                   "  return s;\n}\n" % i for i in range(n))


def body(n):
    lines = ["void big(int *a, int n) {"]
    lines += ["  a[%d] = a[%d] + n;" % (i % 97, (i * 7) % 97) for i in range(n)]
    return "\n".join(lines) + "\n}\n"


def recursive(n):
    return "".join("void h%d(int n) { for (int i = 0; i < n; i++) s++; }\n"
                   "int r%d(int n) { if (n == 0) return 0; h%d(n); return r%d(n - 1); }\n" % (i, i, i, i)
                   for i in range(n // 2))


def deep(n):
    # n functions, each nested to the conversion's depth limit.
    depth = MAX_NESTING // 2
    one = "void d(int n) " + "{ while (n) " * depth + "{ n--; }" + " }" * depth + "\n"
    return one * n


def main():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVARNEL_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD], check=True, stdout=subprocess.DEVNULL)
    varnel = os.path.join(BUILD, "varnel")
    baseline = os.path.join(BUILD, "varnel-parse-baseline")

    work = tempfile.mkdtemp(prefix="varnel-bench-")
    inputs = [("grammar parser.c", os.path.join(ROOT, "node_modules/tree-sitter-c/src/parser.c"), None),
              ("runtime lib/src", os.path.join(ROOT, "node_modules/tree-sitter/vendor/tree-sitter/lib/src"), None)]
    for name, make, n in [("body", body, 200000), ("functions", wide, 50000),
                          ("recursive+helper", recursive, 50000), ("depth limit", deep, 200)]:
        for size in (n, 2 * n):
            path = os.path.join(work, "%s-%d.c" % (name.split()[0].replace("+", "_"), size))
            with open(path, "w") as out:
                out.write(make(size))
            inputs.append(("%s N=%d" % (name, size), path, (name, size)))

    print("%-28s %10s %10s %8s %10s %10s %8s" % ("input", "parse s", "varnel s", "cpu x", "parse KiB",
                                                  "varnel KiB", "mem x"))
    timings = {}
    for label, path, key in inputs:
        parse_cpu, parse_rss = measure([baseline, path])
        varnel_cpu, varnel_rss = measure([varnel, "analyze", path, "-o", os.devnull])
        if key is not None:
            timings[key] = varnel_cpu
        print("%-28s %10.3f %10.3f %8.3f %10d %10d %8.3f" % (
            label, parse_cpu, varnel_cpu, varnel_cpu / max(parse_cpu, 1e-9), parse_rss, varnel_rss,
            varnel_rss / parse_rss))
    print()
    print("%-28s %10s" % ("input", "2N/N time"))
    for (name, size), cpu in sorted(timings.items()):
        double = timings.get((name, 2 * size))
        if double is not None:
            print("%-28s %10.3f" % (name, double / max(cpu, 1e-9)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
