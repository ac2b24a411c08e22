#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds a C program against
# it twice: with pkg-config, and as a CMake project with find_package.
#   scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
# pkg-config: the one-line compile and link command of the README.
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
cc tests/install/consumer.c $(pkg-config --cflags --libs varnel) -o "$work/with-pkg-config"
[ "$("$work/with-pkg-config")" = "O(n)" ]
# CMake: find_package(varnel) and the imported target.
cmake -S tests/install -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/consumer" > /dev/null
[ "$("$work/consumer/consumer")" = "O(n)" ]
# The bundled tree-sitter libraries carry names of our own.
[ -f "$work/prefix/lib/libvarnel-tree-sitter.a" ] && [ ! -e "$work/prefix/lib/libtree-sitter.a" ]
echo "check-install: pkg-config and find_package both build and run"
