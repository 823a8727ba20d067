#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Fuzzes page scripts (RunScript, every command, the error boxes, the resume
# points, the programs a line starts, the prints it asks for, the questions a
# document not trusted gets) with libFuzzer under ASan and UBSan for a
# bounded time, on the scripted host with program execution and the opening
# of print targets replaced by recorders that check each program and its
# arguments, each target, and that the question showed exactly them
# (bench/fuzz/script_fuzzer.cpp). Crashers go to /tmp/pagirant-script-crashers.
# Not part of the test run.
# usage: bench/fuzz_script.sh [SECONDS]    (120 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
work=$PWD/build/script-fuzz
crashers=/tmp/pagirant-script-crashers
mkdir -p "$work/corpus" "$crashers"
source bench/fuzz_build.sh
fuzz_compile "$work/script_fuzzer" "${reader_sources[@]}" \
  bench/fuzz/script_fuzzer.cpp

# Starting inputs: every command with good and bad numbers, programs found here and
# through PATH, '*' lines, quotes, runs, long lines, and commands that leave
# the page (so that the script resumes after them).
python3 - "$work/corpus" <<'PY'
import sys
lines = [b"CLS 30", b"CLS 300", b"CLSX", b"ECRIT 25 80 15 Ab", b"ECRIT 1 1 256 x",
         b"ECRIT 3 4 5", b"ecrit 2 2 31 \xff\x50=fin", b"CADRE 5 5 10 20 31 30 29 9 7",
         b"CADRE 25 80 25 80 1 2 3 1 1", b"TEMPO 500", b"TEMPO 501", b"TEMPO -1",
         b"SCROLL 5 5 10 20 10 0", b"SCROLL 1 1 0 0 3 9", b"SCROLL 20 70 25 80 2 65535",
         b"SOURIS ON", b"SOURIS", b"BREAK ONX", b"PAUSE", b"DESTPRN fichier.txt",
         b"ECRAN ON", b"BOUTON Cible", b"   bouton   Cible", b"IMPRIME Cible", b"CHARGE",
         b"CHARGE Inconnu", b"prog un \"deux trois\" quatre", b"PROG", b"outil -x",
         b"a " + b"y" * 100, b"x.sh /C rien", b"Jeu.exe", b"jeu", b"inconnu.exe",
         b"* ls -l", b"*", b"*ls", b"*   ", b"\xff\x05 prog", b"x" * 300,
         b"ECRIT 1 1 7 " + b"\xff\xff#" * 3, b"BREAK ON", b"TEMPO 3",
         b"DESTPRN PRN", b"IMPRIME Cible", b"DESTPRN com2:", b"IMPRIME Cible",
         b"DESTPRN ../" + b"f" * 80, b"IMPRIME Cible", b"LPT1 x", b"/dev/null", b"relatif a", b"lien x y", b"* echo a\nrm -r \x1b[2J b",
         b"prog \xff\xc8a \xff\xc8b \"c d\"", b"* echo \xff\x01\x00", b"*  ls  \xff\x03 "]
body = b"\0".join(lines) + b"\0\xfe fin\0"
for i, head in enumerate([b"\x00\x00", b"\x11\x01", b"\x02\x05", b"\x21\x00"]):
    open(f"{sys.argv[1]}/corpus-{i}", "wb").write(head + body)
PY

ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$work/script_fuzzer" \
  -max_total_time="$seconds" -max_len=8192 -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$crashers/" "$work/corpus"
