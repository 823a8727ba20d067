// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/qvideo.h"

#include "console/souris.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_video.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace Qvideo {
namespace {

namespace bios = platform::bios;

// Works on the cells and cursor of text page 0 through the BIOS, copies whole screens through
// video memory, and reads keys through a replaceable function. The cell operations act at the
// cursor, so they move it first; SetCellAttribute puts it back, while scrolling does not.
// ClearScreen relies on that chain: it colours the top-left cell, and Scroll then reads its fill
// attribute from there. The only state kept here is the installed key reader.
constexpr std::uint8_t kPage = 0;
constexpr std::uint8_t kRetraceBit = 0x01;
constexpr std::uint8_t kColourCursorStart = 6;
constexpr std::uint8_t kColourCursorEnd = 7;
constexpr std::uint8_t kMonoCursorStart = 11;
constexpr std::uint8_t kMonoCursorEnd = 12;

// Set from the start, so ReadKey works even before Init; Init also drops a reader installed later.
KeyReader installedReader = BiosReadKey;

std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value);
}

std::uint8_t AttributeUnderCursor() {
  // The BIOS returns a cell as one word, attribute in the high byte and character in the low:
  // 0x1F41 is character 0x41 in attribute 0x1F.
  return static_cast<std::uint8_t>(bios::ReadCharacterAndAttribute(kPage) >> 8);
}

using BiosScroll = void (*)(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                            std::uint8_t);

// The blank lines take the attribute of the window's top-left cell, and the
// cursor is left on that cell.
void Scroll(BiosScroll scroll, int lines, Console::Width columns, Console::Height rows,
            Console::Column left, Console::Row top) {
  SetCursor(left, top);
  const int width = columns.value(), height = rows.value();
  const int column = left.value(), row = top.value();
  SOURIS::HidePointerForOutput();
  // The attribute is read at the cursor, so SetCursor has to come first. The BIOS wants 0-based
  // inclusive corners: row 3 with height 5 covers rows 3 to 7, passed as 2 and 3 + 5 - 2 = 6.
  scroll(Byte(lines), AttributeUnderCursor(), Byte(row - 1), Byte(column - 1),
         Byte(row + height - 2), Byte(column + width - 2));
  SOURIS::RestorePointerAfterOutput();
}

// Waits for the start of a horizontal retrace: the bit drops, then rises.
void WaitForRetrace(std::uint16_t port) {
  // Sitting out a retrace already under way gives the caller a whole one; otherwise a call landing
  // near its end would return with little time left to copy a cell.
  while ((bios::ReadPort(port) & kRetraceBit) != 0) {
  }
  while ((bios::ReadPort(port) & kRetraceBit) == 0) {
  }
}

}  // namespace

void Init() {
  installedReader = BiosReadKey;
}

void ClearScreen(std::uint8_t attr) {
  constexpr Console::Column kLeft(1);
  constexpr Console::Row kTop(1);
  SetCellAttribute(attr, kLeft, kTop);
  // A line count of 0 makes the BIOS blank the whole window instead of moving it.
  ScrollUp(0, Console::Width(platform::kColumns), Console::Height(platform::kRows), kLeft, kTop);
  SetCursor(kLeft, kTop);
}

void SetCellAttribute(std::uint8_t attr, Console::Column column, Console::Row row) {
  SOURIS::HidePointerForOutput();
  Console::Column savedColumn(0);
  Console::Row savedRow(0);
  GetCursor(savedColumn, savedRow);
  SetCursor(column, row);
  // The cast keeps the low byte, the character, which is written back unchanged under the new
  // attribute.
  const auto character = static_cast<std::uint8_t>(bios::ReadCharacterAndAttribute(kPage));
  bios::WriteCharacterAndAttribute(kPage, character, attr, 1);
  SetCursor(savedColumn, savedRow);
  SOURIS::RestorePointerAfterOutput();
}

void SetCursor(Console::Column column, Console::Row row) {
  // Takes 1 or more for both: unlike Grafik's writers, nothing here catches 0, which would narrow
  // to 255.
  bios::SetCursorPosition(kPage, Byte(row.value() - 1), Byte(column.value() - 1));
}

void GetCursor(Console::Column& column, Console::Row& row) {
  const bios::CursorInfo cursor = bios::GetCursorPosition(kPage);
  column = Console::Column(cursor.column + 1);
  row = Console::Row(cursor.row + 1);
}

void ScrollUp(int lines, Console::Width width, Console::Height height, Console::Column column,
              Console::Row row) {
  Scroll(bios::ScrollUp, lines, width, height, column, row);
}

void ScrollDown(int lines, Console::Width width, Console::Height height, Console::Column column,
                Console::Row row) {
  Scroll(bios::ScrollDown, lines, width, height, column, row);
}

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
  // Only the pair (0, 0) is replaced; (0, 7) goes to the BIOS as given.
  if (start == 0 && end == 0) {
    const bool mono = bios::GetMode().mode == platform::kMonoMode;
    start = mono ? kMonoCursorStart : kColourCursorStart;
    end = mono ? kMonoCursorEnd : kColourCursorEnd;
  }
  bios::SetCursorShape(start, end);
}

void HideCursor() {
  // Changes the shape only: the position stays, and a later SetCursorShape shows the cursor again.
  bios::SetCursorShape(platform::kCursorOffBit, 0);
}

// The segment follows the mode at each copy, so a mode change between a save
// and its restore copies the adapter actually shown.
void CopyScreen(ScreenImage& buffer, std::uint16_t direction) {
  SOURIS::HidePointerForOutput();
  const bool mono = bios::GetMode().mode == platform::kMonoMode;
  const std::uint16_t port = mono ? platform::kMonoStatusPort : platform::kColourStatusPort;
  const auto memory = bios::TextMemory(mono ? platform::kMonoSegment : platform::kColourSegment);
  if (direction == kBufferToScreen) bios::MarkWritten(0, platform::kCells);
  // Each step moves one cell, a character and its attribute, after its own retrace, so the 4000
  // bytes take 2000 waits.
  for (std::size_t at = 0; at < buffer.size(); at += 2) {
    WaitForRetrace(port);
    if (direction == kBufferToScreen) {
      memory[at] = buffer[at];
      memory[at + 1] = buffer[at + 1];
    } else {
      buffer[at] = memory[at];
      buffer[at + 1] = memory[at + 1];
    }
  }
  SOURIS::RestorePointerAfterOutput();
}

// The image holds cells only; a caller that also needs the cursor's position or shape back must
// keep them itself.
void SaveScreen(ScreenImage& buffer) {
  CopyScreen(buffer, kScreenToBuffer);
}

void RestoreScreen(ScreenImage& buffer) {
  CopyScreen(buffer, kBufferToScreen);
}

bool ReadKey(std::uint8_t& code) {
  return installedReader(code);
}

void SetKeyReader(KeyReader reader) {
  // The reader must not be null, since ReadKey calls it unchecked.
  installedReader = reader;
}

bool BiosReadKey(std::uint8_t& code) {
  // Polls rather than blocking in the BIOS read, giving up the time slice between looks while no
  // key is waiting.
  while (!bios::PeekKeyWord())
    platform::dos::ReleaseTimeSlice();
  const std::uint16_t word = bios::ReadKeyWord();
  const auto ascii = static_cast<std::uint8_t>(word & 0xFF);
  // A zero low byte marks a key without a character, and the scan code in the high byte is
  // returned instead: F1 arrives as 0x3B00 and gives 0x3B with true, Enter as 0x1C0D and gives
  // 0x0D with false.
  if (ascii != 0) {
    code = ascii;
    return false;
  }
  code = static_cast<std::uint8_t>(word >> 8);
  return true;
}

}  // namespace Qvideo
