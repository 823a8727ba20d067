#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Fuzzes texopal's source compiler (parser, line compiler, checks) and its
# dump with libFuzzer under ASan and UBSan for a bounded time, starting from
# the demo's source and the test sources. Not part of the test run.
# usage: bench/fuzz_source.sh [SECONDS]    (60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=build/source-fuzz
mkdir -p "$work/corpus"
# The compiler needs the reader's script lexer, so the reader's folders come
# along.
source bench/fuzz_build.sh
sources=("${reader_sources[@]}" "${compiler_sources[@]}")
[ -x "$work/source_fuzzer" ] && [ -z "$(find "${sources[@]}" tests/authoring/source_fuzzer.cpp \
  -newer "$work/source_fuzzer")" ] ||
  fuzz_compile "$work/source_fuzzer" "${sources[@]}" tests/authoring/source_fuzzer.cpp \
    "${compiler_libraries[@]}"

cp demo/*.txo "$work/corpus/"
[ -d tests/authoring/sources ] && cp tests/authoring/sources/*.txo "$work/corpus/" 2>/dev/null || true

"$work/source_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -print_final_stats=1 "$work/corpus"
