#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Varnel: the
# Debian packages below and the pinned tree-sitter sources (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."

# Commands and the Debian packages that provide them.
commands=(cmake:cmake ninja:ninja-build g++:g++ clang++:clang npm:npm python3:python3 valgrind:valgrind
          /usr/bin/time:time pkg-config:pkg-config clang-format:clang-format git:git pre-commit:pre-commit)
# Libraries, found by package name.
libraries=(libgtest-dev libclang-rt-14-dev python3-html5lib)
missing=()
for entry in "${commands[@]}"; do
    command -v "${entry%%:*}" > /dev/null 2>&1 || missing+=("${entry##*:}")
done
for package in "${libraries[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

if [ ! -f node_modules/tree-sitter/vendor/tree-sitter/lib/src/lib.c ] ||
   [ ! -f node_modules/tree-sitter-c/src/parser.c ] ||
   [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --ignore-scripts --no-audit --no-fund
fi
# The SARIF multitool ships its program without the mode its install script
# (not run) would set.
multitool=node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
if [ -f "$multitool" ] && [ ! -x "$multitool" ]; then chmod +x "$multitool"; fi
