// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The history window: its first page and colours, moves and scrolls, Enter cutting the history, the
// wheel, clicks on the prompt line.
#include "viewer/history_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/memv_vars.h"
#include "lists_print_fixture.h"
#include "platform/keys.h"

namespace listsprint {
namespace {

using platform::kScanDown;
using platform::kScanEnd;
using platform::kScanHome;
using platform::kScanPgDn;
using platform::kScanPgUp;
using platform::kScanUp;

constexpr char kEnter = '\r', kEsc = '\x1B';

std::string PageName(int k) {
  return NumberedName("Page", k);
}

constexpr std::string_view kTitle = "      Historique       ";

// Tests on this fixture share one pattern: Show opens the window, each key or click is queued on
// the host and played by Run, and ExpectList then compares the screen. The list area is rows 6 to
// 20, so it holds 15 entries; row 5 carries the title and row 21 the prompt line.
class HistoryWindow : public BoxTest {
 protected:
  platform::ScriptedHost& Show(int count, bool mouse = false) {
    // The count is captured by value because it is a parameter of Show, and the lambda is handed
    // over to Open.
    return Open(
        [count] {
          for (int k = 1; k <= count; ++k)
            MemvVars::history[static_cast<std::size_t>(k)].chapterName = PageName(k);
          // Slot 0 is filled too, yet no expected list contains it: the window starts at entry 1,
          // and historyCount leaves slot 0 out. With a count of 3 the pages are in slots 1 to 3.
          MemvVars::history[0].chapterName = "Sommaire";
          MemvVars::historyCount = static_cast<MemvVars::Cardinal>(count);
          return MEMV::HistoryList();
        },
        mouse);
  }

  void ExpectList(const std::vector<int>& shown, int markRow, const std::string& what) {
    // shown holds the entry numbers from row 6 downwards, and markRow is a screen row rather than
    // an index. The selected entry is therefore shown[markRow - 6]: {2, 3} with the marker on row
    // 7 selects entry 3.
    const ExpectedScreen expected = ListWindow(kTitle, shown, markRow, PageName);
    for (int row = 4; row <= 22; ++row)
      EXPECT_EQ(host_->Row(row), expected.Row(row)) << what << ", row " << row;
  }
};

TEST_F(HistoryWindow, ShowsTheFirstPageOfPagesLeftWithItsColours) {
  auto& host = Show(3);
  ASSERT_FALSE(host.Ended());
  ExpectList({1, 2, 3}, 6, "opened");
  // Frame edges, title bar, entries and marker.
  EXPECT_EQ(host.Attribute(4, 30), 0x7F);
  EXPECT_EQ(host.Attribute(22, 55), 0x70);
  for (int column = 31; column <= 54; ++column) {
    EXPECT_EQ(host.Attribute(5, column), 0x0F) << column;
    EXPECT_EQ(host.Attribute(21, column), 0x0F) << column;
  }
  EXPECT_EQ(host.Attribute(6, 31), 0x7F);
  // With three entries row 6 is filled and row 20 is blank; both must have the same attribute, so
  // the unused rows have to be painted as well.
  for (int column = 32; column <= 51; ++column) {
    EXPECT_EQ(host.Attribute(6, column), 0x70) << column;
    EXPECT_EQ(host.Attribute(20, column), 0x70) << column;
  }
  EXPECT_EQ(host.Attribute(8, 53), 0x7F);
  // The shadow right of the box and below it.
  EXPECT_EQ(host.Attribute(10, 56), 0x07);
  EXPECT_EQ(host.Attribute(23, 40), 0x07);
  EXPECT_TRUE(MemvVars::listMode);
  host.Char(kEsc);
  host.Run();
  EXPECT_TRUE(host.Ended());
}

// One key and the screen expected after it. Each move starts from the state the previous one left,
// so inserting or removing a move changes the expectations of those that follow.
struct Move {
  std::uint8_t scan;  // 0: the key below
  char key;
  std::vector<int> shown;
  int markRow;
};

struct MoveCase {
  const char* what;
  int count;
  std::vector<Move> moves;
  // True ends the case with Enter, false with Esc; it is also the result expected from
  // HistoryList.
  bool chosen;
  // Enter leaves historyCount at the number of the selected entry. In the PgUp case of 40 entries
  // the list shows 11 to 25 with the marker on row 7, which is entry 12, so 12 remain. Esc leaves
  // the count as it was.
  int countAfter;
};

TEST_F(HistoryWindow, MovesScrollTheListAndEnterCutsTheHistory) {
  // A page key makes up to 29 single steps: the marker moves first, then the list scrolls. From
  // entry 1 of 40, PgDn reaches entry 30, and a second one stops at 40 after 10 scrolls. End puts
  // the last entry alone on row 6, and PgUp from there reaches 40 - 29 = 11.
  const std::vector<MoveCase> cases = {
      {"3 entries: End, Up, Home",
       3,
       {{kScanEnd, 0, {3}, 6},
        {kScanUp, 0, {2, 3}, 6},  // entry 2 scrolls in, the marker stays on row 6
        {kScanUp, 0, {1, 2, 3}, 6},
        {kScanUp, 0, {1, 2, 3}, 6},  // nothing above entry 1
        {kScanDown, 0, {1, 2, 3}, 7},
        {kScanDown, 0, {1, 2, 3}, 8},
        {kScanDown, 0, {1, 2, 3}, 8},  // nothing below entry 3
        {kScanEnd, 0, {3}, 6},
        {kScanHome, 0, {1, 2, 3}, 6},
        {kScanPgDn, 0, {1, 2, 3}, 8}},
       true,
       3},
      {"16 entries: Down walks to row 20, then scrolls once",
       16,
       {{kScanPgUp, 0, Entries(1, 15), 6},
        {kScanDown, 0, Entries(1, 15), 7},
        {kScanPgDn, 0, Entries(2, 16), 20},  // the 29 steps stop at entry 16
        {kScanDown, 0, Entries(2, 16), 20},
        {kScanUp, 0, Entries(2, 16), 19},
        {kScanPgUp, 0, Entries(1, 15), 6}},
       true,
       1},
      {"40 entries: PgDn, PgDn, End, PgUp",
       40,
       {{kScanPgDn, 0, Entries(16, 30), 20},  // 14 steps down, then 15 scrolls
        {kScanPgDn, 0, Entries(26, 40), 20},
        {kScanEnd, 0, {40}, 6},
        {kScanPgUp, 0, Entries(11, 25), 6},  // 29 scrolls push entry 40 out
        {kScanDown, 0, Entries(11, 25), 7}},
       true,
       12},
      {"40 entries: Enter on entry 30", 40, {{kScanPgDn, 0, Entries(16, 30), 20}}, true, 30},
      {"Esc keeps the history", 16, {{kScanPgDn, 0, Entries(2, 16), 20}}, false, 16},
  };
  for (const MoveCase& c : cases) {
    auto& host = Show(c.count);
    for (const Move& m : c.moves) {
      host.Extended(m.scan);
      // Run after every key lets the screen be checked step by step; queuing the whole sequence
      // would show the last state alone.
      host.Run();
      ExpectList(m.shown, m.markRow,
                 std::string(c.what) + ", after scan " + std::to_string(m.scan));
    }
    host.Char(c.chosen ? kEnter : kEsc);
    host.Run();
    // The result and the count are settled when HistoryList returns, so the checks below mean
    // nothing while the window is still open.
    ASSERT_TRUE(host.Ended()) << c.what;
    EXPECT_EQ(result_, c.chosen) << c.what;
    EXPECT_EQ(MemvVars::historyCount, c.countAfter) << c.what;
  }
}

TEST_F(HistoryWindow, OtherKeysDoNothingAndClosingPutsTheScreenAndCursorBack) {
  auto& host = Show(3);
  host.Type("a 1");
  host.Extended(platform::kScanLeft);
  host.Extended(platform::kScanF1);
  // The three characters, Left and F1 are played in one go; the unchanged list shows that none of
  // them moved the marker or closed the window.
  host.Run();
  ExpectList({1, 2, 3}, 6, "after ignored keys");
  host.Char(kEsc);
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(result_);
  const ExpectedScreen dots;
  ExpectRows(dots, 1, 25);
  ExpectCursorBack();
  EXPECT_TRUE(MemvVars::listMode);  // the command loop's key reader clears it
}

TEST_F(HistoryWindow, ThePromptLineIsClickable) {
  struct Click {
    int column;
    std::vector<int> shown;
    int markRow;
  };
  auto& host = Show(40, true);
  // The clicks build on one another. From entry 2, the ▼ sign goes 29 entries on to 31, ↑ goes
  // back to 30, and ▲ goes 29 back to entry 1.
  const Click clicks[] = {
      {44, Entries(1, 15), 7},    // ↓
      {46, Entries(17, 31), 20},  // ▼: 13 steps down, then 16 scrolls
      {42, Entries(17, 31), 19},  // ↑
      {40, Entries(1, 15), 6},    // ▲
      {39, Entries(1, 15), 6},    // between the signs
      {44, Entries(1, 15), 7},
  };
  for (const Click& c : clicks) {
    host.Click(c.column, 21);
    host.Run();
    ExpectList(c.shown, c.markRow, "click on column " + std::to_string(c.column));
  }
  // A click on an entry is not a choice.
  host.Click(35, 9);
  host.Run();
  ExpectList(Entries(1, 15), 7, "click on an entry");
  host.Click(50, 21);  // [<─┘]
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_TRUE(result_);
  // The last ↓ left the marker on row 7, entry 2, and the clicked Enter cuts the history there.
  EXPECT_EQ(MemvVars::historyCount, 2);
}

TEST_F(HistoryWindow, TheWheelMovesTheSelectionOneEntryANotch) {
  auto& host = Show(40, true);
  struct Turn {
    int notches;
    std::vector<int> shown;
    int markRow;
  };
  // Positive notches go down, and the turns add up: entries 2, 4, 3, then 3 + 15 = 18. That last
  // turn takes 12 steps to row 20 and 3 scrolls, which leaves 4 to 18 on screen.
  const Turn turns[] = {
      {1, Entries(1, 15), 7},
      {2, Entries(1, 15), 9},
      {-1, Entries(1, 15), 8},
      {15, Entries(4, 18), 20},
  };
  for (const Turn& t : turns) {
    host.Wheel(40, 12, t.notches);
    host.Run();
    ExpectList(t.shown, t.markRow, std::to_string(t.notches) + " notches");
  }
  host.Char(kEnter);
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_TRUE(result_);
  EXPECT_EQ(MemvVars::historyCount, 18);
}

TEST_F(HistoryWindow, EscOnThePromptLineLeaves) {
  auto& host = Show(3, true);
  host.Click(36, 21);
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(result_);
  EXPECT_EQ(MemvVars::historyCount, 3);
}

}  // namespace
}  // namespace listsprint
