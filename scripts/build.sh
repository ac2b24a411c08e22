#!/usr/bin/env bash
# Configures and builds Varnel with its tests into build/ (or the folder
# given as the first argument; further arguments go to CMake).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" -G Ninja -DVARNEL_WERROR=ON "$@" > /dev/null
cmake --build "$dir"
