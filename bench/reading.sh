#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Measures reading in a real terminal: the built reader runs in a
# pseudo-terminal under libvterm (bench/pty_probe), beside less and info on the
# same text and a program that prints 24 lines (the floor). Medians of
# repeated runs. Every time is to the whole screen: all 25 rows, their text and
# their colours, with the title, the counter and the selected link. The reader
# draws those after the pause that follows a chapter's load (Pause 5: 5 to 6
# ticks of 54.9 ms); that pause is measured apart (from the page's text on rows
# 2 to 25 to the whole screen) and subtracted only in the column that says so.
#   - exec to the first screen of a 100-line chapter;
#   - Enter on a link to the new chapter's screen, Esc back; info's next and
#     previous node beside them;
#   - bytes for a one-line scroll (a Down after the first, which jumps the
#     counter) and for a page (PgDn), in a full-width frame and a narrow one,
#     in the terminal's 16 colours and in the VGA's (24-bit colour);
#   - a 7 MB, 100,000-line chapter loaded, from exec and from Enter, and the
#     resident memory then, against 2.5 MB + 1.5 x the chapter's text.
# Not part of the test run.
#
# usage: bench/reading.sh [build-dir] [runs]   (default: build/release, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-20}
if [ ! -x "$build/bench/pty_probe" ]; then
  [ "$build" = build/release ] && bash scripts/build.sh release >/dev/null
  [ -x "$build/bench/pty_probe" ] || { echo "no $build/bench/pty_probe: build it first" >&2; exit 1; }
fi
for tool in less info; do
  command -v "$tool" >/dev/null || { echo "$tool is needed: run scripts/deps.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pagirant-reading.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/reading_docs" "$build/src/shell/pagirant" "$work" >"$work/docs.log"
text_bytes=$(sed -n 's/^.*big-start: .*Introduction \([0-9]*\).*$/\1/p' "$work/docs.log")
# info: Ctrl-E scrolls one line (its down-line command, unbound by default).
printf '#info\n^e\tdown-line\n' >"$work/infokey"

# The 16 colours unless a probe asks for the VGA's, whatever the caller's terminal says.
env=(--env TERM=xterm-256color --env LANG=C.UTF-8 --env LESSHISTFILE=- --env LESS=
  --env LESSOPEN= --env INFOPATH="$work" --env COLORTERM= --env PAGIRANT_COLOURS=16)
vga=(--env PAGIRANT_COLOURS=vga)
probe() {  # probe NAME RUNS STEP... -- PROGRAM ARG...
  local name=$1 n=$2
  shift 2
  "$build/bench/pty_probe" --runs "$n" "${env[@]}" "$@" >"$work/$name.out" ||
    { echo "$name failed" >&2; return 1; }
}
# value NAME LABEL [FIELD]: the median (field 2) of a label, or - when absent.
value() {
  awk -v label="$2" -v field="${3:-2}" '$1 == label { v = $field } END { print v == "" ? "-" : v }' \
    "$work/$1.out"
}
repeat() {  # repeat N STEP...: the steps N times
  local n=$1 i
  shift
  for ((i = 0; i < n; ++i)); do printf '%s\n' "$@"; done
}
mapfile -t downs < <(repeat 10 key:down bytes:line)
mapfile -t pages < <(repeat 3 key:pgdn bytes:page)
# A key typed in a load's pause would be dropped: each waits for the whole screen.
mapfile -t cycles < <(repeat 3 key:enter text:new:2-25 full:new gap:new.pause:new.text:new.full \
  key:esc text:back:2-25 full:back gap:back.pause:back.text:back.full quiet:600)
mapfile -t infocycles < <(repeat 3 key:n full:new key:p full:back)
mapfile -t infolines < <(repeat 10 key:ctrl-e bytes:line)

echo "measuring ($runs runs each; the 7 MB chapter $((runs / 2 > 0 ? runs / 2 : 1)))..." >&2
big_runs=$((runs / 2 > 0 ? runs / 2 : 1))
reader="$work/text-full"

# First screens from exec.
probe reader-start "$runs" text:start:2-25 full:start gap:start.pause:start.text:start.full -- "$reader"
probe less-start "$runs" full:start -- less "$work/text.txt"
probe info-start "$runs" full:start -- info -f "$work/text.info"
probe floor-start "$runs" full:start -- "$build/bench/print24"

# Enter on a link, back with Esc; info's next and previous node.
probe reader-enter "$runs" full:start "${cycles[@]}" -- "$reader"
probe info-next "$runs" full:start "${infocycles[@]}" -- info -f "$work/text.info"

# Bytes for scrolling, in both palettes.
for palette in 16 vga; do
  colours=()
  [ $palette = vga ] && colours=("${vga[@]}")
  probe reader-scroll-$palette 3 "${colours[@]}" full:start key:down bytes:first "${downs[@]}" -- "$reader"
  probe reader-page-$palette 3 "${colours[@]}" full:start "${pages[@]}" -- "$reader"
  probe narrow-scroll-$palette 3 "${colours[@]}" full:start key:down bytes:first "${downs[@]}" -- \
    "$work/text-narrow"
  probe narrow-page-$palette 3 "${colours[@]}" full:start "${pages[@]}" -- "$work/text-narrow"
done
probe less-scroll 3 text:start key:down bytes:first "${downs[@]}" -- less "$work/text.txt"
probe less-page 3 text:start "${pages[@]}" -- less "$work/text.txt"
probe info-scroll 3 text:start "${infolines[@]}" -- info --init-file "$work/infokey" -f "$work/text.info"
probe info-page 3 text:start "${pages[@]}" -- info -f "$work/text.info"

# The 7 MB chapter: from exec, from Enter; resident memory once shown.
probe reader-big "$big_runs" text:big:2-25 full:big gap:big.pause:big.text:big.full rss:rss -- \
  "$work/big-start"
probe reader-bigkey "$big_runs" full:start key:enter text:big:2-25 full:big \
  gap:big.pause:big.text:big.full rss:rss -- "$work/big-link"
probe less-big "$big_runs" full:big rss:rss -- less +G "$work/big.txt"
probe less-bigkey "$big_runs" full:start key:G full:big rss:rss -- less "$work/big.txt"
probe info-big "$big_runs" full:big rss:rss -- info -f "$work/big.info"

mb() { [ "$1" = - ] && echo - || awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
minus() { [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
row() { printf '%-36s %9s %9s %9s %9s %9s %9s   %s\n' "$@"; }
# timed LABEL PROBE SCREEN: the whole screen, the pause, the whole screen less the pause.
timed() {
  local whole pause
  whole=$(value "$2" "$3.full")
  pause=$(value "$2" "$3.pause")
  printf '%s\n' "$whole" "$pause" "$(minus "$whole" "$pause")"
}
budget=$(awk -v t="$text_bytes" 'BEGIN { printf "%.1f", 2.5 + 1.5 * t / 1048576 }')

echo
echo "Reading at 80 x 25, medians: ms from exec or key to the whole screen (all 25 rows,"
echo "text and colours, title, counter and selected link)"
row "" pagirant "  pause" "less it" less info floor "target (less the pause)"
mapfile -t t < <(timed x reader-start start)
row "first screen from exec" "${t[@]}" "$(value less-start start.full)" \
  "$(value info-start start.full)" "$(value floor-start start.full)" "<= 2"
mapfile -t t < <(timed x reader-enter new)
row "Enter on a link: new chapter" "${t[@]}" - "$(value info-next new.full)" - \
  "<= 0.5 (info: next node)"
mapfile -t t < <(timed x reader-enter back)
row "Esc back: page and link" "${t[@]}" - "$(value info-next back.full)" - "(info: previous node)"
mapfile -t t < <(timed x reader-big big)
row "7 MB chapter from exec" "${t[@]}" "$(value less-big big.full)" "$(value info-big big.full)" - \
  "<= 15 (less: +G, info: node)"
mapfile -t t < <(timed x reader-bigkey big)
row "7 MB chapter from a key" "${t[@]}" "$(value less-bigkey big.full)" - - "<= 15 (less: G)"
echo "the pause: Pause 5 after a chapter is drawn, from the page's text to the whole screen"

echo
echo "Bytes to the terminal, medians"
row "" "16 col." "VGA" less info "" "" target
row "one-line scroll, full width" "$(value reader-scroll-16 line)" "$(value reader-scroll-vga line)" \
  "$(value less-scroll line)" "$(value info-scroll line)" "" "" "<= 100"
row "  the first Down, counter jump" "$(value reader-scroll-16 first)" \
  "$(value reader-scroll-vga first)" "$(value less-scroll first)" - "" "" ""
row "one page, full width" "$(value reader-page-16 page)" "$(value reader-page-vga page)" \
  "$(value less-page page)" "$(value info-page page)" "" "" "<= 1700"
row "one-line scroll, 60 x 19 frame" "$(value narrow-scroll-16 line)" \
  "$(value narrow-scroll-vga line)" - - "" "" "<= 100"
row "one page, 60 x 19 frame" "$(value narrow-page-16 page)" "$(value narrow-page-vga page)" - - \
  "" "" "<= 1700"

echo
echo "Resident memory (MB)"
row "" pagirant less info "" "" "" target
row "7 MB chapter from exec" "$(mb "$(value reader-big rss)")" "$(mb "$(value less-big rss)")" \
  "$(mb "$(value info-big rss)")" "" "" "" "<= $budget"
row "  after Enter from a 100-line page" "$(mb "$(value reader-bigkey rss)")" \
  "$(mb "$(value less-bigkey rss)")" - "" "" "" "<= $budget"
echo
echo "chapter text: $text_bytes bytes; budget 2.5 MB + 1.5 x text = $budget MB"
echo "ranges (min-max): first screen $(value reader-start start.full 3)-$(value reader-start start.full 4) ms," \
  "its pause $(value reader-start start.pause 3)-$(value reader-start start.pause 4) ms," \
  "Enter $(value reader-enter new.full 3)-$(value reader-enter new.full 4) ms," \
  "one-line scroll $(value reader-scroll-16 line 3)-$(value reader-scroll-16 line 4) bytes"
