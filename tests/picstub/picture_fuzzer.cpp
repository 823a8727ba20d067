// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target for the picture decoder. The input's first five bytes choose the
// record's offset (250..10009) and its recorded length (0: the true length); the rest is
// the PCX file. The data segment is held in a buffer of exactly its size, so the address
// sanitizer sees any read past the stored data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "picstub/picture.h"

namespace {

constexpr std::size_t kControlBytes = 5;
constexpr std::size_t kLowestRecord = 250;
constexpr std::size_t kRecordChoices = 9760;
constexpr std::uint8_t kLargestDacValue = 63;

std::size_t PcxOffsetFor(std::size_t record) {
  return (record + 7) / 16 * 16 + 4096;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < kControlBytes) return 0;
  const std::size_t record = kLowestRecord + (bytes[0] | (bytes[1] << 8)) % kRecordChoices;
  const std::uint8_t* pcx = bytes + kControlBytes;
  const std::size_t pcxSize = size - kControlBytes;
  std::uint32_t length = static_cast<std::uint32_t>(bytes[2] | (bytes[3] << 8) | (bytes[4] << 16));
  if (length == 0) length = static_cast<std::uint32_t>(pcxSize);

  const std::size_t total = PcxOffsetFor(record) + pcxSize;
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[total]);
  std::memset(data.get(), ' ', PcxOffsetFor(record));
  const std::uint8_t mark[] = {'M',
                               'J',
                               'W',
                               static_cast<std::uint8_t>(length),
                               static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length >> 16)};
  std::memcpy(data.get() + record, mark, sizeof mark);
  if (pcxSize > 0) std::memcpy(data.get() + PcxOffsetFor(record), pcx, pcxSize);

  const picstub::Screen screen = picstub::ComposeScreen({data.get(), total});
  for (const std::uint8_t value : screen.dac) {
    if (value > kLargestDacValue) __builtin_trap();
  }
  return 0;
}
