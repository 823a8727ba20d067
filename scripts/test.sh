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
status=0
for flavour in release asan; do
  bash scripts/build.sh "$flavour"
  if [ "$flavour" = release ]; then
    echo "== the demo's web site (bytes)"
    (cd build/release/pagirant-demo-site && wc -c -- *)
  fi
  echo "== tests ($flavour)"
  # Temporary files stay in the build tree, so two flavours or two clones tested
  # at once never share one.
  export TEST_TMPDIR="$PWD/build/$flavour/tmp"
  mkdir -p "$TEST_TMPDIR"
  ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)" || status=1
done
exit $status
