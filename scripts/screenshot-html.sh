#!/usr/bin/env bash
# Renders an HTML report in headless Chromium and saves a screenshot, to look
# at the page while working on it (not part of the test suite). Prints what
# the page wrote to the console, and fails when it wrote anything, how long
# the page took to load next to an empty page, and how the hotspot table of
# a full page sorts and filters.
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
# The hotspot table of a full page, driven as a reader would: sorted by
# each column, filtered to critical and by a text.
cat > "$work/probe.html" <<PROBE
<!DOCTYPE html><title>probe</title><pre id="out"></pre><iframe id="page" src="$url"></iframe>
<script>
document.getElementById('page').addEventListener('load', function () {
  var d = this.contentDocument, t = d.getElementById('hotspot-table'), out = [];
  if (!t) { document.getElementById('out').textContent = 'no hotspot table'; return; }
  function rows() {
    return Array.prototype.map.call(t.tBodies[0].rows, function (r) {
      return (r.hidden ? '-' : '') + r.cells[3].textContent; }).slice(0, 8).join(' ');
  }
  out.push('as written:  ' + rows());
  Array.prototype.forEach.call(t.tHead.rows[0].cells, function (th) {
    th.click(); out.push(('by ' + th.textContent + ':').padEnd(13) + rows());
  });
  var s = d.getElementById('hotspot-severity');
  s.value = '2'; s.dispatchEvent(new Event('change')); out.push('critical:    ' + rows());
  document.getElementById('out').textContent = out.join('\\n');
});
</script>
PROBE
chrome --allow-file-access-from-files --virtual-time-budget=5000 --dump-dom "file://$work/probe.html" 2> /dev/null |
    sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/.*<pre id="out">//' -e 's/<\/pre>.*//' -e 's/^/  /' > "$work/probe.txt"
echo "screenshot: $out (${width}x${height})"
echo "load: ${loaded} ms, an empty page ${empty} ms, the page's own share $((loaded - empty)) ms"
if grep -q 'CONSOLE' "$work/log"; then
    echo "console messages:"
    grep 'CONSOLE' "$work/log" | sed 's/^[^]]*\] */  /'
    exit 1
fi
echo "console: no messages"
echo "hotspot table (first rows; '-' marks a row the filter hides):"
cat "$work/probe.txt"
