# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Sourced by the fuzz scripts: the compiler flags and the reader's sources on
# the emulated PC without the terminal host, kept in one place so that a new
# platform file reaches every fuzzer at once.
fuzz_flags=(-std=c++20 -g -O1 -Wall -Wextra -Werror -Isrc -pthread
  -fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer)
fuzz_platform=(machine bios_video bios_keyboard mouse_driver timer dos child_watch dos_devices
  dos_names write_target loader reserved_memory cp437 keys input_queue page_report scripted_host)
reader_sources=(src/document/*.cpp src/viewer/*.cpp src/script/*.cpp src/console/*.cpp
  src/authoring/doc_writer.cpp)
for name in "${fuzz_platform[@]}"; do reader_sources+=("src/platform/$name.cpp"); done
# The reader's main module, for fuzzers that run the whole reader.
shell_sources=(src/shell/txpshow.cpp src/shell/error.cpp src/shell/termination.cpp)

# fuzz_compile OUTPUT SOURCE...: builds a fuzzer.
fuzz_compile() {
  local output=$1
  shift
  clang++ "${fuzz_flags[@]}" "$@" -o "$output"
}
