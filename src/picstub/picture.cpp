// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/picture.h"

namespace picstub {
namespace {

constexpr std::size_t kFirstRecordOffset = 256;
constexpr std::size_t kLastRecordOffset = 10000;
constexpr std::size_t kRecordBytesRead = 6;  // mark and length; the spare byte is not read
constexpr std::uint32_t kRecordSize = 7;
constexpr std::size_t kParagraph = 16;
constexpr std::size_t kPictureParagraphs = 256;
constexpr std::uint8_t kDacShift = 2;  // 8-bit palette bytes to 6-bit DAC values

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEncodingField = 2;
constexpr std::size_t kXminField = 4;
constexpr std::size_t kYminField = 6;
constexpr std::size_t kYmaxField = 10;
constexpr std::size_t kBytesPerLineField = 66;
constexpr std::uint8_t kRunLengthEncoding = 1;
constexpr std::uint8_t kRunBase = 0xC0;  // C0h itself is a pixel value, not an empty run

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

struct PcxHeader {
  std::uint8_t encoding = 0;
  std::uint16_t xmin = 0;
  std::uint16_t ymin = 0;
  std::uint16_t ymax = 0;
  std::uint16_t bytesPerLine = 0;
};

PcxHeader ReadHeader(std::span<const std::uint8_t> header) {
  return {header[kEncodingField], Word(header, kXminField), Word(header, kYminField),
          Word(header, kYmaxField), Word(header, kBytesPerLineField)};
}

// Reads the image bytes forward; the stored data's end is the end of the source.
class Source {
 public:
  Source(std::span<const std::uint8_t> data, std::size_t at) : data_(data), at_(at) {}
  bool Next(std::uint8_t& byte) {
    if (at_ >= data_.size()) return false;
    byte = data_[at_++];
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_;
};

// Walks the destination rows: 16-bit offsets into the video segment, a stride of 320.
class RowWalk {
 public:
  RowWalk(const PcxHeader& header, VideoSegment& video)
      : video_(video),
        d_(header.xmin),
        r_(header.ymin),
        ymax_(header.ymax),
        bytesPerLine_(header.bytesPerLine) {}

  void Store(std::uint8_t value) {
    video_[d_] = value;
    d_ = static_cast<std::uint16_t>(d_ + 1);
    ++b_;
  }
  // A run goes on across the end of a row without the last-row test.
  void StoreRun(int count, std::uint8_t value) {
    for (int k = 1; k <= count; ++k) {
      Store(value);
      if (RowFull() && k < count) NextRow();
    }
  }
  bool RowFull() const { return b_ == bytesPerLine_; }
  void NextRow() {
    d_ = static_cast<std::uint16_t>(d_ + kScreenWidth - bytesPerLine_);
    ++r_;
    b_ = 0;
  }
  bool PastLastRow() const { return r_ > ymax_; }

 private:
  VideoSegment& video_;
  std::uint16_t d_;
  std::uint32_t r_;  // counted without wrapping, so a last row at FFFFh still ends
  std::uint32_t ymax_;
  std::uint16_t bytesPerLine_;
  std::uint16_t b_ = 0;
};

void DecodeImage(Source& source, RowWalk& walk) {
  std::uint8_t x = 0;
  while (source.Next(x)) {
    if (x > kRunBase) {
      std::uint8_t value = 0;
      if (!source.Next(value)) return;
      walk.StoreRun(x - kRunBase, value);
    } else {
      walk.Store(x);
    }
    if (walk.RowFull()) {
      walk.NextRow();
      if (walk.PastLastRow()) return;
    }
  }
}

}  // namespace

std::optional<PictureRecord> FindRecord(std::span<const std::uint8_t> data) {
  for (std::size_t i = kFirstRecordOffset; i <= kLastRecordOffset; ++i) {
    if (i + kRecordBytesRead > data.size()) return std::nullopt;
    if (data[i] == 'M' && data[i + 1] == 'J' && data[i + 2] == 'W') {
      const std::uint32_t length = std::uint32_t{data[i + 3]} | std::uint32_t{data[i + 4]} << 8 |
                                   std::uint32_t{data[i + 5]} << 16;
      return PictureRecord{static_cast<std::uint32_t>(i) + kRecordSize, length};
    }
  }
  return std::nullopt;
}

std::size_t PictureOffset(const PictureRecord& record) {
  const std::size_t paragraph = record.start / kParagraph + kPictureParagraphs;
  return paragraph * kParagraph;
}

void LoadPalette(std::span<const std::uint8_t> data, const PictureRecord& record, Dac& dac) {
  // A recorded length below 768 leaves no room for a palette: the DAC is not loaded.
  if (record.length < kPaletteBytes) return;
  const std::size_t p = record.length - kPaletteBytes;
  const std::size_t paragraph = PictureOffset(record) / kParagraph + p / kParagraph;
  const std::size_t palette = paragraph * kParagraph + p % kParagraph;
  for (std::size_t j = 0; j < kPaletteBytes && palette + j < data.size(); ++j) {
    dac[j] = static_cast<std::uint8_t>(data[palette + j] >> kDacShift);
  }
}

void DecodePcx(std::span<const std::uint8_t> data, std::size_t pcx, VideoSegment& video) {
  if (pcx > data.size() || data.size() - pcx < kHeaderSize) return;
  const PcxHeader header = ReadHeader(data.subspan(pcx, kHeaderSize));
  // Rows of no bytes hold no pixels: such a picture draws nothing.
  if (header.encoding != kRunLengthEncoding || header.bytesPerLine == 0) return;
  Source source(data, pcx + kHeaderSize);
  RowWalk walk(header, video);
  DecodeImage(source, walk);
}

Screen ComposeScreen(std::span<const std::uint8_t> data) {
  Screen screen;
  const std::optional<PictureRecord> record = FindRecord(data);
  if (!record) return screen;
  LoadPalette(data, *record, screen.dac);
  DecodePcx(data, PictureOffset(*record), screen.video);
  return screen;
}

std::array<std::uint8_t, kPaletteBytes> Palette8(const Dac& dac) {
  std::array<std::uint8_t, kPaletteBytes> palette{};
  for (std::size_t j = 0; j < kPaletteBytes; ++j)
    palette[j] = DacTo8Bit(dac[j]);
  return palette;
}

Rgb8 VisibleRgb(const Screen& screen) {
  const std::array<std::uint8_t, kPaletteBytes> palette = Palette8(screen.dac);
  Rgb8 rgb{};
  for (std::size_t pixel = 0; pixel < kScreenWidth * kScreenHeight; ++pixel) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      rgb[pixel * 3 + channel] = palette[screen.video[pixel] * 3u + channel];
    }
  }
  return rgb;
}

}  // namespace picstub
