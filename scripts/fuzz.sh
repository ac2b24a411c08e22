#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each of them, starting from the
# seeds: fuzz/corpus and, with --seeds, a folder of seeds cut from real code
# (fuzz/cut_seeds.py) for the analysis target; reports and argument lists
# made here for the others.
#
#   scripts/fuzz.sh [SECONDS] [--seeds DIR] [--workers N] [--summary FILE]
#
# The analysis target (C text through both modes and every format) gets
# SECONDS (default 60); the baseline, path-list, option, writer and
# partial-results targets a quarter of it each. With --workers N, N processes fuzz each target at
# once on a shared corpus. A crash, leak or sanitizer report fails the run;
# the input that caused it is left in build-fuzz/. The executions and
# coverage of each target are printed at the end (and written to FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
seeds=""
workers=1
summary=""
while [ $# -gt 0 ]; do
    case $1 in
        --seeds) seeds=$2; shift 2 ;;
        --workers) workers=$2; shift 2 ;;
        --summary) summary=$2; shift 2 ;;
        *) seconds=$1; shift ;;
    esac
done
targets=(varnel-fuzz varnel-fuzz-baseline varnel-fuzz-path-list varnel-fuzz-options varnel-fuzz-writers
         varnel-fuzz-partial)
cmake -S . -B build-fuzz -G Ninja -DVARNEL_FUZZ=ON -DVARNEL_BUILD_TESTS=OFF -DVARNEL_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build build-fuzz --target "${targets[@]}"
root=$(pwd)
cd build-fuzz

# Seeds for the targets that read the command line's inputs.
mkdir -p seeds-baseline seeds-path-list seeds-options seeds-writers seeds-partial
for mode in "" --precise; do
    "$root/build/varnel" analyze "$root/examples" $mode -f json -o "seeds-baseline/examples$mode.json" \
        > /dev/null 2>&1 || true
done
# Parts of a run over the examples in two shards, one seed each way.
for mode in "" --precise; do
    for k in 1 2; do
        "$root/build/varnel" analyze "$root/examples" $mode --shard "$k/2" -f partial -o "seeds-partial/part$k$mode" \
            > /dev/null 2>&1 || true
    done
    [ -s "seeds-partial/part1$mode" ] && [ -s "seeds-partial/part2$mode" ] &&
        { cat "seeds-partial/part1$mode"; printf '\x1f'; cat "seeds-partial/part2$mode"; } > "seeds-partial/both$mode"
done
[ -n "$(ls seeds-partial)" ] || printf 'varnel partial 1\nversion 0.1.0\nshards 1\nshard 1\nunreadable 0\nend 0 0\n' \
    > seeds-partial/empty
[ -s seeds-baseline/examples.json ] || printf '{"files": [{"a.c": {"functions": [{"f": {"lineno": 1, "complexity": "O(n)"}}]}}]}' \
    > seeds-baseline/small.json
printf 'src/a.c\nsrc/b.c\r\n\n./c.c\n' > seeds-path-list/lines
printf 'src/a.c\0src/b.c\0' > seeds-path-list/nul
printf -- '-r\0src\0--precise\0-f\0sarif\0-o\0out.sarif' > seeds-options/tree
printf -- '--format=json\0--threshold\0O(n)\0--top\0010\0--exclude\0*.h\0-j\0002\0--\0-x.c' > seeds-options/mixed
printf -- '--files-from0\0list\0--baseline\0old.json\0--fail-on-regression\0--max-ccn\00015\0-' > seeds-options/lists
printf '\x05dir/a b.c\x1fmain\x1fhelper\x1fFor loop at line 3\x1fUse a map\x1fstrlen\x1fstrcat_in_loop\x1fstrcat in loop\x1fbuild once\x1fO(n)\x1fccn\x1fCCN\x1f12\x1f' \
    > seeds-writers/plain
printf '\x02<script>&\x1f\xc3\xa9t\xc3\xa9\x1f\x9b31m\x1f"\\\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1fcut short' \
    > seeds-writers/hostile

corpus_args() {
    case $1 in
        varnel-fuzz) echo "corpus ../fuzz/corpus${seeds:+ $seeds}" ;;
        *) echo "corpus-${1#varnel-fuzz-} seeds-${1#varnel-fuzz-}" ;;
    esac
}
status=0
report=$(mktemp)
printf '%-24s %14s %10s %10s\n' target executions coverage seconds > "$report"
for target in "${targets[@]}"; do
    time=$seconds
    [ "$target" = varnel-fuzz ] || time=$(( (seconds + 3) / 4 ))
    read -r -a dirs <<< "$(corpus_args "$target")"
    mkdir -p "${dirs[0]}"
    pids=()
    for w in $(seq 1 "$workers"); do
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            ASAN_OPTIONS=detect_leaks=1:malloc_context_size=4:max_malloc_fill_size=0:quarantine_size_mb=64 \
            "./$target" -max_total_time="$time" -max_len=8192 -timeout=20 -rss_limit_mb=4096 -reload=30 \
            -print_final_stats=1 -close_fd_mask=2 -artifact_prefix="$target-" "${dirs[@]}" \
            > "$target.$w.log" 2>&1 &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
    runs=0
    coverage=0
    for w in $(seq 1 "$workers"); do
        log=$target.$w.log
        if grep -qE 'ERROR|SUMMARY|runtime error|deadly signal|Test unit written' "$log"; then
            echo "== $target (worker $w) failed:"
            grep -E -A20 'ERROR|runtime error|deadly signal' "$log" | head -60 || true
            status=1
        fi
        n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
        runs=$((runs + ${n:-0}))
        c=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
        [ "${c:-0}" -gt "$coverage" ] && coverage=${c:-0}
    done
    printf '%-24s %14s %10s %10s\n' "$target" "$runs" "$coverage" "$time" >> "$report"
done
cat "$report"
[ -z "$summary" ] || cp "$report" "$summary"
rm -f "$report"
exit $status
