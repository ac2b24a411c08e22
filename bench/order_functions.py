#!/usr/bin/env python3
"""Writes the order the command line's functions are linked in
(cmake/function-order.txt), from what typical runs execute.

The program is profiled with callgrind on the benchmark's inputs: first the
default mode with the terminal report (one job and two), then precise mode,
then the other formats. The functions each group executes, and the earlier
groups did not, follow: those executed by more of the group's runs first,
and among those the ones with the most instructions. Linked in
that order, the code a run needs sits on few pages and the rest of the
program is not mapped in. A function missing from the list (new or renamed
since) still links, after the listed ones; run this again after large
changes.

Usage: bench/order_functions.py [BUILD]   (default: build-bench)"""

import collections
import os
import re
import subprocess
import sys
import tempfile

import run

ROOT = run.ROOT
OUTPUT = os.path.join(ROOT, "cmake", "function-order.txt")
STARTUP = ["_start", "deregister_tm_clones", "register_tm_clones", "__do_global_dtors_aux", "frame_dummy"]
ENTRY = re.compile(r"^(c?)(ob|fn)=\((\d+)\)(?: (.*))?$")


def executed(profile, program):
    """Instructions per (mangled) function of program in a callgrind profile,
    its own cost only."""
    costs = collections.Counter()
    names = {"ob": {}, "fn": {}}
    obj = function = None
    after_call = False
    with open(profile) as lines:
        for line in lines:
            line = line.rstrip("\n")
            entry = ENTRY.match(line)
            if entry:
                called, kind, key, name = entry.groups()
                if name is not None:
                    names[kind][key] = name
                if not called:
                    if kind == "ob":
                        obj = names["ob"].get(key)
                    else:
                        function = names["fn"].get(key)
                continue
            if line.startswith("calls="):
                # The next cost line is the call's, not the function's own.
                after_call = True
                continue
            if not line or not (line[0].isdigit() or line[0] in "+-*"):
                continue
            if after_call:
                after_call = False
                continue
            parts = line.split()
            if len(parts) >= 2 and obj == program and function:
                # Recursion levels are told apart as name'2, name'3.
                costs[re.sub(r"'\d+$", "", function)] += int(parts[1])
    return costs


def profile(program, command):
    with tempfile.NamedTemporaryFile(suffix=".out") as out:
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out.name,
                        program] + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return executed(out.name, program)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else run.BUILD
    program = os.path.realpath(os.path.join(build, "varnel"))
    with tempfile.TemporaryDirectory() as scratch:
        folder = run.small_files(scratch, 2)
        inputs = [os.path.join(ROOT, "node_modules", "tree-sitter-c", "src", "parser.c"),
                  os.path.join(ROOT, "node_modules", "tree-sitter", "vendor", "tree-sitter", "lib", "src"), folder,
                  os.path.join(ROOT, "examples"), os.path.join(ROOT, "tests", "labelled")]
        groups = [
            [["-j", "1"], ["-j", "2"]],
            [["--precise", "-j", "1"], ["--precise", "-j", "2"]],
            [["-f", form, "-j", "1"] + mode for form in ("json", "gcc", "sarif", "html", "html-full")
             for mode in ([], ["--precise"])],
        ]
        # The C runtime's start-up and exit code runs in every run, but the
        # profile names it by address only; it goes first with the rest of
        # what every run executes.
        order = list(STARTUP)
        listed = set(order)
        for group in groups:
            costs = collections.Counter()
            runs = collections.Counter()
            for options in group:
                for path in inputs:
                    executed_here = profile(program, ["analyze", path, "-o", os.devnull] + options)
                    costs.update(executed_here)
                    runs.update(executed_here.keys())
            # What every run of the group executes first, then what fewer
            # runs do; the most instructions first among equals.
            for name in sorted(costs, key=lambda name: (-runs[name], -costs[name], name)):
                if name not in listed and not name.startswith("0x") and not name.startswith("("):
                    listed.add(name)
                    order.append(name)
    with open(OUTPUT, "w") as out:
        out.write("\n".join(order) + "\n")
    print("%d functions written to %s" % (len(order), os.path.relpath(OUTPUT, ROOT)))


if __name__ == "__main__":
    main()
