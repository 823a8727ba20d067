#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# The manual pages pass mandoc's checks (warnings and errors: mandoc -T lint)
# and groff's (-man -ww), and each renders with its NAME line.
# usage: man_lint_test.sh PAGE...
set -euo pipefail
for page in "$@"; do
  name=$(basename "$page" .1)
  report=$(mandoc -T lint -W warning "$page" 2>&1) || true
  [[ -z $report ]] || { echo "FAIL: mandoc on $name:"; echo "$report"; exit 1; }
  report=$(groff -man -ww -z "$page" 2>&1) || true
  [[ -z $report ]] || { echo "FAIL: groff on $name:"; echo "$report"; exit 1; }
  rendered=$(mandoc -T utf8 "$page")
  grep -Eq "^ +$name.* - " <<<"$rendered" || { echo "FAIL: $name renders no NAME line"; exit 1; }
  echo "ok: $name"
done
