// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Page display and scrolling: line by line and page by page, sideways over the 132 columns, the
// counter and the title, the selection carried while scrolling.
#include "viewer/page.h"

#include <gtest/gtest.h>

#include "reading_fixture.h"

namespace reading {
namespace {

using platform::kScanDown;
using platform::kScanEnd;
using platform::kScanHome;
using platform::kScanLeft;
using platform::kScanPgDn;
using platform::kScanPgUp;
using platform::kScanRight;
using platform::kScanUp;

class PageDisplay : public Reading {};

TEST_F(PageDisplay, TheFirstDownWalksToTheLastRowThenEveryDownScrollsOneLine) {
  const auto lines = Numbered(30);
  auto& host = Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  EXPECT_EQ(host.Row(kCounterRow), CounterRow(1, 30));

  struct Step {
    std::uint8_t key;
    int firstShown;
    unsigned counter;
  };
  const Step steps[] = {
      {kScanDown, 2, 22},                   // the counter jumps to the line now on the last row
      {kScanDown, 3, 23}, {kScanUp, 2, 2},  // the current line walks back up to the first row
      {kScanUp, 1, 1},    {kScanUp, 1, 1},
  };
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(WindowOnScreen(), Window(lines, s.firstShown)) << s.firstShown;
    EXPECT_EQ(host.Row(kCounterRow), CounterRow(s.counter, 30)) << s.firstShown;
  }
  Quit();
}

TEST_F(PageDisplay, AShortChapterStaysWhereItIsAndItsEndLineIsNeverShown) {
  const auto lines = Numbered(5);
  Chapter intro(Page("Introduction"));
  for (const auto& line : lines)
    intro.Text(line);
  intro.End("La fin");
  auto& host = Read({intro, TextPage("Sommaire", {"S"})});
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  for (std::uint8_t key : {kScanDown, kScanPgDn, kScanEnd, kScanDown}) {
    Press(key);
    EXPECT_EQ(WindowOnScreen(), Window(lines, 1)) << int{key};
    EXPECT_EQ(host.Row(kCounterRow), CounterRow(5, 5)) << int{key};
  }
  Press(kScanHome);
  EXPECT_EQ(host.Row(kCounterRow), CounterRow(1, 5));
  Quit();
}

TEST_F(PageDisplay, EndHomeAndWholePages) {
  const auto lines = Numbered(50);
  auto& host = Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
  struct Step {
    std::uint8_t key;
    int firstShown;
    unsigned counter;
  };
  const Step steps[] = {
      {kScanPgDn, 22, 42},  // 21 lines: the walk to the last row, then 20 scrolls
      {kScanPgDn, 30, 50},  // the text ends: the remaining calls do nothing
      {kScanPgUp, 9, 9},   {kScanPgUp, 1, 1},  {kScanEnd, 30, 50},
      {kScanHome, 1, 1},   {kScanEnd, 30, 50},
  };
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(WindowOnScreen(), Window(lines, s.firstShown)) << int{s.key} << " " << s.firstShown;
    EXPECT_EQ(host.Row(kCounterRow), CounterRow(s.counter, 50)) << s.firstShown;
  }
  Quit();
}

TEST_F(PageDisplay, SidewaysScrollingStopsAtBothEndsOfTheHundredThirtyTwoColumns) {
  std::string wide;
  for (int i = 0; i < 132; ++i)
    wide += static_cast<char>('0' + i % 10 + (i / 10 % 2) * 17);
  Read({TextPage("Introduction", {wide, "court"}), TextPage("Sommaire", {"S"})});
  struct Step {
    int rights, lefts;
    std::size_t shift;
  };
  const Step steps[] = {
      {1, 0, 1},
      {52, 0, 53},
      {1, 0, 54},  // the last virtual column reaches the window's right
                   // edge
      {6, 0, 54},
      {0, 4, 50},
      {0, 60, 0},
      {0, 1, 0},
  };
  for (const Step& s : steps) {
    for (int i = 0; i < s.rights; ++i)
      host_->Extended(kScanRight);
    for (int i = 0; i < s.lefts; ++i)
      host_->Extended(kScanLeft);
    host_->Run();
    EXPECT_EQ(host_->Row(kTop), Framed(wide, s.shift)) << s.shift;
    EXPECT_EQ(host_->Row(kTop + 1), Framed("court", s.shift)) << s.shift;
  }
  Quit();
}

TEST_F(PageDisplay, TheCounterShowsTheTotalThePrintableMarkAndTheTitle) {
  for (const bool printable : {true, false}) {
    ChapterEntry entry = Page("Introduction");
    entry.printable = printable ? 1 : 0;
    entry.titleRow = 1;
    entry.titleCol = 2;
    entry.titleAttr = 0x70;
    Chapter intro(entry);
    intro.Tag("TIT", "Le titre");
    for (int i = 0; i < 7; ++i)
      intro.Text("x");
    intro.End();
    auto& host = Read({intro, TextPage("Sommaire", {"S"})});
    std::string row = CounterRow(1, 7, printable);
    row.replace(1, 8, "Le titre");
    EXPECT_EQ(host.Row(1), row) << printable;
    EXPECT_EQ(host.Attribute(1, 2), 0x70);
    EXPECT_EQ(host.Attribute(1, kCounterCol), kCounterAttr);
    Quit();
    TearDown();
  }
}

// Row 1 with the counter's 15 columns as written.
std::string CounterRowOf(std::string_view counter) {
  return std::string(kCounterCol - 1, ' ') + std::string(counter) +
         std::string(80 - kCounterCol - 14, ' ');
}

TEST_F(PageDisplay, CountsPastSixDigitsShowInMillionsAndNeverRunOver) {
  struct Case {
    std::uint32_t lines;
    const char* afterLoad;  // the counter, 15 columns
    const char* afterEnd;
    const char* infoCount;  // the information box's count, columns 22..27
  };
  const Case cases[] = {
      {999'999, "     1/999999 \xE2\x82\xA7", "999999/999999 \xE2\x82\xA7", "999999"},
      {1'000'000, "     1/1,00 M \xE2\x82\xA7", "1,00 M/1,00 M \xE2\x82\xA7", "1,00 M"},
      {1'450'000, "     1/1,45 M \xE2\x82\xA7", "1,45 M/1,45 M \xE2\x82\xA7", "1,45 M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Chapter intro(Page("Introduction"));
    for (std::uint32_t i = 0; i < c.lines; ++i)
      intro.Text("");
    intro.End();
    auto& host = Read({intro, TextPage("Sommaire", {"S"})});
    EXPECT_EQ(host.Row(kCounterRow), CounterRowOf(c.afterLoad));
    Press(kScanEnd);
    EXPECT_EQ(host.Row(kCounterRow), CounterRowOf(c.afterEnd));
    Alt('i');
    // "Nombre de lignes", a blank, the count, a blank, "Imprimable".
    EXPECT_EQ(Cells(host, 13, 5, 38),
              std::string("Nombre de lignes ") + c.infoCount + " Imprimable");
    Type(" ");
    Quit();
    TearDown();
  }
}

// Links on lines 1, 2 and 21 of the window.
std::vector<std::string> LinkedLines() {
  auto lines = Numbered(40);
  lines[0] = "Haut " + Link("Un");
  lines[1] = "Puis " + Link("Deux");
  lines[20] = "Bas " + Link("Trois");
  lines[25] = "Loin " + Link("Quatre");
  return lines;
}

TEST_F(PageDisplay, ScrollingCarriesTheSelectionAndDropsItAtTheWindowEdge) {
  auto& host = Read({TextPage("Introduction", LinkedLines()), TextPage("Sommaire", {"S"})});
  // The first link ("Un", row 3) is selected after the load.
  EXPECT_EQ(host.Attribute(kTop, 8), kSelectedAttr);
  Press(kScanDown);
  // "Un" scrolled out; the first link in the window is "Deux", now on row 3.
  EXPECT_EQ(host.Row(kTop), Framed("Puis [Deux]"));
  EXPECT_EQ(host.Attribute(kTop, 8), kSelectedAttr);
  Type("\t");  // "Trois", on row 21 of the window
  EXPECT_EQ(host.Attribute(kBottom - 1, 7), kSelectedAttr);
  Press(kScanDown);  // a link on any other row follows the text
  EXPECT_EQ(host.Row(kBottom - 2), Framed("Bas [Trois]"));
  EXPECT_EQ(host.Attribute(kBottom - 2, 7), kSelectedAttr);
  for (int i = 0; i < 5; ++i)
    host_->Extended(kScanDown);
  host_->Run();
  // Lines 8..28 shown: "Trois" on row 14, "Quatre" on row 19; still "Trois".
  EXPECT_EQ(host.Attribute(kTop + 13, 7), kSelectedAttr);
  EXPECT_EQ(host.Attribute(kTop + 18, 8), kLinkAttr);
  Type("\t\t");  // "Quatre", then "Trois" again
  Type("\t");
  EXPECT_EQ(host.Attribute(kTop + 18, 8), kSelectedAttr);
  for (int i = 0; i < 20; ++i)
    host_->Extended(kScanDown);
  host_->Run();
  // The text ends after 12 scrolls: lines 20..40, "Quatre" on row 7.
  EXPECT_EQ(WindowOnScreen(), Window(LinkedLines(), 20));
  EXPECT_EQ(host.Attribute(kTop + 6, 8), kSelectedAttr);
  Quit();
}

TEST_F(PageDisplay, AnUpThatScrollsTheLastRowsLinkAwaySelectsTheLastLinkInTheWindow) {
  auto lines = Numbered(40);
  lines[1] = "A " + Link("Un");
  lines[10] = "B " + Link("Deux");
  lines[22] = "C " + Link("Trois");
  auto& host = Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
  Press(kScanDown);
  Press(kScanDown);  // lines 3..23: "Deux" on row 9 of the window, "Trois" on row 21
  Type("\t");
  EXPECT_EQ(host.Attribute(kBottom, 5), kSelectedAttr);
  Press(kScanUp);  // walks to the first row and scrolls: lines 2..22, "Trois" gone
  EXPECT_EQ(WindowOnScreen(), Window(lines, 2));
  EXPECT_EQ(host.Attribute(kTop + 9, 5), kSelectedAttr);  // "Deux", the last in the window
  EXPECT_EQ(host.Attribute(kTop, 5), kLinkAttr);
  Quit();
}

}  // namespace
}  // namespace reading
