// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Making a copy of picstub that carries one PCX picture: the stub's ELF image, then its
// data segment: zeros up to the marker record, the record ("MJW", the PCX file's length
// in 3 bytes, least significant first, a spare 0), blanks up to the PCX file's paragraph
// (4096 bytes behind the record, which ends on a 16-byte boundary), the PCX file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pcx_copy {

inline constexpr std::size_t kRecordOffset = 265;  // the record's end, 272, is a paragraph
inline constexpr std::size_t kPcxOffset = 4368;    // paragraph 272 / 16 + 256

// What is wrong with a file offered as the picture, or empty when it is a PCX file of
// version 5, run-length encoded, 8 bits per pixel in one plane, with the 256-colour
// palette at its end, that fits the 320 x 200 screen.
std::string PcxProblem(std::span<const std::uint8_t> pcx);

// What is wrong with a file offered as the stub, or empty when it is an ELF executable
// that carries the picture stub's mark.
std::string StubProblem(std::span<const std::uint8_t> stub);

// The data segment that carries the PCX file.
std::vector<std::uint8_t> PictureData(std::span<const std::uint8_t> pcx);

// The copy: the stub's ELF image (a picture it already carries is left out) and the data.
std::vector<std::uint8_t> MakeCopy(std::span<const std::uint8_t> stub,
                                   std::span<const std::uint8_t> pcx);

}  // namespace pcx_copy
