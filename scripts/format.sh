#!/usr/bin/env bash
# Formats the project's own C and C++ sources as .clang-format says; with
# --check, changes nothing and fails on a file that is not formatted.
# (The analysed samples under examples/, tests/labelled/, tests/data/ and
# fuzz/corpus/ are inputs, and stay as they were written.)
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'include/*.h' 'tests/*.cpp' 'tests/*.h' 'tests/*.c' \
                         'fuzz/*.cpp' 'bench/*.c' |
                     grep -v '^tests/labelled/\|^tests/data/\|^fuzz/corpus/')
if [ "${1:-}" = "--check" ]; then
    clang-format --style=file --dry-run -Werror "${files[@]}"
    echo "format: ${#files[@]} files formatted as .clang-format says"
else
    clang-format --style=file -i "${files[@]}"
fi
