#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Every program answers --help, --version and --licence as GNU programs do: on
# standard output, nothing on standard error, status 0 (1 when the output
# cannot be written), the first line "NAME (PAGIRANT) VERSION"; --version
# names the licence and --licence shows LICENSE, then the notice of each
# library linked into the program, and only those: the C++ run time when the
# program does not load libstdc++; libsixel, libpng, zlib and ncurses'
# terminfo library when their code is in it; cmark-gfm, which texopal loads,
# named as loaded from the machine. A copy (a book, a picture copy)
# says what its original says. The reader and its document copies take the
# options only as the first argument: after /NB, --help is an ignored
# argument and the reader starts (here with no terminal, so it says so and
# ends with 1).
# usage: options_test.sh SOURCE_DIR VERSION PROGRAM... [-- ORIGINAL COPY...]
set -euo pipefail
source_dir=$1
version=$2
shift 2
programs=() originals=() copies=()
while (($#)) && [[ $1 != -- ]]; do
  programs+=("$1")
  shift
done
(($#)) && shift
while (($#)); do
  originals+=("$1") copies+=("$2")
  shift 2
done
work=$(mktemp -d "${TEST_TMPDIR:-${TMPDIR:-/tmp}}/options.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

for program in "${programs[@]}" "${copies[@]}"; do
  name=$(basename "$program")
  for option in --help --version --licence; do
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
  for option in --version --licence; do
    grep -q -- "$option" "$work/out" || fail "$name --help does not name $option"
    "$program" $option >"$work/out"
    [[ $(head -1 "$work/out") == "$name (PAGIRANT) $version" ]] ||
      fail "$name $option begins: $(head -1 "$work/out")"
  done
  "$program" --version | sed -n 2,3p >"$work/out"
  [[ $(cat "$work/out") == "$(sed -n 3p "$source_dir/LICENSE")"$'\n'"$(head -1 "$source_dir/LICENSE");"* ]] ||
    fail "$name --version does not name the copyright and the licence: $(cat "$work/out")"
  echo "ok: $name"
done

# The notice of each library, by its first line, and a symbol the library
# defines: where the symbol is defined in the program, its code is in it.
declare -A defines=([libsixel]=sixel_encode [libpng]=png_write_row [zlib]=deflate [ncurses]=setupterm)
notice_line() { sed -n '1s/^Comment: //p' "$source_dir/notices/$1"; }
carried=$(notice_line gcc-runtime)
for program in "${programs[@]}"; do
  name=$(basename "$program")
  "$program" --licence | tail -n +3 >"$work/licence"
  head -c "$(stat -c %s "$source_dir/LICENSE")" "$work/licence" | cmp -s - "$source_dir/LICENSE" ||
    fail "$name --licence does not begin with LICENSE"
  nm "$program" >"$work/symbols" 2>/dev/null || fail "$name has no symbols to tell what it carries"
  if readelf -d "$program" | grep -q '(NEEDED).*\[libstdc++'; then
    ! grep -qF "$carried" "$work/licence" || fail "$name loads libstdc++ and says it carries it"
    grep -q "C++ run time of the machine" "$work/licence" || fail "$name does not say it uses libstdc++"
  else
    grep -qF "$carried" "$work/licence" || fail "$name carries libstdc++ and does not say so"
  fi
  for library in "${!defines[@]}"; do
    line=$(notice_line "$library")
    if grep -Eq " [TtDd] ${defines[$library]}$" "$work/symbols"; then
      grep -qF "$line" "$work/licence" || fail "$name carries $library and does not say so"
    else
      ! grep -qF "$line" "$work/licence" || fail "$name says it carries $library, which it does not"
    fi
  done
  # A library loaded from the machine is named as such, and not as carried.
  if readelf -d "$program" | grep -q '(NEEDED).*\[libcmark-gfm'; then
    grep -q "cmark-gfm.*which it loads from the" <(tr '\n' ' ' <"$work/licence") ||
      fail "$name loads cmark-gfm and does not say so"
  fi
  echo "ok: $name --licence names what it carries"
done

# The copies: the same answer as their originals but for their names.
for i in "${!copies[@]}"; do
  original=${originals[$i]} copy=${copies[$i]}
  for option in --version --licence; do
    diff <("$original" $option | tail -n +2) <("$copy" $option | tail -n +2) ||
      fail "$(basename "$copy") $option is not what $(basename "$original") says"
  done
  echo "ok: $(basename "$copy") answers as $(basename "$original")"
done

# The reader: only the first argument is an option.
for program in "${programs[@]}" "${copies[@]}"; do
  [[ $("$program" --help) == *"/NB"* ]] || continue
  name=$(basename "$program")
  status=0
  setsid "$program" /NB --help >"$work/out" 2>"$work/err" </dev/null || status=$?
  [[ ! -s "$work/out" ]] || fail "$name /NB --help: status $status, $(cat "$work/out")"
  { [[ $status == 1 ]] && grep -q "aucun terminal" "$work/err"; } ||
    { [[ $status == 2 ]] && grep -q "^Usage : $name .*Aucun livre" <(tr '\n' ' ' <"$work/err"); } ||
    fail "$name /NB --help: status $status, $(cat "$work/err")"
  echo "ok: $name takes --help only as its first argument"
done
