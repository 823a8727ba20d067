// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The emulated BIOS video services: writes across rows, scrolls, modes and their segments, the
// status port.
#include "platform/bios_video.h"

#include <gtest/gtest.h>

#include "platform/scripted_host.h"

namespace platform {
namespace {

std::string Repeat(const char* glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += glyph;
  return s;
}

TEST(BiosVideo, WriteWithCountContinuesAcrossRowEnd) {
  ScriptedHost host;
  bios::SetCursorPosition(0, 9, 77);
  bios::WriteCharacterAndAttribute(0, 'x', 0x1F, 6);
  EXPECT_EQ(host.Row(10), Repeat(" ", 77) + "xxx");
  EXPECT_EQ(host.Row(11), "xxx" + Repeat(" ", 77));
  EXPECT_EQ(host.Attribute(11, 3), 0x1F);
  EXPECT_EQ(bios::GetCursorPosition(0).column, 77);  // the cursor does not move
}

TEST(BiosVideo, WriteStopsAtTheEndOfThePage) {
  ScriptedHost host;
  bios::SetCursorPosition(0, 24, 78);
  bios::WriteCharacterAndAttribute(0, '#', 0x07, 500);
  EXPECT_EQ(host.Row(25), Repeat(" ", 78) + "##");
}

// Fills row r (0-based) of the window with the letter 'a' + r.
void FillRows() {
  for (std::uint8_t r = 0; r < 5; ++r) {
    bios::SetCursorPosition(0, r, 0);
    bios::WriteCharacterAndAttribute(0, static_cast<std::uint8_t>('a' + r), 0x07, 4);
  }
}

struct ScrollCase {
  bool up;
  std::uint8_t lines;
  const char* rows[5];
};

TEST(BiosVideo, ScrollMovesTheWindowAndFillsWithBh) {
  const ScrollCase cases[] = {
      {true, 1, {"bbb", "ccc", "ddd", "   ", "eee"}},
      {false, 2, {"   ", "   ", "aaa", "bbb", "eee"}},
      {true, 0, {"   ", "   ", "   ", "   ", "eee"}},   // AL = 0 blanks
      {false, 9, {"   ", "   ", "   ", "   ", "eee"}},  // more than the height
  };
  for (const ScrollCase& c : cases) {
    ScriptedHost host;
    FillRows();
    // Window rows 0..3, columns 0..2; fill attribute 1Eh.
    if (c.up) {
      bios::ScrollUp(c.lines, 0x1E, 0, 0, 3, 2);
    } else {
      bios::ScrollDown(c.lines, 0x1E, 0, 0, 3, 2);
    }
    for (int r = 0; r < 5; ++r) {
      EXPECT_EQ(host.Row(r + 1).substr(0, 3), c.rows[r]) << r;
      EXPECT_EQ(host.Character(r + 1, 4), 'a' + r) << r;  // right of the window
    }
    EXPECT_EQ(host.Attribute(c.up ? 4 : 1, 1), 0x1E);
    EXPECT_EQ(host.Attribute(4, 4), 0x07);  // outside the window
  }
}

// Blanking the whole screen, by a scroll or a mode set, is told to the host:
// after it nothing a child program left on the terminal shows any more.
TEST(BiosVideo, BlankingTheWholeScreenIsNoted) {
  struct Case {
    const char* what;
    void (*act)();
    bool wiped;
  };
  const Case cases[] = {
      {"the whole screen blanked", [] { bios::ScrollUp(0, 0x07, 0, 0, 24, 79); }, true},
      {"scrolled by more than its height", [] { bios::ScrollDown(30, 0x1F, 0, 0, 24, 79); }, true},
      {"past its edges", [] { bios::ScrollUp(0, 0x07, 0, 0, 200, 200); }, true},
      {"a mode set", [] { bios::SetMode(3); }, true},
      {"a mode set that keeps the memory", [] { bios::SetMode(0x83); }, false},
      {"a window blanked", [] { bios::ScrollUp(0, 0x07, 1, 0, 24, 79); }, false},
      {"the screen scrolled a row", [] { bios::ScrollUp(1, 0x07, 0, 0, 24, 79); }, false},
  };
  for (const Case& c : cases) {
    ScriptedHost host;
    c.act();
    EXPECT_EQ(pc().video.wiped, c.wiped) << c.what;
  }
}

TEST(BiosVideo, ModeChoosesTheSegmentAndTheCursorShape) {
  ScriptedHost host;
  bios::SetMode(7);
  EXPECT_EQ(bios::GetCursorPosition(0).start, 11);
  EXPECT_EQ(bios::GetCursorPosition(0).end, 12);
  bios::TextMemory(kMonoSegment)[0] = 'M';
  bios::TextMemory(kColourSegment)[0] = 'C';
  EXPECT_EQ(host.Character(1, 1), 'M');
  bios::SetMode(3);
  EXPECT_EQ(host.Character(1, 1), ' ');  // setting a mode clears the screen
  EXPECT_EQ(bios::GetCursorPosition(0).start, 6);
  EXPECT_EQ(bios::GetMode().mode, 3);
  EXPECT_EQ(bios::GetMode().columns, 80);
}

TEST(BiosVideo, StatusPortToggles) {
  ScriptedHost host;
  const std::uint8_t a = bios::ReadPort(kColourStatusPort);
  const std::uint8_t b = bios::ReadPort(kColourStatusPort);
  EXPECT_NE(a & 1, b & 1);
}

}  // namespace
}  // namespace platform
