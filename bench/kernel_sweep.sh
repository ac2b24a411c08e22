#!/usr/bin/env bash
# Runs a varnel binary over a whole source tree, one top-level folder at a
# time, in both modes, and reports any folder where it crashed, hung or
# (for a sanitizer build) reported an error, with the time and peak memory
# of each run. The trees come from Debian's source packages (installed with
# apt-get when missing), extracted once into a work folder: the Linux
# kernel (linux-source-6.1, the default) or glibc (glibc-source).
#
#   bench/kernel_sweep.sh [--source linux|glibc] [--varnel build/varnel]
#                         [--work /tmp/kernel] [--jobs 2] [--timeout 1800]
#                         [--folders "fs mm"]
#
# Exit status 0 when every run ended normally (0, 1 or 2: issues found or
# not), 1 otherwise.
set -u
here=$(cd "$(dirname "$0")" && pwd)
varnel=$here/../build/varnel
work=/tmp/kernel
jobs=2
limit=1800
folders=""
source=linux
while [ $# -gt 0 ]; do
    case $1 in
        --source) source=$2; shift 2 ;;
        --varnel) varnel=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --timeout) limit=$2; shift 2 ;;
        --folders) folders=$2; shift 2 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done
case $source in
    linux) package=linux-source-6.1; tarball=/usr/src/linux-source-6.1.tar.xz; top=linux-source-6.1 ;;
    glibc) package=glibc-source; tarball=/usr/src/glibc/glibc-2.36.tar.xz; top=glibc-2.36 ;;
    *) echo "unknown source: $source (linux or glibc)" >&2; exit 2 ;;
esac
if [ ! -f "$tarball" ]; then
    sudo apt-get install -y "$package" >/dev/null || apt-get install -y "$package" >/dev/null || exit 2
fi
tree=$work/$top
if [ ! -d "$tree" ]; then
    mkdir -p "$work" && tar xf "$tarball" -C "$work" || exit 2
fi
[ -n "$folders" ] || folders=$(cd "$tree" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
status=0
printf '%-16s %-8s %6s %8s %10s\n' folder mode status seconds peak_MiB
for folder in $folders; do
    for mode in default precise; do
        flag=""
        [ "$mode" = precise ] && flag=--precise
        log=$work/sweep.$folder.$mode.log
        start=$(date +%s.%N)
        /usr/bin/time -f '%M' -o "$work/rss" timeout "$limit" \
            "$varnel" analyze "$tree/$folder" -r $flag -j "$jobs" -f json -o /dev/null >/dev/null 2>"$log"
        code=$?
        seconds=$(echo "$(date +%s.%N) - $start" | bc)
        peak=$(( $(tail -1 "$work/rss" 2>/dev/null || echo 0) / 1024 ))
        verdict=$code
        if [ "$code" -gt 2 ] || grep -q "ERROR: AddressSanitizer\|runtime error:\|ThreadSanitizer" "$log"; then
            status=1
            [ "$code" = 124 ] && verdict="hang"
            [ "$code" -gt 128 ] && [ "$code" != 124 ] && verdict="signal$((code - 128))"
            grep -q "Sanitizer\|runtime error:" "$log" && verdict="sanitizer"
        fi
        printf '%-16s %-8s %6s %8.1f %10d\n' "$folder" "$mode" "$verdict" "$seconds" "$peak"
    done
done
exit $status
