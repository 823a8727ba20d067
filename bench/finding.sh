#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Measures finding text in a real terminal: the built reader runs in a
# pseudo-terminal under libvterm (bench/pty_probe), beside grep -c -i on the
# same plain text and less's / (with -i) on the same file. Medians of
# repeated runs; every time is to the whole screen (all 25 rows, text and
# colours):
#   - Ctrl-F in a 7 MB, 100,000-line chapter for a word on its last line:
#     from Enter in the box to the screen with the match marked and the
#     counter at the last line, against 2 x grep's time;
#   - the whole document, 7 MB in 2,000 chapters (colours, links, tabs,
#     accented letters, script pages): from T in the box of a chapter without
#     a match to the list of chapters with their counts, against 3 x grep's;
#   - the resident memory after each, against the reader's with the chapter
#     open (the search holds the result list only).
# Not part of the test run.
#
# usage: bench/finding.sh [build-dir] [runs]   (default: build/release, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-10}
texopal=$build/src/authoring/texopal
reader=$build/src/shell/pagirant
[ -x "$build/bench/pty_probe" ] && [ -x "$texopal" ] && [ -f "$reader" ] ||
  { echo "no $build/bench/pty_probe, $texopal or $reader: build first" >&2; exit 1; }
command -v less >/dev/null || { echo "less is needed: run scripts/deps.sh" >&2; exit 1; }

work=$(mktemp -d /tmp/pagirant-finding.XXXXXX)
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT
# big: one chapter of 100,000 lines, the word on the last; many: 2,000 chapters
# of 28 lines within the page's 132 columns, the word in every 100th from the 50th.
# Each also as the plain text it shows.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
head = "@author L'atelier\n@date 01/01/2027\n"
def letters(i, n):
    return "".join(chr(97 + (k * 13 + i) % 26) for k in range(n))
big_src, big_txt = [head, ":: Introduction\n@title Gros\n"], []
for i in range(100000):
    text = letters(i, 30 + (i * 7919) % 79)
    if i == 99999:
        text += " zanzibar"
    big_src.append(("@{white}" if i % 7 == 0 else "") + text + "\n")
    big_txt.append(text + "\n")
big_src.append(":: Sommaire\nSommaire\n")
open(f"{work}/big.txo", "w").write("".join(big_src))
open(f"{work}/big.txt", "w").write("".join(big_txt))
many_src = [head, ":: Introduction\nRien ici.\n:: Sommaire\n@title Sommaire\n[[Chapitre 0]]\n"]
many_txt = []
for c in range(2000):
    many_src.append(f":: Chapitre {c}\n@title Le chapitre {c}\n")
    if c % 50 == 49:
        many_src.append("@kind script\nCLS 7\nTEMPO 18\nBOUTON Sommaire\nfin\n")
        continue
    for i in range(28):
        word = " Zanzibar" if c % 100 == 50 and i == 12 else ""
        many_src.append(f"@{{white}}Ligne {i}@{{yellow}} : voir [[Chapitre {(c + i) % 2000}]] ou "
                        f"[[la suite->Chapitre {(c + 7) % 2000}]]\tet l'\u00e9t\u00e9, \u00e0 "
                        f"c\u00f4t\u00e9 ; {letters(c + i, 50)}{word}\n")
        many_txt.append(f"Ligne {i} : voir Chapitre {(c + i) % 2000} ou la suite    et l'\u00e9t\u00e9, "
                        f"\u00e0 c\u00f4t\u00e9 ; {letters(c + i, 50)}{word}\n")
open(f"{work}/many.txo", "w").write("".join(many_src))
open(f"{work}/many.txt", "w").write("".join(many_txt))
PY
"$texopal" build "$work/big.txo" -o "$work/big" --reader "$reader" >/dev/null
"$texopal" build "$work/many.txo" -o "$work/many" --reader "$reader" >/dev/null

env=(--env TERM=xterm-256color --env LANG=C.UTF-8 --env LESSHISTFILE=- --env LESS= --env LESSOPEN=)
probe() {  # probe NAME STEP... -- PROGRAM ARG...
  local name=$1
  shift
  "$build/bench/pty_probe" --runs "$runs" "${env[@]}" "$@" >"$work/$name.out" ||
    { echo "$name failed" >&2; return 1; }
}
value() {  # value NAME LABEL: the median, or - when absent
  awk -v label="$2" '$1 == label { v = $2 } END { print v == "" ? "-" : v }' "$work/$1.out"
}
typed() {  # typed WORD: a key step per character
  local word=$1 i
  for ((i = 0; i < ${#word}; ++i)); do printf 'key:%s\n' "${word:i:1}"; done
}
grep_ms() {  # grep_ms FILE WORD: the median of grep -c -i over the runs, exec to exit, in ms
  local i t0
  for ((i = 0; i < runs; ++i)); do
    t0=$EPOCHREALTIME
    LC_ALL=C.UTF-8 grep -c -i "$2" "$1" >/dev/null
    awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'
}
mapfile -t word < <(typed zanzibar)

echo "measuring ($runs runs each)..." >&2
# A key typed in the pause after a chapter's load waits for its end: each
# search starts once the reader has been quiet that long, with the text typed
# and shown in the box, so that the time is the search and the screen it draws.
ask=(quiet:600 key:ctrl-f full:box "${word[@]}" full:typed)
probe chapter full:start "${ask[@]}" key:enter full:found rss:rss -- "$work/big"
probe document full:start "${ask[@]}" key:enter full:none key:t full:list rss:rss ${DUMP:+dump:list} -- "$work/many"
# less -i: the search as grep -i and the reader do it, without regard to case.
slash=(quiet:600 key:/ "${word[@]}" full:typed)
probe less-chapter full:start "${slash[@]}" key:enter full:found -- less -i "$work/big.txt"
probe less-document full:start "${slash[@]}" key:enter full:found -- less -i "$work/many.txt"
grep_big=$(grep_ms "$work/big.txt" zanzibar)
grep_many=$(grep_ms "$work/many.txt" zanzibar)

row() { printf '%-40s %10s %10s %10s   %s\n' "$@"; }
times() { awk -v a="$1" -v k="$2" 'BEGIN { printf "%.1f", a * k }'; }
mb() { [ "$1" = - ] && echo - || awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
echo
echo "Finding at 80 x 25, medians (ms from the last key; MB resident)"
row "" pagirant grep less target
row "chapter, 7 MB, word on the last line" "$(value chapter found.full)" "$grep_big" \
  "$(value less-chapter found.full)" "<= $(times "$grep_big" 2) (2 x grep)"
row "document, 7 MB in 2,000 chapters" "$(value document list.full)" "$grep_many" \
  "$(value less-document found.full)" "<= $(times "$grep_many" 3) (3 x grep)"
row "resident after the chapter search (MB)" "$(mb "$(value chapter rss)")" - - ""
row "resident after the document search (MB)" "$(mb "$(value document rss)")" - - ""
