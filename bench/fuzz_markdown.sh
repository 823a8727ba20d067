#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Fuzzes texopal's Markdown front end (cmark-gfm's tree made into chapters,
# links, laid-out blocks and the notation, then compiled) with libFuzzer
# under ASan and UBSan for a bounded time, starting from the project's own
# Markdown and the Markdown the machine's packages ship. Not part of the test
# run.
# usage: bench/fuzz_markdown.sh [SECONDS]    (60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=build/markdown-fuzz
mkdir -p "$work/corpus"
source bench/fuzz_build.sh
sources=("${reader_sources[@]}" "${compiler_sources[@]}")
[ -x "$work/markdown_fuzzer" ] && [ -z "$(find "${sources[@]}" \
  tests/authoring/markdown_fuzzer.cpp -newer "$work/markdown_fuzzer")" ] ||
  fuzz_compile "$work/markdown_fuzzer" "${sources[@]}" tests/authoring/markdown_fuzzer.cpp \
    "${compiler_libraries[@]}"

# The first inputs: a byte for the options, then the file.
to_corpus() { { printf '\002'; cat "$1"; } >"$work/corpus/$(basename "$2")"; }
for file in README.md docs/*.md; do to_corpus "$file" "$file"; done
find /usr/share/doc -name '*.md' -size -64k 2>/dev/null | head -200 | while read -r file; do
  to_corpus "$file" "$(echo "$file" | tr / _)"
done

"$work/markdown_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -print_final_stats=1 "$work/corpus"
