// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target over the document container and the directory lookup:
// whatever the file holds, opening it and looking names up must end, stay
// inside every buffer and never crash. Built by bench/fuzz_document.sh.
//
// Input: byte 0 even: the rest follows a sound identification text (so the
// fuzzer controls directoryEnd, the directory and the bodies); odd: the rest
// is the whole file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/directory.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "platform/dos.h"

namespace {

struct Refused {};

constexpr std::size_t kImage = 64;

void Refuse(std::uint16_t) {
  throw Refused{};
}

std::vector<std::uint8_t> FileFrom(const std::uint8_t* data, std::size_t size) {
  if (data[0] % 2 == 1) return {data + 1, data + size};
  std::vector<std::uint8_t> file(kImage + DocFormat::kIdentField, 0);
  file[0] = 'M';
  file[1] = 'Z';
  file[2] = kImage;  // one page of 64 bytes
  file[4] = 1;
  std::string ident(DocFormat::kIdentPrefix);
  ident += DocFormat::kFormatVersion;
  ident += DocFormat::kIdentTrailer;
  std::copy(ident.begin(), ident.end(), file.begin() + kImage);
  file.insert(file.end(), data + 1, data + size);
  return file;
}

const std::string& Path() {
  static const std::string path = "/tmp/pagirant-fuzz-" + std::to_string(getpid()) + ".exe";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> file = FileFrom(data, size);
  std::FILE* out = std::fopen(Path().c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);

  MemvVars::Init();
  Document::SetFatalErrorRoutine(Refuse);
  try {
    Document::OpenDocument(Path());
    const std::string fromData(reinterpret_cast<const char*>(data),
                               std::min<std::size_t>(size, 20));
    for (const std::string& name : {std::string("Sommaire"), std::string("Introduction"),
                                    std::string("Aide/Help"), fromData}) {
      std::uint32_t ref = 0;
      Document::entriesRead = 0;
      Document::FindChapter(name, false, ref);
      if (Document::entriesRead > 33) __builtin_trap();  // more than a 32-bit bisection
    }
  } catch (const Refused&) {
  }
  platform::dos::CloseAll();
  return 0;
}
