// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target over the source compiler: whatever the text, compiling it
// ends with errors or with a document, inside every buffer. A document it
// makes is written behind a small image, read back, dumped, and the dump
// compiled again: it must give the same file byte for byte. Built by
// bench/fuzz_source.sh.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "authoring/book_file.h"
#include "authoring/compiler.h"
#include "authoring/doc_writer.h"
#include "authoring/dump.h"

namespace {

constexpr std::size_t kImage = 64;
constexpr char kMain[] = "fuzz.txo";
constexpr char kIncluded[] = "part.txo";
// A file the source can include, so that includes are followed too.
constexpr char kPart[] = ":: Inclus\n@title Un chapitre inclus\nTexte [[Sommaire]]\n";

texopal::Compilation Compile(const std::string& source, bool checkAcrossChapters) {
  texopal::CompileOptions options;
  options.checkAcrossChapters = checkAcrossChapters;
  options.read = [&](const std::string& path, std::string& why) -> std::optional<std::string> {
    if (path == kMain) return source;
    if (path == kIncluded) return std::string(kPart);
    why = "no such file";
    return std::nullopt;
  };
  texopal::Compilation c = texopal::Compile(kMain, options);
  (void)c.diagnostics.Format(c.files);
  return c;
}

// Without the checks across chapters, so that the round trip is tried on
// more of the texts the fuzzer makes.
std::optional<std::vector<std::uint8_t>> Build(const std::string& source) {
  const texopal::Compilation c = Compile(source, false);
  if (!c.ok()) return std::nullopt;
  try {
    return authoring::AppendDocument(authoring::MzImage(kImage), c.chapters);
  } catch (const authoring::WriteError&) {
    return std::nullopt;  // names given twice: the checks left out say so
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  (void)Compile(source, true);
  const auto file = Build(source);
  if (!file) return 0;
  std::string why;
  const std::optional<texopal::Book> book = texopal::ReadBook(*file, why);
  if (!book) std::abort();  // texopal wrote a document its own reading refuses
  const texopal::DumpResult dumped = texopal::Dump(*book, "fuzz");
  if (!dumped.warnings.empty()) return 0;
  const auto again = Build(dumped.source);
  if (!again || *again != *file) std::abort();  // the dump does not build back
  return 0;
}
