// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// picstub's decoder: the record search, the palette, the row walk, damaged copies that never read
// past the data, and the visible colours.
#include "picstub/picture.h"

#include <gtest/gtest.h>

#include <string>

#include "pcx_builder.h"

namespace picstub {
namespace {

using picstub_test::Bytes;
using picstub_test::PcxFile;
using picstub_test::Segment;

// `count` bytes of video memory from the start of screen row `row`, column `column`.
Bytes Row(const Screen& screen, int row, int count, int column = 0) {
  // Nothing is checked against the segment's size. Row 1, column 4 starts at offset 324.
  const auto from = screen.video.begin() + row * kScreenWidth + column;
  return Bytes(from, from + count);
}

// One row of two bytes, as Ymin and Ymax are both 0. Xmax stays 0 too, yet both pixels are drawn:
// the row length comes from the bytes per line.
PcxFile TwoPixels() {
  PcxFile pcx;
  pcx.image = {5, 6};
  return pcx;
}

TEST(RecordSearch, CountsOnlyOffsets256To10000) {
  struct Case {
    std::size_t offset;
    bool found;
  };
  // Both limits are tried from inside and from outside.
  for (const Case c : {Case{255, false}, Case{256, true}, Case{10000, true}, Case{10001, false}}) {
    SCOPED_TRACE(c.offset);
    const Bytes data = Segment(TwoPixels().Contents(), c.offset);
    const std::optional<PictureRecord> record = FindRecord(data);
    ASSERT_EQ(record.has_value(), c.found);
    const Screen screen = ComposeScreen(data);
    // Where the search finds nothing, the complete decoder must leave the screen black, even
    // though a good PCX file is stored.
    EXPECT_EQ(Row(screen, 0, 3), c.found ? Bytes({5, 6, 0}) : Bytes({0, 0, 0}));
    if (c.found) {
      // Seven bytes on: three of mark, three of length and a zero.
      EXPECT_EQ(record->start, c.offset + 7);
    }
  }
}

TEST(RecordSearch, FirstRecordCountsAndLengthIsLittleEndian) {
  // The length is stored as 01h 02h 03h, so reading it in the other order would give 010203h.
  Bytes data = Segment(TwoPixels().Contents(), 265, 0x030201);
  const Bytes later = {'M', 'J', 'W', 9, 9, 9, 0};
  // Offset 400 is within the searched range and lies in the blanks before the PCX file at 4368, so
  // this second record is complete and overwrites nothing of the first.
  std::copy(later.begin(), later.end(), data.begin() + 400);
  const std::optional<PictureRecord> record = FindRecord(data);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->start, 272u);
  EXPECT_EQ(record->length, 0x030201u);
}

TEST(RecordSearch, NoRecordLeavesTheScreenBlack) {
  // Long enough for the search to go through its whole range; the two letters at 300 are a mark
  // without its last letter and must not count.
  Bytes data(20000, 0);
  data[300] = 'M';
  data[301] = 'J';
  const Screen screen = ComposeScreen(data);
  EXPECT_EQ(screen.video, VideoSegment{});
  EXPECT_EQ(screen.dac, Dac{});
}

TEST(Palette, EachByteGoesToTheDacDividedByFour) {
  // The first and last colours are set, so a palette read one byte off shows at either end. The
  // division rounds down: 3 gives 0 and 7 gives 1.
  PcxFile pcx = TwoPixels();
  pcx.palette[0] = 255;
  pcx.palette[1] = 3;
  pcx.palette[2] = 4;
  pcx.palette[765] = 128;
  pcx.palette[766] = 7;
  pcx.palette[767] = 252;
  const Screen screen = ComposeScreen(Segment(pcx.Contents()));
  EXPECT_EQ(Bytes(screen.dac.begin(), screen.dac.begin() + 3), Bytes({63, 0, 1}));
  EXPECT_EQ(Bytes(screen.dac.end() - 3, screen.dac.end()), Bytes({32, 1, 63}));
}

TEST(Palette, IsTheLast768BytesOfTheRecordedLength) {
  PcxFile pcx = TwoPixels();
  // Only the first two bytes are drawn. The other four are there to be taken for colours when the
  // palette starts early.
  pcx.image = {5, 6, 200, 40, 80, 120};
  for (std::size_t k = 0; k < pcx.palette.size(); ++k) {
    pcx.palette[k] = static_cast<std::uint8_t>(k);
  }
  const Bytes file = pcx.Contents();
  // Five bytes short: the palette starts five bytes early, off a paragraph (q = 2).
  const Screen screen =
      ComposeScreen(Segment(file, 265, static_cast<std::uint32_t>(file.size() - 5)));
  // The file has 128 + 6 + 1 + 768 = 903 bytes and the record says 898, so the palette starts at
  // 130, on the 200. The four image bytes give 50, 10, 20, 30, the 0Ch mark gives 3, and then the
  // real palette begins with 0 and 1, both 0 after division.
  EXPECT_EQ(Bytes(screen.dac.begin(), screen.dac.begin() + 7), Bytes({50, 10, 20, 30, 3, 0, 0}));
  // The last byte read is at 897, which is entry 762 of the stored palette.
  EXPECT_EQ(screen.dac[767], (762 % 256) / 4);
}

// The six bits move up by two and their top two fill the gap: 32 gives 128 + 2 = 130, and 63 gives
// the full 255.
TEST(Palette, WidensTo8BitsByRepeatingTheTopBits) {
  EXPECT_EQ(DacTo8Bit(0), 0);
  EXPECT_EQ(DacTo8Bit(1), 4);
  EXPECT_EQ(DacTo8Bit(32), 130);
  EXPECT_EQ(DacTo8Bit(63), 255);
}

// Each expected row is compared from `column` on for its own length. The zeros at row ends and in
// extra rows check that nothing is drawn beyond the picture.
struct DecodeCase {
  std::string name;
  PcxFile pcx;
  std::vector<Bytes> rows;  // screen rows from row 0, as wide as the first
  int column = 0;
};

// `ymax` is the last row's number, so 0 means one row. With 0 bytes per line Xmax wraps to 65535.
PcxFile Picture(std::uint16_t bytesPerLine, std::uint16_t ymax, Bytes image) {
  PcxFile pcx;
  pcx.bytesPerLine = bytesPerLine;
  pcx.xmax = static_cast<std::uint16_t>(bytesPerLine - 1);
  pcx.ymax = ymax;
  pcx.image = std::move(image);
  return pcx;
}

PcxFile With(PcxFile pcx, void (*change)(PcxFile&)) {
  change(pcx);
  return pcx;
}

// Bytes above C0h are runs with the count in the low six bits: C5h 7 is five sevens, three in the
// first row of a picture three wide and two in the next. Ymin 50 and Ymax 51 give two rows, drawn
// from screen row 0. In the case of the last row, C3h 8 leaves one 8 for the second row, the first
// 9 fills it and the second 9 is not drawn. The cases about the data's end leave out the palette,
// whose bytes would otherwise be decoded as pixels.
std::vector<DecodeCase> DecodeCases() {
  return {
      {"C0h is a pixel, C1h a run of one", Picture(3, 0, {0xC0, 0xC1, 9, 4}), {{0xC0, 9, 4, 0}}},
      {"a run crossing a row end goes on at the next row's start",
       Picture(3, 1, {0xC5, 7, 1}),
       {{7, 7, 7, 0}, {7, 7, 1, 0}, {0, 0, 0, 0}}},
      {"a narrow picture keeps the stride of 320",
       Picture(2, 2, {1, 2, 3, 4, 5, 6}),
       {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}, {0, 0, 0}}},
      {"a run crossing the last row's end goes on until that row ends",
       Picture(2, 0, {0xC3, 8, 9, 9}),
       {{8, 8, 0}, {8, 9, 0}, {0, 0, 0}}},
      {"Ymin only starts the row counter",
       With(Picture(2, 51, {1, 2, 3, 4, 5, 6}), [](PcxFile& p) { p.ymin = 50; }),
       {{1, 2}, {3, 4}, {0, 0}}},
      {"Xmin is the first column of every row",
       With(Picture(2, 1, {1, 2, 3, 4}), [](PcxFile& p) { p.xmin = 5; }),
       {{0, 1, 2, 0}, {0, 3, 4, 0}},
       4},
      {"Ymax below Ymin decodes one row",
       With(Picture(2, 2, {1, 2, 3, 4}), [](PcxFile& p) { p.ymin = 5; }),
       {{1, 2}, {0, 0}}},
      {"an encoding other than 1 draws nothing",
       With(Picture(2, 0, {1, 2}), [](PcxFile& p) { p.encoding = 0; }),
       {{0, 0}}},
      {"bytes per line 0 draws nothing", Picture(0, 5, {1, 2, 3}), {{0, 0, 0}}},
      {"the end of the data ends decoding",
       With(Picture(4, 199, {1, 2, 3}), [](PcxFile& p) { p.withPalette = false; }),
       {{1, 2, 3, 0}, {0, 0, 0, 0}}},
      {"a run without its value at the data's end is dropped",
       With(Picture(4, 199, {1, 0xC4}), [](PcxFile& p) { p.withPalette = false; }),
       {{1, 0, 0, 0}}},
  };
}

TEST(Decoding, FollowsTheRowWalk) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const Screen screen = ComposeScreen(Segment(c.pcx.Contents()));
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(Row(screen, static_cast<int>(row), static_cast<int>(c.rows[row].size()), c.column),
                c.rows[row])
          << "row " << row;
    }
  }
}

// Neighbouring pixels differ in both directions, so a shifted column or row shows. The sum is cut
// to a byte: x = 40, y = 0 gives 280 - 256 = 24.
std::uint8_t Pattern(int x, int y) {
  return static_cast<std::uint8_t>(x * 7 + y * 13);
}

TEST(Decoding, ReadsSourcesBeyond64K) {
  // Every pixel as a run of one: 128,000 bytes of image data.
  PcxFile pcx = Picture(kScreenWidth, kScreenHeight - 1, {});
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The run code is needed for values above C0h, which would be read as run counts if they
      // stood alone.
      pcx.image.push_back(0xC1);
      pcx.image.push_back(Pattern(x, y));
    }
  }
  const Screen screen = ComposeScreen(Segment(pcx.Contents()));
  for (int y = 0; y < kScreenHeight; ++y) {
    Bytes expected;
    for (int x = 0; x < kScreenWidth; ++x)
      expected.push_back(Pattern(x, y));
    ASSERT_EQ(Row(screen, y, kScreenWidth), expected) << "row " << y;
  }
}

TEST(Decoding, DestinationOffsetsWrapAt64K) {
  // 210 rows of 320, row y all of colour y: rows from 204.8 on wrap to the segment's start.
  PcxFile pcx = Picture(kScreenWidth, 209, {});
  for (std::uint8_t y = 0; y < 210; ++y) {
    // Five runs of 63 and one of 5 make the 320 pixels of a row.
    for (int run = 0; run < 5; ++run)
      pcx.image.insert(pcx.image.end(), {0xFF, y});
    pcx.image.insert(pcx.image.end(), {0xC5, y});
  }
  const Screen screen = ComposeScreen(Segment(pcx.Contents()));
  // Row 204 starts at 65,280, so 256 of its pixels fit and the other 64 land at 0 to 63. Row 205
  // follows at 64, and row 209 ends at 1663. From 1664 on the earlier row 5 is still there, as it
  // was not overwritten.
  EXPECT_EQ(screen.video[0], 204);
  EXPECT_EQ(screen.video[63], 204);
  EXPECT_EQ(screen.video[64], 205);
  EXPECT_EQ(screen.video[1663], 209);
  EXPECT_EQ(screen.video[1664], 5);
  EXPECT_EQ(screen.video[65535], 204);
}

TEST(DamagedCopies, PaletteBytesPastTheDataStayBlack) {
  PcxFile pcx = TwoPixels();
  pcx.palette.assign(768, 200);
  const Bytes file = pcx.Contents();
  // With 100 bytes too many in the record the palette starts 100 bytes late, so only 668 of its
  // bytes are stored.
  const Screen beyond =
      ComposeScreen(Segment(file, 265, static_cast<std::uint32_t>(file.size() + 100)));
  EXPECT_EQ(beyond.dac[667], 50);
  EXPECT_EQ(beyond.dac[668], 0);
  EXPECT_EQ(Row(beyond, 0, 2), Bytes({5, 6}));
  // 767 is one byte less than a palette, so no colour is loaded, but the pixels are still drawn.
  const Screen tooShort = ComposeScreen(Segment(file, 265, 767));
  EXPECT_EQ(tooShort.dac, Dac{});
  EXPECT_EQ(Row(tooShort, 0, 2), Bytes({5, 6}));
}

TEST(DamagedCopies, NeverReadPastTheStoredData) {
  // Each segment is cut or bent; the vectors hold exactly the stored bytes, so the
  // address sanitizer sees any read past them.
  const Bytes whole = Segment(Picture(2, 0, {1, 2}).Contents());
  Bytes huge(100000);
  for (std::size_t k = 0; k < huge.size(); ++k)
    huge[k] = static_cast<std::uint8_t>(k * 31);
  struct Case {
    std::string name;
    Bytes data;
    bool black;  // nothing of the picture is stored
  };
  // The record is at 265 and the PCX file at 4368: the cuts leave a whole record without a
  // picture, 100 of the 128 header bytes, and the mark without its length. The last two cases ask
  // for far more than 64 KB of video memory and check only that decoding ends within bounds.
  const std::vector<Case> cases = {
      {"record at the data's end, PCX file missing", Bytes(whole.begin(), whole.begin() + 280),
       true},
      {"PCX header cut", Bytes(whole.begin(), whole.begin() + 4368 + 100), true},
      {"record's length bytes cut", Bytes(whole.begin(), whole.begin() + 268), true},
      {"huge Ymax and a long source",
       Segment(
           With(Picture(320, 65535, huge), [](PcxFile& p) { p.withPalette = false; }).Contents()),
       false},
      {"rows longer than the stride",
       Segment(Picture(1000, 300, Bytes(50000, 0xC0)).Contents(), 10000, 0xFFFFFF), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes exact(c.data.begin(), c.data.end());
    const Screen screen = ComposeScreen(exact);
    if (c.black) {
      EXPECT_EQ(screen.video, VideoSegment{});
      EXPECT_EQ(screen.dac, Dac{});
    }
  }
}

TEST(VisibleRgb, ShowsVideoMemoryFromOffsetZeroThroughTheDac) {
  Screen screen;
  screen.video[0] = 1;
  // The last visible pixel, at 63,999; its colour must be the last three bytes of the result.
  screen.video[kScreenWidth * kScreenHeight - 1] = 2;
  screen.video[kScreenWidth * kScreenHeight] = 1;  // past the visible area
  screen.dac[3] = 63;
  // Entry 7 is the green part of colour 2 (2 * 3 + 1); 32 widens to 130.
  screen.dac[7] = 32;
  const Rgb8 rgb = VisibleRgb(screen);
  EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 6), Bytes({255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(rgb.end() - 3, rgb.end()), Bytes({0, 130, 0}));
}

}  // namespace
}  // namespace picstub
