#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds a C program against
# it twice: with pkg-config, and as a CMake project with find_package. The
# program defines names of the library's utilities itself; the installed
# library exports no name but its interface.
#   scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
# pkg-config: the one-line compile and link command of the README.
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
cc tests/install/consumer.c $(pkg-config --cflags --libs varnel) -o "$work/with-pkg-config"
[ "$("$work/with-pkg-config")" = "O(n)" ]
# CMake: find_package(varnel) and the imported target.
cmake -S tests/install -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/consumer" > /dev/null
[ "$("$work/consumer/consumer")" = "O(n)" ]
# One library, the tree-sitter runtime inside; no utility header installed.
[ -f "$work/prefix/lib/libvarnel.a" ] && [ -z "$(ls "$work/prefix/lib" | grep -v '^libvarnel.a$\|^cmake$\|^pkgconfig$')" ]
[ -f "$work/prefix/include/varnel/core/api.h" ] && [ ! -e "$work/prefix/include/varnel/util" ]
# Every global name the library defines is of its interface.
unexpected="$(nm -g --defined-only "$work/prefix/lib/libvarnel.a" | awk 'NF == 3 && $2 ~ /[TDBR]/ {print $3}' |
              grep -v '^varnel_\|^config_\|^analysis_\|^file_report_\|^function_report_\|^function_\|^complexity_\|^combine_complexities$\|^loop_analysis_\|^loop_detail_\|^recursion_info_\|^pattern_analysis_\|^dead_code_analysis_\|^ds_analysis_\|^report_\|^render_\|^save_\|^rate_\|^determine_severity$\|^macro_table_\|^metrics_source_\|^finding_family$\|^format_options_thresholds$\|_write$' || true)"
if [ -n "$unexpected" ]; then
    echo "check-install: the library exports names outside its interface:" $unexpected >&2
    exit 1
fi
echo "check-install: pkg-config and find_package both build and run"
