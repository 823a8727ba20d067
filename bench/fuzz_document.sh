#!/usr/bin/env bash
# Fuzzes the reader's document container and directory lookup (OpenDocument,
# FindChapter) with libFuzzer under ASan and UBSan for a bounded time, starting
# from documents made by the writer. Not part of the test run.
# usage: bench/fuzz_document.sh [SECONDS]    (60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=build/document-fuzz
mkdir -p "$work/corpus"
flags=(-std=c++20 -g -O1 -Wall -Wextra -Werror -Isrc)
sanitizers=(-fsanitize=address,undefined -fno-sanitize-recover=all)

reader=(src/document/memv_vars.cpp src/document/convert.cpp src/document/container.cpp
  src/document/directory.cpp src/script/fndisque.cpp src/viewer/memv_more.cpp
  src/console/*.cpp src/platform/machine.cpp src/platform/bios_video.cpp
  src/platform/bios_keyboard.cpp src/platform/mouse_driver.cpp src/platform/timer.cpp
  src/platform/dos.cpp src/platform/dos_devices.cpp src/platform/dos_names.cpp
  src/platform/cp437.cpp src/platform/keys.cpp)
clang++ "${flags[@]}" "${sanitizers[@]}" -fsanitize=fuzzer -pthread \
  "${reader[@]}" tests/document/document_fuzzer.cpp -o "$work/document_fuzzer"

# Seeds: the demo document, whole (odd first byte) and after its
# identification text behind a 64-byte image (even first byte).
cat > "$work/seeds.cpp" <<'CPP'
#include <fstream>
#include "authoring/demo_document.h"
int main(int, char** argv) {
  const auto chapters = authoring::DemoDocument();
  const auto whole = authoring::AppendDocument(authoring::MzImage(64), chapters);
  std::ofstream a(std::string(argv[1]) + "/corpus-whole", std::ios::binary);
  a.put(1).write(reinterpret_cast<const char*>(whole.data()), static_cast<long>(whole.size()));
  std::ofstream b(std::string(argv[1]) + "/corpus-after-ident", std::ios::binary);
  b.put(0).write(reinterpret_cast<const char*>(whole.data()) + 64 + 39,
                 static_cast<long>(whole.size() - 64 - 39));
}
CPP
clang++ "${flags[@]}" src/authoring/doc_writer.cpp src/authoring/demo_document.cpp \
  "$work/seeds.cpp" -o "$work/seeds"
"$work/seeds" "$work/corpus"

"$work/document_fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -print_final_stats=1 "$work/corpus"
