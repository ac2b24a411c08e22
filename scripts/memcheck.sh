#!/usr/bin/env bash
# Runs varnel under valgrind memcheck on the examples and on hostile inputs,
# in every format; any leak or invalid access fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/varnel ] || scripts/build.sh build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/bad"
: > "$work/bad/empty.c"
cp build/varnel "$work/bad/binary.c"
printf 'int a(void) { return 1; }\n\0\0int b(void) { return 2; }\n' > "$work/bad/nul.c"
printf 'int f(void) { char *s = "\xff\xfe\xc3\x28"; return 0; }\n' > "$work/bad/utf8.c"
printf 'int f(int n) {\r\n  for (int i = 0; i < n; i++) s++;\r\n  return s;\r\n}\r\n' > "$work/bad/crlf.c"
printf ')))(((' > "$work/bad/error.c"
ln -s "$work/bad/nowhere.c" "$work/bad/dangling.c"
ln -s "$work/bad/loop.c" "$work/bad/loop.c"
mkfifo "$work/bad/fifo.c"
mkdir "$work/bad/dir.c"
python3 -c "print('void deep(void) ' + '{' * 5000 + '}' * 5000)" > "$work/bad/deep.c"

failed=0
check() {
    local status=0
    valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
        --error-exitcode=99 build/varnel "$@" > /dev/null 2> "$work/valgrind.log" || status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
        echo "memcheck failed (status $status): varnel $*"
        cat "$work/valgrind.log"
        failed=1
    fi
}
for target in examples "$work/bad" "$work/bad/nul.c" "$work/bad/binary.c" "$work/bad/fifo.c"; do
    check analyze "$target" -v
    check analyze "$target" -f json
    check analyze "$target" -f json -o "$work/out.json"
    check analyze "$target" -f html -o "$work/out.html"
    check analyze "$target" --precise -v
done
for format in terminal json html html-full gcc sarif; do
    check analyze tests/labelled --precise -v -f "$format" -o "$work/labelled.$format"
done
check analyze examples -o "$work/missing/out.txt"
check analyze examples -f html -o "$work/missing/out.html"
check analyze "$work/bad/nothing.c"
check version
check
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "memcheck: no leaks or invalid accesses"
