#!/usr/bin/env python3
"""Benchmark: varnel analyze against a bare tree-sitter parse of the same
inputs (the grammar's parser.c, the runtime's lib/src, a generated 7 MB
folder of small files), varnel at input size N against 2N, the cost of
function names crafted to collide in a hash table, and the wall time of one
job against one per core on the folders (beside it, as many independent
processes on equal shares of a folder, of varnel and of the bare parse:
what the machine itself gives).

For every input, the programs run in turn for several rounds; the CPU time
(user + system) and peak memory of each run, as the kernel accounts for
that child, are compared (CPU time as the median of the ratios within a
round, peaks as the ratio of the medians), and exact instruction counts
are taken with callgrind. Prints one table each; the budget against the
bare parse (built with the same flags) is at most 1.15 times its
instructions in the default mode and 1.5 times in precise mode, and at
most 2.2 between sizes N and 2N. CPU times on a shared machine vary by 20 %
and more from run to run: they are shown as medians of runs made in turn,
with no target."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import collide

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
RUNS = int(os.environ.get("BENCH_RUNS", "9"))
# Instruction counts (valgrind callgrind) are exactly repeatable, unlike
# times on a shared machine; they are taken for the real C inputs.
CALLGRIND = os.environ.get("BENCH_CALLGRIND", "1") != "0"
MAX_NESTING = 512


def run_timed(command):
    """CPU seconds (user + system) and peak KiB of one run, from the kernel's
    account of that child alone (finer than /usr/bin/time's hundredths)."""
    # /usr/bin/time tells the peak (a child of this process would count the
    # interpreter's own pages from before the exec); its account includes
    # that of the program it ran.
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    errors = child.stderr.read()
    child.stderr.close()
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0
    return usage.ru_utime + usage.ru_stime, int(errors.strip().splitlines()[-1])


def wall_seconds(command):
    # The clock of this process, finer than /usr/bin/time's hundredths: the
    # runtime's lib/src takes well under a tenth of a second.
    started = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def wall_seconds_together(commands):
    """Wall time of the commands run at once, until the last one ends."""
    started = time.perf_counter()
    children = [subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                for command in commands]
    for child in children:
        child.wait()
    return time.perf_counter() - started


def equal_shares(folder, count):
    """The C files of folder in count shares of about equal bytes, the
    largest placed first, each on the share with the fewest bytes so far."""
    files = [os.path.join(folder, name) for name in os.listdir(folder) if name.endswith((".c", ".h"))]
    files.sort(key=lambda path: (-os.path.getsize(path), path))
    shares = [[] for _ in range(count)]
    sizes = [0] * count
    for path in files:
        least = sizes.index(min(sizes))
        shares[least].append(path)
        sizes[least] += os.path.getsize(path)
    return [share for share in shares if share]


def small_files(folder, megabytes=7):
    """A folder of many small files in the mix of a real code base, about
    megabytes large."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "html"))
    import generate
    files = max(1, megabytes * 1024 * 1024 // 12000)
    generate.write_tree(folder, files, 50)
    return os.path.join(folder, "src")


def measure_rounds(commands):
    """Each command run once a round, RUNS rounds in turn, so that all of them
    see the same machine: per command the median CPU seconds and peak KiB,
    and beside the first one each other's median ratio to it within a round
    (on this machine the speed of every program drifts from one second to
    the next, and a ratio within a round follows the drift)."""
    samples = [[] for _ in commands]
    for _ in range(RUNS):
        for index, command in enumerate(commands):
            samples[index].append(run_timed(command))
    medians = [(statistics.median(c for c, _ in runs), statistics.median(m for _, m in runs)) for runs in samples]
    ratios = [statistics.median(c / max(b, 1e-9) for (c, _), (b, _) in zip(runs, samples[0])) for runs in samples]
    return medians, ratios


def instructions(command):
    with tempfile.NamedTemporaryFile(suffix=".callgrind") as out:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name] + command,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for line in open(out.name):
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return 0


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


def chain(n):
    """Functions that each loop over a call to the one before: the costs
    are substituted down the whole chain."""
    out = ["int c0(int *a, int n) {\n  int s = 0;\n  for (int i = 0; i < n; i++) s += a[i];\n  return s;\n}\n"]
    for i in range(1, n):
        out.append("int c%d(int *a, int n) {\n  int s = 0;\n  for (int i = 0; i < n; i++) if (a[i] > %d) "
                   "s += c%d(a, n / 2);\n  return s;\n}\n" % (i, i, i - 1))
    return "".join(out)


def same_name(n):
    """n recursive functions and their helpers, all of one name each (as in
    the branches of a preprocessor conditional)."""
    return "".join("void h(int n) { for (int i = 0; i < n; i++) s++; }\n"
                   "int r(int n) { if (n == 0) return 0; h(n); return r(n - 1); }\n" for _ in range(n // 2))


def nested(n):
    """n loops nested around a body of 2,000 calls to a linear-time library
    function."""
    calls = "".join("  strlen(s%d);\n" % (k % 50) for k in range(2000))
    return "void g(int n) {\n" + "for (int i = 0; i < n; i++) {\n" * n + calls + "}\n" * n + "}\n"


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
              ("runtime lib/src", os.path.join(ROOT, "node_modules/tree-sitter/vendor/tree-sitter/lib/src"), None),
              ("7 MB of small files", small_files(os.path.join(work, "small-files")), None)]
    for name, make, n in [("body", body, 200000), ("functions", wide, 50000),
                          ("recursive+helper", recursive, 50000), ("depth limit", deep, 200)]:
        for size in (n, 2 * n):
            path = os.path.join(work, "%s-%d.c" % (name.split()[0].replace("+", "_"), size))
            with open(path, "w") as out:
                out.write(make(size))
            inputs.append(("%s N=%d" % (name, size), path, (name, size)))

    print("%-28s %10s %10s %8s %8s %10s %10s %8s %10s %8s" % ("input", "parse s", "varnel s", "cpu x", "precise",
                                                                 "parse KiB", "varnel KiB", "mem x", "precise KiB",
                                                                 "mem x"))
    timings = {}
    for label, path, key in inputs:
        commands = [[baseline, path]] + [[varnel, "analyze", path, "-j", "1", "-o", os.devnull] + extra
                                         for extra in ([], ["--precise"])]
        medians, ratios = measure_rounds(commands)
        (parse_cpu, parse_rss), (varnel_cpu, varnel_rss), (_, precise_rss) = medians
        if key is not None:
            timings[key] = varnel_cpu
        print("%-28s %10.3f %10.3f %8.3f %8.3f %10d %10d %8.3f %10d %8.3f" % (
            label, parse_cpu, varnel_cpu, ratios[1], ratios[2], parse_rss, varnel_rss, varnel_rss / parse_rss,
            precise_rss, precise_rss / parse_rss))
    if CALLGRIND:
        print()
        print("%-28s %14s %14s %10s %14s %14s %10s" % ("input (instructions)", "N", "2N", "2N/N",
                                                       "--precise N", "2N", "2N/N"))
        for name, make, n in [("body", body, 20000), ("functions", wide, 5000),
                              ("recursive+helper", recursive, 5000), ("depth limit", deep, 20),
                              ("call chain", chain, 5000), ("same-name recursive", same_name, 5000),
                              ("nested loops", nested, 100)]:
            counts = {False: [], True: []}
            for size in (n, 2 * n):
                path = os.path.join(work, "small-%d.c" % size)
                with open(path, "w") as out:
                    out.write(make(size))
                for precise in (False, True):
                    counts[precise].append(instructions([varnel, "analyze", path, "-j", "1", "-o", os.devnull] +
                                                        (["--precise"] if precise else [])))
            d, p = counts[False], counts[True]
            print("%-28s %14d %14d %10.3f %14d %14d %10.3f" % ("%s N=%d" % (name, n), d[0], d[1],
                                                               d[1] / max(d[0], 1), p[0], p[1], p[1] / max(p[0], 1)))
        print()
        print("%-28s %14s %14s %8s %14s %8s" % ("input", "parse instr", "varnel instr", "ratio", "--precise",
                                               "ratio"))
        for label, path, key in inputs[:3]:
            parse = instructions([baseline, path])
            analyze = instructions([varnel, "analyze", path, "-j", "1", "-o", os.devnull])
            precise = instructions([varnel, "analyze", path, "--precise", "-j", "1", "-o", os.devnull])
            print("%-28s %14d %14d %8.3f %14d %8.3f" % (label, parse, analyze, analyze / max(parse, 1), precise,
                                                       precise / max(parse, 1)))
    # Files on every core: wall time of one job against one per core, on the
    # folders; beside it what the machine gives to as many independent
    # processes, each with -j 1 on an equal share of the folder's bytes, and
    # to the bare parse run the same way (against the bare parse of the
    # whole folder): a ceiling that no use of the cores by varnel can pass.
    cores = os.cpu_count() or 1
    print()
    print("%-28s %10s %10s %10s %10s %12s %12s %12s %12s" % ("wall time (least)", "-j 1", "-j %d" % cores,
                                                              "speed-up", "--precise", "per round: x", "--precise",
                                                              "%d processes" % cores, "bare parse"))
    for label, path, key in inputs:
        if not os.path.isdir(path):
            continue
        shares = equal_shares(path, cores)
        apart_commands = [[varnel, "analyze"] + share + ["-j", "1", "-o", os.devnull] for share in shares]
        one_parse = [baseline] + [file for share in shares for file in share]
        parse_commands = [[baseline] + share for share in shares]
        speeds = []
        apart, parse_apart = [], []
        for extra in ([], ["--precise"]):
            ones, manys = [], []
            for _ in range(max(RUNS, 21)):  # in turn, so that all of them see the same machine
                ones.append(wall_seconds([varnel, "analyze", path, "-j", "1", "-o", os.devnull] + extra))
                manys.append(wall_seconds([varnel, "analyze", path, "-j", str(cores), "-o", os.devnull] + extra))
                if not extra:
                    apart.append(ones[-1] / max(wall_seconds_together(apart_commands), 1e-9))
                    parse_apart.append(wall_seconds(one_parse) / max(wall_seconds_together(parse_commands), 1e-9))
            # The least of the runs: on a shared machine interference only
            # ever adds time. Beside them the median of the speed-ups within
            # a round: on a virtual machine one job now and then runs far
            # faster than it usually does.
            speeds.append((min(ones), min(manys),
                           statistics.median(one / max(many, 1e-9) for one, many in zip(ones, manys))))
        (one, many, per_round), (p_one, p_many, p_per_round) = speeds
        print("%-28s %10.3f %10.3f %10.2f %10.2f %12.2f %12.2f %12.2f %12.2f" % (
            label, one, many, one / max(many, 1e-9), p_one / max(p_many, 1e-9), per_round, p_per_round,
            statistics.median(apart), statistics.median(parse_apart)))
    # Precise mode reports every function definition that the raw
    # tree-sitter tree holds (an independent count).
    print()
    print("%-28s %10s %10s %10s" % ("function definitions", "raw tree", "precise", "default"))
    counter = os.path.join(BUILD, "varnel-count-functions")
    for label, path, key in inputs[:2]:
        files = ([os.path.join(path, name) for name in sorted(os.listdir(path)) if name.endswith((".c", ".h"))]
                 if os.path.isdir(path) else [path])
        raw = int(subprocess.run([counter] + files, capture_output=True, text=True).stdout.split()[-1])
        counts = []
        for extra in (["--precise"], []):
            out = subprocess.run([varnel, "analyze", path, "-f", "json"] + extra, capture_output=True,
                                 text=True).stdout
            counts.append(int(out.split('"total_functions": ')[1].split(",")[0]))
        print("%-28s %10d %10d %10d%s" % (label, raw, counts[0], counts[1], "" if counts[0] == raw else "  MISSING"))
    # Names that all collide in a power-of-two hash table keyed by FNV-1a:
    # the call graph pass's lookups must not care.
    print()
    print("%-28s %14s %14s %10s" % ("colliding names", "2^14", "2^16", "growth"))
    costs = []
    for bits in (14, 16):
        path = os.path.join(work, "colliding-%d.c" % bits)
        with open(path, "w") as out:
            out.write(collide.source(collide.colliding_names(1 << bits)))
        if CALLGRIND:
            costs.append(instructions([varnel, "analyze", path, "-j", "1", "-o", os.devnull]))
        else:
            costs.append(statistics.median(run_timed([varnel, "analyze", path, "-o", os.devnull])[0]
                                           for _ in range(3)))
    print("%-28s %14s %14s %10.3f  (target: at most 4.4)" % (
        "instructions" if CALLGRIND else "CPU seconds", costs[0], costs[1], costs[1] / max(costs[0], 1e-9)))
    print()
    print("%-28s %10s" % ("input", "2N/N time"))
    for (name, size), cpu in sorted(timings.items()):
        double = timings.get((name, 2 * size))
        if double is not None:
            print("%-28s %10.3f" % (name, double / max(cpu, 1e-9)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
