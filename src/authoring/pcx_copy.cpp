// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/pcx_copy.h"

#include <algorithm>
#include <optional>

#include "picstub/elf_image.h"
#include "picstub/stub_mark.h"

namespace pcx_copy {
namespace {

// Checks a PCX picture and a stub executable, then joins them into one copy that carries the
// picture. PcxProblem and StubProblem return the first problem found, or an empty string, and must
// both have passed before MakeCopy, which checks nothing itself. MakeCopy keeps the stub's ELF
// image and puts behind it what PictureData lays out: the marker record at its fixed offset and
// the PCX file unchanged.
constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteBytes = 768;
constexpr std::size_t kPaletteMarkSize = 1;
constexpr std::uint8_t kPaletteMark = 0x0C;

// Offsets into the header. The size fields and the bytes per line are 16-bit words; the others are
// single bytes.
constexpr std::size_t kManufacturerField = 0;
constexpr std::size_t kVersionField = 1;
constexpr std::size_t kEncodingField = 2;
constexpr std::size_t kBitsField = 3;
constexpr std::size_t kXminField = 4;
constexpr std::size_t kYminField = 6;
constexpr std::size_t kXmaxField = 8;
constexpr std::size_t kYmaxField = 10;
constexpr std::size_t kPlanesField = 65;
constexpr std::size_t kBytesPerLineField = 66;

constexpr std::uint8_t kZsoft = 0x0A;
constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kRunLength = 1;
constexpr std::uint8_t kBitsPerPixel = 8;
constexpr std::uint8_t kPlanes = 1;
constexpr std::size_t kScreenWidth = 320;
constexpr std::size_t kScreenHeight = 200;

constexpr char kMark[] = {'M', 'J', 'W'};
// Sets both the length's place in the record and the largest file PcxProblem accepts, so the two
// cannot disagree.
constexpr std::size_t kLengthBytes = 3;
constexpr std::uint8_t kBlank = ' ';

// Low byte first. It reads two bytes without a check, so callers make sure the whole header is
// there.
std::size_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::size_t{bytes[at]} | std::size_t{bytes[at + 1]} << 8;
}

// The first header field that differs from what the stub shows, if any.
std::string FormatProblem(std::span<const std::uint8_t> pcx) {
  struct Field {
    std::size_t at;
    std::uint8_t wanted;
    const char* problem;
  };
  static constexpr Field kFields[] = {
      {kManufacturerField, kZsoft, "not a PCX file (no ZSoft mark)"},
      {kVersionField, kVersion, "not a version 5 PCX file"},
      {kEncodingField, kRunLength, "not run-length encoded"},
      {kBitsField, kBitsPerPixel, "not 8 bits per pixel"},
      {kPlanesField, kPlanes, "not one colour plane"},
  };
  // The table's order decides which problem is named when several fields differ.
  for (const Field& field : kFields) {
    if (pcx[field.at] != field.wanted) return field.problem;
  }
  return {};
}

std::string SizeProblem(std::span<const std::uint8_t> pcx) {
  const std::size_t xmin = Word(pcx, kXminField), xmax = Word(pcx, kXmaxField);
  const std::size_t ymin = Word(pcx, kYminField), ymax = Word(pcx, kYmaxField);
  const std::size_t bytesPerLine = Word(pcx, kBytesPerLineField);
  // The order tests come first because the sizes are unsigned and a difference would wrap. Both
  // ends count: columns 0 to 319 are 320 wide.
  if (xmax < xmin || ymax < ymin || bytesPerLine < xmax - xmin + 1) {
    return "damaged picture size fields";
  }
  // The stub draws every row's bytes from column Xmin on, padding included.
  if (xmin + bytesPerLine > kScreenWidth || ymax - ymin + 1 > kScreenHeight) {
    return "picture larger than the 320 x 200 screen";
  }
  return {};
}

}  // namespace

std::string PcxProblem(std::span<const std::uint8_t> pcx) {
  if (pcx.size() < kHeaderSize) return "too short for a PCX file";
  if (std::string problem = FormatProblem(pcx); !problem.empty()) return problem;
  // The size is tested first, so the index from the end stays in range and the mark cannot lie
  // inside the header. The least size is 128 + 1 + 768 = 897 bytes.
  if (pcx.size() < kHeaderSize + kPaletteMarkSize + kPaletteBytes ||
      pcx[pcx.size() - kPaletteBytes - kPaletteMarkSize] != kPaletteMark) {
    return "no 256-colour palette at the end (no 0Ch mark)";
  }
  if (pcx.size() >> (8 * kLengthBytes) != 0) return "PCX file of 16 MB or more";
  return SizeProblem(pcx);
}

std::string StubProblem(std::span<const std::uint8_t> stub) {
  if (!picstub::ElfImageEnd(stub)) return "not a 64-bit ELF executable";
  const auto mark = picstub::ElfSection(stub, picstub::kMarkSection);
  const auto wanted = std::as_bytes(std::span(picstub::kMarkText));
  // A sanitizer build pads the section after the mark, so only its start is compared.
  if (!mark || mark->size() < wanted.size() ||
      !std::ranges::equal(std::as_bytes(*mark).first(wanted.size()), wanted)) {
    return "not the picture stub (no picstub mark)";
  }
  return {};
}

std::vector<std::uint8_t> PictureData(std::span<const std::uint8_t> pcx) {
  // All is blank at first; zeros then cover bytes 0 to 264 and the 7-byte record 265 to 271, which
  // leaves blanks from 272 up to the PCX file at 4368.
  std::vector<std::uint8_t> data(kPcxOffset + pcx.size(), kBlank);
  std::fill_n(data.begin(), kRecordOffset, std::uint8_t{0});
  std::copy(std::begin(kMark), std::end(kMark), data.begin() + kRecordOffset);
  const std::size_t length = pcx.size();
  for (std::size_t k = 0; k < kLengthBytes; ++k) {
    // The lowest byte goes first: a length of 70000, 0x011170, is stored as 70 11 01.
    data[kRecordOffset + sizeof kMark + k] = static_cast<std::uint8_t>(length >> (8 * k));
  }
  data[kRecordOffset + sizeof kMark + kLengthBytes] = 0;  // the spare byte
  std::copy(pcx.begin(), pcx.end(), data.begin() + kPcxOffset);
  return data;
}

std::vector<std::uint8_t> MakeCopy(std::span<const std::uint8_t> stub,
                                   std::span<const std::uint8_t> pcx) {
  // What lies behind the ELF image is dropped, so a picture added earlier does not pile up.
  const std::size_t imageEnd = picstub::ElfImageEnd(stub).value_or(stub.size());
  std::vector<std::uint8_t> copy(stub.begin(), stub.begin() + static_cast<long>(imageEnd));
  const std::vector<std::uint8_t> data = PictureData(pcx);
  copy.insert(copy.end(), data.begin(), data.end());
  return copy;
}

}  // namespace pcx_copy
