#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Fuzzes the reader's document container and directory lookup (OpenDocument,
# FindChapter) with libFuzzer under ASan and UBSan for a bounded time, starting
# from documents made by the writer. Not part of the test run.
# usage: bench/fuzz_document.sh [SECONDS]    (60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=build/document-fuzz
mkdir -p "$work/corpus"
source bench/fuzz_build.sh
# Only the container and the directory, with the emulated PC.
reader=(src/document/memv_vars.cpp src/document/convert.cpp src/document/container.cpp
  src/document/directory.cpp src/document/loader_hooks.cpp
  src/console/*.cpp "${platform_sources[@]}")
fuzz_compile "$work/document_fuzzer" "${reader[@]}" tests/document/document_fuzzer.cpp

# First inputs: the demo document compiled by texopal behind a 64-byte image, whole
# (odd first byte) and after its identification text (even first byte).
texopal=build/release/src/authoring/texopal
[ -x "$texopal" ] || bash scripts/build.sh release >/dev/null
python3 - "$work/image" <<'PY'
import sys
image = bytearray(64)
image[0:2] = b"MZ"
image[2] = 64  # the last (and only) page holds 64 bytes
image[4] = 1
image[8] = 2   # header paragraphs
open(sys.argv[1], "wb").write(image)
PY
"$texopal" build demo/demo.txo -o "$work/demo" --reader "$work/image"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
whole = open(f"{work}/demo", "rb").read()
open(f"{work}/corpus/corpus-whole", "wb").write(b"\x01" + whole)
open(f"{work}/corpus/corpus-after-ident", "wb").write(b"\x00" + whole[64 + 39:])
PY

"$work/document_fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -print_final_stats=1 "$work/corpus"
