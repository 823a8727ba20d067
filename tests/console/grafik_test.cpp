// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Grafik's strings, character runs and framed boxes, cell for cell: wrapping, NULs, styles,
// shadows, boxes that do not fit.
#include "console/grafik.h"

#include <gtest/gtest.h>

#include "console/qvideo.h"
#include "console_test_support.h"

namespace Grafik {
namespace {

using console_test::AttributesOf;
using console_test::AttrRow;
using console_test::Blanks;
using console_test::Repeat;
using console_test::RowWith;

// Each test gets its own machine, whose screen starts as blanks in attribute 07h. Tests that don't
// clear the screen rely on this when they expect blank rows.
class GrafikTest : public ::testing::Test {
 protected:
  console_test::Console console;
  platform::ScriptedHost& host = console.host;
};

// A screen background no box attribute and no shadow uses.
constexpr std::uint8_t kBackground = 0x30;

// From column 78 three characters fit on row 10 and the other three continue at column 1 of row
// 11. The cursor ends on the F at column 3, not on the cell after it.
TEST_F(GrafikTest, WriteStringWrapsAtColumn80AndLeavesCursorOnLastCell) {
  WriteString("ABCDEF", Console::Row(10), Console::Column(78), 0x1E);
  EXPECT_EQ(host.Row(10), Blanks(77) + "ABC");
  EXPECT_EQ(host.Row(11), "DEF" + Blanks(77));
  EXPECT_EQ(host.Attribute(11, 3), 0x1E);
  Console::Column column(0);
  Console::Row row(0);
  // GetCursor takes the column first, the reverse of the writing functions' order. The zeros are
  // placeholders that it overwrites.
  Qvideo::GetCursor(column, row);
  EXPECT_EQ(column.value(), 3);
  EXPECT_EQ(row.value(), 11);
  EXPECT_TRUE(console_test::CursorHidden());
}

TEST_F(GrafikTest, WriteStringStopsAtNulOrArrayEnd) {
  WriteString("HELLO", Console::Row(1), Console::Column(1), 0x07);
  // The length 5 is given explicitly because a view built from the bare literal would already end
  // at the NUL, and WriteString would never meet it.
  WriteString(std::string_view("AB\0CD", 5), Console::Row(2), Console::Column(1), 0x07);
  EXPECT_EQ(host.Row(1), "HELLO" + Blanks(75));
  EXPECT_EQ(host.Row(2), "AB" + Blanks(78));
}

TEST_F(GrafikTest, EmptyTextWritesNothingButHidesCursor) {
  // Sets a visible cursor shape first, so the final check shows that the empty write itself hid
  // it.
  Qvideo::SetCursorShape(6, 7);
  WriteString("", Console::Row(5), Console::Column(5), 0x1F);
  EXPECT_EQ(host.Row(5), Blanks(80));
  EXPECT_EQ(host.Attribute(5, 5), 0x07);
  EXPECT_TRUE(console_test::CursorHidden());
}

// X and Y are both aimed at row 0, column 0. Y replacing X in the first cell shows that the two
// functions map zero alike; the Z tests column 0 on its own.
TEST_F(GrafikTest, RowAndColumnZeroMeanOne) {
  WriteString("X", Console::Row(0), Console::Column(0), 0x07);
  WriteCharRepeat('Y', Console::Row(0), Console::Column(0), 0x07, 1);
  WriteCharRepeat('Z', Console::Row(2), Console::Column(0), 0x07, 1);
  EXPECT_EQ(host.Row(1), "Y" + Blanks(79));
  EXPECT_EQ(host.Row(2), "Z" + Blanks(79));
}

// Only columns 79 and 80 remain, so C and D are dropped. AB still standing on row 25 rules out a
// scroll, and the blank row 1 rules out a wrap to the top.
TEST_F(GrafikTest, TextPastTheLastRowIsNotAnError) {
  WriteString("ABCD", Console::Row(25), Console::Column(79), 0x07);
  EXPECT_EQ(host.Row(25), Blanks(78) + "AB");
  EXPECT_EQ(host.Row(1), Blanks(80));
}

// Four cells from column 79 fill the last two of row 1 and the first two of row 2. The run of
// length 0 writes nothing.
TEST_F(GrafikTest, WriteCharRepeatRunsOverRowEndWithoutMovingCursor) {
  Qvideo::SetCursorShape(6, 7);
  WriteCharRepeat('x', Console::Row(1), Console::Column(79), 0x1F, 4);
  WriteCharRepeat('y', Console::Row(5), Console::Column(5), 0x1F, 0);
  EXPECT_EQ(host.Row(1), Blanks(78) + "xx");
  EXPECT_EQ(host.Row(2), "xx" + Blanks(78));
  EXPECT_EQ(host.Row(5), Blanks(80));
  Console::Column column(0);
  Console::Row row(0);
  Qvideo::GetCursor(column, row);
  EXPECT_EQ(column.value(), 5);  // the empty run still places the cursor
  EXPECT_EQ(row.value(), 5);
  EXPECT_TRUE(console_test::CursorHidden());
}

// Mode 7 is the monochrome text mode and mode 3 the 80-column colour one, so the test goes to the
// other adapter type and back.
TEST_F(GrafikTest, SetVideoModeSwitchesAdapter) {
  SetVideoMode(7);
  EXPECT_EQ(GetVideoMode(), 7);
  SetVideoMode(3);
  EXPECT_EQ(GetVideoMode(), 3);
}

// The box spans rows 2 to 4 and columns 10 to 69, since 10 + 60 - 1 = 69. Its shadow lies one row
// down and one column right: column 70 beside rows 3 and 4, then columns 11 to 70 of row 5, all in
// 07h.
TEST_F(GrafikTest, FramedBoxWithShadow) {
  Qvideo::ClearScreen(kBackground);
  // Placed at columns 11 to 16 of the row just below the box, inside the coming shadow.
  WriteString("shadow", Console::Row(5), Console::Column(11),
              kBackground);  // shaded cells keep their characters
  // The three attributes are for the top and left edges, the inside, and the right and bottom
  // edges, in that order. The last two arguments are the frame style and the shadow switch.
  DrawFrame(Console::Row(2), Console::Column(10), Console::Height(3), Console::Width(60), 0x1F,
            0x1F, 0x10, 1, 1);

  EXPECT_EQ(host.Row(1), Blanks(80));
  EXPECT_EQ(host.Row(2), Blanks(9) + "┌" + Repeat("─", 58) + "┐" + Blanks(11));
  EXPECT_EQ(host.Row(3), Blanks(9) + "│" + Blanks(58) + "│" + Blanks(11));
  EXPECT_EQ(host.Row(4), Blanks(9) + "└" + Repeat("─", 58) + "┘" + Blanks(11));
  EXPECT_EQ(host.Row(5), Blanks(10) + "shadow" + Blanks(64));

  EXPECT_EQ(AttributesOf(host, 1), AttrRow(kBackground));
  // No 07h at column 70 here: in a box of three or more rows the side shadow starts one row below
  // the top.
  EXPECT_EQ(AttributesOf(host, 2), AttrRow(kBackground, {{10, 69, 0x1F}}));
  EXPECT_EQ(AttributesOf(host, 3),
            AttrRow(kBackground, {{10, 68, 0x1F}, {69, 69, 0x10}, {70, 70, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 4), AttrRow(kBackground, {{10, 69, 0x10}, {70, 70, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 5), AttrRow(kBackground, {{11, 70, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 6), AttrRow(kBackground));
  EXPECT_TRUE(console_test::CursorHidden());
}

// Three different attributes show which cells each one paints. The first covers the whole top row
// with both corners and the left side; the third covers the right side and the whole bottom row,
// its left corner included.
TEST_F(GrafikTest, TallBoxFillsEveryInsideRowInTheThreeAttributes) {
  Qvideo::ClearScreen(kBackground);
  DrawFrame(Console::Row(3), Console::Column(5), Console::Height(6), Console::Width(6), 0x1F, 0x2E,
            0x4C, 2, 1);
  EXPECT_EQ(host.Row(3), RowWith(5, "╔════╗", 6));
  // Height 6 from row 3 puts the bottom edge on row 8, which leaves rows 4 to 7 as the inside.
  for (int row = 4; row <= 7; ++row) {
    EXPECT_EQ(host.Row(row), RowWith(5, "║    ║", 6)) << row;
    EXPECT_EQ(AttributesOf(host, row),
              AttrRow(kBackground, {{5, 5, 0x1F}, {6, 9, 0x2E}, {10, 10, 0x4C}, {11, 11, 0x07}}))
        << row;
  }
  EXPECT_EQ(host.Row(8), RowWith(5, "╚════╝", 6));
  EXPECT_EQ(AttributesOf(host, 3), AttrRow(kBackground, {{5, 10, 0x1F}}));
  EXPECT_EQ(AttributesOf(host, 8), AttrRow(kBackground, {{5, 10, 0x4C}, {11, 11, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 9), AttrRow(kBackground, {{6, 11, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 10), AttrRow(kBackground));
}

// Each string holds the three cells of one row of a 3 by 3 box.
struct StyleCase {
  int style;
  const char* top;
  const char* side;
  const char* bottom;
};

// A 3 by 3 box is the smallest that shows the corners, the edges and an inside cell. Styles 0 and
// 9 lie outside the range 1 to 8: their frames are blanks, yet the box is still painted in its
// three attributes.
TEST_F(GrafikTest, FrameStyles) {
  const StyleCase cases[] = {
      {1, "┌─┐", "│ │", "└─┘"}, {2, "╔═╗", "║ ║", "╚═╝"}, {3, "┌─╖", "│ ║", "╘═╝"},
      {4, "╔═╕", "║ │", "╙─┘"}, {5, "╓─╖", "║ ║", "╙─╜"}, {6, "╒═╕", "│ │", "╘═╛"},
      {7, "███", "█ █", "▀▀▀"}, {8, "▄─▄", "█ █", "▀▀▀"}, {0, "   ", "   ", "   "},
      {9, "   ", "   ", "   "},
  };
  for (const StyleCase& c : cases) {
    // Wipes the previous style's frame, so that the glyphs and attributes found come from this
    // call.
    Qvideo::ClearScreen(kBackground);
    DrawFrame(Console::Row(1), Console::Column(1), Console::Height(3), Console::Width(3), 0x1F,
              0x2E, 0x4C, c.style, 0);
    EXPECT_EQ(host.Row(1), RowWith(1, c.top, 3)) << c.style;
    EXPECT_EQ(host.Row(2), RowWith(1, c.side, 3)) << c.style;
    EXPECT_EQ(host.Row(3), RowWith(1, c.bottom, 3)) << c.style;
    EXPECT_EQ(AttributesOf(host, 1), AttrRow(kBackground, {{1, 3, 0x1F}})) << c.style;
    EXPECT_EQ(AttributesOf(host, 2),
              AttrRow(kBackground, {{1, 1, 0x1F}, {2, 2, 0x2E}, {3, 3, 0x4C}}))
        << c.style;
    EXPECT_EQ(AttributesOf(host, 3), AttrRow(kBackground, {{1, 3, 0x4C}})) << c.style;
  }
}

struct FitCase {
  int row, column, height, width;
  bool drawn;
};

// A box fits when row + height is at most 26 and column + width at most 81, after sides below 2
// are raised to 2. So 24 + 2 = 26 is drawn, while height 1 at row 25 gives 27 and is refused.
// Nothing is clipped to fit.
TEST_F(GrafikTest, BoxesThatDoNotFitAreNotDrawn) {
  const FitCase cases[] = {
      {1, 1, 25, 80, true},                        // the whole screen
      {1, 2, 25, 80, false},                       // column + width = 82
      {2, 1, 25, 80, false},                       // row + height = 27
      {1, 71, 3, 10, true},                        // right edge on column 80
      {1, 72, 3, 10, false}, {24, 1, 2, 5, true},  // bottom edge on row 25
      {25, 1, 1, 5, false},                        // height 1 counts as 2
      {5, 80, 3, 1, false},                        // width 1 counts as 2
  };
  for (const FitCase& c : cases) {
    Qvideo::ClearScreen(kBackground);
    DrawFrame(Console::Row(c.row), Console::Column(c.column), Console::Height(c.height),
              Console::Width(c.width), 0x1F, 0x1F, 0x1F, 1, 1);
    // DAh is the CP437 code of the single-line top left corner. Finding it or a blank at the box's
    // first cell tells whether the box was drawn.
    EXPECT_EQ(host.Character(c.row, c.column), c.drawn ? 0xDA : ' ')
        << c.row << "," << c.column << " " << c.height << "x" << c.width;
    if (!c.drawn) {
      EXPECT_EQ(host.Attribute(c.row, c.column), kBackground);
    }
  }
}

// The first box takes rows 10 and 11, and the blank row 12 shows that it grew no further. The
// second takes columns 10 and 11, so its two sides touch with no inside between them.
TEST_F(GrafikTest, SidesBelowTwoBecomeTwo) {
  DrawFrame(Console::Row(10), Console::Column(10), Console::Height(1), Console::Width(5), 0x07,
            0x07, 0x07, 1, 0);
  DrawFrame(Console::Row(13), Console::Column(10), Console::Height(3), Console::Width(1), 0x07,
            0x07, 0x07, 1, 0);
  EXPECT_EQ(host.Row(10), RowWith(10, "┌───┐", 5));
  EXPECT_EQ(host.Row(11), RowWith(10, "└───┘", 5));
  EXPECT_EQ(host.Row(12), Blanks(80));
  EXPECT_EQ(host.Row(13), RowWith(10, "┌┐", 2));
  EXPECT_EQ(host.Row(14), RowWith(10, "││", 2));
  EXPECT_EQ(host.Row(15), RowWith(10, "└┘", 2));
}

// With two rows there is no inside, so 2Eh appears nowhere. The side shadow at column 15 covers
// both rows, unlike in taller boxes, where the top row has none.
TEST_F(GrafikTest, HeightTwoShadesBesideTheTopRowToo) {
  Qvideo::ClearScreen(kBackground);
  DrawFrame(Console::Row(10), Console::Column(10), Console::Height(2), Console::Width(5), 0x1F,
            0x2E, 0x10, 1, 1);
  EXPECT_EQ(host.Row(10), RowWith(10, "┌───┐", 5));
  EXPECT_EQ(host.Row(11), RowWith(10, "└───┘", 5));
  EXPECT_EQ(AttributesOf(host, 10), AttrRow(kBackground, {{10, 14, 0x1F}, {15, 15, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 11), AttrRow(kBackground, {{10, 14, 0x10}, {15, 15, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 12), AttrRow(kBackground, {{11, 15, 0x07}}));
}

// The right edge is at 70 + 10 - 1 = 79, so column 80 is the last one that can hold the side
// shadow. The shadow row below runs from 71 to 80 without being cut.
TEST_F(GrafikTest, ShadowBesideRightEdgeOn79) {
  Qvideo::ClearScreen(kBackground);
  DrawFrame(Console::Row(5), Console::Column(70), Console::Height(4), Console::Width(10), 0x1F,
            0x1F, 0x10, 1, 1);
  EXPECT_EQ(AttributesOf(host, 5), AttrRow(kBackground, {{70, 79, 0x1F}}));
  for (int row = 6; row <= 7; ++row) {
    EXPECT_EQ(AttributesOf(host, row),
              AttrRow(kBackground, {{70, 78, 0x1F}, {79, 79, 0x10}, {80, 80, 0x07}}))
        << row;
  }
  EXPECT_EQ(AttributesOf(host, 8), AttrRow(kBackground, {{70, 79, 0x10}, {80, 80, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 9), AttrRow(kBackground, {{71, 80, 0x07}}));
}

// With the right edge on column 80 the side shadow is left out, and the row below is cut to
// columns 72 to 80 instead of reaching 81. Column 1 keeping the background shows that no shaded
// cell ran over into the next row.
TEST_F(GrafikTest, NoShadowColumnBesideRightEdgeOn80) {
  Qvideo::ClearScreen(kBackground);
  DrawFrame(Console::Row(5), Console::Column(71), Console::Height(4), Console::Width(10), 0x1F,
            0x1F, 0x10, 1, 1);
  EXPECT_EQ(AttributesOf(host, 6), AttrRow(kBackground, {{71, 79, 0x1F}, {80, 80, 0x10}}));
  EXPECT_EQ(AttributesOf(host, 8), AttrRow(kBackground, {{71, 80, 0x10}}));
  EXPECT_EQ(AttributesOf(host, 9), AttrRow(kBackground, {{72, 80, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 1), AttrRow(kBackground));  // nothing wrapped to the top
}

// The bottom edge is at 22 + 4 - 1 = 25, so the shadow row would be row 26 and is left out. The
// side shadow at column 20 is independent of it and still reaches row 25.
TEST_F(GrafikTest, NoShadowRowUnderBottomEdgeOn25) {
  Qvideo::ClearScreen(kBackground);
  DrawFrame(Console::Row(22), Console::Column(10), Console::Height(4), Console::Width(10), 0x1F,
            0x1F, 0x10, 1, 1);
  EXPECT_EQ(host.Row(25), RowWith(10, "└" + Repeat("─", 8) + "┘", 10));
  EXPECT_EQ(AttributesOf(host, 22), AttrRow(kBackground, {{10, 19, 0x1F}}));
  EXPECT_EQ(AttributesOf(host, 25), AttrRow(kBackground, {{10, 19, 0x10}, {20, 20, 0x07}}));
  EXPECT_EQ(AttributesOf(host, 1), AttrRow(kBackground));
}

}  // namespace
}  // namespace Grafik
