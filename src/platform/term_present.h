// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The screen of the machine as terminal output: a pure presenter that keeps
// what the terminal shows and turns each new frame into the fewest bytes it
// can (changed cells only, the terminal's own scrolling for moved rows).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform::term {

enum class CursorStyle : std::uint8_t { kHidden, kBlock, kUnderline, kUnknown };

// How the terminal shows a cursor of these BIOS scan lines.
CursorStyle CursorStyleFor(std::uint8_t start, std::uint8_t end);

using Cells = std::array<std::uint16_t, kCells>;  // attribute << 8 | character

// How the 16 colours are sent: as the terminal's own 16 SGR colours (its
// theme draws them), or as the VGA palette's exact values in 24-bit colour.
enum class Palette : std::uint8_t { kSixteen, kVga };

// What the terminal does beyond a VT100's, as terminfo and its answers say;
// the presenter uses nothing else.
struct TerminalFeatures {
  bool repeat = false;           // CSI n b repeats the character before it
  bool backgroundErase = false;  // erasing paints the current background
  bool sideMargins = false;      // left and right margins (DECLRMM, now reset)
  // ESC 7 and ESC 8 may save and restore the cursor with its colours: the
  // host puts back what the end of the alternate screen restores.
  bool savedCursor = false;

  bool operator==(const TerminalFeatures&) const = default;
};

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
  explicit Presenter(Palette palette = Palette::kSixteen, TerminalFeatures features = {})
      : palette_(palette), features_(features) {}
  // The bytes that turn what the terminal shows into frame.
  std::string Present(const Frame& frame);
  Palette palette() const { return palette_; }
  // The terminal's window, which the screen takes the top left of: what
  // lies beside and below it is left in the terminal's own colours.
  void SetWindow(int columns, int rows) {
    windowColumns_ = columns;
    windowRows_ = rows;
  }
  // Forgets what the terminal shows and how it is set (it may have been
  // given back and taken again); the next frame is drawn whole.
  void Invalidate();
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
    int top = 0, bottom = 0;             // region, 0-based rows
    int lines = 0;                       // > 0 moves the rows up, < 0 down
    int gain = 0;                        // cells that need no drawing thanks to it
    int left = 0, right = kColumns - 1;  // the columns that move
  };
  // A cell the cursor was moved to across the screen and given a colour.
  struct Spot {
    int row = 0, column = 0;
    int attribute = 0;
    bool operator==(const Spot&) const = default;
  };
  // What ESC 7 saved: the cursor and its attribute (and, on some terminals,
  // whether the cursor shows, which restoring it brings back).
  struct Saved {
    Spot spot;
    CursorStyle style = CursorStyle::kUnknown;
    int frame = 0;  // the last frame that saved or restored it
  };
  enum class SideMargins : std::uint8_t { kOff, kOn, kUnknown };

  // The blank the terminal erases rows first..last (between the columns) of target with.
  std::uint16_t FillBlank(const Cells& target, int first, int last, int left = 0,
                          int right = kColumns - 1) const;
  // Present's bytes, with the spots moved to in jumps_.
  std::string Compose(const Frame& frame);
  void Clear(const Cells& target, std::string& out);
  Scroll BestScroll(const Cells& target) const;
  // The scroll with only the columns that change moving, where the terminal
  // takes side margins.
  Scroll WithinMargins(Scroll scroll, const Cells& target) const;
  void ApplyScroll(const Scroll& scroll, const Cells& target, std::string& out);
  // An attribute that shows blank, for rows first..last of target to come
  // in with, between the scroll's columns.
  std::uint8_t ColourFor(std::uint16_t blank, const Cells& target, int first, int last,
                         const Scroll& scroll) const;
  void SetMargins(int left, int right, std::string& out);
  bool MarginsSet() const { return left_ != 0 || right_ != kWholeWindow; }
  int RightEdge() const { return right_ == kWholeWindow ? windowColumns_ - 1 : right_; }
  bool InsideMargins(int column) const {
    return MarginsSet() && column >= left_ && column <= RightEdge();
  }
  // The first column a run from column may not reach in one write or erase:
  // the cursor stops at a right margin on some terminals, not on others.
  int RunLimit(int column) const { return InsideMargins(column) ? RightEdge() + 1 : kColumns; }
  void Draw(const Frame& frame, const Cells& target, std::string& out);
  // The attributes of the cells to draw, the current one first.
  std::vector<int> AttributesToDraw(const Frame& frame, const Cells& target) const;
  bool NeedsDrawing(const Cells& target, const std::bitset<kCells>& written, std::size_t i) const;
  // The row's cells that need drawing and that attribute only shows (all
  // with kAnyAttribute), but those to leave.
  void DrawRow(const Cells& target, const std::bitset<kCells>& written, int row, int only,
               const std::bitset<kCells>& leave, std::string& out);
  static constexpr int kAnyAttribute = -1;
  static constexpr std::bitset<kCells> kNoCells{};
  // Order by the number of cells to draw in each attribute, most first.
  void SortByCells(const Frame& frame, const Cells& target, std::vector<int>& order) const;
  // The cells that need drawing and that attribute shows.
  void DrawAttribute(const Cells& target, const std::bitset<kCells>& written, int attribute,
                     std::string& out);
  // The attribute's cells that stand alone in their row, above or below another such.
  std::bitset<kCells> ColumnCells(const Cells& target, const std::bitset<kCells>& written,
                                  int attribute) const;
  // Those cells, down each column.
  void DrawColumns(const Cells& target, const std::bitset<kCells>& down, std::string& out);
  // Whether the cell's character in the current attribute looks like cell.
  bool Shows(std::uint16_t cell) const;
  bool ShowsIn(std::uint16_t cell, int attribute) const;
  // Whether erasing gives this cell.
  bool Erasable(std::uint16_t cell) const;
  // Sets an attribute that shows cell, unless the current one does.
  void UseFor(std::uint16_t cell, std::string& out);
  // The cursor to the cell in an attribute that shows it: moved and set, or
  // the saved cursor restored where that costs less; saved there when the
  // last frame moved to the same spot across the screen too.
  void Reach(int row, int column, std::uint16_t cell, std::string& out);
  void Put(int row, int column, std::uint16_t cell, std::string& out);
  // Where the cursor is after a character written at column.
  void AfterWriting(int column);
  // A run of one cell, written once and repeated where the terminal repeats.
  void PutRun(int row, int column, int run, std::uint16_t cell, std::string& out);
  // Returns whether the move is a cursor position (an absolute move).
  bool MoveTo(int row, int column, std::string& out);
  void SetAttribute(std::uint8_t attribute, std::string& out);
  void PlaceCursor(const Frame& frame, std::string& out);

  Palette palette_;
  TerminalFeatures features_;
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
  // The side margins, which the terminal's mode DECLRMM allows.
  SideMargins sideMargins_ = SideMargins::kOff;
  int left_ = 0, right_ = kWholeWindow;
  CursorStyle style_ = CursorStyle::kHidden;  // the host takes the terminal with it off
  bool guessing_ = false;                     // since a child had the terminal
  std::optional<Saved> saved_;
  int frame_ = 0;  // frames that drew something
  // Spots moved to in this frame, and in the last few that moved to any.
  std::vector<Spot> jumps_;
  std::vector<std::vector<Spot>> recentJumps_;
};

// The frame's rows from the first to the last that shows something, for the
// normal screen after the end: colours (blanks on black in the terminal's own
// background), a reset at the end, a newline each.
std::string KeptRows(const Frame& frame, Palette palette = Palette::kSixteen);

}  // namespace platform::term
