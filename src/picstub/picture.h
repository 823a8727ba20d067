// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The picture a copy of picstub carries: the marker record in the data segment,
// the palette sent to the DAC, and the PCX image decoded into mode 13h video memory.
// Everything here is a pure function of the data segment's bytes; nothing is read
// past them and nothing is written outside the 64 KB video segment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace picstub {

inline constexpr std::size_t kVideoSegmentSize = 65536;  // segment A000h
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kPaletteBytes = 768;  // 256 colours, red, green, blue

using VideoSegment = std::array<std::uint8_t, kVideoSegmentSize>;
using Dac = std::array<std::uint8_t, kPaletteBytes>;  // 6-bit values
using Rgb8 = std::array<std::uint8_t, kScreenWidth * kScreenHeight * 3>;

// What the mode 13h screen holds: video memory and the DAC.
struct Screen {
  VideoSegment video{};
  Dac dac{};
};

// The marker record: start is the record's offset + 7, length the PCX file's size.
struct PictureRecord {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// The first "MJW" record at data-segment offsets 256..10000 whose length bytes are stored.
std::optional<PictureRecord> FindRecord(std::span<const std::uint8_t> data);

// Data-segment offset of the PCX file: paragraph start div 16 + 256, offset 0.
std::size_t PictureOffset(const PictureRecord& record);

// Sends the last 768 bytes of the recorded PCX file, each divided by 4, to the DAC; entries
// whose bytes are not stored, and all of them when the length is below 768, stay 0.
void LoadPalette(std::span<const std::uint8_t> data, const PictureRecord& record, Dac& dac);

// Decodes the PCX file at data-segment offset pcx into video memory.
void DecodePcx(std::span<const std::uint8_t> data, std::size_t pcx, VideoSegment& video);

// The screen a copy shows: black when no record is found.
Screen ComposeScreen(std::span<const std::uint8_t> data);

// A 6-bit DAC value widened to 8 bits by repeating its top bits (63 -> 255).
constexpr std::uint8_t DacTo8Bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The 256 colours as 8-bit red, green, blue.
std::array<std::uint8_t, kPaletteBytes> Palette8(const Dac& dac);

// The visible 320 x 200 area (video memory from offset 0) as 8-bit RGB, row by row.
Rgb8 VisibleRgb(const Screen& screen);

}  // namespace picstub
