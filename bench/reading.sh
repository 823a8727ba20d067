#!/usr/bin/env bash
# Measures reading in a real terminal: the built reader runs in a
# pseudo-terminal under libvterm (bench/pty_probe), beside less and info on the
# same text and a program that prints 24 lines (the floor). Medians of
# repeated runs:
#   - exec to the first screen of a 100-line chapter (frame, text and bar), and
#     to the whole first screen (counter, title, first link) after the load's pause;
#   - Enter on a link to the new chapter's text, and to its first link selected;
#     info's next node beside it;
#   - bytes for a one-line scroll (a Down after the first, which jumps the
#     counter) and for a page (PgDn), in a full-width frame and a narrow one;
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

env=(--env TERM=xterm-256color --env LANG=C.UTF-8 --env LESSHISTFILE=- --env LESS=
  --env LESSOPEN= --env INFOPATH="$work")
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
# Back reloads the page with its link already painted, so its screen is whole
# before the load's pause ends: a key typed in the pause would be dropped.
mapfile -t cycles < <(repeat 3 key:enter text:new:2-25 full:new key:esc full:back quiet:600)
mapfile -t infocycles < <(repeat 3 key:n text:new key:p text:back)
mapfile -t infolines < <(repeat 10 key:ctrl-e bytes:line)

echo "measuring ($runs runs each; the 7 MB chapter $((runs / 2 > 0 ? runs / 2 : 1)))..." >&2
big_runs=$((runs / 2 > 0 ? runs / 2 : 1))
reader="$work/text-full"

# First screens from exec.
probe reader-start "$runs" text:start:2-25 full:start -- "$reader"
probe less-start "$runs" text:start -- less "$work/text.txt"
probe info-start "$runs" text:start -- info -f "$work/text.info"
probe floor-start "$runs" text:start -- "$build/bench/print24"

# Enter on a link, back with Esc; info's next and previous node.
probe reader-enter "$runs" full:start "${cycles[@]}" -- "$reader"
probe info-next "$runs" text:start "${infocycles[@]}" -- info -f "$work/text.info"

# Bytes for scrolling.
probe reader-scroll 3 full:start key:down bytes:first "${downs[@]}" -- "$reader"
probe reader-page 3 full:start "${pages[@]}" -- "$reader"
probe narrow-scroll 3 full:start key:down bytes:first "${downs[@]}" -- "$work/text-narrow"
probe narrow-page 3 full:start "${pages[@]}" -- "$work/text-narrow"
probe less-scroll 3 text:start key:down bytes:first "${downs[@]}" -- less "$work/text.txt"
probe less-page 3 text:start "${pages[@]}" -- less "$work/text.txt"
probe info-scroll 3 text:start "${infolines[@]}" -- info --init-file "$work/infokey" -f "$work/text.info"
probe info-page 3 text:start "${pages[@]}" -- info -f "$work/text.info"

# The 7 MB chapter: from exec, from Enter; resident memory once shown.
probe reader-big "$big_runs" text:big:2-25 full:big rss:rss -- "$work/big-start"
probe reader-bigkey "$big_runs" full:start key:enter text:big:2-25 full:big rss:rss -- "$work/big-link"
probe less-big "$big_runs" text:big rss:rss -- less +G "$work/big.txt"
probe less-bigkey "$big_runs" text:start key:G text:big rss:rss -- less "$work/big.txt"
probe info-big "$big_runs" text:big rss:rss -- info -f "$work/big.info"

mb() { [ "$1" = - ] && echo - || awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
row() { printf '%-44s %10s %10s %10s %10s   %s\n' "$@"; }
budget=$(awk -v t="$text_bytes" 'BEGIN { printf "%.1f", 2.5 + 1.5 * t / 1048576 }')

echo
echo "Reading at 80 x 25, medians (ms from exec or key; bytes to the terminal; MB resident)"
row "" pagirant less info floor target
row "first screen: frame, text, bar (ms)" "$(value reader-start start.text)" \
  "$(value less-start start.text)" "$(value info-start start.text)" \
  "$(value floor-start start.text)" "<= 2"
row "  + counter, title, first link (ms)" "$(value reader-start start.full)" - - - "(after the pause)"
row "Enter on a link: new text (ms)" "$(value reader-enter new.text)" - \
  "$(value info-next new.text)" - "<= 0.5 (info: next node)"
row "  first link selected (ms)" "$(value reader-enter new.full)" - - - "(after the pause)"
row "Esc back: page and link (ms)" "$(value reader-enter back.full)" - \
  "$(value info-next back.text)" - "(info: previous node)"
row "one-line scroll, full width (bytes)" "$(value reader-scroll line)" \
  "$(value less-scroll line)" "$(value info-scroll line)" - "<= 100"
row "  the first Down, counter jump (bytes)" "$(value reader-scroll first)" \
  "$(value less-scroll first)" - - ""
row "one page, full width (bytes)" "$(value reader-page page)" "$(value less-page page)" \
  "$(value info-page page)" - "<= 1700"
row "one-line scroll, 60 x 19 frame (bytes)" "$(value narrow-scroll line)" - - - "<= 100"
row "one page, 60 x 19 frame (bytes)" "$(value narrow-page page)" - - - "<= 1700"
row "7 MB chapter from exec: page (ms)" "$(value reader-big big.text)" \
  "$(value less-big big.text)" "$(value info-big big.text)" - "<= 15 (less: +G, info: node)"
row "  counter with the total (ms)" "$(value reader-big big.full)" - - - "(after the pause)"
row "7 MB chapter from a key: page (ms)" "$(value reader-bigkey big.text)" \
  "$(value less-bigkey big.text)" - - "<= 15 (less: G)"
row "  counter with the total (ms)" "$(value reader-bigkey big.full)" - - - "(after the pause)"
row "resident memory, 7 MB chapter (MB)" "$(mb "$(value reader-big rss)")" \
  "$(mb "$(value less-big rss)")" "$(mb "$(value info-big rss)")" - "<= $budget"
row "  after Enter from a 100-line page (MB)" "$(mb "$(value reader-bigkey rss)")" \
  "$(mb "$(value less-bigkey rss)")" - - "<= $budget"
echo
echo "chapter text: $text_bytes bytes; budget 2.5 MB + 1.5 x text = $budget MB"
echo "ranges (min-max): first screen $(value reader-start start.text 3)-$(value reader-start start.text 4) ms," \
  "Enter $(value reader-enter new.text 3)-$(value reader-enter new.text 4) ms," \
  "one-line scroll $(value reader-scroll line 3)-$(value reader-scroll line 4) bytes"
