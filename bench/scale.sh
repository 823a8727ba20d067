#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Measures the reader where its work grows, in a real terminal: the built
# reader runs in a pseudo-terminal under libvterm (bench/pty_probe), beside
# less, info and grep on the same text, in one run; medians of repeated runs,
# and the ratios to each. The measures:
#   load   a chapter of about 100 MB (1.45 M lines) and one of a million
#          one-character lines: the time from exec to the page's text (rows 2
#          to 25) and to the whole screen (all 25 rows, text and colours,
#          title and counter), and the resident memory then. The reader draws
#          the title and the counter after the pause that follows a chapter's
#          load (Pause 5: 5 to 6 ticks of 54.9 ms); the pause is measured
#          apart, from the text to the whole screen, and subtracted only in the
#          column that says so. less shows its first screen, less +G the end
#          of the text (it has read it all), info its node, grep -c '' the
#          number of lines (it has read the text once).
#   bytes  what the terminal is sent for the first screen (from exec, the
#          start-up's queries and the screen after the load's pause), a line
#          down (the median of ten, after the first Down, which jumps the
#          counter) and a page down, in 16 colours and in the VGA's 24-bit
#          colours, in a full-width frame and a 60 x 19 one, beside less and
#          info on the same text (TERM=xterm-256color under libvterm, which
#          has rep, bce and side margins).
#   site   texopal html on documents of 2,000 and 4,000 chapters
#          (scripts/same_content.py) beside makeinfo --html on the same content
#          written in Texinfo: the pages' bytes (the printouts apart), the time
#          and the memory, and how the time grows with the size.
#   build  texopal build on a source of about 100 MB (28,000 such chapters)
#          beside makeinfo on the same content into one Info file: the time and
#          the resident memory at its peak, against the source's size.
# A measure is a pair of functions, measure_NAME (its probes) and report_NAME
# (its table), named in the list below; the documents are made once for all.
# BEFORE=READER measures an earlier build of the reader (its bare
# executable) beside this one. Not part of the test run.
#
# usage: [BEFORE=READER] bench/scale.sh [build-dir] [runs] [measure...]
#        (default: build/release, 10, all)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-10}
shift $(($# < 2 ? $# : 2))
all_measures=(load bytes site build)
measures=("${@:-${all_measures[@]}}")
before=${BEFORE:-}
[ -z "$before" ] || [ -f "$before" ] || { echo "no reader $before" >&2; exit 1; }
if [ ! -x "$build/bench/pty_probe" ] || [ ! -x "$build/bench/scale_docs" ]; then
  [ "$build" = build/release ] && bash scripts/build.sh release >/dev/null
  [ -x "$build/bench/pty_probe" ] || { echo "no $build/bench/pty_probe: build it first" >&2; exit 1; }
fi
for tool in less info grep makeinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed: run scripts/deps.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pagirant-scale.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "writing the documents..." >&2
"$build/bench/scale_docs" "$build/src/shell/pagirant" "$work" >"$work/docs.log"
if [ -n "$before" ]; then
  mkdir "$work/before"
  "$build/bench/scale_docs" "$before" "$work/before" --readers >/dev/null
fi
# text_bytes NAME: the size of the chapter's text (its body) in NAME-start.
text_bytes() {
  sed -n "s|^.*/$1-start: .*Introduction \([0-9]*\).*\$|\1|p" "$work/docs.log"
}

env=(--env TERM=xterm-256color --env LANG=C.UTF-8 --env LESSHISTFILE=- --env LESS=
  --env LESSOPEN= --env INFOPATH="$work" --env COLORTERM= --env PAGIRANT_COLOURS=16)
# info reads a big file for seconds without a word: the learning run waits that long.
settle=(--settle 5000)
probe() {  # probe NAME RUNS STEP... -- PROGRAM ARG...
  local name=$1 n=$2
  shift 2
  "$build/bench/pty_probe" --runs "$n" "${settle[@]}" "${env[@]}" "$@" >"$work/$name.out" ||
    { echo "$name failed" >&2; return 1; }
}
# value NAME LABEL [FIELD]: the median (field 2) of a label, or - when absent.
value() {
  awk -v label="$2" -v field="${3:-2}" '$1 == label { v = $field } END { print v == "" ? "-" : v }' \
    "$work/$1.out" 2>/dev/null || echo -
}
mb() { [ "$1" = - ] && echo - || awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
minus() { [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
# ratio A B: A / B, or - when either is missing.
ratio() {
  [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}
row() { printf '%-34s %9s %9s %9s %9s %9s %9s   %s\n' "$@"; }

# The load: each text from exec, in the reader (and an earlier one when
# BEFORE names it) and its peers.
measure_load() {
  local name
  for name in big ones; do
    probe reader-$name "$runs" text:$name:2-25 full:$name gap:$name.pause:$name.text:$name.full \
      rss:rss -- "$work/$name-start"
    if [ -n "$before" ]; then
      probe before-$name "$runs" text:$name:2-25 full:$name gap:$name.pause:$name.text:$name.full \
        rss:rss -- "$work/before/$name-start"
    fi
    probe less-$name "$runs" full:$name rss:rss -- less "$work/$name.txt"
    probe lessend-$name "$runs" full:$name rss:rss -- less +G "$work/$name.txt"
    probe info-$name "$runs" full:$name rss:rss -- info -f "$work/$name.info"
    probe grep-$name "$runs" full:$name -- grep -c '' "$work/$name.txt"
  done
}

# reader_row LABEL PROBE NAME TARGET: a reader's text, whole screen, pause,
# whole screen less the pause, and resident memory.
reader_row() {
  local whole pause
  whole=$(value "$2" "$3.full")
  pause=$(value "$2" "$3.pause")
  row "$1" "$(value "$2" "$3.text")" "$whole" "$pause" "$(minus "$whole" "$pause")" \
    "$(mb "$(value "$2" rss)")" "" "$4"
}

# peer_row LABEL PROBE NAME: a peer's whole screen and resident memory.
peer_row() {
  local rss
  rss=$(value "$2" rss)
  row "$1" - "$(value "$2" "$3.full")" - - "$(mb "$rss")" "" ""
}

report_load() {
  local name text budget r whole first rss
  echo
  echo "Loading at 80 x 25, medians: ms from exec; resident memory (MB of 2^20 bytes) then"
  row "" text whole "  pause" "less it" "resident" "" "target"
  for name in big ones; do
    text=$(text_bytes $name)
    if [ $name = big ]; then
      budget=$(awk -v t="$text" 'BEGIN { printf "%.1f", 1.15 * t / 1048576 + 2 }')
      reader_row "pagirant, $(awk -v t="$text" 'BEGIN { printf "%.1f", t / 1e6 }') MB chapter" \
        reader-$name $name "<= 40 ms to the text, <= $budget MB"
    else
      reader_row "pagirant, 1 M one-character lines" reader-$name $name "<= 12 MB"
    fi
    [ -n "$before" ] && reader_row "  pagirant before" before-$name $name ""
    peer_row "  less (first screen)" less-$name $name
    peer_row "  less +G (the end)" lessend-$name $name
    peer_row "  info (the node)" info-$name $name
    peer_row "  grep -c '' (the count)" grep-$name $name
  done
  echo
  echo "Ratios: pagirant's time to the text, and its whole screen less the pause, to each"
  echo "peer's time; its resident memory to the chapter's text and to each peer's"
  row "" less "less +G" info grep text before ""
  for name in big ones; do
    r=reader-$name
    first=$(value $r $name.text)
    whole=$(minus "$(value $r $name.full)" "$(value $r $name.pause)")
    local peers=(less-$name lessend-$name info-$name grep-$name)
    local p times=() wholes=() memories=()
    for p in "${peers[@]}"; do
      times+=("$(ratio "$first" "$(value "$p" $name.full)")")
      wholes+=("$(ratio "$whole" "$(value "$p" $name.full)")")
      memories+=("$(ratio "$(value $r rss)" "$(value "$p" rss)")")
    done
    rss=$(value $r rss)
    local earlier=- earlierWhole=- earlierRss=-
    if [ -n "$before" ]; then
      earlier=$(ratio "$first" "$(value before-$name $name.text)")
      earlierWhole=$(ratio "$whole" \
        "$(minus "$(value before-$name $name.full)" "$(value before-$name $name.pause)")")
      earlierRss=$(ratio "$rss" "$(value before-$name rss)")
    fi
    row "$name: time to the text" "${times[@]}" - "$earlier" ""
    row "$name: whole screen less the pause" "${wholes[@]}" - "$earlierWhole" ""
    row "$name: resident memory" "${memories[@]:0:3}" - \
      "$(ratio "$rss" "$(awk -v t="$(text_bytes $name)" 'BEGIN { print t / 1024 }')")" \
      "$earlierRss" ""
  done
  echo
  echo "the pause: the reader's fixed pause after each load (5 to 6 ticks of 54.9 ms), from the"
  echo "page's text to the whole screen; chapter text: big $(text_bytes big) bytes," \
    "ones $(text_bytes ones) bytes"
  echo "ranges (min-max): big to the text $(value reader-big big.text 3)-$(value reader-big big.text 4) ms," \
    "ones $(value reader-ones ones.text 3)-$(value reader-ones ones.text 4) ms"
}

# The reader's screens in bytes, beside less and info.
reading=$work/reading
measure_bytes() {
  mkdir -p "$reading"
  "$build/bench/reading_docs" "$build/src/shell/pagirant" "$reading" >/dev/null
  printf '#info\n^e\tdown-line\n' >"$reading/infokey"
  local steps=(bytes:first-screen:800 key:down bytes:jump) infosteps=(bytes:first-screen:800) i
  for i in $(seq 10); do steps+=(key:down bytes:line); infosteps+=(key:ctrl-e bytes:line); done
  for i in 1 2 3; do steps+=(key:pgdn bytes:page); infosteps+=(key:pgdn bytes:page); done
  local palette doc
  for palette in 16 vga; do
    for doc in text-full text-narrow; do
      probe bytes-$doc-$palette 3 --env PAGIRANT_COLOURS=$palette "${steps[@]}" -- "$reading/$doc"
    done
  done
  probe bytes-less 3 "${steps[@]}" -- less "$reading/text.txt"
  probe bytes-info 3 "${infosteps[@]}" -- info --init-file "$reading/infokey" -f "$reading/text.info"
}

report_bytes() {
  echo
  echo "Bytes to the terminal at 80 x 25, medians (3 runs)"
  row "" "16 col." VGA "60x19 16" "60x19 VGA" less info "target"
  local what target
  for what in first-screen line page; do
    case $what in
      first-screen) target="<= 2000" ;;
      line) target="<= 100 (16), <= 130 (VGA)" ;;
      page) target="<= less's" ;;
    esac
    row "$what" "$(value bytes-text-full-16 $what)" "$(value bytes-text-full-vga $what)" \
      "$(value bytes-text-narrow-16 $what)" "$(value bytes-text-narrow-vga $what)" \
      "$(value bytes-less $what)" "$(value bytes-info $what)" "$target"
  done
  echo "Ratios to less:"
  for what in first-screen line page; do
    row "$what" "$(ratio "$(value bytes-text-full-16 $what)" "$(value bytes-less $what)")" \
      "$(ratio "$(value bytes-text-full-vga $what)" "$(value bytes-less $what)")" \
      "$(ratio "$(value bytes-text-narrow-16 $what)" "$(value bytes-less $what)")" \
      "$(ratio "$(value bytes-text-narrow-vga $what)" "$(value bytes-less $what)")" 1.00 \
      "$(ratio "$(value bytes-info $what)" "$(value bytes-less $what)")" ""
  done
}

# measured NAME COMMAND...: runs the command once under /usr/bin/time, its
# output thrown away; NAME.ms and NAME.kb hold its time and its peak memory.
measured() {
  local name=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/$name.time" "$@" >/dev/null 2>"$work/$name.err" ||
    { echo "$name failed: $(tail -3 "$work/$name.err")" >&2; return 1; }
  awk '{ printf "%.0f\n", $1 * 1000 }' "$work/$name.time" >"$work/$name.ms"
  awk '{ print $2 }' "$work/$name.time" >"$work/$name.kb"
}
got() { cat "$work/$1" 2>/dev/null || echo -; }
html_bytes() { cat "$1"/*.html | wc -c; }

# The site at two sizes, to show how its time grows beside makeinfo's.
site_sizes=(2000 4000)
measure_site() {
  local n
  for n in "${site_sizes[@]}"; do
    python3 scripts/same_content.py "$n" "$work/site-$n.txo" "$work/site-$n.texi"
    measured site-texopal-$n "$build/src/authoring/texopal" html "$work/site-$n.txo" -o "$work/site-ours-$n"
    measured site-makeinfo-$n makeinfo --html -o "$work/site-theirs-$n" "$work/site-$n.texi"
  done
}

report_site() {
  local n ours theirs printouts
  for n in "${site_sizes[@]}"; do
    ours=$(html_bytes "$work/site-ours-$n")
    theirs=$(html_bytes "$work/site-theirs-$n")
    printouts=$(cat "$work/site-ours-$n"/*.txt | wc -c)
    echo
    echo "Web pages of $n chapters (scripts/same_content.py), one run"
    row "" pages "a page" files ms "MB peak" "" target
    row "texopal html" "$ours" "$(wc -c <"$work/site-ours-$n/chapitre-5.html")" \
      "$(ls "$work/site-ours-$n" | wc -l)" "$(got site-texopal-$n.ms)" \
      "$(mb "$(got site-texopal-$n.kb)")" "" "<= 1.5 x makeinfo's pages"
    row "makeinfo --html" "$theirs" "$(wc -c <"$work/site-theirs-$n/Chapitre-5.html")" \
      "$(ls "$work/site-theirs-$n" | wc -l)" "$(got site-makeinfo-$n.ms)" \
      "$(mb "$(got site-makeinfo-$n.kb)")" "" ""
    row "ratio" "$(ratio "$ours" "$theirs")" "" "" \
      "$(ratio "$(got site-texopal-$n.ms)" "$(got site-makeinfo-$n.ms)")" \
      "$(ratio "$(got site-texopal-$n.kb)" "$(got site-makeinfo-$n.kb)")" "" ""
    echo "texopal's printouts (a text file per printable chapter) take $printouts bytes more"
  done
  local first=${site_sizes[0]} last=${site_sizes[-1]}
  echo "from $first to $last chapters the time grows $(ratio "$(got site-texopal-$last.ms)" \
    "$(got site-texopal-$first.ms)") x for texopal, $(ratio "$(got site-makeinfo-$last.ms)" \
    "$(got site-makeinfo-$first.ms)") x for makeinfo"
}

measure_build() {
  python3 scripts/same_content.py 28000 "$work/build.txo" "$work/build.texi"
  measured build-texopal "$build/src/authoring/texopal" build "$work/build.txo" -o "$work/build-book" \
    --reader "$build/src/authoring/pagirant-reader"
  measured build-makeinfo makeinfo --no-split -o "$work/build.info" "$work/build.texi"
}

report_build() {
  local source
  source=$(stat -c %s "$work/build.txo")
  echo
  echo "Building a $(awk -v s="$source" 'BEGIN { printf "%.1f", s / 1e6 }') MB source of 28,000 chapters, one run"
  row "" ms "MB peak" "x source" "" "" "" target
  row "texopal build" "$(got build-texopal.ms)" "$(mb "$(got build-texopal.kb)")" \
    "$(ratio "$(got build-texopal.kb)" "$((source / 1024))")" "" "" "" "<= 2 x the source"
  row "makeinfo (Info)" "$(got build-makeinfo.ms)" "$(mb "$(got build-makeinfo.kb)")" \
    "$(ratio "$(got build-makeinfo.kb)" "$((source / 1024))")" "" "" "" ""
  row "ratio" "$(ratio "$(got build-texopal.ms)" "$(got build-makeinfo.ms)")" \
    "$(ratio "$(got build-texopal.kb)" "$(got build-makeinfo.kb)")" "" "" "" "" ""
}

echo "measuring ($runs runs each): ${measures[*]}..." >&2
for m in "${measures[@]}"; do
  declare -F "measure_$m" >/dev/null || { echo "no measure $m (${all_measures[*]})" >&2; exit 2; }
  "measure_$m"
done
for m in "${measures[@]}"; do
  "report_$m"
done
