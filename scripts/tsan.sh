#!/usr/bin/env bash
# Builds everything with ThreadSanitizer and runs what analyses files on
# several threads: the tests that compare one job with several, and real
# trees in both modes. Any report of a data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build-tsan -DVARNEL_TSAN=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
export TSAN_OPTIONS=halt_on_error=1:exitcode=66
ctest --test-dir build-tsan --output-on-failure -R 'Parallel|ReportStream'
runtime=node_modules/tree-sitter/vendor/tree-sitter/lib/src
for mode in "" --precise; do
    # shellcheck disable=SC2086
    status=0
    build-tsan/varnel analyze "$runtime" examples tests/labelled -j 4 -f json -o /dev/null $mode > /dev/null || status=$?
    if [ "$status" -gt 1 ]; then
        echo "ThreadSanitizer run failed ($status) ${mode:-default}" >&2
        exit 1
    fi
done
echo "ThreadSanitizer: no data race"
