#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# A book and a picture copy run where only the C library is: the libraries
# they load (readelf -d) are the ones docs/distributing.md names, the newest
# C library version they ask for is the one it states (and the README and the
# manual pages, where they repeat it), and in a scratch root
# that holds nothing but them and those libraries, with an empty library
# path, the book answers and finds no terminal, and the picture copy writes
# its picture (PICSTUB_PNG) as PNG.
# usage: travel_test.sh SOURCE_DIR BOOK PICTURE_COPY
set -euo pipefail
source_dir=$1
docs=$source_dir/docs/distributing.md
book=$2
picture=$3
work=$(mktemp -d "${TEST_TMPDIR:-${TMPDIR:-/tmp}}/travel.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
interpreter() { readelf -l "$1" | sed -n 's/.*\[Requesting program interpreter: \(.*\)\]$/\1/p'; }

# What the docs say, against what the build made: the oldest glibc, wherever
# the README or a manual page repeats it too.
stated=$(grep -o 'glibc [0-9][0-9.]* or later' "$docs" | head -1 | awk '{ print $2 }' || true)
[[ -n $stated ]] || fail "docs/distributing.md states no oldest glibc (\"glibc X.Y or later\")"
while read -r place version; do
  [[ $version == "$stated" ]] || fail "$place says glibc $version, docs/distributing.md glibc $stated"
done < <(cd "$source_dir" && grep -o 'glibc [0-9][0-9.]* or later' README.md man/*.1 |
  sed 's/:glibc / /; s/ or later$//' || true)
root="$work/root"
mkdir -p "$root/proc" "$root/tmp"
for program in "$book" "$picture"; do
  name=$(basename "$program")
  for library in $(needed "$program"); do
    grep -qF "\`$library\`" "$docs" || fail "$name loads $library, which docs/distributing.md does not list"
  done
  newest=$(objdump -T "$program" 2>/dev/null | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1 || true)
  [[ $newest == "$stated" ]] ||
    fail "$name asks for glibc $newest, docs/distributing.md says glibc $stated or later"
  echo "ok: $name loads $(needed "$program" | tr '\n' ' ')and asks for glibc $newest, as the docs say"
  # The scratch root: the program, and the libraries it names, from the host.
  cp "$program" "$root/$name"
  loader=$(interpreter "$program")
  mkdir -p "$root$(dirname "$loader")"
  cp -L "$loader" "$root$loader"
  for library in $(needed "$program"); do
    [[ $library != "$(basename "$loader")" ]] || continue
    path=$(ldconfig -p | awk -v l="$library" '$1 == l { print $NF; exit }')
    [[ -n $path ]] || fail "the host has no $library"
    mkdir -p "$root$(dirname "$path")"
    cp -L "$path" "$root$path"
  done
done
echo "the scratch root:" $(cd "$root" && find . -type f | sort)

# Run as root of the scratch directory, in namespaces of their own (a user
# namespace: no privilege is needed), with /proc, where picstub reads its own
# file from, and nothing in the environment but what is given.
# usage: root_run [NAME=VALUE]... PROGRAM [ARGUMENT]...
root_run() {
  local assignments=()
  while [[ $1 == *=* ]]; do
    assignments+=("$1")
    shift
  done
  /usr/bin/env -i LD_LIBRARY_PATH= "${assignments[@]}" \
    /usr/bin/unshare --user --map-root-user --mount --pid --fork --mount-proc="$root/proc" \
    /usr/sbin/chroot "$root" "$@"
}

book_name=$(basename "$book")
status=0
root_run "/$book_name" --licence >"$work/licence" 2>"$work/err" </dev/null || status=$?
[[ $status == 0 ]] || fail "$book_name --licence in the scratch root: status $status, $(cat "$work/err")"
grep -q '^MIT License$' "$work/licence" || fail "$book_name --licence in the scratch root: $(head -3 "$work/licence")"
status=0
root_run "/$book_name" >/dev/null 2>"$work/err" </dev/null || status=$?
[[ $status == 1 ]] && grep -q "aucun terminal pour l'affichage" "$work/err" ||
  fail "$book_name in the scratch root without a terminal: status $status, $(cat "$work/err")"
echo "ok: $book_name starts in a root with only the C library"

picture_name=$(basename "$picture")
status=0
root_run PICSTUB_PNG=/tmp/picture.png "/$picture_name" >/dev/null 2>"$work/err" </dev/null || status=$?
[[ $status == 0 ]] || fail "$picture_name in the scratch root: status $status, $(cat "$work/err")"
[[ $(head -c 8 "$root/tmp/picture.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "$picture_name in the scratch root wrote no PNG"
echo "ok: $picture_name writes its picture in a root with only the C library"
