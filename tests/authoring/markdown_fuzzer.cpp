// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target over the Markdown front end: whatever the text, reading it
// as Markdown ends with errors or with a document, inside every buffer, and
// every message names a place of the Markdown (never of the notation it was
// written in). A document it makes is built again from its notation, which
// must give the same document byte for byte. The first byte chooses the
// split level and whether images are note pages. Built by
// bench/fuzz_markdown.sh.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "authoring/compiler.h"
#include "authoring/doc_writer.h"

namespace {

constexpr char kMain[] = "fuzz.md";
constexpr char kNotation[] = "fuzz.txo";

texopal::Compilation Compile(const char* path, const std::string& text,
                             const texopal::MarkdownOptions& markdown) {
  texopal::CompileOptions options;
  options.markdown = markdown;
  options.read = [&](const std::string& name, std::string& why) -> std::optional<std::string> {
    if (name == path) return text;
    why = "no such file";
    return std::nullopt;
  };
  return texopal::Compile(path, options);
}

std::optional<std::vector<std::uint8_t>> Document(const texopal::Compilation& c) {
  if (!c.ok()) return std::nullopt;
  try {
    return authoring::BuildDocument(c.chapters, 0);
  } catch (const authoring::WriteError&) {
    std::abort();  // the checks passed a document the writer refuses
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  texopal::MarkdownOptions markdown;
  markdown.splitLevel = 1 + data[0] % texopal::kMostSplitLevel;
  markdown.pictures = (data[0] & 0x80) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const texopal::Compilation c = Compile(kMain, text, markdown);
  (void)c.diagnostics.Format(c.files);
  // The Markdown is the first file read: every place is in it.
  for (const texopal::Diagnostic& d : c.diagnostics.all())
    if (d.where.file != 0 && d.where.file != texopal::kNoFile) std::abort();
  const auto document = Document(c);
  if (!document) return 0;
  const auto again = Document(Compile(kNotation, std::string(c.notation()), {}));
  if (!again || *again != *document) std::abort();  // the notation builds another document
  return 0;
}
