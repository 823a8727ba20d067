// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The screen of the machine as terminal output: a pure presenter that keeps
// what the terminal shows and turns each new frame into the fewest bytes it
// can (changed cells only, the terminal's own scrolling for moved rows).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace platform::term {

enum class CursorStyle : std::uint8_t { kHidden, kBlock, kUnderline, kUnknown };

// How the terminal shows a cursor of these BIOS scan lines.
CursorStyle CursorStyleFor(std::uint8_t start, std::uint8_t end);

using Cells = std::array<std::uint16_t, kCells>;  // attribute << 8 | character

// How the 16 colours are sent: as the terminal's own 16 SGR colours (its
// theme draws them), or as the VGA palette's exact values in 24-bit colour.
enum class Palette : std::uint8_t { kSixteen, kVga };

struct Frame {
  Cells cells{};
  bool mono = false;  // mode 7: bold, underline and reverse instead of colours
  int cursorRow = 0;  // 0-based
  int cursorColumn = 0;
  CursorStyle cursor = CursorStyle::kHidden;
  std::bitset<kCells> written;  // cells the machine wrote since the last frame
  bool wiped = false;           // the machine blanked the whole screen since the last frame

  bool operator==(const Frame&) const = default;
};

// The machine's screen as the user sees it: the displayed video memory with
// the mouse pointer drawn in, and the hardware cursor.
Frame CaptureFrame();

class Presenter {
 public:
  explicit Presenter(Palette palette = Palette::kSixteen) : palette_(palette) {}
  // The bytes that turn what the terminal shows into frame.
  std::string Present(const Frame& frame);
  Palette palette() const { return palette_; }
  // The terminal's window, which the screen takes the top left of: what
  // lies beside and below it is left in the terminal's own colours.
  void SetWindow(int columns, int rows) {
    windowColumns_ = columns;
    windowRows_ = rows;
  }
  // Forgets what the terminal shows; the next frame is drawn whole.
  void Invalidate() {
    valid_ = false;
    guessing_ = false;
  }
  // A child had the terminal: its cursor, colours and region are unknown and
  // its cells may hold what the child wrote. From then on the cells the
  // machine writes are drawn, changed or not, and nothing is drawn on the
  // guess that a cell still shows something (no scrolling, no cursor moves
  // by rewriting cells), so the rest of what the child left stays until
  // Invalidate, or until the machine blanks its whole screen.
  void ResumeAfterChild();
  // The bytes that blank what lies beside and below the 80 x 25 cells (in
  // the terminal's own colours); none in a window of that size.
  std::string ClearBeyond();

 private:
  struct Scroll {
    int top = 0, bottom = 0;  // region, 0-based rows
    int lines = 0;            // > 0 moves the rows up, < 0 down
    int gain = 0;             // cells that need no drawing thanks to it
  };

  // The blank the terminal erases rows first..last of target with.
  std::uint16_t FillBlank(const Cells& target, int first, int last) const;
  void Clear(const Cells& target, std::string& out);
  Scroll BestScroll(const Cells& target) const;
  void ApplyScroll(const Scroll& scroll, const Cells& target, std::string& out);
  void Draw(const Frame& frame, const Cells& target, std::string& out);
  void DrawRow(const Cells& target, const std::bitset<kCells>& written, int row, std::string& out);
  // Whether the cell's character in the current attribute looks like cell.
  bool Shows(std::uint16_t cell) const;
  // Whether erasing gives this cell.
  bool Erasable(std::uint16_t cell) const;
  // Sets an attribute that shows cell, unless the current one does.
  void UseFor(std::uint16_t cell, std::string& out);
  void Put(int row, int column, std::uint16_t cell, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void SetAttribute(std::uint8_t attribute, std::string& out);
  void PlaceCursor(const Frame& frame, std::string& out);

  Palette palette_;
  int windowColumns_ = kColumns, windowRows_ = kRows;
  Cells screen_{};  // what the terminal shows, as canonical cells
  bool valid_ = false;
  bool mono_ = false;
  int row_ = -1, column_ = -1;  // the terminal's cursor; -1 when unknown
  int attribute_ = -1;          // the terminal's current attribute; -1 when unknown
  // The terminal's scrolling region: the whole window, which may be taller
  // than the screen, until a scroll sets one.
  static constexpr int kWholeWindow = -1;
  int regionTop_ = 0, regionBottom_ = kWholeWindow;
  CursorStyle style_ = CursorStyle::kUnknown;
  bool guessing_ = false;  // since a child had the terminal
};

// The frame's rows from the first to the last that shows something, for the
// normal screen after the end: colours (blanks on black in the terminal's own
// background), a reset at the end, a newline each.
std::string KeptRows(const Frame& frame, Palette palette = Palette::kSixteen);

}  // namespace platform::term
