#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Builds everything twice (release with g++, and with clang++ under ASan +
# UBSan, warnings as errors in both) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Whether only root may write in DIR and every directory above it: the
# catalogue's trust tests need such a place to run in.
only_root_writes() {
  local dir
  dir=$(realpath "$1")
  while :; do
    [ "$(stat -c %u "$dir")" = 0 ] || return 1
    (((8#$(stat -c %a "$dir") & 8#022) == 0)) || return 1
    [ "$dir" = / ] && return 0
    dir=$(dirname "$dir")
  done
}
# Temporary files stay in the build tree, so two flavours or two clones tested
# at once never share one; as root in a tree others may write in (a clone in
# /tmp), in a private directory of root's own instead.
temporary_base="$PWD/build"
if [ "$(id -u)" = 0 ] && ! only_root_writes "$PWD"; then
  temporary_base=$(mktemp -d /var/cache/pagirant-tests.XXXXXX)
  trap 'rm -rf "$temporary_base"' EXIT
fi
status=0
for flavour in release asan; do
  bash scripts/build.sh "$flavour"
  if [ "$flavour" = release ]; then
    echo "== the demo's web site (bytes)"
    (cd build/release/pagirant-demo-site && wc -c -- *)
  fi
  echo "== tests ($flavour)"
  export TEST_TMPDIR="$temporary_base/$flavour/tmp"
  mkdir -p "$TEST_TMPDIR"
  ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)" || status=1
done
exit $status
