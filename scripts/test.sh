#!/usr/bin/env bash
# Builds (when needed) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh > /dev/null
scripts/build.sh build -DVARNEL_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"
