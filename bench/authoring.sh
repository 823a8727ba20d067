#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Measures texopal: a generated source of 2,000 chapters and about 7 MB
# (colours, links with and without hidden targets, tabs, runs, accented
# letters, tags, aliases and script pages) built into a reader copy, then
# checked, then dumped; and the same text as paragraphs, built as written and
# filled to the window (@fill yes, typographic quotes and no-break spaces in
# it too); and a folder of 280 Markdown files, about 10 MB (headings,
# paragraphs with emphasis, code and links across the files, lists, quotes,
# code blocks and tables), built beside the notation texopal convert writes
# of it. Medians of repeated runs, against a bound of 1 s for the build, of
# 1.5 times the unfilled build's processor time for the filled one, and of 2
# times the notation's build for the Markdown's. Not part of the test run.
#
# usage: bench/authoring.sh [build-dir] [runs]   (default: build/release, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-5}
texopal=$build/src/authoring/texopal
reader=$build/src/authoring/pagirant-reader
[ -x "$texopal" ] && [ -f "$reader" ] || { echo "no $texopal or $reader: build first" >&2; exit 1; }

work=$(mktemp -d /tmp/pagirant-authoring.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 - "$work/big.txo" <<'PY'
import sys
out = ["@author L'atelier\n@date 01/01/2027\n",
       ":: Sommaire\n@title Sommaire\n[[Chapitre 0]]\n:: Aide/Help\nAide\n"]
line = ("@{{white}}Ligne {i}@{{yellow}} : voir [[Chapitre {n}]] ou [[la suite->Chapitre {m}]]\t"
        "et l'été, à côté ; ─────────── fin\n")
for c in range(2000):
    out.append(f":: Chapitre {c}\n@title Le chapitre {c}\n@next Chapitre {(c + 1) % 2000}\n"
               f"@alias Suite -> Chapitre {(c + 1) % 2000}\n")
    if c % 50 == 49:
        out.append("@kind script\nCLS 7\nCADRE 2 2 10 40 31 30 31 1 1\nECRIT 3 3 31 Bonjour\n"
                   "TEMPO 18\nBOUTON Sommaire\nfin\n")
        continue
    for i in range(25):
        out.append(line.format(i=i, n=(c + i) % 2000, m=(c + 7) % 2000))
open(sys.argv[1], "w").write("".join(out))
PY
# The paragraphs: five lines each, one blank line between them.
python3 - "$work/paragraphs.txo" <<'PY'
import sys
out = ["@author L'atelier\n@date 01/01/2027\n@sequence source\n",
       ":: Sommaire\n@title Sommaire\n[[Chapitre 0]]\n:: Aide/Help\nAide\n"]
line = ("Ligne {i} : voir [[Chapitre {n}]] ou @{{white}}[[la suite->Chapitre {m}]]@{{}} et l’été,"
        " à côté\u00a0; « un mot » — et la fin du texte de la ligne\n")
for c in range(2000):
    out.append(f":: Chapitre {c}\n@title Le chapitre {c}\n")
    for i in range(24):
        out.append(line.format(i=i, n=(c + i) % 2000, m=(c + 7) % 2000))
        if i % 5 == 4:
            out.append("\n")
open(sys.argv[1], "w").write("".join(out))
PY
{ echo "@fill yes"; cat "$work/paragraphs.txo"; } >"$work/filled.txo"
# The Markdown folder: each file's sections link into the next file's.
python3 - "$work/markdown" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(root)
para = ("Le paragraphe {p} de la section {s} dit *quelque chose* de **fort**, avec `du code`,"
        " l’été à côté, et renvoie à la [section suivante](fichier{n:03}.md#section-{n}{s}) comme"
        " à [celle-ci](#section-{f}{s}) ; il continue encore un peu pour remplir ses lignes, "
        "une phrase après l’autre, jusqu’au bout de la fenêtre et au-delà.\n\n")
for f in range(280):
    n = (f + 1) % 280
    out = [f"# Fichier {f}\n\nLe fichier {f} du guide.\n\n"]
    for s in range(20):
        out.append(f"## Section {f}.{s}\n\n")
        for p in range(5):
            out.append(para.format(p=p, s=s, f=f, n=n))
        out.append("- un élément\n- un autre, [plus loin](#section-{0}{1})\n  - dedans\n\n"
                   .format(f, (s + 1) % 20))
        out.append("> Une citation qui tient sur la ligne.\n\n")
        out.append("```\nint main() {\n\treturn 0;\n}\n```\n\n")
        out.append("| nom | valeur |\n|---|--:|\n| a | 1 |\n| b | 22 |\n\n")
    open(os.path.join(root, f"fichier{f:03}.md"), "w").write("".join(out))
PY
"$texopal" convert "$work/markdown" -o "$work/markdown.txo"
markdown_size=$(du -sb "$work/markdown" | cut -f1)
size=$(stat -c %s "$work/big.txo")
filled_size=$(stat -c %s "$work/filled.txo")

cpu_ms() {  # the processor time (user and system) of "$@", in ms
  local used TIMEFORMAT='%3U %3S'
  used=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%d", ($1 + $2) * 1000 }' <<<"$used"
}

median() {  # median of the times of "$@" over $runs runs, in ms
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

build_ms=$(median "$texopal" build "$work/big.txo" -o "$work/big" --reader "$reader")
check_ms=$(median "$texopal" check "$work/big.txo")
dump_ms=$(median "$texopal" dump "$work/big" -o "$work/dumped.txo")
# The two builds one after the other, $runs times, in processor time (which
# other work on the machine disturbs less than the clock): the medians of each
# and of the filled build's share of the pair's.
as_written=() filled=() ratios=()
for _ in $(seq "$runs"); do
  a=$(cpu_ms "$texopal" build "$work/paragraphs.txo" -o "$work/paragraphs" --reader "$reader")
  f=$(cpu_ms "$texopal" build "$work/filled.txo" -o "$work/filled" --reader "$reader")
  as_written+=("$a") filled+=("$f") ratios+=($(( f * 100 / (a > 0 ? a : 1) )))
done
middle() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
as_written_ms=$(middle "${as_written[@]}")
filled_ms=$(middle "${filled[@]}")
ratio=$(middle "${ratios[@]}")
# The Markdown folder and its notation, pair by pair in the same way.
notation=() markdown=() md_ratios=()
for _ in $(seq "$runs"); do
  t=$(cpu_ms "$texopal" build "$work/markdown.txo" -o "$work/from-notation" --reader "$reader")
  m=$(cpu_ms "$texopal" build "$work/markdown" -o "$work/from-markdown" --reader "$reader")
  notation+=("$t") markdown+=("$m") md_ratios+=($(( m * 100 / (t > 0 ? t : 1) )))
done
notation_ms=$(middle "${notation[@]}")
markdown_ms=$(middle "${markdown[@]}")
md_ratio=$(middle "${md_ratios[@]}")
cmp -s "$work/from-notation" "$work/from-markdown" && md_same=yes || md_same=NO
"$texopal" build "$work/dumped.txo" -o "$work/again" --reader "$reader"
cmp -s "$work/big" "$work/again" && same=yes || same=NO
echo "source: $size bytes, 2,000 chapters; copy: $(stat -c %s "$work/big") bytes" \
  "(reader image $(stat -c %s "$reader"))"
echo "build: ${build_ms} ms (bound 1000)   check: ${check_ms} ms   dump: ${dump_ms} ms" \
  "  dump rebuilt identical: $same"
echo "paragraphs: $filled_size bytes; built as written: ${as_written_ms} ms   filled: ${filled_ms} ms" \
  "of processor time; filled / as written, pair by pair: ${ratio} % (bound 150)"
echo "Markdown: $markdown_size bytes in 280 files; its notation built: ${notation_ms} ms   the" \
  "Markdown built: ${markdown_ms} ms of processor time; Markdown / notation, pair by pair:" \
  "${md_ratio} % (bound 200); the same book: $md_same"
[ "$build_ms" -lt 1000 ] && [ "$same" = yes ] && [ "$ratio" -lt 150 ] && [ "$md_ratio" -lt 200 ] &&
  [ "$md_same" = yes ]
