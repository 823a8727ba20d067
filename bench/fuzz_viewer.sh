#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Fuzzes reading (chapter loads, rendering, the scrolling keys, link selection
# and following, Back) with libFuzzer under ASan and UBSan for a bounded time:
# the whole reader on the scripted host, driven by the input's keys and clicks
# over a document the input makes (bench/fuzz/viewer_fuzzer.cpp). Crashers go
# to /tmp/pagirant-viewer-crashers. Not part of the test run.
# usage: bench/fuzz_viewer.sh [SECONDS]    (120 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
work=build/viewer-fuzz
crashers=/tmp/pagirant-viewer-crashers
mkdir -p "$work/corpus" "$crashers"
# The reader and its main module on the emulated PC, without the terminal host.
source bench/fuzz_build.sh
fuzz_licence "$work"
fuzz_compile "$work/viewer_fuzzer" "${shell_flags[@]}" "${reader_sources[@]}" \
  "${shell_sources[@]}" "$work/licence.cpp" bench/fuzz/viewer_fuzzer.cpp

# First inputs: marks '[' ']', a full-width frame, a few keys and clicks, then two
# bodies with tags, codes, links (one with a hidden target), a long line and
# an end line.
python3 - "$work/corpus" <<'PY'
import sys
def body(title, links):
    lines = [b"\xf0TIT " + title, b"\xf0AL1 Cible==Sommaire", b"\xf0SVT Sommaire",
             b"\xf0PDT Cible"]
    for i in range(60):
        lines.append(b"ligne %d \x0d\x1f couleur \t tab \xff\x05* " % i + links[i % len(links)])
    lines.append(b"x" * 300)
    lines.append(b"\xfe fin")
    return b"\0".join(lines) + b"\0"
first = body(b"Introduction", [b"[Cible]", b"[voir\xf0Sommaire] et [Cible]", b"rien"])
second = body(b"Suite", [b"[Introduction]", b"[retour\xf0Introduction]"])
# The second body starts at (byte 9 / 256) of the rest: pad the first body
# (after its end line, where nothing is read) until that is its end.
split = -(-len(first) * 256 // (len(first) + len(second)))
while (len(first) + len(second)) * split // 256 != len(first):
    first += b"\0"
keys = [(11, 0, 0), (0, 0, 0), (0, 0, 0), (2, 0, 0), (8, 0, 0), (11, 0, 0), (12, 0, 0),
        (16, 4, 3), (9, 0, 0), (11, 0, 0), (13, 0, 0), (5, 0, 0), (7, 0, 0), (6, 0, 0)]
for i, flags in enumerate([0x00, 0x01, 0x02, 0x04, 0x08]):
    head = bytes([flags, 0, ord('['), ord(']'), 2, 24, 1, 80, len(keys), split])
    events = b"".join(bytes(k) for k in keys)
    open(f"{sys.argv[1]}/corpus-{i}", "wb").write(head + events + first + second)
narrow = bytes([0x05, 0, ord('<'), ord('>'), 6, 15, 20, 50, len(keys), split])
open(f"{sys.argv[1]}/corpus-narrow", "wb").write(
    narrow + b"".join(bytes(k) for k in keys) + first.replace(b"[", b"<").replace(b"]", b">") +
    second)
open(f"{sys.argv[1]}/corpus-small-heap", "wb").write(
    bytes([0, 3, ord('['), ord(']'), 2, 24, 1, 80, 2, split]) + bytes([0, 0, 0, 11, 0, 0]) +
    first + second)
PY

ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$work/viewer_fuzzer" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$crashers/" "$work/corpus"
