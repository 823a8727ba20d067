// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Finding text on the scripted host: Ctrl-F and Ctrl-G in a chapter, the
// whole document's list, and typing in the list windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "reading_fixture.h"

namespace reading {
namespace {

using authoring::Colour;

constexpr char kCtrlF = '\x06', kCtrlG = '\x07';
// The reverse of the pages' text attribute 1Eh, without blinking.
constexpr std::uint8_t kMatchAttr = 0x61;
constexpr std::uint8_t kMonoMatchAttr = 0x70;
constexpr std::uint64_t kSecond = 1'000'000'000;

class Finding : public Reading {
 protected:
  void Find(std::string_view text) {
    host_->Char(kCtrlF);
    host_->Type(text);
    host_->Char(kEnter);
    host_->Run();
  }
  void Again() { Type(std::string(1, kCtrlG)); }

  // The screen columns of row whose attribute is the match's.
  std::vector<int> Marked(int row, std::uint8_t attr = kMatchAttr) const {
    std::vector<int> columns;
    for (int c = kLeft; c <= kRight; ++c)
      if (host_->Attribute(row, c) == attr) columns.push_back(c);
    return columns;
  }
  std::vector<int> MarkedAnywhere(std::uint8_t attr = kMatchAttr) const {
    std::vector<int> cells;
    for (int r = kTop; r <= kBottom; ++r)
      for (int c : Marked(r, attr))
        cells.push_back(r * 100 + c);
    return cells;
  }
};

std::vector<int> Span(int first, int count) {
  std::vector<int> columns;
  for (int i = 0; i < count; ++i)
    columns.push_back(first + i);
  return columns;
}

struct MatchCase {
  const char* what;
  std::string line;
  std::string needle;
  std::vector<int> marked;  // screen columns of row 3; empty: no match
};

TEST_F(Finding, MatchesTheTextAsShownWithoutCaseOrAccents) {
  const MatchCase cases[] = {
      {"case and an accented capital", "Le CAF\x90 est chaud", "cafe", Span(kLeft + 3, 4)},
      {"accents typed, none stored", "Un ete chaud", "\x90T\x82", Span(kLeft + 3, 3)},
      {"every French accent", "\x85\x83\x84\x87\x82\x8A\x88\x89\x8C\x8B\x93\x94\x97\x96\x81",
       "aaaceeeeiioouuu", Span(kLeft, 15)},
      {"split by a colour code", "ab" + Colour(0x1C) + "cd", "bcd", Span(kLeft + 1, 3)},
      {"inside a link's text", "voir " + Link("la page", "Cible") + " ici", "la page",
       Span(kLeft + 6, 7)},
      {"across a link's opening mark",
       "voir " + Link("la page", "Cible"),
       "voir la",
       {kLeft, kLeft + 1, kLeft + 2, kLeft + 3, kLeft + 4, kLeft + 6, kLeft + 7}},
      {"a run of characters", "x\xFF\x05-y", "x-----y", Span(kLeft, 7)},
      {"blanks shown for a tab", "a\tb", "  b", Span(kLeft + 3, 3)},
      {"a letter stored once in a run", "\xFF\x03zab", "zzzab", Span(kLeft, 5)},
      {"not in a hidden target", "voir " + Link("la page", "Cachee"), "cachee", {}},
      {"not in a colour code's attribute", "a" + Colour('z') + "b", "z", {}},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Read({TextPage("Introduction", {c.line, "fin"}), TextPage("Sommaire", {"s"})});
    Find(c.needle);
    if (c.marked.empty()) {
      EXPECT_EQ(Cells(*host_, 13, 23, 57), "Texte introuvable dans ce chapitre.");
      EXPECT_EQ(Cells(*host_, 14, 24, 55), "[T]out le document     [A]nnuler");
      EXPECT_TRUE(MarkedAnywhere().empty());
    } else {
      EXPECT_EQ(Marked(kTop), c.marked);
      EXPECT_EQ(MarkedAnywhere().size(), c.marked.size());
    }
    Quit();
  }
}

TEST_F(Finding, ScrollsTheMatchToTheFirstRowAndWrapsOnceToTheStart) {
  std::vector<std::string> lines = Numbered(60);
  lines[1] = "cible A";   // line 2, in the first window
  lines[39] = "cible B";  // line 40
  Read({TextPage("Introduction", lines), TextPage("Sommaire", {"s"})});
  Find("cible");
  EXPECT_EQ(host_->Row(1), CounterRow(2, 60));
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  EXPECT_EQ(Marked(kTop + 1), Span(kLeft, 5));

  Again();
  EXPECT_EQ(host_->Row(1), CounterRow(40, 60));
  EXPECT_EQ(WindowOnScreen(), Window(lines, 40));
  EXPECT_EQ(Marked(kTop), Span(kLeft, 5));
  EXPECT_EQ(MarkedAnywhere().size(), 5u);

  Again();  // round to the start: line 2 is off the window, so it comes first
  EXPECT_EQ(host_->Row(1), CounterRow(2, 60));
  EXPECT_EQ(WindowOnScreen(), Window(lines, 2));
  EXPECT_EQ(Marked(kTop), Span(kLeft, 5));

  Press(platform::kScanUp);  // the next key puts the text back as the page draws it
  EXPECT_TRUE(MarkedAnywhere().empty());
  Quit();
}

TEST_F(Finding, AMatchPastTheWindowsRightEdgeShiftsTheText) {
  const std::string line = std::string(100, '.') + "loin";
  const std::vector<std::string> lines = {
      "d\x82"
      "but",
      line};
  Read({TextPage("Introduction", lines), TextPage("Sommaire", {"s"})});
  Find("LOIN");
  // Cells 101..104 end the window: the text is shifted by 26 columns.
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1, 26));
  EXPECT_EQ(Marked(kTop + 1), Span(kRight - 3, 4));
  Press(platform::kScanHome);
  Quit();
}

TEST_F(Finding, BlackAndWhiteMarksTheMatchInverse) {
  Read({TextPage("Introduction", {"un mot ici"}), TextPage("Sommaire", {"s"})});
  host_->Key(platform::ExtendedKeyWord(platform::kScanAltF1));
  host_->Run();
  Find("mot");
  EXPECT_EQ(Marked(kTop, kMonoMatchAttr), Span(kLeft + 3, 3));
  EXPECT_EQ(host_->Attribute(kTop, kLeft + 2), 0x07);
  EXPECT_EQ(host_->Attribute(kTop, kLeft + 6), 0x07);
  Quit();
}

TEST_F(Finding, EscInTheBoxPutsTheScreenBackExactly) {
  Read({TextPage("Introduction", {"un " + Link("lien", "Sommaire") + " ici"}),
        TextPage("Sommaire", {"s"})});
  std::vector<std::string> rows;
  std::vector<std::uint8_t> attrs;
  auto take = [&](std::vector<std::string>& r, std::vector<std::uint8_t>& a) {
    r = host_->Screen();
    a.clear();
    for (int row = 1; row <= 25; ++row)
      for (int c = 1; c <= 80; ++c)
        a.push_back(host_->Attribute(row, c));
  };
  take(rows, attrs);
  Type(std::string(1, kCtrlF));
  EXPECT_EQ(Cells(*host_, 11, 34, 45), "Rechercher :");
  Type("abc\x1B");
  std::vector<std::string> after;
  std::vector<std::uint8_t> afterAttrs;
  take(after, afterAttrs);
  EXPECT_EQ(after, rows);
  EXPECT_EQ(afterAttrs, attrs);
  // Esc kept no text: the next box starts with none, and Enter there finds
  // nothing and draws nothing.
  Type(std::string(1, kCtrlF) + "\r");
  take(after, afterAttrs);
  EXPECT_EQ(after, rows);
  Quit();
}

TEST_F(Finding, TheBoxStartsWithTheLastTextAndCtrlGWithoutOneAsks) {
  Read({TextPage("Introduction", {"alpha", "beta", "alpha"}), TextPage("Sommaire", {"s"})});
  Type(std::string(1, kCtrlG));
  EXPECT_EQ(Cells(*host_, 11, 34, 45), "Rechercher :");
  Type("alpha\r");
  EXPECT_EQ(host_->Row(1), CounterRow(1, 3));
  Type(std::string(1, kCtrlF));
  EXPECT_EQ(Cells(*host_, 13, 20, 24), "alpha");
  Type("\r");  // the same text again: the next match
  EXPECT_EQ(host_->Row(1), CounterRow(3, 3));
  Quit();
}

TEST_F(Finding, TheLastTextComesBackMarkedAndTheFirstCharacterTypedReplacesIt) {
  const std::vector<std::string> lines = {"les fleches", "un cadre", "fleches2"};
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;  // typed in the box over "fleches"
    unsigned line;                    // where the match is
  };
  const auto keys = [](std::string_view text) {
    std::vector<std::uint16_t> words;
    for (char c : text)
      words.push_back(platform::KeyWordForCharacter(static_cast<std::uint8_t>(c)));
    return words;
  };
  const Case cases[] = {
      {"typing replaces it", keys("cadre"), 2},
      {"End first keeps it for editing",
       {platform::ExtendedKeyWord(platform::kScanEnd), platform::KeyWordForCharacter('2')},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read({TextPage("Introduction", lines), TextPage("Sommaire", {"s"})});
    Find("fleches");
    EXPECT_EQ(host_->Row(1), CounterRow(1, 3));
    Type(std::string(1, kCtrlF));
    // The field, columns 20..59: the last text marked, black on light grey.
    EXPECT_EQ(Cells(*host_, 13, 20, 59), "fleches" + std::string(33, ' '));
    for (int column = 20; column <= 26; ++column)
      EXPECT_EQ(host_->Attribute(13, column), 0x70) << column;
    EXPECT_EQ(host_->Attribute(13, 27), 0x0F);
    for (std::uint16_t key : c.keys)
      host_->Key(key);
    host_->Char(kEnter);
    host_->Run();
    EXPECT_EQ(host_->Row(1), CounterRow(c.line, 3));
    EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
    Quit();
    TearDown();
  }
}

// A text pasted into the box is typed in; pasted on the page, it is no
// command key (f, g and Ctrl-F alike are nothing there).
TEST_F(Finding, APasteIsTypedIntoTheBoxAndIsNoKeyOnThePage) {
  Read({TextPage("Introduction", {"alpha", "beta", "gamma"}), TextPage("Sommaire", {"s"})});
  host_->Paste("\x06gamma");
  host_->Run();
  EXPECT_EQ(host_->Row(1), CounterRow(1, 3));
  EXPECT_NE(Cells(*host_, 11, 34, 45), "Rechercher :");
  Type(std::string(1, kCtrlF));
  host_->Paste("gam");
  Type("ma\r");
  EXPECT_EQ(host_->Row(1), CounterRow(3, 3));
  Quit();
}

class DocumentFinding : public Finding {
 protected:
  std::vector<Chapter> Document() {
    ChapterEntry note = Page("Bnote", 'N');
    ChapterEntry script = Page("Cscript", 'E');
    return {
        TextPage("Introduction", {"rien ici"}),
        TextPage("Alpha", {"d\x82"
                           "but",
                           "un Z\x90RO", "deux zero zero"}),
        WithLines(note, {"zero"}),
        WithLines(script, {"ECRIT zero"}),
        TextPage("Delta", {"rien"}),
        TextPage("Sommaire", {"z\x82ro"}),
    };
  }
  std::string ListRow(int row) const { return Cells(*host_, row, 31, 54); }
};

TEST_F(DocumentFinding, ListsTheChaptersWithTheirCountsAndEnterOpensTheFirstMatch) {
  Read(Document());
  Find("zero");
  Type("t");
  EXPECT_EQ(Cells(*host_, 5, 31, 54), Glyphs("  Chapitres trouv\x82s     "));
  EXPECT_EQ(ListRow(6), Glyphs("\x10"
                               "Alpha                 3"));
  EXPECT_EQ(ListRow(7), " Bnote                 1");
  EXPECT_EQ(ListRow(8), " Sommaire              1");
  EXPECT_EQ(ListRow(9), std::string(24, ' '));

  Type("\r");
  EXPECT_EQ(host_->Row(1), CounterRow(2, 3));
  EXPECT_EQ(Marked(kTop + 1), Span(kLeft + 3, 4));
  Again();  // Ctrl-G goes on in the chapter
  EXPECT_EQ(host_->Row(1), CounterRow(3, 3));
  EXPECT_EQ(Marked(kTop + 2), Span(kLeft + 5, 4));
  Type("\x1B");  // Back: the page the search started from
  EXPECT_EQ(host_->Row(kTop), Framed("rien ici"));
  Quit();
}

TEST_F(DocumentFinding, ANotePageOpensAsANoteAndCancelOrNothingFoundChangesNothing) {
  Read(Document());
  Find("zero");
  Type("t");
  Press(platform::kScanDown);
  Type("\r");
  EXPECT_EQ(host_->Row(kTop), Framed("zero"));
  EXPECT_EQ(Marked(kTop), Span(kLeft, 4));
  // On a note page there is no offer: the box says so.
  Find("absent");
  EXPECT_EQ(Cells(*host_, 12, 22, 55), Glyphs("Texte introuvable dans cette note."));
  Type("\r\x1B");  // closes the box, then the note
  EXPECT_EQ(host_->Row(kTop), Framed("rien ici"));

  const std::vector<std::string> before = host_->Screen();
  Find("absent");
  Type("a");  // Annuler
  EXPECT_EQ(host_->Screen(), before);
  Find("absent");
  Type("t");
  EXPECT_EQ(Cells(*host_, 12, 22, 56), Glyphs("Texte introuvable dans le document."));
  Type("\r");
  EXPECT_EQ(host_->Screen(), before);
  Quit();
}

// Bodies of many blocks: lines cross the blocks the search reads through,
// and the bodies lie in the file in another order than the directory's.
TEST_F(DocumentFinding, CountsEveryChapterOfALongDocument) {
  constexpr int kChapters = 300, kLines = 20;
  std::vector<Chapter> chapters = {TextPage("Introduction", {"rien ici"})};
  for (int c = kChapters - 1; c >= 0; --c) {
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
      std::string line = Colour(0x1C) + std::string(60, static_cast<char>('a' + (c + i) % 3));
      if (i == c % kLines) {
        for (int k = 0; k <= c % 3; ++k)
          line += " m" + Colour(0x1B) + "ot";
      }
      lines.push_back(line);
    }
    char name[8];
    std::snprintf(name, sizeof name, "C%03d", c);
    chapters.push_back(TextPage(name, lines));
  }
  chapters.push_back(TextPage("Sommaire", {"s"}));
  Read(chapters);
  Find("mot");
  Type("t");
  EXPECT_EQ(ListRow(6), Glyphs("\x10"
                               "C000                  1"));
  EXPECT_EQ(ListRow(7), " C001                  2");
  EXPECT_EQ(ListRow(8), " C002                  3");
  EXPECT_EQ(ListRow(20), " C014                  3");
  Press(platform::kScanEnd);  // the last entry alone on the first row, no count left below
  EXPECT_EQ(ListRow(6), Glyphs("\x10"
                               "C299                  3"));
  for (int row = 7; row <= 20; ++row)
    EXPECT_EQ(ListRow(row), std::string(24, ' ')) << row;
  Press(platform::kScanUp);
  EXPECT_EQ(ListRow(6), Glyphs("\x10"
                               "C298                  2"));
  Quit();
}

TEST_F(DocumentFinding, TheMouseStaysInTheNoMatchBoxUntilItIsAnswered) {
  Read(Document());
  Find("absent");
  const platform::MouseState& mouse = platform::pc().mouse;
  EXPECT_EQ(mouse.minX, 160);  // rows 13-14, columns 21-59, as the quit dialog's
  EXPECT_EQ(mouse.maxX, 464);
  EXPECT_EQ(mouse.minY, 96);
  EXPECT_EQ(mouse.maxY, 104);
  Type("a");
  EXPECT_EQ(mouse.minX, 0);
  EXPECT_EQ(mouse.maxX, 639);
  EXPECT_EQ(mouse.minY, 0);
  EXPECT_EQ(mouse.maxY, 199);
  Quit();
}

// Entry names of the keyword index, sorted as the directory is.
std::vector<Chapter> Fruits() {
  std::vector<Chapter> chapters;
  for (const char* name :
       {"Abricot", "Banane", "Bleuet", "Cerise", "Introduction", "Sommaire", "\x90pinard"}) {
    chapters.push_back(TextPage(name, {name}));
  }
  return chapters;
}

TEST_F(Finding, TypingInTheKeywordIndexGoesToTheFirstEntryWithThatPrefix) {
  Read(Fruits());
  host_->Key(platform::ExtendedKeyWord(0x76));  // Ctrl-PgDn
  host_->Run();
  auto markerRow = [this]() -> std::optional<int> {
    for (int row = 6; row <= 20; ++row)
      if (host_->Character(row, 31) == 0x10) return row;
    return std::nullopt;
  };
  struct Step {
    const char* typed;
    std::uint64_t pauseNs;
    int row;
  };
  const Step steps[] = {
      {"b", 0, 7},         {"L", 0, 8},         // "bl": Bleuet, without regard to case
      {"\b", 0, 7},        {"x", 0, 7},         // shortened to "b"; "bx" is nothing
      {"c", kSecond, 9},   {"e", kSecond, 12},  // each after a pause: a new prefix
      {"EP", kSecond, 12}, {"s", kSecond, 11},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    bool first = true;
    for (const char* c = step.typed; *c != '\0'; ++c) {
      host_->Char(static_cast<std::uint8_t>(*c), first ? step.pauseNs : 0);
      first = false;
    }
    host_->Run();
    EXPECT_EQ(markerRow(), step.row);
  }
  Type("\r");
  EXPECT_EQ(host_->Row(kTop), Framed("Sommaire"));
  Quit();
}

TEST_F(Finding, TypingInTheHistoryListGoesToTheFirstPageWithThatPrefix) {
  std::vector<Chapter> chapters = {
      TextPage("Introduction", {Link("Banane")}),
      TextPage("Banane", {Link("Abricot")}),
      TextPage("Abricot", {Link("Bleuet")}),
      TextPage("Bleuet", {"fin"}),
      TextPage("Sommaire", {"s"}),
  };
  Read(chapters);
  Type("\r\r\r");                               // history: Introduction, Banane, Abricot
  host_->Key(platform::ExtendedKeyWord(0x84));  // Ctrl-PgUp
  host_->Run();
  EXPECT_EQ(host_->Character(6, 31), 0x10);
  Type("a");
  EXPECT_EQ(host_->Character(8, 31), 0x10);
  host_->Char('b', kSecond);
  host_->Run();
  EXPECT_EQ(host_->Character(7, 31), 0x10);
  Type("\r");  // back to Banane
  EXPECT_EQ(Cells(*host_, kTop, kLeft + 1, kLeft + 7), "Abricot");
  Quit();
}

}  // namespace
}  // namespace reading
