#!/usr/bin/env bash
# The scale benchmark: a whole Linux source tree (Debian's linux-source-6.1,
# installed with apt-get when missing and unpacked once), analysed with -r
# in both modes. It prints, for each mode:
#   - --jobs 1 and --jobs 2 without the cache, then a cold and a warm run
#     with --cache and one after a change of the largest file:
#     processor time, wall time, MB/s (of source, by wall time), peak
#     memory and report size;
#   - the subset-doubling table: a quarter (--shard 1/4), half (--shard
#     1/2) and all of the tree with --jobs 1, and the growth of each step;
#   - --jobs 2 over the tree against two processes at once, one on each
#     half (--shard 1/2 and 2/2 with --jobs 1), in the same round.
#
#   bench/scale.sh [--varnel build/varnel] [--work /tmp/kernel] [--tree DIR]
#                  [--modes "default precise"] [--rounds 3]
#
# --tree measures another tree (a subfolder, for a quick look). Times on
# shared machines vary by a fifth and more from one minute to the next:
# the subset table and the jobs-against-halves comparison are therefore
# run in turn, --rounds times, and each figure is the median of its
# rounds.
set -u
here=$(cd "$(dirname "$0")" && pwd)
varnel=$here/../build/varnel
work=/tmp/kernel
tree=""
modes="default precise"
rounds=3
while [ $# -gt 0 ]; do
    case $1 in
        --varnel) varnel=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --tree) tree=$2; shift 2 ;;
        --modes) modes=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done
if [ -z "$tree" ]; then
    tarball=/usr/src/linux-source-6.1.tar.xz
    if [ ! -f "$tarball" ]; then
        sudo apt-get install -y linux-source-6.1 >/dev/null || apt-get install -y linux-source-6.1 >/dev/null || exit 2
    fi
    tree=$work/linux-source-6.1
    if [ ! -d "$tree" ]; then
        mkdir -p "$work" && tar xf "$tarball" -C "$work" || exit 2
    fi
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bytes=$(find "$tree" -name '*.[ch]' -type f -printf '%s\n' | awk '{s += $1} END {print s}')
files=$(find "$tree" -name '*.[ch]' -type f | wc -l)
megabytes=$(echo "scale=1; $bytes / 1048576" | bc)
echo "tree: $tree ($files .c and .h files, $megabytes MB)"
echo "varnel: $("$varnel" version | head -1), $(nproc) cores"
echo

# One run: processor seconds, wall seconds, peak MB and report MB into
# the variables cpu, wall, peak and size.
measure() {
    local report=$out/report.json
    /usr/bin/time -f '%U %S %e %M' -o "$out/time" "$varnel" analyze "$tree" -r -q -f json -o "$report" "$@" \
        >/dev/null 2>"$out/err"
    read -r user system wall peak_kb < <(tail -1 "$out/time")
    cpu=$(echo "$user + $system" | bc)
    peak=$((peak_kb / 1024))
    size=$(echo "scale=1; $(stat -c %s "$report" 2>/dev/null || echo 0) / 1048576" | bc)
}

for mode in $modes; do
    flag=""
    [ "$mode" = precise ] && flag=--precise
    echo "== $mode mode"
    printf '%-22s %9s %9s %8s %9s %10s\n' run cpu_s wall_s MB/s peak_MB report_MB
    for run in "jobs 1" "jobs 2" "jobs 2, cold cache" "jobs 2, warm cache" "jobs 2, one file changed"; do
        args=(-j 1)
        case $run in
            "jobs 2") args=(-j 2) ;;
            "jobs 2, cold cache") rm -rf "$out/cache"; args=(-j 2 --cache "$out/cache" --cache-max-size 8G) ;;
            "jobs 2, warm cache") args=(-j 2 --cache "$out/cache" --cache-max-size 8G) ;;
            "jobs 2, one file changed")
                # The largest C file gets one more line for this run.
                changed=$(find "$tree" -name '*.c' -type f -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
                cp -p "$changed" "$out/changed.c"
                echo "/* changed */" >> "$changed"
                args=(-j 2 --cache "$out/cache" --cache-max-size 8G) ;;
        esac
        measure $flag "${args[@]}"
        [ "$run" = "jobs 2, one file changed" ] && cp -p "$out/changed.c" "$changed"
        printf '%-22s %9s %9s %8s %9s %10s\n' "$run" "$cpu" "$wall" "$(echo "scale=1; $megabytes / $wall" | bc)" \
            "$peak" "$size"
    done
    rm -rf "$out/cache"
    echo
    # The subsets and the two ways to use two cores, in turn, each round.
    declare -A cpus=() peaks=() walls=()
    for round in $(seq 1 "$rounds"); do
        for part in quarter half all; do
            case $part in
                quarter) measure $flag -j 1 --shard 1/4 ;;
                half) measure $flag -j 1 --shard 1/2 ;;
                all) measure $flag -j 1 ;;
            esac
            cpus[$part]+="$cpu "
            peaks[$part]+="$peak "
        done
        measure $flag -j 2
        walls[jobs]+="$wall "
        start=$(date +%s.%N)
        "$varnel" analyze "$tree" -r -q $flag -j 1 --shard 1/2 -f json -o "$out/half1.json" >/dev/null 2>&1 &
        first=$!
        "$varnel" analyze "$tree" -r -q $flag -j 1 --shard 2/2 -f json -o "$out/half2.json" >/dev/null 2>&1 &
        second=$!
        wait "$first" "$second"
        walls[halves]+="$(echo "$(date +%s.%N) - $start" | bc) "
    done
    median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
    printf '%-10s %9s %9s %12s %12s   (medians of %s rounds)\n' subset cpu_s peak_MB cpu_growth peak_growth "$rounds"
    last_cpu=""
    last_peak=""
    for part in quarter half all; do
        cpu=$(median "${cpus[$part]}")
        peak=$(median "${peaks[$part]}")
        growth="-"
        peak_growth="-"
        if [ -n "$last_cpu" ]; then
            growth=$(echo "scale=2; $cpu / $last_cpu" | bc)
            peak_growth=$(echo "scale=2; $peak / $last_peak" | bc)
        fi
        printf '%-10s %9s %9s %12s %12s\n' "$part" "$cpu" "$peak" "$growth" "$peak_growth"
        last_cpu=$cpu
        last_peak=$peak
    done
    printf 'jobs 2 on the tree: %.1f s wall; two processes on its halves: %.1f s wall (medians)\n\n' \
        "$(median "${walls[jobs]}")" "$(median "${walls[halves]}")"
done
