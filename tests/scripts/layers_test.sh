#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# The layers call one way: a folder of src/ includes only its own headers and
# those of the folders it stands on. Lists every include that reaches above.
# usage: layers_test.sh SOURCE-DIR
set -euo pipefail
cd "$1/src"
declare -A allowed=(
  [platform]="platform"
  [console]="console platform"
  [document]="document console platform"
  [viewer]="viewer document console platform"
  [script]="script viewer document console platform"
  [shell]="shell script viewer document console platform"
  # The authoring tool stands on the reader: its web export shows the reader's own screens.
  [authoring]="authoring viewer document console picstub platform"
  [picstub]="picstub"
)
status=0
for dir in */; do
  dir=${dir%/}
  [ -n "${allowed[$dir]+set}" ] || { echo "src/$dir: a folder the layer list does not know"; status=1; continue; }
  while IFS=: read -r file line text; do
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' <<<"$text")
    [ -n "$target" ] || continue
    case " ${allowed[$dir]} " in
      *" $target "*) ;;
      *) echo "src/$file:$line includes $target/, above $dir/: $text"; status=1 ;;
    esac
  done < <(grep -rn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" || true)
done
exit $status
