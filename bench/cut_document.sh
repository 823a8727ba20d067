#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Cuts a valid document at every byte offset and runs the reader on each cut
# copy: it must end in the damaged-file box (exit 102 after a key) or show
# what it read and quit on Alt-X, O, never crash, report a sanitizer error or
# hang. Every offset runs on the scripted host (bench/cut_document, one child
# per copy); a sample of offsets also runs the real reader, the demo program
# cut the same way, in a pseudo-terminal (bench/pty_probe). Use the
# sanitizer build. Not part of the test run.
#
# usage: bench/cut_document.sh [build-dir] [real-samples]   (default: build/asan, 40)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
samples=${2:-40}
if [ ! -x "$build/bench/cut_document" ]; then
  [ "$build" = build/asan ] && bash scripts/build.sh asan >/dev/null
  [ -x "$build/bench/cut_document" ] || { echo "no $build/bench/cut_document: build it first" >&2; exit 1; }
fi
work=$(mktemp -d /tmp/pagirant-cut.XXXXXX)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

echo "== every cut of the demo document, scripted host"
"$build/bench/cut_document" --demo demo/demo.txo "$work/demo.exe"
status=0
"$build/bench/cut_document" "$work/demo.exe" || status=1

echo "== $samples cuts of the demo program, real reader in a terminal"
demo="$build/pagirant-demo"
size=$(stat -c %s "$demo")
start=$("$build/bench/cut_document" --image-length "$demo")
# Answers for either outcome: a key ends the damaged box; Alt-X, O quits, with
# Enter for a message box in the way.
answers=(quiet:1500 key:alt-x quiet:400 key:O quiet:400 key:enter quiet:400 key:alt-x quiet:400
  key:O exit:code:10000)
declare -A seen=()
for ((k = 0; k < samples; ++k)); do
  length=$((start + (size - start) * k / samples + k % 7))
  [ -n "${seen[$length]:-}" ] && continue
  seen[$length]=1
  head -c "$length" "$demo" >"$work/cut"
  chmod +x "$work/cut"
  code=$("$build/bench/pty_probe" --runs 0 --env TERM=xterm-256color "${answers[@]}" -- "$work/cut" |
    awk '$1 == "code" { print int($2) }')
  case "$code" in
    0 | 102) printf '  cut at %8d: exit %s\n' "$length" "$code" ;;
    *) printf '  cut at %8d: FAIL, exit %s\n' "$length" "${code:-none}"; status=1 ;;
  esac
done
exit "$status"
