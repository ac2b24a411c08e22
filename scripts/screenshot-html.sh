#!/usr/bin/env bash
# Renders an HTML report in headless Chromium and saves a screenshot, to look
# at the page while working on it (not part of the test suite). Prints what
# the page wrote to the console, and fails when it wrote anything, and how
# long the page took to load next to an empty page.
#
#   scripts/screenshot-html.sh PAGE.html OUT.png [WIDTH [HEIGHT]]
#
# Installs Debian's chromium when it is missing. With pngquant installed the
# PNG is reduced to a small palette (docs/html-full-report.png is made so,
# from the full page of examples/ in precise mode, 1000x1900).
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 PAGE.html OUT.png [WIDTH [HEIGHT]]" >&2
    exit 2
fi
page=$(realpath "$1")
out=$(realpath -m "$2")
width=${3:-1000}
height=${4:-1400}

if ! command -v chromium > /dev/null 2>&1; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq chromium
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The page's path goes to Chromium as a file URL; its bytes are
# percent-encoded so that no character of the path reads as part of the URL.
url=$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$page")
chrome() {
    timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
        --user-data-dir="$work/profile" --enable-logging=stderr --v=0 "$@"
}

start=$(date +%s%N)
chrome --window-size="$width,$height" --screenshot="$out" "$url" 2> "$work/log" > /dev/null
loaded=$(( ($(date +%s%N) - start) / 1000000 ))
printf '<!DOCTYPE html><title>empty</title>\n' > "$work/empty.html"
start=$(date +%s%N)
chrome --screenshot="$work/empty.png" "file://$work/empty.html" 2> /dev/null > /dev/null
empty=$(( ($(date +%s%N) - start) / 1000000 ))

if command -v pngquant > /dev/null 2>&1; then
    pngquant --force --quality 60-85 --output "$out" "$out" || true
fi
echo "screenshot: $out (${width}x${height})"
echo "load: ${loaded} ms, an empty page ${empty} ms, the page's own share $((loaded - empty)) ms"
if grep -q 'CONSOLE' "$work/log"; then
    echo "console messages:"
    grep 'CONSOLE' "$work/log" | sed 's/^[^]]*\] */  /'
    exit 1
fi
echo "console: no messages"
