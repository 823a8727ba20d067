#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Every program answers --help and --version as GNU programs do: on standard
# output, nothing on standard error, status 0 (1 when the output cannot be
# written), the version's first line "NAME (PAGIRANT) VERSION". The reader and its document copies take them only as the first
# argument: after /NB, --help is an ignored argument and the reader starts
# (here with no terminal, so it says so and ends with 1).
# usage: options_test.sh VERSION PROGRAM...
set -euo pipefail
version=$1
shift
work=$(mktemp -d "${TEST_TMPDIR:-${TMPDIR:-/tmp}}/options.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

for program in "$@"; do
  name=$(basename "$program")
  for option in --help --version; do
    status=0
    "$program" $option >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status == 0 ]] || fail "$name $option: status $status"
    [[ ! -s "$work/err" ]] || fail "$name $option wrote to standard error: $(cat "$work/err")"
    status=0
    "$program" $option >/dev/full 2>/dev/null || status=$?
    [[ $status == 1 ]] || fail "$name $option to a full device: status $status"
  done
  "$program" --help >"$work/out"
  head -1 "$work/out" | grep -Eq "^Usage ?: $name( |$)" || fail "$name --help begins: $(head -1 "$work/out")"
  grep -q -- "--version" "$work/out" || fail "$name --help does not name --version"
  "$program" --version >"$work/out"
  [[ $(head -1 "$work/out") == "$name (PAGIRANT) $version" ]] ||
    fail "$name --version begins: $(head -1 "$work/out")"
  echo "ok: $name"
done

# The reader: only the first argument is an option.
for program in "$@"; do
  [[ $("$program" --help) == *"/NB"* ]] || continue
  name=$(basename "$program")
  status=0
  setsid "$program" /NB --help >"$work/out" 2>"$work/err" </dev/null || status=$?
  [[ $status == 1 && ! -s "$work/out" ]] || fail "$name /NB --help: status $status, $(cat "$work/out")"
  grep -q "aucun terminal" "$work/err" || fail "$name /NB --help: $(cat "$work/err")"
  echo "ok: $name takes --help only as its first argument"
done
