// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Links: Tab and Shift-Tab around the page, visible texts and hidden targets, tabs and colour codes
// before a link, runs in a target, a link to no chapter, links scrolled sideways.
#include "viewer/links.h"

#include <gtest/gtest.h>

#include "reading_fixture.h"

namespace reading {
namespace {

// Adds to Reading a check over a group of link cells. The tests load a document, send keys, read
// the screen through host_ and end with Quit.
class Links : public Reading {
 protected:
  // Which of these link cells (row, column of the link's first letter) shows
  // the selected attribute; -1 when none.
  int Selected(const std::vector<std::pair<int, int>>& cells) const {
    // Each cell must hold one of the two link attributes, so a wrong coordinate fails instead of
    // passing for an unselected link. A second selected cell fails too, but the loop goes on and
    // returns the later index.
    int selected = -1;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::uint8_t attr = host_->Attribute(cells[i].first, cells[i].second);
      if (attr == kSelectedAttr) {
        EXPECT_EQ(selected, -1) << "two links selected";
        selected = static_cast<int>(i);
      } else {
        EXPECT_EQ(attr, kLinkAttr) << i;
      }
    }
    return selected;
  }
};

TEST_F(Links, TabAndShiftTabWrapAroundThePage) {
  // Text starts in column 2 and a link's opening mark takes a cell. In "[Un] et [Deux]" the U is
  // thus in column 3 and the D in column 11; three blanks and a mark put the T of Trois in column
  // 6.
  const std::vector<std::string> lines = {Link("Un") + " et " + Link("Deux"), "rien",
                                          "   " + Link("Trois")};
  Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
  const std::vector<std::pair<int, int>> cells = {{kTop, 3}, {kTop, 11}, {kTop + 2, 6}};
  EXPECT_EQ(Selected(cells), 0);
  struct Step {
    std::string keys;
    std::uint8_t scan;
    int selected;
  };
  // The steps form one chain, each starting from the selection the one before left, so their order
  // matters. Backspace moves back as Shift-Tab does.
  const Step steps[] = {
      {"\t", 0, 1},
      {"\t", 0, 2},
      {"\t", 0, 0},                 // the last link wraps to the first
      {"", platform::kScanTab, 2},  // Shift-Tab on the first wraps to the last
      {"\b", 0, 1},
      {"\b", 0, 0},  // a link in the window's very first cell
      {"\b", 0, 2},
  };
  for (const Step& s : steps) {
    if (s.scan != 0) {
      Press(s.scan, platform::kLeftShift);
    } else {
      Type(s.keys);
    }
    EXPECT_EQ(Selected(cells), s.selected) << s.selected;
  }
  Quit();
}

TEST_F(Links, WithOneLinkTabAndShiftTabSelectItAgain) {
  Read({TextPage("Introduction", {"Voir " + Link("Seul")}), TextPage("Sommaire", {"S"})});
  for (const char* keys : {"\t", "\b", "\t\t"}) {
    Type(keys);
    EXPECT_EQ(host_->Attribute(kTop, 8), kSelectedAttr) << keys;
  }
  Quit();
}

TEST_F(Links, AVisibleTextOrAHiddenTargetNamesTheChapterEntered) {
  // The chapter Voir is a decoy: following the second link's visible text instead of its target
  // would open Page Voir and fail.
  const std::string line = Link("Alpha") + " puis " + Link("Voir", "Beta");
  Read({TextPage("Introduction", {line}), TextPage("Alpha", {"Page Alpha"}),
        TextPage("Beta", {"Page Beta"}), TextPage("Voir", {"Page Voir"}),
        TextPage("Sommaire", {"S"})});
  // The hidden target takes no column; the marks are there but unseen.
  EXPECT_EQ(host_->Row(kTop), Framed("[Alpha] puis [Voir]"));
  // 0x11 is blue on blue: the mark is in the cell and in Row's text but cannot be seen.
  EXPECT_EQ(host_->Attribute(kTop, 2), 0x11);
  Type("\r");
  EXPECT_EQ(host_->Row(kTop), Framed("Page Alpha"));
  // Esc returns to Introduction with Alpha selected, so one Tab reaches the second link.
  Type("\x1B\t\r");
  EXPECT_EQ(host_->Row(kTop), Framed("Page Beta"));
  Quit();
}

TEST_F(Links, TabsBeforeALinkCountAsFourColumnsAsTheyAreShown) {
  const std::string line = "\t" + Link("Un") + "\t" + Link("Deux", "Beta");
  Read({TextPage("Introduction", {line}), TextPage("Un", {"Page Un"}),
        TextPage("Beta", {"Page Beta"}), TextPage("Sommaire", {"S"})});
  EXPECT_EQ(host_->Row(kTop), Framed("    [Un]    [Deux]"));
  Type("\r");
  EXPECT_EQ(host_->Row(kTop), Framed("Page Un"));
  Type("\x1B\t\r");
  EXPECT_EQ(host_->Row(kTop), Framed("Page Beta"));
  Quit();
}

TEST_F(Links, AColourCodeForAttributeZeroDoesNotEndTheFollowedLine) {
  // The length 2 keeps the zero byte, where a plain C string would end.
  const std::string black("\x0D\x00", 2), yellow = "\x0D\x1E";
  const struct {
    const char* what;
    std::string line;
    std::string keys;
  } cases[] = {
      {"before the link", black + "ab" + yellow + " " + Link("Voir", "Beta"), "\r"},
      {"between two links", Link("Un") + black + " " + yellow + Link("Deux", "Beta"), "\t\r"},
      {"inside the hidden target", Link("Voir", "Be" + black + "ta"), "\r"},
  };
  for (const auto& c : cases) {
    Read({TextPage("Introduction", {c.line}), TextPage("Un", {"Page Un"}),
          TextPage("Voir", {"Page Voir"}), TextPage("Deux", {"Page Deux"}),
          TextPage("Beta", {"Page Beta"}), TextPage("Sommaire", {"S"})});
    Type(c.keys);
    EXPECT_EQ(host_->Row(kTop), Framed("Page Beta")) << c.what;
    Quit();
    // GoogleTest calls TearDown only after the whole test, so each round calls it before the next
    // Read. After the last round it therefore runs twice.
    TearDown();
  }
}

TEST_F(Links, RunsInAHiddenTargetNameItAndTakeNoColumn) {
  // 0xFF, a count and a character stand for a run, here three dashes, which makes the target
  // B---C.
  const std::string line = Link("Un", "B\xFF\x03-C") + " " + Link("Deux");
  Read({TextPage("Introduction", {line}), TextPage("B---C", {"Page B---C"}),
        TextPage("Deux", {"Page Deux"}), TextPage("Sommaire", {"S"})});
  EXPECT_EQ(host_->Row(kTop), Framed("[Un] [Deux]"));
  Type("\r");
  EXPECT_EQ(host_->Row(kTop), Framed("Page B---C"));
  Type("\x1B\t\r");
  EXPECT_EQ(host_->Row(kTop), Framed("Page Deux"));
  Quit();
}

TEST_F(Links, ALinkToNoChapterIsReportedAndThePageComesBack) {
  Read({TextPage("Introduction", {"Voir " + Link("Nulle part")}), TextPage("Sommaire", {"S"})});
  Type("\r");
  // The name as the lookup pads it to 20 characters.
  const std::string text =
      "Nulle part           n'est pas un chapitre d\x82"
      "fini<\xD9";
  // Two frame cells and two blanks add 4 to the text: 51 + 4 = 55 columns, starting at 40 - 27 =
  // 13, so the text lies in columns 15 to 65. The literal above is split because its f would be
  // read as part of the hex escape.
  const int width = static_cast<int>(text.size()) + 4;
  const int left = 40 - width / 2;
  EXPECT_EQ(Cells(*host_, 12, left + 2, left + width - 3), Glyphs(text));
  Type(" ");
  EXPECT_EQ(WindowOnScreen(), Window({"Voir [Nulle part]"}, 1));
  EXPECT_EQ(host_->Attribute(kTop, 8), kSelectedAttr);
  Quit();
}

TEST_F(Links, APageWithoutLinksSelectsNothingAndEnterDoesNothing) {
  const auto lines = Numbered(3);
  Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
  Type("\t\r\b");
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  // Row 0 means that no link is selected; window rows count from 1.
  EXPECT_EQ(MemvVars::lineStore.linkRow, 0);
  Quit();
}

TEST_F(Links, LinksScrolledOutOfSightSidewaysCanStillBeSelected) {
  const std::string line = std::string(90, '.') + Link("Loin");
  Read({TextPage("Introduction", {"Ici " + Link("Pres"), line}), TextPage("Sommaire", {"S"})});
  // Pres is selected after the load, so one Tab goes to Loin. The 90 dots put its mark in column
  // 91, past the 78 shown, and the window does not shift to reveal it.
  Type("\t");
  EXPECT_EQ(MemvVars::lineStore.linkRow, 2);
  EXPECT_EQ(MemvVars::lineStore.linkColumn, 91);
  EXPECT_EQ(MemvVars::lineStore.targetName, "Loin");
  EXPECT_EQ(host_->Row(kTop + 1), Framed(line.substr(0, 78)));
  Quit();
}

}  // namespace
}  // namespace reading
