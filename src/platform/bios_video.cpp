// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/bios_video.h"

#include <algorithm>

#include "platform/machine.h"

namespace platform::bios {
namespace {

// Carries out text-mode video calls on the shared state in pc().video: cells of a character byte
// and an attribute byte, the cursor, and a record of changes. Calls that change cells here set one
// bit per cell in written, and drawing, scrolling and cursor changes also advance writes.
// Scrolling clamps its window first, then copies or blanks it row by row. Code that writes through
// the span from TextMemory sets no bits, so it must report its cells with MarkWritten.
VideoState& Video() {
  return pc().video;
}

// A byte offset, twice the cell index: with 80 columns, row 2, column 5 is cell 165 and byte 330.
std::size_t Offset(int row, int column) {
  return static_cast<std::size_t>(row * kColumns + column) * 2;
}

void MarkCell(int row, int column) {
  Video().written.set(static_cast<std::size_t>(row * kColumns + column));
}

void PutCell(VideoMemory& memory, int row, int column, std::uint8_t ch, std::uint8_t attr) {
  memory[Offset(row, column)] = ch;
  memory[Offset(row, column) + 1] = attr;
  MarkCell(row, column);
}

struct Window {
  int top, left, bottom, right;
};

// Top and left stay as given: when they lie past the edge, the clamped window is empty and Scroll
// leaves the screen alone. With 25 rows, bottom 255 becomes 24, but top 30 stays 30.
Window ClampWindow(std::uint8_t top, std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
  return {top, left, std::min<int>(bottom, kRows - 1), std::min<int>(right, kColumns - 1)};
}

void BlankRow(VideoMemory& memory, int row, const Window& w, std::uint8_t fill) {
  for (int c = w.left; c <= w.right; ++c)
    PutCell(memory, row, c, ' ', fill);
}

// The rows must differ, since copy_n may not write into the range it still has to read. Only the
// target row is marked.
void CopyRow(VideoMemory& memory, int from, int to, const Window& w) {
  const std::size_t bytes = static_cast<std::size_t>(w.right - w.left + 1) * 2;
  std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(Offset(from, w.left)), bytes,
              memory.begin() + static_cast<std::ptrdiff_t>(Offset(to, w.left)));
  for (int c = w.left; c <= w.right; ++c)
    MarkCell(to, c);
}

// Moves the window's rows by lines (positive: up) and blanks the rows left open.
void Scroll(int lines, std::uint8_t fill, const Window& w) {
  if (w.top > w.bottom || w.left > w.right) return;
  VideoMemory& memory = DisplayedMemory(Video());
  const int height = w.bottom - w.top + 1;
  const int step = lines < 0 ? -lines : lines;
  // No row survives in these cases: a window of rows 5 to 9 has height 5, so 0 lines or 5 and more
  // blank it all.
  if (step == 0 || step >= height) {
    for (int r = w.top; r <= w.bottom; ++r)
      BlankRow(memory, r, w, fill);
    const bool wholeScreen =
        w.top == 0 && w.left == 0 && w.bottom == kRows - 1 && w.right == kColumns - 1;
    if (wholeScreen) Video().wiped = true;
  } else if (lines > 0) {
    // Goes from the top down so that each row is read before it is overwritten. Rows 5 to 9 moved
    // up by 2: 7 to 5, 8 to 6, 9 to 7, then 8 and 9 are blanked.
    for (int r = w.top; r + step <= w.bottom; ++r)
      CopyRow(memory, r + step, r, w);
    for (int r = w.bottom - step + 1; r <= w.bottom; ++r)
      BlankRow(memory, r, w, fill);
  } else {
    // Moving down needs the opposite order: 7 to 9, 6 to 8, 5 to 7, then 5 and 6 are blanked.
    for (int r = w.bottom; r - step >= w.top; --r)
      CopyRow(memory, r - step, r, w);
    for (int r = w.top; r < w.top + step; ++r)
      BlankRow(memory, r, w, fill);
  }
  ++Video().writes;
}

}  // namespace

void SetMode(std::uint8_t mode) {
  VideoState& video = Video();
  // Bit 7 is a flag and not part of the mode: 87h selects mode 7 and keeps the text.
  const bool keepMemory = (mode & 0x80) != 0;
  video.mode = static_cast<std::uint8_t>(mode & 0x7F);
  if (!keepMemory) {
    VideoMemory& memory = DisplayedMemory(video);
    for (std::size_t i = 0; i < memory.size(); i += 2) {
      memory[i] = ' ';
      memory[i + 1] = 0x07;
    }
    video.written.set();
    video.wiped = true;
  }
  video.cursorRow = 0;
  video.cursorColumn = 0;
  const bool mono = video.mode == kMonoMode;
  video.cursorStart = mono ? 11 : 6;
  video.cursorEnd = mono ? 12 : 7;
  ++video.writes;
}

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
  Video().cursorStart = start;
  Video().cursorEnd = end;
  ++Video().writes;
}

void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  if (page != 0) return;
  // Stored without a range check; the calls that read or write at the cursor test for a position
  // off the screen.
  Video().cursorRow = row;
  Video().cursorColumn = column;
  ++Video().writes;
}

CursorInfo GetCursorPosition(std::uint8_t /*page*/) {
  const VideoState& video = Video();
  return {video.cursorRow, video.cursorColumn, video.cursorStart, video.cursorEnd};
}

void ScrollUp(std::uint8_t lines, std::uint8_t fill, std::uint8_t top, std::uint8_t left,
              std::uint8_t bottom, std::uint8_t right) {
  Scroll(lines, fill, ClampWindow(top, left, bottom, right));
}

void ScrollDown(std::uint8_t lines, std::uint8_t fill, std::uint8_t top, std::uint8_t left,
                std::uint8_t bottom, std::uint8_t right) {
  Scroll(-static_cast<int>(lines), fill, ClampWindow(top, left, bottom, right));
}

std::uint16_t ReadCharacterAndAttribute(std::uint8_t /*page*/) {
  const VideoState& video = Video();
  // Off the screen, the answer is a blank with attribute 07h, the same cell SetMode fills with.
  if (video.cursorRow >= kRows || video.cursorColumn >= kColumns) return 0x0720;
  const VideoMemory& memory = DisplayedMemory(video);
  const std::size_t at = Offset(video.cursorRow, video.cursorColumn);
  return static_cast<std::uint16_t>(memory[at + 1] << 8 | memory[at]);
}

void WriteCharacterAndAttribute(std::uint8_t page, std::uint8_t character, std::uint8_t attr,
                                std::uint16_t count) {
  VideoState& video = Video();
  if (page != 0 || video.cursorRow >= kRows || video.cursorColumn >= kColumns) return;
  VideoMemory& memory = DisplayedMemory(video);
  std::size_t at = Offset(video.cursorRow, video.cursorColumn);
  // Steps through bytes two at a time, so a run flows into the next row, and at / 2 is the cell to
  // mark.
  for (std::uint16_t i = 0; i < count && at < memory.size(); ++i, at += 2) {
    memory[at] = character;
    memory[at + 1] = attr;
    video.written.set(at / 2);
  }
  ++video.writes;
}

ModeInfo GetMode() {
  return {Video().mode, kColumns, 0};
}

std::uint8_t ReadPort(std::uint16_t port) {
  if (port != kMonoStatusPort && port != kColourStatusPort) return 0xFF;
  VideoState& video = Video();
  // Both bits flip on each read, so a loop that waits for either level of one sees it within two
  // reads.
  video.statusToggle ^= 0x09;  // horizontal and vertical retrace bits
  return video.statusToggle;
}

void MarkWritten(std::size_t firstCell, std::size_t cells) {
  VideoState& video = Video();
  for (std::size_t i = firstCell; i < firstCell + cells && i < kCells; ++i)
    video.written.set(i);
}

std::span<std::uint8_t, 4000> TextMemory(std::uint16_t segment) {
  VideoState& video = Video();
  ++video.writes;  // a direct access may write; presenting compares cells anyway
  // Any segment other than kMonoSegment gets the colour memory.
  return std::span<std::uint8_t, 4000>(segment == kMonoSegment ? video.mono : video.colour);
}

}  // namespace platform::bios
