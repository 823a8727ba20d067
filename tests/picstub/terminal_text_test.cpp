// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// picstub on a terminal: the device attributes answer, sixel placement and decoding, the half-block
// picture.
#include <gtest/gtest.h>

#include <sixel.h>

#include <string>
#include <vector>

#include "picstub/device_attributes.h"
#include "picstub/half_blocks.h"
#include "picstub/picture.h"
#include "picstub/sixel_view.h"

namespace picstub {
namespace {

TEST(DeviceAttributes, SixelWhenTheAnswerLists4) {
  struct Case {
    std::string answer;
    std::vector<int> attributes;
    bool sixel;
  };
  const std::vector<Case> cases = {
      {"\x1B[?62;4;22c", {62, 4, 22}, true},
      {"\x1B[?64;1;2;6;9;15;18;21;22c", {64, 1, 2, 6, 9, 15, 18, 21, 22}, false},
      {"\x1B[?1;2c", {1, 2}, false},
      {"\x1B[?64;14c", {64, 14}, false},
      {"xy\x1B[A\x1B[?65;4c", {65, 4}, true},  // keys typed before the answer
      {"\x1B[?62;4", {}, false},               // no answer in time
      {"", {}, false},
      {"\x1B[?6x;4c", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.substr(c.answer.empty() ? 0 : 1));
    EXPECT_EQ(ParseDeviceAttributes(c.answer), c.attributes);
    EXPECT_EQ(SupportsSixel(ParseDeviceAttributes(c.answer)), c.sixel);
  }
}

TEST(DeviceAttributes, AnswerCompleteAtTheFinalC) {
  EXPECT_FALSE(AnswerComplete("c\x1B[?62;4"));
  EXPECT_TRUE(AnswerComplete("\x1B[?62;4c"));
  EXPECT_FALSE(AnswerComplete("abc"));
}

TEST(HalfBlocks, FitKeepsTheShapeAndAnEvenHeight) {
  struct Case {
    CellArea area;
    int width;
    int height;
  };
  for (const Case c : {Case{{80, 25}, 80, 50}, Case{{80, 24}, 76, 48}, Case{{200, 50}, 160, 100},
                       Case{{400, 200}, 400, 250}, Case{{81, 100}, 81, 50}}) {
    SCOPED_TRACE(std::to_string(c.area.columns) + "x" + std::to_string(c.area.rows));
    const PixelSize size = FitHalfBlocks(c.area);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

TEST(SixelPlacement, LargestWholeScaleThatLeavesTheLastRowFree) {
  struct Case {
    CellArea cells;
    PixelSize pixels;
    SixelPlacement place;
  };
  const Case cases[] = {
      // 10 x 20 cells: 3 x (600 pixels) would fill all 30 rows, 2 x leaves the 30th free.
      {{100, 30}, {1000, 600}, {2, 4, 18}}, {{100, 31}, {1000, 620}, {3, 0, 2}},
      {{80, 25}, {640, 400}, {1, 5, 20}},   // 8 x 16 cells
      {{80, 25}, {2000, 1250}, {6, 0, 1}},  // 25 x 50 cells: 1200 pixel rows above the last
      {{80, 25}, {0, 0}, {1, 0, 0}},        // the pixel size is not known
      {{40, 10}, {320, 200}, {1, 0, 0}},    // too small even at 1 x: the top left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels.width) + "x" + std::to_string(c.pixels.height));
    const SixelPlacement place = PlaceSixel(c.cells, c.pixels);
    EXPECT_EQ(place, c.place);
    const int cellHeight = c.pixels.height / c.cells.rows;
    if (cellHeight > 0 && c.pixels.height >= 200 * place.scale + cellHeight) {
      const int rows = (200 * place.scale + cellHeight - 1) / cellHeight;
      EXPECT_LE(place.row + rows, c.cells.rows - 1);  // a row below the picture
    }
  }
}

// A screen whose upper half is colour 1 (red) and lower half colour 2 (blue), with one
// column of colour 3 (white) at the right edge.
Screen Halves() {
  Screen screen;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      screen.video[static_cast<std::size_t>(y * kScreenWidth + x)] =
          x == kScreenWidth - 1 ? 3 : (y < kScreenHeight / 2 ? 1 : 2);
    }
  }
  screen.dac[3] = 63;
  screen.dac[8] = 63;
  screen.dac[9] = screen.dac[10] = screen.dac[11] = 63;
  return screen;
}

TEST(HalfBlocks, DrawsCentredRowsOfUpperHalfBlocks) {
  // 8 x 3 cells hold 8 x 6 pixels; 320:200 makes that 8 x 5, cut to 8 x 4: two cell rows.
  const std::string text = HalfBlockText(VisibleRgb(Halves()), {8, 3});
  const std::string block = "\xE2\x96\x80";
  const std::string red = "255;0;0m", blue = "0;0;255m";
  // The right column of 8 averages 40 source columns, one of them white.
  const std::string edgeRed = "255;6;6m", edgeBlue = "6;6;255m";
  std::string row0 = "\x1B[1;1H\x1B[38;2;" + red + "\x1B[48;2;" + red;
  for (int k = 0; k < 7; ++k)
    row0 += block;
  row0 += "\x1B[38;2;" + edgeRed + "\x1B[48;2;" + edgeRed + block;
  std::string row1 = "\x1B[2;1H\x1B[38;2;" + blue + "\x1B[48;2;" + blue;
  for (int k = 0; k < 7; ++k)
    row1 += block;
  row1 += "\x1B[38;2;" + edgeBlue + "\x1B[48;2;" + edgeBlue + block;
  EXPECT_EQ(text, row0 + row1 + "\x1B[0m");
}

TEST(SixelView, DecodesBackToTheScreen) {
  const Screen screen = Halves();
  std::string text = SixelText(screen, 2);
  ASSERT_FALSE(text.empty());
  sixel_allocator_t* allocator = nullptr;
  ASSERT_FALSE(SIXEL_FAILED(sixel_allocator_new(&allocator, nullptr, nullptr, nullptr, nullptr)));
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int width = 0, height = 0, colours = 0;
  ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(text.data()),
                                             static_cast<int>(text.size()), &pixels, &width,
                                             &height, &palette, &colours, allocator)));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 400);
  const auto rgb = [&](int x, int y) {
    const unsigned char* entry = palette + 3 * pixels[y * width + x];
    return std::vector<int>{entry[0], entry[1], entry[2]};
  };
  EXPECT_EQ(rgb(0, 0), std::vector<int>({255, 0, 0}));
  EXPECT_EQ(rgb(637, 199), std::vector<int>({255, 0, 0}));
  EXPECT_EQ(rgb(638, 0), std::vector<int>({255, 255, 255}));
  EXPECT_EQ(rgb(0, 200), std::vector<int>({0, 0, 255}));
  sixel_allocator_free(allocator, pixels);
  sixel_allocator_free(allocator, palette);
  sixel_allocator_unref(allocator);
}

}  // namespace
}  // namespace picstub
