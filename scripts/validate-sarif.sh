#!/usr/bin/env bash
# Validates SARIF logs of a build with the SARIF multitool (a pinned npm
# development dependency), with its own rules and GitHub's (code scanning's
# ingestion rules): the logs of the examples and of the tree-sitter runtime,
# in both modes, must validate with no error and no warning, apart from
# SARIF2005 (no informationUri: a build names one only when told an address
# its readers can open).
#   scripts/validate-sarif.sh [VARNEL_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
varnel="${1:-build/varnel}"
tool=node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
if [ ! -x "$tool" ]; then
    echo "validate-sarif: $tool is missing or not executable (run scripts/install-deps.sh)" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runtime=node_modules/tree-sitter/vendor/tree-sitter/lib/src
# Status 1 only says that a function is critical.
"$varnel" analyze examples -f sarif -o "$work/examples.sarif" > /dev/null || [ $? -eq 1 ]
"$varnel" analyze examples --precise -f sarif -o "$work/examples-precise.sarif" > /dev/null || [ $? -eq 1 ]
"$varnel" analyze -r "$runtime" -f sarif -o "$work/runtime.sarif" > /dev/null || [ $? -eq 1 ]
"$varnel" analyze -r "$runtime" --precise -f sarif -o "$work/runtime-precise.sarif" > /dev/null || [ $? -eq 1 ]
failed=0
for log in "$work"/*.sarif; do
    # The tool runs without ICU, which a fresh machine may lack.
    out="$(DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 "$tool" validate --rule-kind "Sarif;Gh" "$log" 2>&1)" || true
    if grep -E ": (error|warning) " <<< "$out" | grep -v ": warning SARIF2005: "; then
        echo "validate-sarif: $(basename "$log") does not validate:" >&2
        echo "$out" >&2
        failed=1
    elif ! grep -q "Analysis completed successfully" <<< "$out"; then
        echo "validate-sarif: $(basename "$log") does not validate:" >&2
        echo "$out" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "validate-sarif: every log validates"
exit "$failed"
