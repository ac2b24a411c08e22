#!/usr/bin/env bash
# Runs two builds of varnel over the same inputs in every format and shows
# where their reports differ (timestamps and timings are masked).
#   scripts/compare-output.sh OLD_BINARY NEW_BINARY [extra varnel options] -- INPUT...
# Without inputs: the examples, the test fixture, the grammar's src/parser.c
# and the runtime's lib/src.
set -uo pipefail
cd "$(dirname "$0")/.."
old="$1"; new="$2"; shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
inputs=("$@")
if [ "${#inputs[@]}" -eq 0 ]; then
    inputs=(examples tests/data/fixture.c node_modules/tree-sitter-c/src/parser.c
            node_modules/tree-sitter/vendor/tree-sitter/lib/src)
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mask() {
    sed -E -e 's/(Analysis time +: )[0-9.]+ ms/\1T ms/' \
        -e 's/("timestamp": )"[^"]*"/\1"T"/' -e 's/("analysis_duration_ms": )[0-9.]+/\1T/' \
        -e 's/(Generated: )[^|]*\|/\1T |/' -e 's/(\| Time: )[0-9.]+ ms/\1T ms/'
}
differ=0
for input in "${inputs[@]}"; do
    for format in "terminal" "terminal -v" "terminal --color never --min-severity warning" "json" "gcc" "sarif" "html"; do
        for side in old new; do
            bin="$old"; [ "$side" = new ] && bin="$new"
            # shellcheck disable=SC2086
            rm -f "$work/report"
            "$bin" analyze "$input" -f $format -o "$work/report" "${options[@]}" > "$work/$side.stdout" 2>&1
            echo "status $?" >> "$work/$side.stdout"
            mask < "$work/report" > "$work/$side.masked" 2>/dev/null || : > "$work/$side.masked"
            if [ "$format" != html ]; then
                "$bin" analyze "$input" -f $format "${options[@]}" 2>&1 | mask >> "$work/$side.masked"
            fi
        done
        if ! cmp -s "$work/old.masked" "$work/new.masked" || ! cmp -s "$work/old.stdout" "$work/new.stdout"; then
            differ=1
            echo "=== $input ($format) differs"
            diff "$work/old.masked" "$work/new.masked" | head -${DIFF_LINES:-20}
            diff "$work/old.stdout" "$work/new.stdout" | head -5
        fi
    done
done
[ "$differ" -eq 0 ] && echo "identical on ${#inputs[@]} inputs"
exit "$differ"
