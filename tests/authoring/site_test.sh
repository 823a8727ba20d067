#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# The demo's web site as a visitor gets it: every page valid HTML (tidy),
# nothing loaded from outside the site, each page under 100 KB; then in
# Debian's chromium, headless: a screenshot of index.html shows the grid in
# the VGA colours of sample cells and the frame's lines unbroken, a DOM dump
# after Tab shows the selection moved, after Tab and Enter the next page, a
# click on the key bar's Tab entry moves it too, its arrows scroll the window
# and the counter follows as the reader's does, Right shifts a line wider
# than the window sideways, and with JavaScript off the page still links
# (the page loaded without its script). Given texopal, the pages of a
# document are at most 1.5 times what makeinfo --html writes for the same
# content (scripts/same_content.py writes both sources).
#
# usage: site_test.sh SITE [TEXOPAL]
set -euo pipefail
site=$1
texopal=${2:-}
tmp=$(mktemp -d "${TEST_TMPDIR:-/tmp}/site.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$site/index.html" ] || fail "no index.html in $site"

for page in "$site"/*.html; do
  tidy -errors -quiet --drop-empty-elements no "$page" || fail "tidy finds faults in $page"
  size=$(wc -c <"$page")
  [ "$size" -lt 102400 ] || fail "$page is $size bytes"
  # Every address is a file of the site: no scheme, no host, no parent.
  grep -oE '(src|href)="[^"]*"' "$page" | sed -E 's/^[a-z]+="([^"]*)"$/\1/' | while read -r url; do
    case "$url" in
      *:* | //* | ../* | /*) fail "$page loads $url from outside the site" ;;
    esac
    [ -f "$site/${url%%#*}" ] || fail "$page names $url, which the site lacks"
  done
done
if grep -qE 'url\(|@import' "$site/pagirant.css"; then fail "the style sheet loads from outside"; fi
echo "site: $(du -sb "$site" | cut -f1) bytes in $(ls "$site" | wc -l) files"

if [ -n "$texopal" ]; then
  python3 "$(dirname "$0")/../../scripts/same_content.py" 40 "$tmp/same.txo" "$tmp/same.texi"
  "$texopal" html "$tmp/same.txo" -o "$tmp/ours" >/dev/null || fail "texopal html failed"
  makeinfo --html -o "$tmp/theirs" "$tmp/same.texi" || fail "makeinfo failed"
  ours=$(cat "$tmp/ours"/*.html | wc -c)
  theirs=$(cat "$tmp/theirs"/*.html | wc -c)
  [ $((ours * 2)) -le $((theirs * 3)) ] ||
    fail "the pages take $ours bytes, more than 1.5 x makeinfo's $theirs"
  echo "pages: $ours bytes against makeinfo --html's $theirs for the same content" \
    "($(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }') x)"
fi

browser=(chromium --headless --disable-gpu --hide-scrollbars --user-data-dir="$tmp/profile"
         --window-size=1000,600 --virtual-time-budget=3000)
[ "$(id -u)" -eq 0 ] && browser+=(--no-sandbox)
run() { timeout 30 "${browser[@]}" "$@" 2>/dev/null; }

cp -r "$site" "$tmp/site"
run --screenshot="$tmp/shot.png" "file://$tmp/site/index.html" >/dev/null
[ -s "$tmp/shot.png" ] || fail "no screenshot"

# Cells: row, column, the colour its background must show (body margin 16 px,
# cells 1ch of a 17.5 px DejaVu Sans Mono wide and 20 px high).
/usr/bin/python3 - "$tmp/shot.png" <<'PY' || fail "the screenshot's colours"
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
cell_w, cell_h, margin = 17.5 * 0.6021, 20, 16
samples = [
    (1, 40, (0x00, 0x00, 0x00), "row 1: black"),
    (1, 70, (0xAA, 0xAA, 0xAA), "the counter: grey (70h)"),
    (20, 40, (0x00, 0x00, 0xAA), "the window: blue (1Eh)"),
    (25, 1, (0xAA, 0xAA, 0xAA), "the key bar: grey"),
    (5, 8, (0xAA, 0x00, 0x00), "the selected link: red (4Fh)"),
]
bad = []
for row, col, want, what in samples:
    x = int(margin + (col - 1) * cell_w + 1)
    y = int(margin + (row - 1) * cell_h + 1)
    got = shot.getpixel((x, y))
    if any(abs(a - b) > 8 for a, b in zip(got, want)):
        bad.append(f"{what} at row {row} column {col}: {got}, not {want}")
# The frame's left line, column 1 from the corner of row 2 to that of row
# 24, is unbroken: each row's glyph meets the next one's.
xs = range(int(margin + cell_w * 0.2), int(margin + cell_w * 0.8))
top, bottom = int(margin + 1.5 * cell_h), int(margin + 23.5 * cell_h)
gaps = [y for y in range(top, bottom) if max(sum(shot.getpixel((x, y))) for x in xs) < 400]
if gaps:
    bad.append(f"the frame's left line has gaps at pixel rows {gaps[:5]}")
print("\n".join(bad) if bad else "colours: " + ", ".join(s[3] for s in samples) +
      "; the frame's left line is unbroken")
sys.exit(1 if bad else 0)
PY

# Keys, sent to the page's script as the browser sends them.
keys() {
  local name=$1
  shift
  printf 'window.addEventListener("load", function () {\n' >"$tmp/site/$name.js"
  for key in "$@"; do
    printf '  document.dispatchEvent(new KeyboardEvent("keydown", {key: "%s", bubbles: true}));\n' \
      "$key" >>"$tmp/site/$name.js"
  done
  printf '});\n' >>"$tmp/site/$name.js"
  sed "s|</body>|<script src=\"$name.js\"></script>\n</body>|" "$tmp/site/index.html" >"$tmp/site/$name.html"
}
keys tab Tab
keys enter Tab Enter

# A page of the site with a script of the test's run once it has loaded;
# what it finds goes into the page's title.
probe() {
  local name=$1 page=$2 body=$3
  printf 'window.addEventListener("load", function () {\n%s\n});\n' "$body" >"$tmp/site/$name.js"
  sed "s|</body>|<script src=\"$name.js\"></script>\n</body>|" "$tmp/site/$page" >"$tmp/site/$name.html"
}
title_of() {
  run --dump-dom "file://$tmp/site/$1.html" | grep -o '<title>[^<]*</title>' | sed -E 's/<[^>]*>//g'
}
probe click index.html 'document.querySelector("a[data-key=Tab]").click();
  document.title = document.querySelector("a.sel").getAttribute("href");'
probe down aide-help.html 'var key = function (k) { document.querySelector("a[data-key=" + k + "]").click(); };
  var w = document.getElementById("window"), counter = document.getElementById("counter");
  key("ArrowDown");
  var first = w.scrollTop + " [" + counter.textContent + "]";
  key("ArrowDown");
  key("ArrowUp");
  document.title = first + " [" + counter.textContent + "]";'
# The first row of the window made wider than the window, as a line of more
# columns than the window shows is written.
probe right index.html 'var w = document.getElementById("window");
  var row = w.firstElementChild, wide = document.createElement("span");
  wide.textContent = "X".repeat(140);  // past the window, whatever the row held
  row.appendChild(wide);
  document.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowRight", bubbles: true}));
  document.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowRight", bubbles: true}));
  document.title = String(Math.round(w.scrollLeft / (w.clientWidth / 78)));'

# A link's class is its colours', the selection's "sel" among them.
selected() { printf '<a href="%s"[^>]* class="([^"]* )?sel[ "]' "$1"; }
first=$(grep -oE "$(selected '[^"]*')" "$site/index.html" | head -1 | sed -E 's/<a href="([^"]*)".*/\1/')
second=$(grep -oE '<a href="[^"]*"' "$site/index.html" | sed -n 2p | sed -E 's/<a href="([^"]*)"/\1/')
[ -n "$first" ] && [ -n "$second" ] || fail "index.html has no selected link and a second one"

run --dump-dom "file://$tmp/site/tab.html" >"$tmp/tab.dom"
grep -qE "$(selected "$second")" "$tmp/tab.dom" || fail "Tab did not select $second"
if grep -qE "$(selected "$first")" "$tmp/tab.dom"; then fail "Tab left $first selected"; fi
grep -qE 'class="window [^"]*js"' "$tmp/tab.dom" || fail "the key script did not run"
echo "Tab: the selection moved from $first to $second"

run --dump-dom "file://$tmp/site/enter.html" >"$tmp/enter.dom"
want=$(grep -o '<title>[^<]*</title>' "$site/$second")
grep -qF "$want" "$tmp/enter.dom" || fail "Enter did not open $second"
echo "Enter: $second opened ($want)"

[ "$(title_of click)" = "$second" ] || fail "a click on the key bar's Tab did not select $second"
echo "Key bar: a click on Tab+ selected $second"
got=$(title_of down)
# The reader's counter shows the line that came into view: going down the
# window's bottom line (22 of the 21-row window moved down one), going up
# its top line (2 after down, down, up).
[ "$got" = "20 [    22] [     2]" ] ||
  fail "the key bar's arrows: scrolled and counter \"$got\", not \"20 [    22] [     2]\""
echo "Key bar: the down arrow scrolled a row, the counter shows 22, then after down and up 2"
[ "$(title_of right)" = 2 ] || fail "two Right arrows shifted the wide line $(title_of right) columns, not 2"
echo "Right: a wide line shifted two columns"

# Headless chromium dumps nothing with JavaScript switched off (its dump
# runs a script), so the page is loaded without its script instead.
grep -v "<script src=" "$tmp/site/index.html" >"$tmp/site/off.html"
run --dump-dom "file://$tmp/site/off.html" >"$tmp/off.dom"
grep -q "<a href=\"$second\"" "$tmp/off.dom" || fail "without its script the page lost its links"
if grep -qE 'class="window [^"]*js"' "$tmp/off.dom"; then fail "the key script ran"; fi
echo "Without the script: the links are there"
