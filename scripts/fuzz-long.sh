#!/usr/bin/env bash
# A long fuzzing run from real code: installs Debian's linux-source-6.1,
# glibc-source and gcc-12-source when missing, cuts seeds from some of
# their folders at function boundaries (fuzz/cut_seeds.py), then runs
# scripts/fuzz.sh with two workers per target (one for each core). The
# analysis target gets HOURS (default 2); the others a quarter of it each.
#
#   scripts/fuzz-long.sh [HOURS] [--work /tmp/varnel-fuzz] [--workers N]
#
# The table of executions and coverage is written to WORK/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
hours=2
work=/tmp/varnel-fuzz
workers=2
while [ $# -gt 0 ]; do
    case $1 in
        --work) work=$2; shift 2 ;;
        --workers) workers=$2; shift 2 ;;
        *) hours=$1; shift ;;
    esac
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
mkdir -p "$work/src"
# package, tarball, folders to cut seeds from
sources=(
    "linux-source-6.1:/usr/src/linux-source-6.1.tar.xz:linux-source-6.1/kernel linux-source-6.1/lib linux-source-6.1/mm linux-source-6.1/fs/ext4 linux-source-6.1/net/core"
    "glibc-source:/usr/src/glibc/glibc-2.36.tar.xz:glibc-2.36/string glibc-2.36/stdlib glibc-2.36/posix glibc-2.36/libio"
    "gcc-12-source:/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz:gcc-12.2.0/libiberty gcc-12.2.0/libcpp gcc-12.2.0/gcc/c-family"
)
folders=()
for entry in "${sources[@]}"; do
    IFS=: read -r package tarball wanted <<< "$entry"
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$package" > /dev/null
    fi
    [ -f "$tarball" ] || tarball=$(ls "$(dirname "$tarball")"/*.tar.* 2>/dev/null | head -1)
    for folder in $wanted; do
        if [ ! -d "$work/src/$folder" ]; then
            tar xf "$tarball" -C "$work/src" --wildcards "*/${folder#*/}/*" 2>/dev/null || true
        fi
        found=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "${folder%%/*}*" | head -1)
        [ -n "$found" ] && [ -d "$found/${folder#*/}" ] && folders+=("$found/${folder#*/}")
    done
done
rm -rf "$work/seeds"
python3 fuzz/cut_seeds.py "$work/seeds" "${folders[@]}" --max 6000
seconds=$(python3 -c "print(int(float('$hours') * 3600))")
scripts/fuzz.sh "$seconds" --seeds "$work/seeds" --workers "$workers" --summary "$work/summary.txt"
