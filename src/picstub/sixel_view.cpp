// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/sixel_view.h"

#include <sixel.h>

#include <algorithm>
#include <vector>

namespace picstub {
namespace {

// Places and encodes the screen as sixel graphics. PlaceSixel works out a whole-number scale and a
// starting cell from the terminal's size in cells and pixels; SixelText takes such a scale and has
// libsixel encode the enlarged screen into a string. Pixels stay palette indexes throughout, so
// the colours come from the DAC unchanged in number.
constexpr int kColours = 256;

// libsixel may deliver its output in several pieces; text is the string given to sixel_output_new.
int AppendOutput(char* data, int size, void* text) {
  static_cast<std::string*>(text)->append(data, static_cast<std::size_t>(size));
  return 0;
}

// Repeats each pixel as a scale x scale block, since palette indexes cannot be blended.
std::vector<unsigned char> ScaledPixels(const VideoSegment& video, int scale) {
  const int width = kScreenWidth * scale;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * kScreenHeight * scale));
  for (int y = 0; y < kScreenHeight * scale; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<std::size_t>(y * width + x)] =
          video[static_cast<std::size_t>((y / scale) * kScreenWidth + x / scale)];
    }
  }
  return pixels;
}

}  // namespace

SixelPlacement PlaceSixel(CellArea cells, PixelSize pixels) {
  if (cells.columns <= 0 || cells.rows <= 1) return {};
  const int cellWidth = pixels.width / cells.columns;
  const int cellHeight = pixels.height / cells.rows;
  // A terminal that reports a pixel size of 0 ends here, before the divisions by the cell size.
  if (cellWidth <= 0 || cellHeight <= 0) return {};
  const int height = (cells.rows - 1) * cellHeight;  // the last row stays free
  // 120 x 41 cells on 1200 x 820 pixels have 10 x 20 cells and a usable height of 800. The scale
  // is min(3, 4) = 3, left is 240 / 2 / 10 = 12 and top is 200 / 2 / 20 = 5.
  const int scale = std::max(1, std::min(pixels.width / kScreenWidth, height / kScreenHeight));
  const int left = (pixels.width - kScreenWidth * scale) / 2 / cellWidth;
  const int top = (height - kScreenHeight * scale) / 2 / cellHeight;
  // At the minimum scale of 1 the picture can exceed the window, which makes the margins negative.
  return {scale, std::max(top, 0), std::max(left, 0)};
}

std::string SixelText(const Screen& screen, int scale) {
  std::string text;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, AppendOutput, &text, nullptr))) return {};
  if (SIXEL_FAILED(sixel_dither_new(&dither, kColours, nullptr))) {
    sixel_output_unref(output);
    return {};
  }
  std::array<std::uint8_t, kPaletteBytes> palette = Palette8(screen.dac);
  sixel_dither_set_palette(dither, palette.data());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  std::vector<unsigned char> pixels = ScaledPixels(screen.video, scale);
  // The status is kept until both objects are released; text from a failed encoding is dropped.
  const SIXELSTATUS status =
      sixel_encode(pixels.data(), kScreenWidth * scale, kScreenHeight * scale, 0, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  return SIXEL_FAILED(status) ? std::string() : text;
}

}  // namespace picstub
