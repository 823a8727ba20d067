// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/half_blocks.h"

#include <algorithm>
#include <array>
#include <vector>

namespace picstub {
namespace {

// Turns the 320 x 200 RGB picture into one string of terminal escape sequences. FitHalfBlocks
// picks the target size, Scale averages the source pixels down to it, and HalfBlockText then takes
// the pixel rows in pairs, one pair for each row of characters. Nothing is written to the terminal
// here.
constexpr const char* kUpperHalfBlock = "\xE2\x96\x80";
constexpr const char* kResetColours = "\x1B[0m";
constexpr int kPixelsPerCell = 2;

using Colour = std::array<std::uint8_t, 3>;

// The mean colour of the source pixels that fall on one target pixel.
Colour BoxMean(const Rgb8& rgb, int x0, int x1, int y0, int y1) {
  std::array<unsigned, 3> sum{};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * kScreenWidth + x) * 3;
      for (std::size_t c = 0; c < 3; ++c)
        sum[c] += rgb[at + c];
    }
  }
  // Never zero, because SourceSpan gives at least one pixel in each direction.
  const unsigned count = static_cast<unsigned>((x1 - x0) * (y1 - y0));
  return {static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
          static_cast<std::uint8_t>(sum[2] / count)};
}

// The source range [from, to) that target pixel k of n covers along a side of length size.
std::pair<int, int> SourceSpan(int k, int n, int size) {
  // Shrinking 320 to 80, pixel 1 covers 4 to 8. Enlarging 320 to 640, pixel 0 would cover 0 to 0,
  // so the minimum of one pixel avoids an empty box. With k below n, from stays below size and the
  // range ends inside the picture.
  const int from = k * size / n;
  return {from, std::max(from + 1, (k + 1) * size / n)};
}

std::vector<Colour> Scale(const Rgb8& rgb, PixelSize size) {
  std::vector<Colour> pixels;
  pixels.reserve(static_cast<std::size_t>(size.width * size.height));
  for (int y = 0; y < size.height; ++y) {
    const auto [y0, y1] = SourceSpan(y, size.height, kScreenHeight);
    for (int x = 0; x < size.width; ++x) {
      const auto [x0, x1] = SourceSpan(x, size.width, kScreenWidth);
      pixels.push_back(BoxMean(rgb, x0, x1, y0, y1));
    }
  }
  return pixels;
}

void AppendColour(std::string& out, const char* selector, const Colour& colour) {
  out += "\x1B[";
  out += selector;
  out += ";2;" + std::to_string(colour[0]) + ';' + std::to_string(colour[1]) + ';' +
         std::to_string(colour[2]) + 'm';
}

void AppendCursor(std::string& out, int row, int column) {
  // Terminal rows and columns count from 1, those of the callers from 0.
  out += "\x1B[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

PixelSize FitHalfBlocks(CellArea area) {
  const int tallest = area.rows * kPixelsPerCell;
  // Compares the two shapes by cross-multiplying, without fractions. In 80 x 24 cells tallest is
  // 48 and 16000 > 15360, so the height limits and the result is 76 x 48. In 80 x 30 cells the
  // width limits and gives 80 x 50.
  if (area.columns * kScreenHeight <= tallest * kScreenWidth) {
    const int height = area.columns * kScreenHeight / kScreenWidth;
    return {area.columns, height - height % kPixelsPerCell};
  }
  return {tallest * kScreenWidth / kScreenHeight, tallest};
}

std::string HalfBlockText(const Rgb8& rgb, CellArea area) {
  const PixelSize size = FitHalfBlocks(area);
  // Also reached by tiny areas: one column gives a height of 200 / 320, which is 0.
  if (size.width <= 0 || size.height <= 0) return {};
  const std::vector<Colour> pixels = Scale(rgb, size);
  const int cellRows = size.height / kPixelsPerCell;
  // An odd cell left over goes to the bottom, or to the right for the columns.
  const int top = (area.rows - cellRows) / 2;
  const int left = (area.columns - size.width) / 2;
  std::string out;
  for (int row = 0; row < cellRows; ++row) {
    AppendCursor(out, top + row, left);
    // Starts afresh on each row, so the first cell sends both its colours.
    Colour upper{}, lower{};
    for (int x = 0; x < size.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(row * kPixelsPerCell * size.width + x);
      const Colour& u = pixels[at];
      // The pixel directly below u. It exists because the height is even.
      const Colour& l = pixels[at + static_cast<std::size_t>(size.width)];
      // Colours are only sent when they change along the row.
      if (x == 0 || u != upper) AppendColour(out, "38", u);
      if (x == 0 || l != lower) AppendColour(out, "48", l);
      upper = u;
      lower = l;
      out += kUpperHalfBlock;
    }
  }
  return out + kResetColours;
}

}  // namespace picstub
