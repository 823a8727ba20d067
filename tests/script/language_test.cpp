// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Page scripts run by the whole viewer on the scripted host: a text page
// links to the script page, whose commands draw over it, wait, send the
// viewer on and show their errors in boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "script_fixture.h"

namespace reading {
namespace {

using MemvVars::lineStore;

// One script line and the detail its box must show. The heading and the echoed line are not
// stored, since the loop builds both from the line number and the line itself.
struct ErrorCase {
  std::string line;
  std::string detail;
};

TEST_F(Scripts, EachErrorShowsItsBoxesWithTheLineNumberAndTheScriptGoesOn) {
  // Literals holding \x82 before "es" or "cis" are split in two because a hex escape takes as many
  // hex digits as follow: "\x82es" would read as \x82e and then s. The lines cover a number past
  // its range (256, 501, a height of 26), a missing text, an unknown word, numbers that are
  // missing or unreadable, and a missing chapter name.
  const ErrorCase cases[] = {
      {"ECRIT 1 1 256 x",
       "Valeur(s) Hors-Limites autoris\x82"
       "es"},
      {"CADRE 5 5 0 10 1 2 3 1 1",
       "Valeur(s) Hors-Limites autoris\x82"
       "es"},
      {"TEMPO 501",
       "Valeur(s) Hors-Limites autoris\x82"
       "es"},
      {"SCROLL 5 5 26 20 1 0",
       "Valeur(s) Hors-Limites autoris\x82"
       "es"},
      {"ECRIT 3 4 5", "Nombre de Param\x8Atres incorrect"},
      {"ECRIT 3 4 5   ", "Nombre de Param\x8Atres incorrect"},
      {"inconnu.exe un deux", "Programme Externe non-trouv\x82 !"},
      {"CLS", "Erreur de syntaxe"},
      {"CLSX", "Erreur de syntaxe"},
      {"TEMPO -1", "Erreur de syntaxe"},
      {"ECRIT 1 1", "Erreur de syntaxe"},
      {"CADRE 1 2 3 4 5 6 7 8", "Erreur de syntaxe"},
      {"BOUTON",
       "Chapitre \x85 appeler non pr\x82"
       "cis\x82 !"},
      {"  IMPRIME   ",
       "Chapitre \x85 appeler non pr\x82"
       "cis\x82 !"},
  };
  for (const ErrorCase& c : cases) {
    // Eleven empty lines first: the error is on line 12.
    std::vector<std::string> script(11, "");
    script.push_back(c.line);
    // This line shows that the script goes on after the error. It writes to row 5, clear of the
    // boxes on rows 11 to 18, so it can be checked whatever the boxes leave behind.
    script.push_back("ECRIT 5 2 30 suite");
    script.push_back("PAUSE");
    Follow(script);
    EXPECT_EQ(Rows(11, 18), ErrorBoxes(SyntaxHeading(12), c.detail, c.line)) << c.line;
    // The first key closes the error box and lets the script run to PAUSE; the second, below, ends
    // the pause. A script that stopped at the error would already be back on the introduction
    // here, with no "suite" on row 5.
    Type(" ");
    EXPECT_EQ(host_->Row(5), PageRow("suite")) << c.line;
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
    // Puts the fixture back before the next case starts another viewer. GoogleTest calls TearDown
    // again after the body, so it must bear being called twice in a row.
    TearDown();
  }
}

TEST_F(Scripts, TheErrorBoxShowsTheLineAsWrittenCutTo58Characters) {
  // The prefix has 14 characters, so the line has 74 and the box keeps the prefix and 44 of the 60
  // z's. The 999 is past the range and raises the error, and the lower-case keyword must come back
  // unchanged.
  const std::string line = "ecrit 1 1 999 " + std::string(60, 'z');
  Follow({line});
  // 8 blanks, the border and its blank, 58 characters of the line and 10 blanks make 78 columns,
  // the width between the page's side borders.
  EXPECT_EQ(host_->Row(17),
            PageRow(std::string(8, ' ') + "\xB3 " + line.substr(0, 58) + std::string(10, ' ')));
  Type(" ");
  Quit();
}

// A screen of the page, with rows replaced.
std::vector<std::string> PageWith(const std::vector<std::pair<int, std::string>>& changes) {
  // Starts from the introduction as it stands on screen, since a script draws over the page it was
  // entered from. Rows not named in the changes keep that text, so a command that draws outside
  // its place fails the comparison too.
  std::vector<std::string> rows = Window(kIntroLines, 1);
  // The row numbers are screen rows and the vector starts at kTop, so a row below kTop or past the
  // window would index out of bounds.
  for (const auto& [row, text] : changes)
    rows[static_cast<std::size_t>(row - kTop)] = text;
  return rows;
}

// A script and the rows it changes; an empty list of rows means the script must leave the page as
// it was.
struct DrawCase {
  const char* what;
  std::vector<std::string> script;
  std::vector<std::pair<int, std::string>> rows;  // window rows that change
};

TEST_F(Scripts, CommandsDrawOverThePage) {
  const std::string z80(80, 'z');
  // Positions count from 1 and include the page's border: ECRIT 5 10 puts its text after the
  // border and 8 blanks, on column 10. CADRE and SCROLL take row, column, height and width first.
  // SCROLL 5 5 3 20 2 0 works on rows 5 to 7, so "bbbb" on row 7 moves up two rows to row 5; with
  // a direction other than 0, "aaaa" moves from row 5 to row 7.
  const DrawCase cases[] = {
      {"ECRIT keeps the case and expands runs",
       {"ecrit 5 10 30 Bonjour \xFF\x03!Monde"},
       {{5, Glyphs("\xB3" + std::string(8, ' ') + "Bonjour !!!Monde") + std::string(54, ' ') +
                Glyphs("\xB3")}}},
      {"ECRIT cuts its text to 80 characters",
       {"ECRIT 6 1 7 " + std::string(100, 'z')},
       {{6, z80}}},
      {"ECRIT takes what follows its numbers after the blanks",
       {"ECRIT 7 1 7    deux  mots"},
       {{7, "deux  mots" + std::string(69, ' ') + Glyphs("\xB3")}}},
      {"CLS 300 does nothing", {"CLS 300"}, {}},
      {"an empty line does nothing", {"", "   "}, {}},
      {"CADRE draws a frame",
       {"CADRE 5 5 3 10 31 30 29 1 0"},
       {{5, PageRow("   \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF")},
        {6, PageRow("   \xB3        \xB3")},
        {7, PageRow("   \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9")}}},
      {"CADRE of an unknown style draws blanks, any shadow",
       {"ECRIT 5 5 7 xxxxxxxxxx", "CADRE 5 5 2 10 7 7 7 99 65535"},
       {{5, PageRow("   " + std::string(10, ' '))}, {6, PageRow("   " + std::string(10, ' '))}}},
      {"CADRE that would leave the screen draws nothing", {"CADRE 25 80 25 80 1 2 3 1 1"}, {}},
      {"SCROLL with lines as many as the height blanks the window",
       {"ECRIT 5 5 7 aaaa", "ECRIT 14 5 7 bbbb", "SCROLL 5 5 10 20 10 0"},
       {{5, PageRow("   " + std::string(20, ' '))}, {14, PageRow("   " + std::string(20, ' '))}}},
      {"SCROLL up",
       {"ECRIT 5 5 7 aaaa", "ECRIT 7 5 7 bbbb", "SCROLL 5 5 3 20 2 0"},
       {{5, PageRow("   bbbb")}}},
      {"SCROLL down with any direction but 0",
       {"ECRIT 5 5 7 aaaa", "SCROLL 5 5 3 20 2 65535"},
       {{7, PageRow("   aaaa")}}},
      {"SCROLL of an empty window does nothing",
       {"ECRIT 5 5 7 aaaa", "SCROLL 5 5 0 0 1 0"},
       {{5, PageRow("   aaaa")}}},
  };
  for (const DrawCase& c : cases) {
    std::vector<std::string> script = c.script;
    // PAUSE holds the drawing on screen for the comparison; without it the script would end and
    // the introduction would be drawn again.
    script.push_back("PAUSE");
    Follow(script);
    EXPECT_EQ(WindowOnScreen(), PageWith(c.rows)) << c.what;
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
    TearDown();
  }
}

TEST_F(Scripts, ClsAndWritingAtTheLastCell) {
  // 31 is 0x1F and 15 is 0x0F, the attributes checked below. Cell 25,80 is the last on the screen,
  // so of "Ab" the A fits and the b is dropped: it neither wraps nor scrolls the rows above.
  Follow({"CLS 31", "ECRIT 25 80 15 Ab", "PAUSE"});
  for (int r = 1; r <= 24; ++r)
    EXPECT_EQ(host_->Row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(host_->Row(25), std::string(79, ' ') + "A");
  EXPECT_EQ(host_->Attribute(1, 1), 0x1F);
  EXPECT_EQ(host_->Attribute(24, 80), 0x1F);
  EXPECT_EQ(host_->Attribute(25, 80), 0x0F);
  Type(" ");
  Quit();
}

TEST_F(Scripts, TempoWaitsItsTicksAndBreakOnEndsTheScriptAfterIt) {
  Follow({"TEMPO 500", "PAUSE"});
  // The scripted host keeps its own clock, so the length of the wait is read from that clock. The
  // key typed next is for PAUSE.
  EXPECT_GE(host_->NowNs(), platform::timer::TickStartNs(500));
  Type(" ");
  Quit();
  TearDown();

  // A key typed during the wait: the line after it is not run.
  Read({TextPage("Introduction", kIntroLines),
        ScriptPage({"BREAK ONWARD", "TEMPO 100", "ECRIT 5 2 7 jamais", "PAUSE"}),
        TextPage("Sommaire", {"S"})});
  host_->Char('\r');
  // The key is due two seconds on, so that TEMPO has begun when it arrives. Were it ready at once,
  // it would not show that a key during the wait ends the script.
  host_->Char('x', 2'000'000'000);
  host_->Run();
  ExpectBackOnTheIntroduction();
  Quit();
  TearDown();

  // BREAK OFF: the same key does not end it.
  Read({TextPage("Introduction", kIntroLines),
        ScriptPage({"BREAK ON", "BREAK OFF", "TEMPO 100", "ECRIT 5 2 7 ici", "PAUSE"}),
        TextPage("Sommaire", {"S"})});
  host_->Char('\r');
  host_->Char('x', 2'000'000'000);
  host_->Run();
  // "ici" still on the screen shows two things: the line after TEMPO was run, and the key typed
  // during TEMPO did not also end the later PAUSE.
  EXPECT_EQ(host_->Row(5), PageRow("ici"));
  Type(" ");
  Quit();
}

// Alt-X in any wait of a script (TEMPO, PAUSE, the wait of an error box)
// ends the script at once; the quit dialog asks over the page the script
// was entered from, and N stays there.
TEST_F(Scripts, AltXInAScriptsWaitEndsItAndTheQuitDialogAsks) {
  const std::uint16_t altX = platform::AltKeyWord('x');
  // "CLS x" stands for the error box: x is no number, so the line raises an error and the box
  // waits for a key.
  for (const std::string wait : {"TEMPO 500", "PAUSE", "CLS x"}) {
    Read({TextPage("Introduction", kIntroLines),
          ScriptPage({"ECRIT 4 2 7 avant", wait, "ECRIT 5 2 7 jamais", "PAUSE"}),
          TextPage("Sommaire", {"S"})});
    host_->Char('\r');
    host_->Key(altX, 0, 1'000'000'000);  // a second into the wait
    host_->Run();
    // TEMPO 500 would carry the clock past tick 100 if the wait were served to its end, so an
    // earlier time shows that Alt-X cut it short.
    EXPECT_LT(host_->NowNs(), platform::timer::TickStartNs(100)) << wait << ": waited on";
    EXPECT_EQ(Cells(*host_, 13, 24, 54), "     Voulez-vous quitter ?     ") << wait;
    // Chapter names are padded with blanks to 20 characters. The introduction is already the
    // current chapter while the dialog is open, so answering N has no script left to return to.
    EXPECT_EQ(MemvVars::chapter.name, "Introduction        ") << wait;
    Type("n");
    ExpectBackOnTheIntroduction();
    EXPECT_EQ(host_->Row(5), Framed("")) << wait << ": the script went on";
    Quit();
    EXPECT_TRUE(host_->Ended()) << wait;
    TearDown();
  }
}

TEST_F(Scripts, SourisShowsOrHidesThePointer) {
  struct Case {
    std::string line;
    bool mouse, shown;
  };
  // ONE counts as ON, and the bare keyword hides the pointer as OFF does. In the last case the
  // host has no mouse, so ON has nothing to show.
  const Case cases[] = {
      {"SOURIS ONE", true, true},
      {"SOURIS OFF", true, false},
      {"souris", true, false},
      {"SOURIS ON", false, false},
  };
  for (const Case& c : cases) {
    bool shown = false;
    platform::ScriptedHost::Options options;
    options.mouse = c.mouse;
    // The state is copied in the callback and judged after RunAlone has returned.
    RunAlone({c.line}, options, [&] { shown = SOURIS::PointerShown; });
    EXPECT_EQ(shown, c.shown) << c.line;
    if (c.shown) {
      EXPECT_EQ(platform::pc().mouse.x, 80);
    }
    TearDown();
  }
}

TEST_F(Scripts, EcranAndDestprnSetTheViewerState) {
  // The blanks before the file name are dropped and the name is stored in capitals, with its
  // backslash kept.
  Follow({"ECRAN ON", "DESTPRN   archives\\rapport.txt", "PAUSE"});
  EXPECT_TRUE(MemvVars::screenOn);
  EXPECT_EQ(MemvVars::printerDestination, "ARCHIVES\\RAPPORT.TXT");
  Type(" ");
  Quit();
  TearDown();
  // A file name is kept whole: cut, it would name another file.
  Follow({"ECRAN ON", "ECRAN", "DESTPRN " + std::string(200, 'd'), "PAUSE"});
  EXPECT_FALSE(MemvVars::screenOn);
  EXPECT_EQ(MemvVars::printerDestination, std::string(200, 'D'));
  Type(" ");
  Quit();
}

// A command on line L sends the viewer on; back on the script page, the
// script goes on at line L + 1, line 1 included.
TEST_F(Scripts, BoutonEntersTheChapterAndBackResumesOnTheNextLine) {
  struct Case {
    int commandLine;
  };
  for (const Case c : {Case{1}, Case{5}}) {
    std::vector<std::string> script(static_cast<std::size_t>(c.commandLine - 1),
                                    "ECRIT 10 10 30 avant");
    script.push_back("BOUTON Cible");
    script.push_back("ECRIT 11 10 30 apres");
    script.push_back("PAUSE");
    Follow(script);
    EXPECT_EQ(MemvVars::chapter.name, "Cible               ") << c.commandLine;
    EXPECT_EQ(FirstRow(), Framed("Page cible"));
    // Esc leaves the target chapter, and the script goes on at once from the line after BOUTON
    // until it meets PAUSE.
    Type("\x1B");
    EXPECT_EQ(MemvVars::chapter.name, "Script              ") << c.commandLine;
    EXPECT_EQ(host_->Row(10), Framed("")) << c.commandLine;  // lines before it are not run again
    EXPECT_EQ(host_->Row(11), PageRow(std::string(8, ' ') + "apres")) << c.commandLine;
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
    TearDown();
  }
}

// A note page a script opens, closed with Esc: the script page under it is
// never drawn (its lines, its counter, its title), so the screen stays as
// the note left it and the script goes on over it.
TEST_F(Scripts, ANoteClosedOverTheScriptDrawsNothingOfTheScript) {
  ChapterEntry note;
  note.name = "Note";
  note.kind = 'N';
  // Columns 21 to 60 are 40 wide, borders included, which leaves 38 for the text, the width
  // noteRow fills.
  note.frameTop = 8, note.frameBottom = 12, note.frameLeft = 21, note.frameRight = 60;
  // The script page has a counter and a title of its own, never shown.
  ChapterEntry script = Page("Script", 'E');
  script.titleRow = 1, script.titleCol = 2, script.titleAttr = 0x70;
  Chapter scriptPage(script);
  scriptPage.Tag("TIT", "Titre du script");
  for (const char* line : {"ECRIT 5 10 30 avant", "BOUTON Note", "ECRIT 6 10 30 apres", "PAUSE"})
    scriptPage.Text(line);
  scriptPage.End();
  Read({TextPage("Introduction", kIntroLines), scriptPage, WithLines(note, {"Petite note"}),
        TextPage("Sommaire", {"S"})});
  Type("\r");
  EXPECT_EQ(MemvVars::chapter.name, "Note                ");
  Type("\x1B");
  EXPECT_EQ(MemvVars::chapter.name, "Script              ");
  // The note's frame, columns 21..60, inside the introduction's.
  auto noteRow = [](char left, std::string_view inside, char right) {
    // With no text, the left character decides the filling: a side border gives a blank row, a
    // corner gives a horizontal line. The 19 blanks before it fill columns 2 to 20, so the left
    // border falls on column 21.
    std::string row =
        inside.empty() ? std::string(38, left == '\xB3' ? ' ' : '\xC4') : std::string(inside);
    row.resize(38, ' ');
    return PageRow(std::string(19, ' ') + left + row + right);
  };
  // The counter and the frame are the introduction's. "avant" was written before the note opened
  // and "apres" after it closed, and the note's frame still stands on rows 8 to 12.
  std::vector<std::string> expected = {
      CounterRow(1, 1),
      Glyphs("\xDA" + std::string(78, '\xC4') + "\xBF"),
      Framed("Voir [Script]"),
      Framed(""),
      PageRow(std::string(8, ' ') + "avant"),
      PageRow(std::string(8, ' ') + "apres"),
      Framed(""),
      noteRow('\xDA', "", '\xBF'),
      noteRow('\xB3', "Petite note", '\xB3'),
      noteRow('\xB3', "", '\xB3'),
      noteRow('\xB3', "", '\xB3'),
      noteRow('\xC0', "", '\xD9'),
  };
  for (int r = 13; r <= kBottom; ++r)
    expected.push_back(Framed(""));
  expected.push_back(Glyphs("\xC0" + std::string(78, '\xC4') + "\xD9"));
  expected.push_back(
      " Home│Fin│▲│▼│↑│↓│←│→█ Boutons│Tab+│Tab-│<─┘│Esc│^PgDn█ Sommaire│^Home█ Aide F1 ");
  const std::vector<std::string> screen = host_->Screen();
  // An assertion that stops here, since the loop below indexes both vectors with the same number.
  ASSERT_EQ(screen.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r)
    EXPECT_EQ(screen[r], expected[r]) << "row " << r + 1;
  EXPECT_EQ(host_->Attribute(6, 10), 0x1E);
  EXPECT_EQ(host_->Attribute(9, 22), 0x1E);
  Type(" ");
  ExpectBackOnTheIntroduction();
  Quit();
}

TEST_F(Scripts, ACommandOnTheLastLineLeavesNothingToResume) {
  Follow({"BOUTON Cible"});
  EXPECT_EQ(FirstRow(), Framed("Page cible"));
  // One Esc passes from the target straight to the introduction: with no line left to run, the
  // script page is not kept in the history, whose count is back to 0.
  Type("\x1B");
  ExpectBackOnTheIntroduction();
  EXPECT_EQ(MemvVars::historyCount, 0);
  Quit();
}

TEST_F(Scripts, ChapterNamesAreTakenAsWrittenAfterTheKeyword) {
  struct Case {
    std::string line;
    bool found;
  };
  // The keyword may be indented, in lower case or joined to the name, but the name must match in
  // case. The run \xFF\x01C expands to a single C, so names are compared after expansion; its
  // literal is split because C is a hex digit and would join the escape.
  const Case cases[] = {
      {"BOUTON Cible", true},
      {"   bouton    Cible", true},
      {"BOUTONCible", true},
      {"BOUTON \xFF\x01"
       "Cible",
       true},
      {"BOUTON cible", false},
  };
  for (const Case& c : cases) {
    Follow({c.line, "PAUSE"});
    if (c.found) {
      EXPECT_EQ(FirstRow(), Framed("Page cible")) << c.line;
      Type("\x1B");
    } else {
      EXPECT_NE(host_->Row(12).find("n'est pas un chapitre d"), std::string::npos) << c.line;
      // A chapter that is not found costs one more key than PAUSE alone, where a found one costs
      // the Esc that leaves it. Both paths then need the same last key for PAUSE.
      Type(" ");  // the lookup's box; the script goes on to its pause
    }
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
    TearDown();
  }
}

TEST_F(Scripts, ChargeEntersTheChapterUnseenAndComesBack) {
  Follow({"CHARGE Cible", "ECRIT 11 10 30 apres", "PAUSE"});
  EXPECT_EQ(MemvVars::chapter.name, "Script              ");
  EXPECT_EQ(FirstRow(), Framed(kIntroLines[0]));  // not drawn without ECRAN ON
  EXPECT_EQ(host_->Row(11), PageRow(std::string(8, ' ') + "apres"));
  // The count is 0 on the introduction, so 1 is the introduction waiting under the script; the
  // visit to the loaded chapter has left no entry.
  EXPECT_EQ(MemvVars::historyCount, 1);
  Type(" ");
  ExpectBackOnTheIntroduction();
  Quit();
}

std::string Upper(std::string s) {
  // Changes a to z and leaves other bytes alone, whatever the locale: b, 98, becomes B, 66.
  for (char& c : s)
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return s;
}

TEST_F(Scripts, ImprimePrintsTheChapterToTheDestinationDrawnOnlyAfterEcranOn) {
  for (const bool screen : {false, true}) {
    const std::string destination =
        testing::TempDir() + "/imprime-" + std::to_string(screen) + ".txt";
    // DESTPRN stores the name in capitals, so the file to look for is the host name of the
    // capitalised destination, not the path as written in the script.
    const std::string file = platform::dos::HostName(Upper(destination));
    // A file left by an earlier run would make the check pass even if nothing was printed now.
    std::filesystem::remove(file);
    Follow({screen ? "ECRAN ON" : "ECRAN OFF", "DESTPRN " + destination, "IMPRIME Cible",
            "ECRIT 11 10 30 apres", "PAUSE"});
    EXPECT_EQ(MemvVars::chapter.name, "Script              ");
    EXPECT_EQ(FirstRow(), Framed(screen ? "Page cible" : kIntroLines[0])) << screen;
    EXPECT_EQ(host_->Row(11), PageRow(std::string(8, ' ') + "apres"));
    std::ifstream in(file, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(printed.find("Page cible"), std::string::npos) << screen;
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
    TearDown();
    std::filesystem::remove(file);
  }
}

TEST_F(Scripts, APrintThatFailsDoesNotResumeTheScript) {
  Follow(
      {"DESTPRN /nonexistent-directory/x.txt", "IMPRIME Cible", "ECRIT 11 10 30 apres", "PAUSE"});
  EXPECT_NE(host_->Row(12).find("Imprimante non pr"), std::string::npos) << host_->Row(12);
  // This key closes the box, and the introduction is back without a second key for PAUSE, so the
  // lines after IMPRIME were not run.
  Type(" ");
  ExpectBackOnTheIntroduction();
  EXPECT_FALSE(MemvVars::printAborted);
  Quit();
}

TEST_F(Scripts, APrintTheUserCancelledElsewhereDoesNotStopAScript) {
  // The pages are read without entering the script, because the print has to be asked for and
  // cancelled on the introduction first.
  Read({TextPage("Introduction", kIntroLines), ScriptPage({"ECRIT 11 10 30 ici", "PAUSE"}),
        TextPage("Sommaire", {"S"})});
  Alt('p');      // the introduction is printable: where to is asked
  Type("\x1B");  // and cancelled
  Type("\r");
  EXPECT_EQ(host_->Row(11), PageRow(std::string(8, ' ') + "ici"));
  Type(" ");
  Quit();
}

TEST_F(Scripts, OnlyBlankLinesEndTheScriptAtOnce) {
  // No key is typed before the check: blank lines give the script nothing to wait for.
  Follow({"", "  ", ""});
  ExpectBackOnTheIntroduction();
  Quit();
}

TEST_F(Scripts, TheFinalLineIsNeverRun) {
  // Without an end line the last text line is the final one.
  ChapterEntry entry;
  entry.name = "Script";
  entry.kind = 'E';
  Chapter script(entry);
  // The length is given because a string built from the literal alone would stop at its first NUL.
  // 18, 6 and 21 make 45, which leaves out the NUL after "jamais".
  script.Raw(std::string("ECRIT 11 10 30 un\0PAUSE\0ECRIT 12 10 30 jamais\0", 45), false);
  Read({TextPage("Introduction", kIntroLines), script, TextPage("Sommaire", {"S"})});
  Type("\r");
  EXPECT_EQ(host_->Row(11), PageRow(std::string(8, ' ') + "un"));
  Type(" ");
  ExpectBackOnTheIntroduction();
  Quit();
}

// The line store holds up to 264 characters a line; the line buffer 255.
TEST_F(Scripts, ALineLongerThanTheBufferIsCut) {
  // 13 characters of command, 230 blanks and 12 x's make exactly 255, so the x's just fit in the
  // buffer and the 9 y's, up to 264, are what is cut.
  const std::string line =
      "ECRIT 20 1 7 " + std::string(230, ' ') + std::string(12, 'x') + std::string(9, 'y');
  ASSERT_EQ(line.size(), 264u);
  std::string row20;
  RunAlone(
      {"ECRIT 1 1 7 remplacee"}, {}, [&] { row20 = host_->Row(20); },
      [&] {
        // The first line becomes the long one.
        MemvVars::LineNode* node =
            Virtual::AllocateNode(Virtual::NodeSize(line.size() + 1), line.size() + 1);
        ASSERT_NE(node, nullptr);
        std::copy(line.begin(), line.end(), node->text());
        node->text()[line.size()] = '\0';
        MemvVars::LineNode* old = lineStore.first;
        // The new node takes the old one's place at the head of the list. The line after this one
        // follows next without a check, so the list must hold a second node.
        node->next = old->next;
        node->next->previous = node;
        // These three pointers must leave the old node before it is freed below, or the viewer
        // would read released memory.
        lineStore.first = lineStore.current = lineStore.topNode = node;
        Virtual::FreeNode(old);
      });
  // ECRIT skips the 230 blanks before its text, so the x's start at column 1 and the rest of the
  // 80 columns is blank.
  EXPECT_EQ(row20, std::string(12, 'x') + std::string(68, ' '));
}

// The home chapter's script sends the viewer back to it at once, for ever:
// Alt-X still leaves it.
TEST_F(Scripts, AScriptThatSendsTheViewerBackToItselfCanBeLeftWithAltX) {
  for (const std::string line : {"BOUTON Sommaire", "CHARGE Sommaire"}) {
    ChapterEntry entry;
    entry.name = "Sommaire";
    entry.kind = 'E';
    // The script starts as the viewer opens its home chapter and never waits for input, so the key
    // has to be queued by the callback, before the run; typed after Read returned, it would come
    // too late.
    auto& host = Read({WithLines(entry, {line})}, {},
                      [&] { host_->Key(platform::AltKeyWord('x'), 0, 2'000'000'000); });
    ASSERT_FALSE(host.Ended());
    EXPECT_EQ(Cells(host, 13, 24, 54), "     Voulez-vous quitter ?     ") << line;
    // "o" accepts the quit dialog and ends the viewer, where "n" would return to the page and
    // start the loop again.
    Type("o");
    EXPECT_TRUE(host.Ended());
    TearDown();
  }
}

}  // namespace
}  // namespace reading
