#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# The bash completion of pagirant and texopal, sourced into bash and asked as
# the shell asks on Tab (COMP_WORDS, COMP_CWORD): options where an option
# goes, the switches as pagirant's first word, the files that can be books,
# a book's chapters after --chapter (names with blanks quoted), texopal's
# commands, each command's options, sources for build and check (the notation,
# Markdown files and directories), Markdown for convert, the levels of
# --split-level, directories after html's -o.
# usage: completion_test.sh SOURCE_DIR PAGIRANT BOOK
set -euo pipefail
source_dir=$1
pagirant=$2
book=$3
work=$(mktemp -d "${TEST_TMPDIR:-${TMPDIR:-/tmp}}/completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$source_dir/completion/pagirant"
source "$source_dir/completion/texopal"
[[ $(complete -p pagirant) == "complete -F _pagirant pagirant" ]] || fail "$(complete -p pagirant)"
[[ $(complete -p texopal) == "complete -F _texopal texopal" ]] || fail "$(complete -p texopal)"

cd "$work"
mkdir sous
touch livre.txp source.txo guide.md notes.txt notes.markdown
printf '#!/bin/sh\n' >programme && chmod +x programme
cp "$book" copie

# expect_at CWORD FUNCTION "EXPECTED, one a line" WORD...: word CWORD is the
# one being completed; expect: the last word.
expect_at() {
  local cword=$1 function=$2 expected=$3
  shift 3
  COMP_WORDS=("$@")
  COMP_CWORD=$cword
  COMPREPLY=()
  "$function" || fail "${COMP_WORDS[*]}: $function failed"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort)
  [[ $got == "$(printf '%s\n' "$expected" | sed '/^$/d' | sort)" ]] ||
    fail "${COMP_WORDS[*]}: got [$got], expected [$expected]"
  echo "ok: ${COMP_WORDS[*]}|"
}
expect() {
  local function=$1 expected=$2
  shift 2
  expect_at $(($# - 1)) "$function" "$expected" "$@"
}

# pagirant: options, only the first word takes --help and the switches.
expect _pagirant $'--trust\n--chapter\n--list\n--help\n--version\n--licence' "$pagirant" -
expect _pagirant $'--trust\n--chapter\n--list' "$pagirant" /NB -
expect _pagirant '--chapter' "$pagirant" livre.txp --ch
expect _pagirant $'/NB' "$pagirant" /N
expect _pagirant '' "$pagirant" livre.txp /N
# Files that can be books: directories, *.txp, programs.
expect _pagirant $'copie\nlivre.txp\nprogramme\nsous' "$pagirant" ''
expect _pagirant 'livre.txp' "$pagirant" /NB li
expect _pagirant "$work/livre.txp" "$pagirant" "$work/li"
# Chapters of the book on the line, before or after --chapter.
expect_at 2 _pagirant 'Les\ liens' "$pagirant" --chapter Les "$book"
expect _pagirant $'Aide/Help' "$pagirant" /NB "$book" --chapter Ai
expect_at 2 _pagirant 'Les\ liens' "$pagirant" --chapter "'Les l" "$book"
expect _pagirant "$("$pagirant" --list "$book" | while IFS= read -r n; do printf '%q\n' "$n"; done)" \
  "$pagirant" copie --chapter ''
expect _pagirant '' "$pagirant" --chapter ''  # no book named
expect _pagirant '' "$pagirant" notes.txt --chapter ''  # no document there

# texopal: commands, options by command, what each reads.
expect _texopal $'build\ncheck\nread\ndump\nhtml\nconvert' texopal ''
expect _texopal 'build' texopal b
expect _texopal 'convert' texopal co
expect _texopal $'--help\n--version\n--licence' texopal -
expect _texopal $'-o\n--reader\n--bare\n-D\n-Werror\n--strict-charset\n--split-level\n--pictures' texopal build -
expect _texopal $'-D\n-Werror\n--strict-charset\n--split-level\n--pictures' texopal check source.txo -
expect _texopal $'--watch\n--reader\n-D\n-Werror\n--strict-charset\n--split-level\n--pictures' texopal read source.txo -
expect _texopal $'-o\n--strict-charset\n--split-level\n--pictures' texopal convert guide.md -
expect _texopal $'guide.md\nnotes.markdown\nsource.txo\nsous' texopal read ''
expect _texopal $'guide.md\nnotes.markdown\nsource.txo\nsous' texopal build ''
expect _texopal $'guide.md\nnotes.markdown\nsource.txo\nsous' texopal -Werror check ''
# convert reads Markdown: a file, or a directory of them.
expect _texopal $'guide.md\nnotes.markdown\nsous' texopal convert ''
expect _texopal $'1\n2\n3\n4\n5\n6' texopal build --split-level ''
expect _texopal $'guide.md\nnotes.markdown\nsource.txo\nsous' texopal build --split-level 3 ''
expect _texopal $'source.txo\nsous' texopal build -o livre s
expect _texopal 'sous' texopal html source.txo -o ''
expect _texopal $'copie\nguide.md\nlivre.txp\nnotes.markdown\nnotes.txt\nprogramme\nsource.txo\nsous' texopal dump ''
expect _texopal '' texopal build -D ''
