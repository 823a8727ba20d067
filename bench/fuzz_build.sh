# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Sourced by the fuzz scripts: the compiler flags and the reader's sources on
# the emulated PC without the terminal host, kept in one place so that a new
# platform file reaches every fuzzer at once.
fuzz_flags=(-std=c++20 -g -O1 -Wall -Wextra -Werror -Isrc -pthread
  -fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer)
fuzz_platform=(machine bios_video bios_keyboard mouse_driver timer dos child_watch dos_devices
  dos_names write_target loader reserved_memory cp437 keys input_queue page_report scripted_host
  term_tty)
platform_sources=()
for name in "${fuzz_platform[@]}"; do platform_sources+=("src/platform/$name.cpp"); done
reader_sources=(src/document/*.cpp src/viewer/*.cpp src/script/*.cpp src/console/*.cpp
  src/authoring/doc_writer.cpp "${platform_sources[@]}")
# texopal's compiler of sources, the notation's and Markdown's (which cmark-gfm
# reads: the libraries go after the sources).
compiler_sources=(src/authoring/diagnostics.cpp src/authoring/notation.cpp
  src/authoring/typography.cpp src/authoring/line_compiler.cpp src/authoring/filling.cpp
  src/authoring/script_check.cpp src/authoring/source_parser.cpp src/authoring/structure.cpp
  src/authoring/document_checks.cpp src/authoring/markdown_sources.cpp
  src/authoring/markdown_text.cpp src/authoring/markdown.cpp src/authoring/compiler.cpp
  src/authoring/book_file.cpp src/authoring/dump.cpp)
compiler_libraries=(-lcmark-gfm -lcmark-gfm-extensions)
# The reader's main module, for fuzzers that run the whole reader: every file
# of src/shell but the programs' own mains, with what the build defines for
# them. The fuzzers read no installed book, so any layout will do; the
# version is the project's.
shell_sources=()
for file in src/shell/*.cpp; do
  case ${file##*/} in main.cpp | keycheck.cpp) ;; *) shell_sources+=("$file") ;; esac
done
version=$(sed -n 's/^project(pagirant VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
shell_flags=("-DPAGIRANT_VERSION=\"$version\"" '-DPAGIRANT_PREFIX_FROM_BIN=".."'
  '-DPAGIRANT_BOOKDIR="lib/pagirant"' '-DPAGIRANT_DATADIR="share/pagirant"'
  '-DPAGIRANT_DOCDIR="share/doc/pagirant"')

# fuzz_licence DIR: writes DIR/licence.cpp, what --version and --licence print
# (the build writes the same texts for each program).
fuzz_licence() {
  {
    echo '// Made by bench/fuzz_build.sh: the licence the reader prints.'
    echo 'extern const char kLicenceSummary[];'
    echo 'extern const char kLicenceText[];'
    echo 'const char kLicenceSummary[] = R"licence(Copyright (c) 2026 the PAGIRANT authors'
    echo ')licence";'
    echo 'const char kLicenceText[] = R"licence('
    cat LICENSE
    echo ')licence";'
  } >"$1/licence.cpp"
}

# fuzz_compile OUTPUT SOURCE...: builds a fuzzer.
fuzz_compile() {
  local output=$1
  shift
  clang++ "${fuzz_flags[@]}" "$@" -o "$output"
}
