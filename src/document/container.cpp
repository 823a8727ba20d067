// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "document/container.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string>

#include "console/fndisque.h"
#include "document/convert.h"
#include "document/format.h"
#include "platform/fixed_text.h"

namespace Document {
namespace {

namespace dos = platform::dos;
using MemvVars::documentFile;

FatalErrorRoutine fatalErrorRoutine = nullptr;
// The file named on the command line; empty: the program's own file.
MemvVars::HostPath chosenDocument;
// The name the document open was opened by.
std::string openedPath;

constexpr std::int32_t kMzLengthWords = 2;  // lastPageBytes, then pageCount
// After the two NULs that end the variables comes a word: the string count.
constexpr std::size_t kStringCountSize = 2;

unsigned DosVersion() {
  const auto [major, minor] = dos::Version();
  return major * 100u + minor;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// -1 (no document) when the header cannot be reached.
std::int64_t MzDocumentStart() {
  std::uint16_t lastPageBytes = 0, pageCount = 0;
  if (!dos::Seek(*documentFile, kMzLengthWords, dos::SeekFrom::kStart).ok()) return -1;
  Convert::ReadWord(*documentFile, lastPageBytes);
  Convert::ReadWord(*documentFile, pageCount);
  return DocFormat::MzImageLength(lastPageBytes, pageCount);
}

// Where the image ends and the document begins; nothing for an impossible
// header.
std::optional<std::uint32_t> DocumentStart() {
  std::array<std::uint8_t, DocFormat::kIdentPrefix.size()> magic{};
  const std::size_t got = ReadAt(0, magic);
  const std::span<const std::uint8_t> first = std::span(magic).first(got);
  std::int64_t start = 0;
  if (DocFormat::StartsBare(first)) return 0;
  if (StartsWith(first, DocFormat::kElfMagic)) {
    const auto end = DocFormat::ElfImageEnd(ReadAt);
    if (!end || *end > UINT32_MAX) return std::nullopt;
    start = static_cast<std::int64_t>(*end);
  } else {
    start = MzDocumentStart();
  }
  if (start < 0 || start > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(start);
}

std::uint32_t LittleEndian32(std::span<const std::uint8_t, 4> bytes) {
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
         static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The identification field's text, up to its first NUL.
using IdentText = platform::FixedText<DocFormat::kIdentField>;

// Reads the header at start: directoryEnd, directoryStart behind the filler;
// returns the identification text.
IdentText ReadHeader(std::uint32_t start) {
  std::array<std::uint8_t, DocFormat::kIdentField> ident{};
  std::array<std::uint8_t, DocFormat::kDirectoryEndSize> end{};
  const std::size_t identGot = ReadAt(start, ident);
  ident.back() = 0;
  const IdentText text(std::string_view(reinterpret_cast<const char*>(ident.data()), ident.size()));
  const std::size_t endGot = identGot == ident.size() ? ReadAt(start + identGot, end) : 0;
  MemvVars::directoryEnd = LittleEndian32(end);
  const std::uint64_t reached = std::uint64_t{start} + identGot + endGot;
  MemvVars::directoryStart = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(reached + DocFormat::kFillerSize, UINT32_MAX));
  return text;
}

bool IdentificationMatches(const IdentText& ident) {
  platform::FixedText<DocFormat::kIdentLength> expected(DocFormat::kIdentPrefix);
  expected.append(MemvVars::docVersion);
  expected.append(DocFormat::kIdentTrailer);
  return ident == expected.view();
}

}  // namespace

void SetFatalErrorRoutine(FatalErrorRoutine routine) {
  fatalErrorRoutine = routine;
}

void FatalError(std::uint16_t code) {
  if (fatalErrorRoutine != nullptr) fatalErrorRoutine(code);
  dos::Terminate(static_cast<std::uint8_t>(code));
}

void ChooseDocument(std::string_view path) {
  chosenDocument = path;
}

bool ReadsOwnDocument() {
  return chosenDocument.empty();
}

std::string_view DocumentPath() {
  return ReadsOwnDocument() ? MemvVars::programPath.view() : chosenDocument.view();
}

std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> bytes) {
  if (!documentFile || position > INT32_MAX) return 0;
  const auto at =
      dos::Seek(*documentFile, static_cast<std::int32_t>(position), dos::SeekFrom::kStart);
  if (!at.ok()) return 0;
  return dos::Read(*documentFile, bytes).value;
}

void GetOwnPath(MemvVars::HostPath& path) {
  const std::span<const std::uint8_t> block = dos::EnvironmentBlock();
  std::size_t at = 0;
  while (at + 1 < block.size() && (block[at] != 0 || block[at + 1] != 0))
    ++at;
  if (at + 1 >= block.size()) return;  // no end of the variables
  at = std::min(at + 2 + kStringCountSize, block.size());
  const auto rest = block.subspan(at);
  const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  MemvVars::HostPath name(std::string_view(reinterpret_cast<const char*>(rest.data()),
                                           static_cast<std::size_t>(nul - rest.begin())));
  if (!name.empty()) path = name;
}

void LocateProgramFile() {
  MemvVars::programPath.clear();
  if (DosVersion() < kFirstDosWithPath) {
    if (!FNDISQUE::FileExists(kDos2ProgramName)) FatalError(kOldDos);
    MemvVars::programPath = kDos2ProgramName;
  } else {
    GetOwnPath(MemvVars::programPath);
  }
  if (!FNDISQUE::FileExists(MemvVars::programPath)) FatalError(kProgramNotFound);
}

Opened TryOpenDocument(std::string_view path) {
  CloseDocument();
  const auto opened = dos::OpenRegularFile(path);
  if (!opened.ok()) return Opened::kCannotOpen;
  documentFile = opened.value;
  openedPath = path;
  Opened found = Opened::kForeign;
  if (const auto start = DocumentStart()) {
    std::array<std::uint8_t, 1> first{};
    const bool nothingAppended = ReadAt(*start, first) == 0;
    const IdentText ident = ReadHeader(*start);
    if (IdentificationMatches(ident)) return Opened::kDocument;
    if (nothingAppended) {
      found = Opened::kNothingAppended;
    } else if (ident.view().starts_with(DocFormat::kIdentPrefix)) {
      found = Opened::kDamaged;
    }
  }
  CloseDocument();
  return found;
}

void OpenDocument(std::string_view path) {
  switch (TryOpenDocument(path)) {
    case Opened::kDocument:
      return;
    case Opened::kCannotOpen: {
      // The file can go between the look for it and this open; the box names
      // the file that could not be opened.
      const MemvVars::HostPath failed(path);  // path may view programPath
      MemvVars::programPath = failed;
      FatalError(kProgramNotFound);
    }
    case Opened::kDamaged:
    case Opened::kForeign:
    case Opened::kNothingAppended:
      FatalError(kDamaged);
  }
}

bool OnlyRootWrites() {
  return documentFile && dos::OnlyRootWrites(openedPath, *documentFile);
}

void CloseDocument() {
  if (!documentFile) return;
  // The document is only read: closing it loses nothing.
  static_cast<void>(dos::Close(*documentFile));
  documentFile.reset();
}

}  // namespace Document
