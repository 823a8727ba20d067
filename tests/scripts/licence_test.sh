#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Every source file carries the licence's SPDX line and the copyright line in
# its opening comment (its first five lines), and the licence is at the root.
# Prose (Markdown) and the generated map are the only files without them,
# with the notices of the libraries the programs carry (their authors' words)
# and the Debian changelog (a format with no comments).
# usage: licence_test.sh SOURCE-DIR
set -euo pipefail
cd "$1"
grep -q '^MIT License$' LICENSE || { echo "LICENSE: not the MIT licence"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t files < <(find . -path ./build -prune -o -path ./.git -prune -o -type f -printf '%P\n')
fi
status=0
for file in "${files[@]}"; do
  case "$file" in *.md | LICENSE | notices/* | packaging/changelog | build/*) continue ;; esac
  [ -f "$file" ] || continue
  head -n 5 -- "$file" | grep -q 'SPDX-License-Identifier: MIT' ||
    { echo "$file: no SPDX-License-Identifier: MIT line in its first comment"; status=1; }
  head -n 5 -- "$file" | grep -q 'Copyright (c) 2026 the PAGIRANT authors' ||
    { echo "$file: no copyright line in its first comment"; status=1; }
done
exit $status
