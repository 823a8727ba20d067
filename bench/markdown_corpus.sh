#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# texopal on Markdown it was not written against: every Markdown file the
# machine's installed packages ship (under /usr: their documentation, the
# sources some ship, such as GoogleTest's, the legal notes of others; .md,
# .markdown and their .gz), each built into a bare book from a copy of its folder (the
# compressed files unpacked, so that its links to its neighbours resolve).
# Each must build, or fail with status 1 and errors that all name their
# place (FILE:LINE:COLUMN); a crash, a sanitizer's report, another status or
# an error without its place is a failure. Reports the numbers. Not part of
# the test run.
# usage: bench/markdown_corpus.sh [TEXOPAL]    (build/asan's by default)
set -uo pipefail
cd "$(dirname "$0")/.."
texopal=${1:-build/asan/src/authoring/texopal}
work=$(mktemp -d "${TMPDIR:-/tmp}/markdown-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT

mapfile -t files < <(find /usr \( -name '*.md' -o -name '*.md.gz' -o -name '*.markdown' \
  -o -name '*.markdown.gz' \) -type f 2>/dev/null | sort)
built=0 refused=0 failed=0 bytes=0 warnings=0 errors=0
for file in "${files[@]}"; do
  dir=$(dirname "$file")
  copy="$work/tree$dir"
  if [[ ! -d $copy ]]; then
    mkdir -p "$copy"
    cp -RL "$dir/." "$copy/" 2>/dev/null
    find "$copy" -name '*.gz' -exec gzip -dfq {} + 2>/dev/null
  fi
  source="$copy/$(basename "${file%.gz}")"
  if [[ ! -f $source ]]; then  # its folder reached through a link that did not copy
    cp -L "$file" "$copy/" && gzip -dfq "$copy/$(basename "$file")" 2>/dev/null
  fi
  bytes=$((bytes + $(stat -c %s "$source")))
  status=0
  "$texopal" build --bare "$source" -o "$work/book.txp" >"$work/out" 2>"$work/err" || status=$?
  warnings=$((warnings + $(grep -c ': warning: ' "$work/err")))
  if ((status == 0)); then
    built=$((built + 1))
  elif ((status == 1)) && ! grep -q 'Sanitizer\|runtime error' "$work/err" &&
    ! grep ': error: ' "$work/err" | grep -vq "^$copy/[^:]*:[0-9]*:[0-9]*: error: "; then
    refused=$((refused + 1))
    errors=$((errors + $(grep -c ': error: ' "$work/err")))
    grep -o ': error: .*' "$work/err" |
      sed 's/"[^"]*"/"…"/g; s/ of [^ ]* has the anchor #[^,;]*/ of … has the anchor #…/;
        s/there is no [^ ]*/there is no …/; s/; did you mean .*//' | cut -c1-90 >>"$work/kinds"
  else
    failed=$((failed + 1))
    echo "FAILED ($status): $file"
    head -5 "$work/err"
  fi
done
echo "files: ${#files[@]} ($((bytes / 1024)) KB of Markdown)"
echo "built: $built"
echo "refused with every error at its place: $refused ($errors errors; $warnings warnings in all)"
[[ -s $work/kinds ]] && sort "$work/kinds" | uniq -c | sort -rn | head -8
echo "failed: $failed"
((failed == 0))
