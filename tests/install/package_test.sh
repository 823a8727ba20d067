#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# The Debian package as a user gets it: cpack -G DEB from the build tree gives
# pagirant_VERSION-REVISION_ARCH.deb with exactly the expected files, the C
# and C++ libraries among its dependencies but none of the libraries the
# programs carry (libsixel, libpng, zlib, libtinfo), and nothing lintian
# --pedantic reports but what its overrides give a reason for; its copyright
# file has the notice of every library a program carries. Unpacked into a
# scratch root (dpkg -x), every installed program, the demo book and its
# picture copy answer --licence, the installed reader shows the installed demo
# in a terminal (tmux, 80 x 25) and quits on Alt-X, O with status 0 and names
# the installed picture, the installed bare reader lists and shows the demo in
# its catalogue, the installed completion knows the demo's chapters, the
# installed texopal builds a book from the installed reader image by itself,
# mkpicture makes a picture copy of the installed (stripped) picstub, and an
# author's program built against the installed CMake package
# (find_package(pagirant)) writes a document behind the installed reader that
# the reader then shows.
# usage: package_test.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1
version=$2
source_dir=$3
work=$(mktemp -d "${TEST_TMPDIR:-${TMPDIR:-/tmp}}/package.XXXXXX")
pane=run
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/tmux_session.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work/package/pagirant_${version}"-*"_$(dpkg --print-architecture).deb")
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "no pagirant_${version}-*.deb: $(ls "$work/package")"
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' | grep -v '/$' | sort >"$work/files"
sort >"$work/expected" <<'LIST'
usr/bin/keycheck
usr/bin/mkpicture
usr/bin/pagirant
usr/bin/picstub
usr/bin/texopal
usr/include/pagirant/authoring/doc_writer.h
usr/include/pagirant/document/format.h
usr/lib/cmake/pagirant/pagirantConfig.cmake
usr/lib/cmake/pagirant/pagirantConfigVersion.cmake
usr/lib/cmake/pagirant/pagirantTargets-relwithdebinfo.cmake
usr/lib/cmake/pagirant/pagirantTargets.cmake
usr/lib/libpagirant_writer.a
usr/lib/pagirant/pagirant-demo
usr/lib/pagirant/pagirant-demo-picture
usr/libexec/pagirant/pagirant-reader
usr/share/bash-completion/completions/pagirant
usr/share/bash-completion/completions/texopal
usr/share/doc/pagirant/README.md
usr/share/doc/pagirant/authoring.md
usr/share/doc/pagirant/changelog.Debian.gz
usr/share/doc/pagirant/copyright
usr/share/doc/pagirant/distributing.md
usr/share/doc/pagirant/format.md
usr/share/lintian/overrides/pagirant
usr/share/man/man1/keycheck.1.gz
usr/share/man/man1/mkpicture.1.gz
usr/share/man/man1/pagirant.1.gz
usr/share/man/man1/picstub.1.gz
usr/share/man/man1/texopal.1.gz
usr/share/pagirant/demo.txo
usr/share/pagirant/pagirant-demo.txp
LIST
diff -u "$work/expected" "$work/files" || fail "the package's files differ (- expected, + packaged)"
echo "ok: the package's files"

depends=$(dpkg-deb -f "$deb" Depends)
# texopal loads cmark-gfm and its extensions, to read Markdown.
for library in libc6 libstdc++6 libcmark-gfm0.29.0.gfm.6 libcmark-gfm-extensions0.29.0.gfm.6; do
  [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done
for library in libsixel1 libpng16-16 zlib1g libtinfo6; do
  [[ ", $depends," != *", $library "* ]] || fail "Depends names $library, which the programs carry: $depends"
done
echo "ok: Depends: $depends"

lintian --pedantic "$deb" >"$work/lintian" 2>&1 || true
! grep -E '^[A-Z]: ' "$work/lintian" || fail "lintian --pedantic reports the tags above"
echo "ok: lintian --pedantic reports nothing"

root="$work/root"
dpkg -x "$deb" "$root"
[[ $("$root/usr/bin/pagirant" --version | head -1) == "pagirant (PAGIRANT) $version" ]] ||
  fail "installed --version"

# The copyright file names every library a program carries, with its licence.
copyright="$root/usr/share/doc/pagirant/copyright"
[[ $(head -1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not in the machine-readable form: $(head -1 "$copyright")"
for program in "$root"/usr/bin/* "$root"/usr/lib/pagirant/*; do
  name=$(basename "$program")
  "$program" --licence >"$work/licence" || fail "the installed $name does not answer --licence"
  [[ $(head -1 "$work/licence") == "$name (PAGIRANT) $version" ]] && grep -q '^MIT License$' "$work/licence" ||
    fail "the installed $name --licence: $(head -3 "$work/licence")"
  for notice in "$source_dir"/notices/*; do
    grep -qF "$(sed -n '1s/^Comment: //p' "$notice")" "$work/licence" || continue
    licence=$(sed -n 's/^License: //p' "$notice")
    grep -qxF "License: $licence" "$copyright" || fail "$name carries $(basename "$notice"), the copyright file has no $licence"
    awk -v file="${program#"$root"/}" '/^Files:/ { files = 1 } /^[A-Z][a-z-]*:/ && !/^Files:/ { files = 0 }
      files && $NF == file { found = 1 } END { exit !found }' "$copyright" ||
      fail "the copyright file has no paragraph for ${program#"$root"/}, which carries $(basename "$notice")"
  done
done
echo "ok: every installed program and copy answers --licence; the copyright file has their notices"
[[ $(readlink "$root/usr/share/man/man1/mkpicture.1.gz") == picstub.1.gz ]] ||
  fail "mkpicture's manual page is not picstub's"

shows() { "${tmux[@]}" capture-pane -p -t run | grep -q "$1"; }
# The shell in the pane writes the status: tmux may leave an ended program
# unreaped for a while, with no status to tell.
ended() { [[ -s "$work/status" ]]; }
# Runs a reader in the terminal until its first page shows text, then quits it.
read_and_quit() {
  local program=$1 text=$2
  "${tmux[@]}" kill-session -t run 2>/dev/null || true
  rm -f "$work/status"
  "${tmux[@]}" new-session -d -x 80 -y 25 -c "$work" -s run "'$program'; echo \$? >'$work/status'"
  wait_for "$program: no \"$text\" on its first page" 100 shows "$text"
  "${tmux[@]}" send-keys -t run M-x
  wait_for "$program: no quit dialog" 100 shows "Voulez-vous quitter"
  "${tmux[@]}" send-keys -t run o
  wait_for "$program did not end" 100 ended
  local status
  status=$(<"$work/status")
  [[ $status == 0 ]] || fail "$program ended with $status"
}
read_and_quit "$root/usr/lib/pagirant/pagirant-demo" "Sommaire"
echo "ok: the installed demo reads and quits with 0"

# The installed bare reader, given no file, shows the catalogue of the books
# installed: the demo (its book under lib/, the same document bare under
# share/ taking no second place); Enter reads it, quitting it brings the
# catalogue back, and Esc ends the reader.
home="$work/home"
mkdir -p "$home"
[[ $(env -u XDG_DATA_HOME -u PAGIRANT_PATH HOME="$home" "$root/usr/bin/pagirant" --list) == \
  "$root/usr/lib/pagirant/pagirant-demo"$'\t'"Guide de PAGIRANT" ]] ||
  fail "installed pagirant --list: $(HOME="$home" "$root/usr/bin/pagirant" --list 2>&1)"
"${tmux[@]}" kill-session -t run 2>/dev/null || true
rm -f "$work/status"
"${tmux[@]}" new-session -d -x 80 -y 25 -c "$work" -s run \
  "env -u XDG_DATA_HOME -u PAGIRANT_PATH HOME='$home' '$root/usr/bin/pagirant'; echo \$? >'$work/status'"
wait_for "no catalogue" 100 shows "►Guide de PAGIRANT"
"${tmux[@]}" send-keys -t run Enter
wait_for "the demo does not open from the catalogue" 100 shows "Bienvenue dans PAGIRANT"
"${tmux[@]}" send-keys -t run M-x
wait_for "no quit dialog" 100 shows "Voulez-vous quitter"
"${tmux[@]}" send-keys -t run o
wait_for "the catalogue does not come back" 100 shows "Bibliothèque"
"${tmux[@]}" send-keys -t run Escape
wait_for "the reader did not end" 100 ended
[[ $(<"$work/status") == 0 ]] || fail "the catalogue ended with $(<"$work/status")"
echo "ok: the installed reader's catalogue shows the installed demo, which reads and quits"

# The installed completion knows the installed demo's chapters.
(
  source "$root/usr/share/bash-completion/completions/pagirant"
  COMP_WORDS=("$root/usr/bin/pagirant" "$root/usr/lib/pagirant/pagirant-demo" --chapter Les)
  COMP_CWORD=3
  _pagirant
  [[ ${COMPREPLY[*]} == 'Les\ liens' ]] || fail "installed completion of --chapter Les: ${COMPREPLY[*]}"
)
echo "ok: the installed completion gives the installed demo's chapters"

# The installed demo's script page starts the installed picture, by the path
# it has once the package is installed.
"$root/usr/bin/texopal" dump "$root/usr/lib/pagirant/pagirant-demo" >"$work/demo.txo" ||
  fail "texopal cannot dump the installed demo"
grep -qx "/usr/lib/pagirant/pagirant-demo-picture" "$work/demo.txo" ||
  fail "the installed demo does not start /usr/lib/pagirant/pagirant-demo-picture"
PICSTUB_PNG="$work/demo.png" "$root/usr/lib/pagirant/pagirant-demo-picture" ||
  fail "the installed demo picture did not write its PNG"
echo "ok: the installed demo names the installed picture, which shows"

# The bare demo is the same document without the reader: a file that is read,
# not run, which dumps to the same source.
bare="$root/usr/share/pagirant/pagirant-demo.txp"
[[ ! -x $bare ]] || fail "the bare demo is executable"
"$root/usr/bin/texopal" dump "$bare" >"$work/bare-demo.txo" || fail "texopal cannot dump the bare demo"
diff -u <(tail -n +2 "$work/demo.txo") <(tail -n +2 "$work/bare-demo.txo") ||
  fail "the bare demo dumps to another source"
echo "ok: the bare demo holds the installed demo's document"

# The installed texopal finds the installed reader image by itself.
printf ':: Sommaire\nLe sommaire.\n:: Introduction\nUn livre de texopal.\n' >"$work/livre.txo"
(cd "$work" && "$root/usr/bin/texopal" build livre.txo -o livre) ||
  fail "the installed texopal does not build without --reader"
cmp -n "$(stat -c %s "$root/usr/libexec/pagirant/pagirant-reader")" "$work/livre" \
  "$root/usr/libexec/pagirant/pagirant-reader" || fail "the book is not a copy of the installed reader"
read_and_quit "$work/livre" "Un livre de texopal."
echo "ok: the installed texopal builds a book from the installed reader"

# The packaged (stripped) picstub still takes a picture.
convert -size 320x200 gradient:red-blue -type Palette -colors 200 "PCX:$work/picture.pcx"
"$root/usr/bin/mkpicture" "$work/picture.pcx" "$root/usr/bin/picstub" "$work/picture" ||
  fail "mkpicture refuses the installed picstub"
PICSTUB_PNG="$work/picture.png" "$work/picture" || fail "the picture copy did not write its PNG"
[[ $(head -c 8 "$work/picture.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "no PNG from the picture copy"
echo "ok: mkpicture makes a picture copy of the installed picstub"

# cmake --install under another prefix and DESTDIR: the same layout there,
# and the demo names its picture under that prefix.
DESTDIR="$work/staged" cmake --install "$build" --prefix /opt/pagirant >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
staged="$work/staged/opt/pagirant"
for file in bin/texopal bin/pagirant libexec/pagirant/pagirant-reader share/man/man1/texopal.1.gz \
  lib/pagirant/pagirant-demo share/pagirant/pagirant-demo.txp include/pagirant/authoring/doc_writer.h; do
  [[ -f "$staged/$file" ]] || fail "cmake --install put no $file under the prefix"
done
"$staged/bin/texopal" dump "$staged/lib/pagirant/pagirant-demo" >"$work/staged-demo.txo"
grep -qx "/opt/pagirant/lib/pagirant/pagirant-demo-picture" "$work/staged-demo.txo" ||
  fail "the demo installed under /opt/pagirant does not name its picture there"
echo "ok: cmake --install under DESTDIR and another prefix"

# An author's program, built against the installed package only.
mkdir -p "$work/author"
cat >"$work/author/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(author LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(pagirant 1 REQUIRED)
add_executable(author author.cpp)
target_link_libraries(author PRIVATE pagirant::writer)
CMAKE
cat >"$work/author/author.cpp" <<'CPP'
// author READER OUTPUT: the reader with a one-chapter document behind it.
#include <fstream>
#include <iterator>
#include <vector>

#include "authoring/doc_writer.h"

int main(int, char** argv) {
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> reader{std::istreambuf_iterator<char>(in), {}};
  authoring::Chapter home({.name = "Sommaire"});
  home.Text("Sommaire de l'essai.").End();
  authoring::Chapter intro({.name = "Introduction"});
  intro.Tag("TIT", "Premier essai").Text("Un document d'auteur.").End();
  const std::vector<std::uint8_t> out = authoring::AppendDocument(reader, {home, intro});
  std::ofstream(argv[2], std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}
CPP
cmake -S "$work/author" -B "$work/author/build" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" \
  >"$work/author.log" 2>&1 && cmake --build "$work/author/build" >>"$work/author.log" 2>&1 ||
  { cat "$work/author.log"; fail "the author's program does not build against the package"; }
"$work/author/build/author" "$root/usr/bin/pagirant" "$work/essai"
chmod +x "$work/essai"
read_and_quit "$work/essai" "Un document d'auteur."
echo "ok: an author's program links pagirant::writer from the package; its document reads"
