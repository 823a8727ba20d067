#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Fuzzes the chapter loader and the renderer (OpenChapter, RenderLine,
# ScrollPage, ShowWindow) with libFuzzer under ASan and UBSan for a bounded
# time, starting from chapter bodies made by the writer. Not part of the test
# run.
# usage: bench/fuzz_loader.sh [SECONDS]    (60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=build/loader-fuzz
mkdir -p "$work/corpus"
source bench/fuzz_build.sh
fuzz_compile "$work/loader_fuzzer" "${reader_sources[@]}" bench/loader_fuzzer.cpp

# First inputs: switches, heap, marks '[' ']', frame 2..24 x 1..80, line 1, then a
# body with tags, codes, a link, a long line and an end line.
python3 - "$work/corpus" <<'PY'
import sys
head = bytes([0x01, 0, ord('['), ord(']'), 2, 24, 1, 80, 1])
body = (b"\xf0TIT Titre\0\xf0AL3 Prix==Tarifs\0\xf0NBL 60\0texte \x0d\x4e couleur\0"
        b"un [lien\xf0" b"Cible] et\ttab\0run \xff\x10*\0" + b"x" * 300 + b"\0\xfe fin\0")
for i, flags in enumerate([0x01, 0x0e, 0x20, 0x10]):
    open(f"{sys.argv[1]}/corpus-{i}", "wb").write(bytes([flags]) + head[1:] + body)
open(f"{sys.argv[1]}/corpus-small-heap", "wb").write(bytes([0, 2]) + head[2:] + body)
PY

"$work/loader_fuzzer" -max_total_time="$seconds" -max_len=40000 -timeout=10 \
  -print_final_stats=1 "$work/corpus"
