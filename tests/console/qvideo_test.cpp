// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Qvideo's cells, cursor, scrolls, screen copies and key readers, on each adapter.
#include "console/qvideo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/grafik.h"
#include "console_test_support.h"
#include "platform/bios_video.h"
#include "platform/keys.h"

namespace Qvideo {
namespace {

using console_test::AttributesOf;
using console_test::AttrRow;
using console_test::Blanks;

// The fixture gives a test its own console, and host is a shorthand bound to that console's
// member. The console has to be declared first, because members are initialised in declaration
// order and host refers into it.
class QvideoTest : public ::testing::Test {
 protected:
  console_test::Console console;
  platform::ScriptedHost& host = console.host;
};

// GetCursor answers through its two arguments. The pair comes back column first, the reverse of
// host.Attribute and host.Character, which take the row first.
std::pair<int, int> Cursor() {
  Console::Column column(0);
  Console::Row row(0);
  GetCursor(column, row);
  return {column.value(), row.value()};
}

TEST_F(QvideoTest, ClearScreenTakesItsAttributeEverywhere) {
  // Two texts in different attributes and a cursor away from the corner give the clear something
  // to undo; on a screen already blank the checks would say less.
  Grafik::WriteString("Q", Console::Row(1), Console::Column(1), 0x4E);
  Grafik::WriteString("text", Console::Row(12), Console::Column(40), 0x2A);
  SetCursor(Console::Column(50), Console::Row(20));
  ClearScreen(0x1F);
  for (int row = 1; row <= platform::kRows; ++row) {
    EXPECT_EQ(host.Row(row), Blanks(80)) << row;
    EXPECT_EQ(AttributesOf(host, row), AttrRow(0x1F)) << row;
  }
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

TEST_F(QvideoTest, SetCellAttributeKeepsCharacterAndCursor) {
  Grafik::WriteString("A", Console::Row(5), Console::Column(7), 0x07);
  SetCursor(Console::Column(20), Console::Row(10));
  // Column comes before row here, while WriteString takes row before column. The Column and Row
  // types keep the two orders apart; the host's plain integers below do not.
  SetCellAttribute(0x4F, Console::Column(7), Console::Row(5));
  EXPECT_EQ(host.Character(5, 7), 'A');
  EXPECT_EQ(host.Attribute(5, 7), 0x4F);
  EXPECT_EQ(Cursor(), std::make_pair(20, 10));
}

TEST_F(QvideoTest, CursorIsOneBased) {
  SetCursor(Console::Column(80), Console::Row(25));
  // The BIOS counts cells from 0, so column 80 and row 25 must reach it as 79 and 24, and
  // GetCursor has to add the 1 back.
  const platform::bios::CursorInfo info = platform::bios::GetCursorPosition(0);
  EXPECT_EQ(info.column, 79);
  EXPECT_EQ(info.row, 24);
  EXPECT_EQ(Cursor(), std::make_pair(80, 25));
}

// Rows 4 to 6 hold 111, 222, 333 from column 5, a 9 right of the window at
// column 8, and the window's top-left cell has attribute 2Ah.
class ScrollTest : public QvideoTest {
 protected:
  void SetUp() override {
    Grafik::WriteString("1119", Console::Row(4), Console::Column(5), 0x07);
    Grafik::WriteString("2229", Console::Row(5), Console::Column(5), 0x07);
    Grafik::WriteString("3339", Console::Row(6), Console::Column(5), 0x07);
    // This has to follow the writes, which put 07h in the same cell. With 2Ah in the corner alone,
    // the tests can tell which cell the blanked lines took their attribute from.
    SetCellAttribute(0x2A, Console::Column(5), Console::Row(4));
  }
  // Offset 4 in the row is column 5. Four cells are returned, the three of the window and the 9
  // beside it, so a scroll that is one column too wide shows up as a lost 9.
  std::string Window(int row) const { return host.Row(row).substr(4, 4); }
};

TEST_F(ScrollTest, LinesZeroBlanksWindowInTopLeftAttribute) {
  // Zero lines means the whole window is blanked, not that nothing moves. Columns 5 to 7 of the
  // three rows take 2Ah and the 9 in column 8 keeps 07h.
  ScrollUp(0, Console::Width(3), Console::Height(3), Console::Column(5), Console::Row(4));
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(Window(row), "   9") << row;
    EXPECT_EQ(AttributesOf(host, row), AttrRow(0x07, {{5, 7, 0x2A}})) << row;
  }
  EXPECT_EQ(Cursor(), std::make_pair(5, 4));
}

TEST_F(ScrollTest, ScrollUpAndDownByOneLine) {
  ScrollUp(1, Console::Width(3), Console::Height(3), Console::Column(5), Console::Row(4));
  EXPECT_EQ(Window(4), "2229");
  EXPECT_EQ(Window(5), "3339");
  EXPECT_EQ(Window(6), "   9");
  // The blank line's attribute has to be read before the scroll: afterwards the top-left cell
  // holds what came up from row 5, which was written in 07h.
  EXPECT_EQ(host.Attribute(6, 5), 0x2A);
  EXPECT_EQ(Cursor(), std::make_pair(5, 4));

  // This starts from the result above, 222, 333 and a blank line. Going down one line gives blank,
  // 222, 333; the 111 that left the window at the top does not come back.
  ScrollDown(1, Console::Width(3), Console::Height(3), Console::Column(5), Console::Row(4));
  EXPECT_EQ(Window(4), "   9");
  EXPECT_EQ(Window(5), "2229");
  EXPECT_EQ(Window(6), "3339");
}

TEST_F(QvideoTest, SaveAndRestoreGiveBackEveryCell) {
  for (int row = 1; row <= platform::kRows; ++row) {
    // The row number sets the text, the starting column and the attribute, so two rows exchanged
    // or shifted by the copy would differ from the original.
    Grafik::WriteString("row " + std::to_string(row), Console::Row(row), Console::Column(row),
                        static_cast<std::uint8_t>(row));
  }
  const platform::VideoMemory before = platform::DisplayedMemory(platform::pc().video);
  ScreenImage buffer{};
  SaveScreen(buffer);
  // The clear and the frame change both characters and attributes, so the comparison holds only if
  // RestoreScreen writes the cells back.
  ClearScreen(0x1F);
  Grafik::DrawFrame(Console::Row(5), Console::Column(5), Console::Height(10), Console::Width(40),
                    0x7F, 0x70, 0x70, 1, 1);
  // The cursor is moved after the save and expected to stay there: the image holds cells, and
  // restoring it leaves the cursor alone.
  SetCursor(Console::Column(40), Console::Row(12));
  RestoreScreen(buffer);
  EXPECT_EQ(platform::DisplayedMemory(platform::pc().video), before);
  EXPECT_EQ(Cursor(), std::make_pair(40, 12));
}

// One video mode, the segment its text is displayed from, and the other adapter's segment, which
// the copies must leave untouched.
struct SegmentCase {
  std::uint8_t mode;
  std::uint16_t segment;
  std::uint16_t other;
};

TEST_F(QvideoTest, CopiesUseTheSegmentOfTheCurrentMode) {
  const SegmentCase cases[] = {
      {7, platform::kMonoSegment, platform::kColourSegment},
      {2, platform::kColourSegment, platform::kMonoSegment},
      {3, platform::kColourSegment, platform::kMonoSegment},
  };
  for (const SegmentCase& c : cases) {
    // The mode is set before the copies because they choose their segment from it: mode 7 uses the
    // monochrome segment, modes 2 and 3 the colour one.
    platform::bios::SetMode(c.mode);
    auto shown = platform::bios::TextMemory(c.segment);
    auto hidden = platform::bios::TextMemory(c.other);
    std::fill(shown.begin(), shown.end(), 'S');
    // Different bytes in the two segments show where a copy went. Saving from the wrong one would
    // fill the buffer with H, and restoring to it would replace the H bytes checked last.
    std::fill(hidden.begin(), hidden.end(), 'H');
    ScreenImage buffer{};
    SaveScreen(buffer);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](auto b) { return b == 'S'; }))
        << int{c.mode};
    // R replaces the saved S, so the displayed segment changes only if RestoreScreen really writes
    // to it.
    buffer.fill('R');
    RestoreScreen(buffer);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](auto b) { return b == 'R'; }))
        << int{c.mode};
    EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(), [](auto b) { return b == 'H'; }))
        << int{c.mode};
  }
}

struct ShapeCase {
  std::uint8_t mode;
  std::uint8_t start, end;
};

TEST_F(QvideoTest, DefaultCursorShapeFollowsTheMode) {
  const ShapeCase cases[] = {{7, 11, 12}, {3, 6, 7}, {2, 6, 7}};
  for (const ShapeCase& c : cases) {
    platform::bios::SetMode(c.mode);
    SetCursorShape(1, 2);
    SetCursorShape(0, 0);
    const platform::bios::CursorInfo info = platform::bios::GetCursorPosition(0);
    EXPECT_EQ(info.start, c.start) << int{c.mode};
    EXPECT_EQ(info.end, c.end) << int{c.mode};
  }
}

TEST_F(QvideoTest, HideCursorSetsTheOffBit) {
  SetCursorShape(6, 7);
  HideCursor();
  EXPECT_TRUE(console_test::CursorHidden());
}

// A key word as queued in the host, then what ReadKey should make of it: the code it stores and
// the flag it returns.
struct KeyCase {
  std::uint16_t word;
  std::uint8_t code;
  bool extended;
};

TEST_F(QvideoTest, BiosReadKeyGivesCodeAndExtendedFlag) {
  // F1 and the semicolon both give 3Bh, one as a scan code and the other as a character, so the
  // returned flag is all that separates them.
  const KeyCase cases[] = {
      {platform::ExtendedKeyWord(platform::kScanF1), 0x3B, true},
      {platform::KeyWordForCharacter(';'), 0x3B, false},
      {platform::KeyWordForCharacter('\r'), 0x0D, false},
      {platform::KeyWordForCharacter(0x82), 0x82, false},  // é, typed through the host
      {platform::AltKeyWord('q'), 0x10, true},
      {platform::ExtendedKeyWord(platform::kScanF12), 0x86, true},
  };
  std::vector<KeyCase> read;
  for (const KeyCase& c : cases)
    host.Key(c.word);
  host.Start([&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      KeyCase got{};
      got.extended = ReadKey(got.code);
      read.push_back(got);
    }
    return 0;
  });
  ASSERT_TRUE(host.Ended());
  // The counts must agree before the loop below uses one index for both lists.
  ASSERT_EQ(read.size(), std::size(cases));
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].code, cases[i].code) << i;
    EXPECT_EQ(read[i].extended, cases[i].extended) << i;
  }
}

TEST_F(QvideoTest, BiosReadKeyWaitsForAKey) {
  std::uint8_t code = 0;
  // With no key queued, Start comes back while the program is still waiting inside ReadKey. Typing
  // a key and calling Run lets it go on from there.
  host.Start([&] {
    ReadKey(code);
    return 0;
  });
  EXPECT_FALSE(host.Ended());
  host.Type("z");
  host.Run();
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(code, 'z');
}

// A key reader that answers at once, so ReadKey can be called directly in the test, without a
// program started on the host.
bool ReaderOfA(std::uint8_t& code) {
  code = 'A';
  return false;
}

TEST_F(QvideoTest, ReadKeyCallsTheInstalledReader) {
  SetKeyReader(ReaderOfA);
  std::uint8_t code = 0;
  EXPECT_FALSE(ReadKey(code));
  EXPECT_EQ(code, 'A');
}

}  // namespace
}  // namespace Qvideo
