// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Small PCX files made by hand for the tests, and data segments that carry them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace picstub_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kLayoutRecord = 265;

struct PcxFile {
  std::uint8_t encoding = 1;
  std::uint16_t xmin = 0;
  std::uint16_t ymin = 0;
  std::uint16_t xmax = 0;
  std::uint16_t ymax = 0;
  std::uint16_t bytesPerLine = 2;
  Bytes image;
  Bytes palette = Bytes(768, 0);
  bool withPalette = true;

  Bytes Contents() const {
    Bytes file(128 + image.size(), 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = encoding;
    file[3] = 8;
    PutWord(file, 4, xmin);
    PutWord(file, 6, ymin);
    PutWord(file, 8, xmax);
    PutWord(file, 10, ymax);
    file[65] = 1;
    PutWord(file, 66, bytesPerLine);
    std::copy(image.begin(), image.end(), file.begin() + 128);
    if (withPalette) {
      file.push_back(0x0C);
      file.insert(file.end(), palette.begin(), palette.end());
    }
    return file;
  }

  static void PutWord(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
};

// Where the stub looks for the PCX file of a record at offset `record`.
inline std::size_t PcxOffsetFor(std::size_t record) {
  return (record + 7) / 16 * 16 + 4096;
}

// A data segment: zeros, the record at `record` with `length` (the file's size unless
// given), blanks, the PCX file; the vector holds exactly the stored bytes.
inline Bytes Segment(const Bytes& pcx, std::size_t record = kLayoutRecord,
                     std::optional<std::uint32_t> length = std::nullopt) {
  const std::uint32_t recorded = length.value_or(static_cast<std::uint32_t>(pcx.size()));
  Bytes data(PcxOffsetFor(record), ' ');
  std::fill(data.begin(), data.begin() + static_cast<long>(record), std::uint8_t{0});
  const Bytes mark = {'M',
                      'J',
                      'W',
                      static_cast<std::uint8_t>(recorded & 0xFF),
                      static_cast<std::uint8_t>((recorded >> 8) & 0xFF),
                      static_cast<std::uint8_t>(recorded >> 16),
                      0};
  std::copy(mark.begin(), mark.end(), data.begin() + static_cast<long>(record));
  data.insert(data.end(), pcx.begin(), pcx.end());
  data.shrink_to_fit();
  return data;
}

}  // namespace picstub_test
