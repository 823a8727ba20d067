// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The command loop: the first page, going back, the history's fifty pages, note pages over the page
// under them, the home chapter and what happens without one.
#include "viewer/command_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/directory.h"
#include "document/lectmr3.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "reading_fixture.h"
#include "viewer/page.h"

namespace reading {
namespace {

using MemvVars::historyCount;
using MemvVars::lineStore;

// Drives the viewer through small documents built in each test. Read starts it on a list of
// chapters and returns when it waits for input; Type, Press, Alt and ClickAt send input and let it
// run until it waits again. Calls made on host_ itself queue input until Run. The screen is
// compared with Framed or Window, and the shared state in MemvVars, above all the history and the
// line store, is checked beside it. Tests that go through several documents call TearDown between
// them.
class CommandLoop : public Reading {
 protected:
  std::string FirstRow() const { return host_->Row(kTop); }
};

TEST_F(CommandLoop, IntroductionFirstThenEscReloadsTheHomeChapterFromItsTop) {
  // Thirty lines do not fit the window of 21, so End really scrolls. Without that, a reload from
  // the top could not be told from a page that had not moved.
  const auto home = Numbered(30, "Sommaire ");
  Read({TextPage("Introduction", {"Bienvenue"}), TextPage("Sommaire", home)});
  EXPECT_EQ(FirstRow(), Framed("Bienvenue"));
  Type("\x1B");
  EXPECT_EQ(WindowOnScreen(), Window(home, 1));
  Press(platform::kScanEnd);
  Type("\x1B");  // the history is still empty: home again, from its top
  EXPECT_EQ(WindowOnScreen(), Window(home, 1));
  EXPECT_EQ(historyCount, 0);
  Quit();
}

TEST_F(CommandLoop, BackKeepsThePageWhenAnAliasSendsTheHomeNameNowhere) {
  Chapter intro(Page("Introduction"));
  // The alias belongs to the page being read and sends the home name to a chapter the document
  // does not have. Esc with an empty history asks for home, finds nothing and has to leave the
  // page as it is.
  intro.Tag("AL1", "Sommaire==Nulle part").Text("Bienvenue").End();
  Read({intro, TextPage("Sommaire", {"Le sommaire"})});
  Type("\x1B");
  EXPECT_EQ(FirstRow(), Framed("Bienvenue"));
  Quit();
}

TEST_F(CommandLoop, WithoutIntroductionTheHomeChapterIsTheFirstPage) {
  Read({TextPage("Sommaire", {"Le sommaire"}), TextPage("Autre", {"x"})});
  EXPECT_EQ(FirstRow(), Framed("Le sommaire"));
  Quit();
}

TEST_F(CommandLoop, WithoutAHomeChapterTheViewerEndsAfterTheBox) {
  auto& host = Read({TextPage("Introduction", {"Bienvenue"})});
  EXPECT_FALSE(host.Ended());
  // The name is padded to 20 characters and followed by a blank. The literal is split after \x82
  // because the "f" of "fini" is a hexadecimal digit and would be read as part of the escape.
  const std::string text =
      "Sommaire             n'est pas un chapitre d\x82"
      "fini<\xD9";
  // The text is 51 characters, so the box starts at column 40 - 55 / 2 = 13 and the text fills
  // columns 15 to 65, behind the border and one blank.
  const int left = 40 - (static_cast<int>(text.size()) + 4) / 2;
  EXPECT_EQ(Cells(host, 12, left + 2, left + 1 + static_cast<int>(text.size())), Glyphs(text));
  Type(" ");
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 0);
}

TEST_F(CommandLoop, CtrlHomeEntersTheHomeChapterAndEmptiesTheHistory) {
  Read({TextPage("Introduction", {Link("Un")}), TextPage("Un", {Link("Deux")}),
        TextPage("Deux", {"Page Deux"}), TextPage("Sommaire", {"Le sommaire"})});
  // The first link of a page is selected when it opens, so two Enters lead from "Introduction"
  // through "Un" to "Deux" and leave two pages in the history.
  Type("\r\r");
  EXPECT_EQ(FirstRow(), Framed("Page Deux"));
  EXPECT_EQ(historyCount, 2);
  Press(platform::kScanCtrlHome);
  EXPECT_EQ(FirstRow(), Framed("Le sommaire"));
  EXPECT_EQ(historyCount, 0);
  // The history was emptied, so Esc opens home again and not "Deux" or a page before it.
  Type("\x1B");
  EXPECT_EQ(FirstRow(), Framed("Le sommaire"));
  Quit();
}

TEST_F(CommandLoop, BackRestoresTheFirstLineTheShiftAndTheSelectedLink) {
  auto lines = Numbered(40);
  // Shown as "Dix [Un] [Deux]", the D of "Deux" is the 11th character. The border puts it on
  // column 12 and the shift by three on column 9; the U of "Un" goes from column 7 to 4 in the
  // same way.
  lines[9] = "Dix " + Link("Un") + " " + Link("Deux");
  lines[11] = "Douze " + Link("Trois");
  Read({TextPage("Introduction", lines), TextPage("Deux", {"Page Deux"}),
        TextPage("Sommaire", {"S"})});
  for (int i = 0; i < 5; ++i)
    host_->Extended(platform::kScanDown);  // lines 6..26
  host_->Type("\t");                       // "Deux": "Un" is the first link in the window
  for (int i = 0; i < 3; ++i)
    host_->Extended(platform::kScanRight);
  host_->Run();
  EXPECT_EQ(WindowOnScreen(), Window(lines, 6, 3));
  const int row = kTop + 4;  // line 10
  // Shifted three columns: the "D" of "Deux" on column 9, the "U" of "Un" on 4.
  EXPECT_EQ(host_->Attribute(row, 9), kSelectedAttr);
  Type("\r");
  EXPECT_EQ(FirstRow(), Framed("Page Deux"));
  EXPECT_EQ(historyCount, 1);
  Type("\x1B");
  EXPECT_EQ(WindowOnScreen(), Window(lines, 6, 3));
  EXPECT_EQ(host_->Attribute(row, 9), kSelectedAttr);  // "Deux" again
  EXPECT_EQ(host_->Attribute(row, 4), kLinkAttr);
  // The colours show which link looks selected; this shows which one Enter would follow. Both have
  // to come back, as the Enter below relies on the second.
  EXPECT_EQ(lineStore.targetName, "Deux");
  EXPECT_EQ(historyCount, 0);
  Type("\r");  // and it is followed again
  EXPECT_EQ(FirstRow(), Framed("Page Deux"));
  Quit();
}

TEST_F(CommandLoop, FiftyOneChapterChangesKeepTheLastFiftyPages) {
  // "Introduction" links to "C1", "C1" to "C2", ... "C51" has no link.
  std::vector<Chapter> chapters;
  chapters.push_back(TextPage("Introduction", {Link("C1")}));
  for (int i = 1; i <= 51; ++i) {
    const std::string name = "C" + std::to_string(i);
    chapters.push_back(TextPage(name, {name + " " + Link("C" + std::to_string(i + 1))}));
  }
  chapters.push_back(TextPage("Sommaire", {"Le sommaire"}));
  Read(chapters);
  // 51 Enters lead from "Introduction" to "C51" and leave 51 pages, one more than the history
  // holds. The oldest, "Introduction", has to fall out.
  for (int i = 0; i < 51; ++i)
    host_->Type("\r");
  host_->Run();
  EXPECT_EQ(FirstRow(), Framed("C51 [C52]"));
  EXPECT_EQ(historyCount, MEMV::kMaxHistory);
  // The history counts from 1 with the oldest page first, and names are padded to 20 characters.
  // After the loss of "Introduction", "C1" has moved down to entry 1 and "C50" is in the last.
  EXPECT_EQ(MemvVars::history[1].chapterName, "C1                  ");
  EXPECT_EQ(MemvVars::history[50].chapterName, "C50                 ");
  // Each Esc has to show the page its entry names: "C50 [C51]" first, "C1 [C2]" last, after which
  // the history is empty.
  for (int back = 50; back >= 1; --back) {
    Type("\x1B");
    EXPECT_EQ(FirstRow(),
              Framed("C" + std::to_string(back) + " [C" + std::to_string(back + 1) + "]"));
  }
  EXPECT_EQ(historyCount, 0);
  Type("\x1B");  // "Introduction" was dropped: home
  EXPECT_EQ(FirstRow(), Framed("Le sommaire"));
  Quit();
}

TEST_F(CommandLoop, ANotePageOpensOverThePageAndLeavesItExactlyAsItWas) {
  auto lines = Numbered(40);
  lines[7] = "Voir " + Link("Note") + " ou " + Link("Autre");
  // The frame covers rows 8 to 14 and columns 20 to 60, which leaves five rows of 39 cells inside.
  // Twelve lines do not fit, so the note can be scrolled.
  ChapterEntry note = Page("Note", 'N');
  note.frameTop = 8;
  note.frameBottom = 14;
  note.frameLeft = 20;
  note.frameRight = 60;
  Read({TextPage("Introduction", lines), WithLines(note, Numbered(12, "Note ")),
        TextPage("Autre", {"x"}), TextPage("Aide/Help", {"Aide"}), TextPage("Sommaire", {"S"})});
  Press(platform::kScanDown);  // lines 2..22
  for (int i = 0; i < 2; ++i)
    host_->Extended(platform::kScanRight);
  host_->Type("\t\b");  // "Autre", then "Note" again
  host_->Run();
  // Taken after a scroll, a shift and two moves of the selection, so that a page simply loaded
  // again from its top would not pass for one that was left alone.
  const auto before = WindowOnScreen();
  const MemvVars::LineStore store = lineStore;
  const MemvVars::ViewState view = MemvVars::view;
  const MemvVars::Cardinal count = historyCount;
  Type("\r");
  // The first inner row between its borders: "Note 1" takes 6 cells and 33 blanks fill the 39.
  EXPECT_EQ(Cells(*host_, 9, 20, 60), Glyphs("\xB3"
                                             "Note 1" +
                                             std::string(33, ' ') + "\xB3"));
  // A note is not a chapter change for the history: the page stays underneath, so there is nothing
  // to go back to.
  EXPECT_EQ(historyCount, count);
  // Page keys do nothing on a note; scrolling works.
  Type("\r\t");
  // The document has an "Aide/Help" chapter, so F1 would open it from an ordinary page. That the
  // note stays shows that the key is ignored here.
  Press(platform::kScanF1);
  Type("1");
  EXPECT_EQ(Cells(*host_, 9, 21, 26), "Note 1");
  Press(platform::kScanDown);
  EXPECT_EQ(Cells(*host_, 9, 21, 26), "Note 2");
  ClickAt(40, 11, 2);  // a right click: Esc
  EXPECT_EQ(WindowOnScreen(), before);
  EXPECT_EQ(lineStore.topLine, store.topLine);
  // The stored positions are compared as well as the picture, because a page that looks the same
  // could still scroll from a wrong line or follow a wrong link.
  EXPECT_EQ(lineStore.topNode, store.topNode);
  EXPECT_EQ(lineStore.current, store.current);
  EXPECT_EQ(lineStore.currentLineNo, store.currentLineNo);
  EXPECT_EQ(lineStore.cursorRow, store.cursorRow);
  EXPECT_EQ(lineStore.horizontalOffset, 2);
  EXPECT_EQ(lineStore.linkRow, store.linkRow);
  EXPECT_EQ(lineStore.linkColumn, store.linkColumn);
  EXPECT_EQ(lineStore.targetName, "Note");
  EXPECT_EQ(MemvVars::view.top, view.top);
  EXPECT_EQ(MemvVars::view.height, view.height);
  EXPECT_EQ(MemvVars::chapter.name, "Introduction        ");
  EXPECT_EQ(historyCount, count);
  Press(platform::kScanDown);  // the page goes on from where it was
  EXPECT_EQ(WindowOnScreen(), Window(lines, 3, 2));
  Quit();
}

// Every road to a note page other than entering it from a page: nothing
// is under the note, so its Esc goes back further, and no page's lines are
// left behind.
TEST_F(CommandLoop, ANoteReachedByGoingBackOrAtStartClosesOntoThePageBeforeIt) {
  const auto Note = [](const std::string& name) {
    ChapterEntry entry = Page(name, 'N');
    entry.frameTop = 8;
    entry.frameBottom = 14;
    entry.frameLeft = 20;
    entry.frameRight = 60;
    return WithLines(entry, {"Texte de la note"});
  };
  const Chapter note = Note("Note");
  const Chapter home = TextPage("Sommaire", {"Le sommaire"});
  Chapter aliasedHome(Page("Introduction"));
  aliasedHome.Tag("AL1", "Sommaire==Note").Text("Bienvenue").End();
  Chapter aliasedBack(Page("Deux"));
  aliasedBack.Tag("AL1", "Introduction==Note").Text("Page Deux").End();
  // Two aliases are needed here: the first makes the page left impossible to find, and the second
  // sends the home name, tried next, to the note.
  Chapter lostBack(Page("Deux"));
  lostBack.Tag("AL1", "Introduction==Nulle part").Tag("AL2", "Sommaire==Note").Text("x").End();
  const Chapter intro = TextPage("Introduction", {Link("Note") + " " + Link("Deux")});
  const struct {
    const char* what;
    std::vector<Chapter> chapters;
    // In the second case Enter opens the note and Esc closes it, Tab and Enter go to "Deux", and
    // the last Esc asks for "Introduction", which the alias of "Deux" turns into the note. In the
    // fourth the final blank answers the box about the lost page.
    std::string keys;  // up to the note
  } cases[] = {
      {"an Introduction that is a note page", {Note("Introduction"), home}, ""},
      // The note was entered from a page once, so that page is what a stale
      // save would bring back.
      {"back onto a note, through an alias of the page left",
       {intro, note, aliasedBack, home},
       "\r\x1B\t\r\x1B"},
      {"the home name sent to a note by an alias", {aliasedHome, note, home}, "\x1B"},
      // The box that reports the lost page is answered, then home is taken.
      {"home, through an alias, in place of a page left that is gone",
       {intro, note, lostBack, home},
       "\t\r\x1B "},
  };
  for (const auto& c : cases) {
    Read(c.chapters);
    Type(c.keys);
    EXPECT_EQ(MemvVars::chapter.kind, 'N') << c.what;
    EXPECT_EQ(Cells(*host_, 9, 21, 36), "Texte de la note") << c.what;
    // The alias that led to the note belonged to a page no longer open, so the home name now finds
    // the real home chapter, and the history has nothing left.
    Type("\x1B");
    EXPECT_EQ(FirstRow(), Framed("Le sommaire")) << c.what;
    EXPECT_EQ(historyCount, 0) << c.what;
    Quit();
    EXPECT_TRUE(host_->Ended()) << c.what;
    // Read after the viewer has ended and before TearDown, so memory still in use here was left
    // behind by the viewer itself.
    EXPECT_EQ(Virtual::HeapInUse(), 0u) << c.what;
    TearDown();
  }
}

// Going back from the home chapter opens it again: one that cannot be read
// as a text page is reported, then the quit dialog asks, each time.
TEST_F(CommandLoop, AHomeChapterThatCannotBeShownIsReportedThenTheQuitDialogAsks) {
  const struct {
    const char* what;
    char kind;
    bool introduction;
  } cases[] = {
      {"kind byte 00h", '\0', false},
      {"a note page", 'N', false},
      {"kind byte 00h, after an Introduction", '\0', true},
  };
  const std::string text = "Sommaire ne peut pas \x88tre affich\x82 comme page de texte<\xD9";
  // The name is not padded in this message. Its 55 characters run from column 40 - 27 = 13 to
  // column 67.
  const int left = 40 - static_cast<int>(text.size()) / 2;
  const int right = left + static_cast<int>(text.size()) - 1;
  for (const auto& c : cases) {
    std::vector<Chapter> chapters = {WithLines(Page("Sommaire", c.kind), {"Le sommaire"})};
    if (c.introduction) chapters.push_back(TextPage("Introduction", {"Bienvenue"}));
    auto& host = Read(chapters);
    if (c.introduction) {
      EXPECT_EQ(FirstRow(), Framed("Bienvenue")) << c.what;
      Type("\x1B");
    }
    // "n" refuses to quit, which has to bring the same report and dialog a second time; "o" then
    // ends the viewer.
    for (const char answer : {'n', 'o'}) {
      EXPECT_EQ(Cells(host, 12, left, right), Glyphs(text)) << c.what;
      EXPECT_EQ(host.Attribute(12, left), 0x7C) << c.what;
      Type(" ");
      EXPECT_EQ(Cells(host, 13, 24, 54), "     Voulez-vous quitter ?     ") << c.what;
      Type(std::string(1, answer));
      // With an "Introduction" a refusal goes back to that page, and another Esc is needed to try
      // home again. Without one there is no page to show, so the report follows at once.
      if (answer == 'n' && c.introduction) {
        EXPECT_EQ(WindowOnScreen(), Window({"Bienvenue"}, 1)) << c.what;
        Type("\x1B");
      }
    }
    EXPECT_TRUE(host.Ended()) << c.what;
    EXPECT_EQ(host.ExitCode(), 0) << c.what;
    EXPECT_EQ(Virtual::HeapInUse(), 0u) << c.what;
    TearDown();
  }
}

// A home script page that ends at once sends the viewer back home, to the
// script again: keys are still read in that chain, and Alt-X among them
// opens the quit dialog.
TEST_F(CommandLoop, AltXTypedWhileActionsFollowWithoutWaitingOpensTheQuitDialog) {
  constexpr std::uint64_t kLater = 2'000'000'000;  // a few turns of the chain
  Chapter script(Page("Sommaire", 'E'));
  script.Text("ECRAN").End();
  const std::uint16_t altX = platform::AltKeyWord('x');
  // The chain of actions does not stop to wait for input, so the keys are queued in the callback,
  // before the viewer starts. Sent after Read they would come too late, as Read returns when the
  // viewer waits.
  auto& host = Read({script}, {}, [&] {
    host_->Char('a', kLater);
    // The "a" lies in front of Alt-X, so the chain has to read past a key that means nothing to it
    // and still find the one behind it.
    host_->Key(altX, 0, 1);  // in the same pause as the key before it
  });
  ASSERT_FALSE(host.Ended());
  EXPECT_EQ(Cells(host, 13, 24, 54), "     Voulez-vous quitter ?     ");
  host.Char('n');  // the chain goes on
  // After the refusal the script runs round again. The second Alt-X comes some turns later and
  // shows that keys are still read then.
  host.Key(altX, 0, kLater);
  host.Run();
  EXPECT_EQ(Cells(host, 13, 24, 54), "     Voulez-vous quitter ?     ");
  Type("o");
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 0);
}

// One way to answer the quit dialog. The answer is a function on the host because some are keys
// and others are clicks at a place on the screen.
struct QuitCase {
  const char* what;
  std::function<void(platform::ScriptedHost&)> answer;
  bool quits;
};

TEST_F(CommandLoop, TheQuitDialogEndsOnlyOnO) {
  // Clicks give the column first, then the row. On row 14 the border is on column 20 and ten
  // blanks follow, so "[O]ui" starts on column 31 with its O on 32, and the N of "[N]on" is on 44.
  const QuitCase cases[] = {
      {"O", [](auto& h) { h.Char('O'); }, true},
      {"o", [](auto& h) { h.Char('o'); }, true},
      {"a click on O", [](auto& h) { h.Click(32, 14); }, true},
      {"N", [](auto& h) { h.Char('N'); }, false},
      {"n", [](auto& h) { h.Char('n'); }, false},
      {"Enter", [](auto& h) { h.Char('\r'); }, false},
      {"Esc", [](auto& h) { h.Char(0x1B); }, false},
      {"a click on N", [](auto& h) { h.Click(44, 14); }, false},
      {"a right click", [](auto& h) { h.Click(30, 13, 2); }, false},
      {"End, whose scan code is an O", [](auto& h) { h.Extended(platform::kScanEnd); }, false},
  };
  const auto lines = Numbered(25);
  for (const QuitCase& c : cases) {
    auto& host = Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
    Alt('x');
    // "Ligne 10" lies on the box's first row. Its left part has to stay visible, as the dialog
    // covers columns 20 to 60 and not the whole row.
    EXPECT_EQ(Cells(host, 12, 1, 19), Glyphs("\xB3"
                                             "Ligne 10" +
                                             std::string(10, ' ')))
        << c.what;
    EXPECT_EQ(Cells(host, 12, 20, 60), Glyphs("\xDA" + std::string(39, '\xC4') + "\xBF"));
    EXPECT_EQ(Cells(host, 13, 20, 60),
              Glyphs("\xB3   " + std::string("     Voulez-vous quitter ?     ") + "     \xB3"));
    EXPECT_EQ(Cells(host, 14, 20, 60), Glyphs("\xB3" + std::string(10, ' ') + "[O]ui       [N]on" +
                                              std::string(12, ' ') + "\xB3"));
    // The N is drawn brighter than the O. That fits the table above, where Enter refuses.
    EXPECT_EQ(host.Attribute(14, 44), 0x7F) << c.what;
    EXPECT_EQ(host.Attribute(14, 32), 0x70) << c.what;
    c.answer(host);
    host.Run();
    EXPECT_EQ(host.Ended(), c.quits) << c.what;
    if (c.quits) {
      EXPECT_EQ(host.ExitCode(), 0) << c.what;
      EXPECT_EQ(Cells(host, 13, 24, 54), "     Un instant S.V.P.....     ");
      EXPECT_EQ(Cells(host, 14, 24, 54), Glyphs(" Je fais le m\x82nage en m\x82moire. "));
    } else {
      EXPECT_EQ(WindowOnScreen(), Window(lines, 1)) << c.what;
      Quit();
      EXPECT_TRUE(host.Ended()) << c.what;
    }
    TearDown();
  }
}

TEST_F(CommandLoop, FunctionKeysAndSingleCharactersEnterTheChaptersNamedSo) {
  Read({TextPage("Introduction", {"Depart"}), TextPage("Aide/Help", {"Page d'aide"}),
        TextPage("F2", {"Page F2"}), TextPage("F10", {"Page F10"}), TextPage("1", {"Page 1"}),
        TextPage("\x82", {"Page e"}), TextPage("Sommaire", {"S"})});
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* shown;  // null: nothing happens
  };
  const Step steps[] = {
      {"F1", [this] { Press(platform::kScanF1); }, "Page d'aide"},
      {"F2", [this] { Press(platform::kScanF1 + 1); }, "Page F2"},
      {"F3", [this] { Press(platform::kScanF1 + 2); }, nullptr},
      {"F10", [this] { Press(platform::kScanF1 + 9); }, "Page F10"},
      {"1", [this] { Type("1"); }, "Page 1"},
      {"2", [this] { Type("2"); }, nullptr},
      {"\x82", [this] { Type("\x82"); }, "Page e"},
  };
  for (const Step& s : steps) {
    s.act();
    // No chapter was entered, so no Esc may follow: with an empty history it would go to the home
    // chapter, and the next steps would no longer start from "Introduction".
    if (s.shown == nullptr) {
      EXPECT_EQ(FirstRow(), Framed("Depart")) << s.what;
      continue;
    }
    EXPECT_EQ(FirstRow(), Framed(s.shown)) << s.what;
    Type("\x1B");
  }
  Quit();
}

TEST_F(CommandLoop, AMissingHelpChapterIsReportedAndThePageComesBack) {
  const auto lines = Numbered(21);
  Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
  Press(platform::kScanF1);
  const std::string text =
      "Aide/Help            n'est pas un chapitre d\x82"
      "fini<\xD9";
  // Gives the same columns as the box for a missing home chapter, 15 to 65, reckoned from the text
  // and not from the frame. A missing F1 chapter is reported, whereas a missing F3 chapter is
  // passed over.
  const int left = 40 - static_cast<int>(text.size()) / 2;
  EXPECT_EQ(Cells(*host_, 12, left, left + static_cast<int>(text.size()) - 1), Glyphs(text));
  Type(" ");
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  Quit();
}

TEST_F(CommandLoop, AScriptPageEndsAndTheViewerGoesBackToThePageLeft) {
  Chapter script(Page("Script", 'E'));
  script.Text("ECRAN").End();
  const std::vector<std::string> lines = {"Voir " + Link("Script")};
  Read({TextPage("Introduction", lines), script, TextPage("Sommaire", {"S"})});
  Type("\r");
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  EXPECT_EQ(MemvVars::chapter.name, "Introduction        ");
  // Entering the script put "Introduction" into the history, and coming back has to take it out
  // again.
  EXPECT_EQ(historyCount, 0);
  // In "Voir [Script]" the S is the 7th character, on column 8 behind the border. The link that
  // led to the script is selected again.
  EXPECT_EQ(host_->Attribute(kTop, 8), kSelectedAttr);
  Quit();
}

TEST_F(CommandLoop, APageOfAnUnknownKindIsLeftAtOnce) {
  const std::vector<std::string> lines = {"Voir " + Link("Bizarre")};
  // 'X' is a kind the viewer does not know. As a linked page it is left without a box, and the
  // history is empty again afterwards, as if the link had not been followed.
  Read({TextPage("Introduction", lines), WithLines(Page("Bizarre", 'X'), {"Page X"}),
        TextPage("Sommaire", {"S"})});
  Type("\r");
  EXPECT_EQ(FirstRow(), Framed(lines[0]));
  EXPECT_EQ(historyCount, 0);
  Quit();
}

TEST_F(CommandLoop, TheListsTheInformationBoxAndPrintingOpenFromTheirKeys) {
  ChapterEntry plain = Page("Introduction");
  plain.printable = 0;
  Chapter intro(plain);
  // The NOT tag names the chapter that "o" opens from the information box.
  intro.Tag("NOT", "Plus").Text(Link("Un")).End();
  const auto shown = Window({"[Un]"}, 1);
  Read({intro, TextPage("Un", {"Page Un"}), TextPage("Plus", {"Page Plus"}),
        TextPage("Sommaire", {"S"})});
  Press(platform::kScanCtrlPgUp);  // no page left yet: nothing
  Alt('p');                        // not printable: nothing
  EXPECT_EQ(WindowOnScreen(), shown);
  Alt('i');
  EXPECT_NE(WindowOnScreen(), shown);
  Type("o");  // the chapter of further information
  EXPECT_EQ(FirstRow(), Framed("Page Plus"));
  Type("\x1B");
  EXPECT_EQ(WindowOnScreen(), shown);
  Press(platform::kScanCtrlPgDn);
  EXPECT_NE(WindowOnScreen(), shown);
  Type("\x1B");
  EXPECT_EQ(WindowOnScreen(), shown);
  // Following the link puts a page into the history, so the list on Ctrl-PgUp, which did not open
  // at the start, now has something to show.
  Type("\r");
  EXPECT_EQ(FirstRow(), Framed("Page Un"));
  Press(platform::kScanCtrlPgUp);
  EXPECT_NE(WindowOnScreen(), Window({"Page Un"}, 1));
  Type("\x1B");
  EXPECT_EQ(WindowOnScreen(), Window({"Page Un"}, 1));
  Alt('p');  // printable: where to print is asked first
  // Two letters of the question are enough to show that it is open. Esc then has to drop the
  // printing and leave "Page Un" on the screen.
  EXPECT_EQ(host_->Character(14, 28), 'I');
  EXPECT_EQ(host_->Character(14, 45), 'D');
  Type("\x1B");
  EXPECT_EQ(FirstRow(), Framed("Page Un"));
  Quit();
}

// A script has the viewer enter a chapter only to come back, or to print it.
class ScriptTargets : public Reading {};

TEST_F(ScriptTargets, TheTargetIsEnteredUnseenAndBackClearsTheFlags) {
  struct Case {
    bool returnAfterLoad, printAfterLoad, screenOn;
    bool shown;
  };
  // Without screenOn the target has to stay unseen, both when it is entered to return and when it
  // is entered to print. The third case turns the screen on to show that this flag decides it.
  const Case cases[] = {
      {true, false, false, false},
      {false, true, false, false},
      {true, false, true, true},
  };
  for (const Case& c : cases) {
    MEMV::Action action = MEMV::Action::kNone;
    // Starts as true so that the check fails if the code on the host stops before it reaches Back.
    bool flagsAfterBack = true;
    std::string targetName, shown;
    const std::string printout = testing::TempDir() + "/target.txt";
    // The same path serves all rounds, and a file left from the printing round would make the
    // check on its existence wrong.
    std::filesystem::remove(printout);
    const std::vector<Chapter> chapters = {TextPage("Introduction", {"Depart"}),
                                           TextPage("Cible", {"Page cible"}),
                                           TextPage("Sommaire", {"S"})};
    // This code runs as the program on the host and makes the calls itself, without the command
    // loop. What it finds is kept in local variables and checked once the program has ended.
    auto& host = WithDocument(chapters, [&] {
      MemvVars::view = {};
      MemvVars::view.statusBar = true;
      Document::FindChapter("Introduction", false, lineStore.chapterRef);
      MEMV::EnterChapter();
      // Set after "Introduction" is open and before "Cible" is entered, so the flags act on the
      // target alone.
      MemvVars::returnAfterLoad = c.returnAfterLoad;
      MemvVars::printAfterLoad = c.printAfterLoad;
      MemvVars::screenOn = c.screenOn;
      MemvVars::printerDestination = printout;
      Document::FindChapter("Cible", false, lineStore.chapterRef);
      MEMV::EnterChapter();
      targetName = MemvVars::chapter.name.str();
      // No key has been sent. The action has to come from the flags, and kBack is expected for
      // printing as well as for returning.
      action = MEMV::ReadAction();
      // Read before Back, while the target is still the current chapter. Later the row would show
      // "Depart" in each case and prove nothing.
      shown = host_->Row(kTop);
      MEMV::Back();
      flagsAfterBack = MemvVars::returnAfterLoad || MemvVars::printAfterLoad;
    });
    EXPECT_TRUE(host.Ended());
    EXPECT_EQ(targetName, "Cible               ");
    EXPECT_EQ(action, MEMV::Action::kBack);
    EXPECT_EQ(shown, Framed(c.shown ? "Page cible" : "Depart"));
    EXPECT_FALSE(flagsAfterBack);
    EXPECT_EQ(host.Row(kTop), Framed("Depart"));
    EXPECT_EQ(std::filesystem::exists(printout), c.printAfterLoad);
    if (c.printAfterLoad) {
      std::ifstream in(printout, std::ios::binary);
      const std::string printed((std::istreambuf_iterator<char>(in)), {});
      EXPECT_NE(printed.find("Page cible"), std::string::npos);
    }
    TearDown();
  }
}

}  // namespace
}  // namespace reading
