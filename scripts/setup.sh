#!/usr/bin/env bash
# Quick start: installs the dependencies, builds the tool (not the test
# suite, which scripts/test.sh builds), and analyses the bundled examples.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DVARNEL_BUILD_TESTS=OFF
echo
echo "$ build/varnel analyze examples --verbose"
# The examples hold critical functions on purpose, so the analyzer exits 1.
build/varnel analyze examples --verbose || [ $? -eq 1 ]
