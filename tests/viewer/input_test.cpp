// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The viewer's events: keys translated or dropped, clicks on links, on the window's edges and on
// the bar, Shift with a click or an arrow, the wheel's three lines a notch.
#include "viewer/input.h"

#include <gtest/gtest.h>

#include "document/memv_vars.h"
#include "reading_fixture.h"

namespace reading {
namespace {

using platform::ExtendedKeyWord;
using platform::KeyWordForCharacter;

// The window of the pages: rows 3..23, columns 2..79, inside a frame.
void SetUpWindow(int bottom = kBottom) {
  // Mouse state is cleared first so that nothing from an earlier run reaches this one.
  SOURIS::ResetMouse();
  MemvVars::view.top = kTop;
  MemvVars::view.bottom = static_cast<MemvVars::Cardinal>(bottom);
  MemvVars::view.left = kLeft;
  MemvVars::view.right = kRight;
  // Both end rows count: rows 3 to 23 make 21 lines. With bottom set to 25 the window has 23 lines
  // and covers the row of the bar.
  MemvVars::view.height = static_cast<MemvVars::Cardinal>(bottom - kTop + 1);
  MemvVars::view.width = kWidth;
  // The frame lies one row above and one column left of the text, at row 2, column 1.
  MemvVars::chapter.frameTop = kTop - 1;
  MemvVars::chapter.frameLeft = kLeft - 1;
  MemvVars::chapter.kind = 'T';
  MemvVars::chapter.linkOpen = '[';
  MemvVars::chapter.linkClose = ']';
}

class ViewerInput : public testimages::ReaderTest {};

TEST_F(ViewerInput, ReadCommandKeyTranslatesPairsAndDropsKeysTheViewerDoesNotUse) {
  struct Case {
    std::uint16_t word;
    std::int32_t key;  // 0: dropped
  };
  // Extended keys without a number of their own become 1000 plus the scan code: Up is 72, so 1072.
  // F1 to F10 run from 309 to 318. Plain characters keep their code from 33 to 166; the rows with
  // 32 and 167 test both limits. The last row must be a key that is kept, since the reading loop
  // ends with the last expected key and would not reach dropped ones after it.
  const Case cases[] = {
      {KeyWordForCharacter('\r'), 300},
      {KeyWordForCharacter('\t'), 304},
      {KeyWordForCharacter('\b'), 305},
      {ExtendedKeyWord(platform::kScanTab), 305},  // Shift-Tab
      {platform::AltKeyWord('p'), 303},
      {ExtendedKeyWord(platform::kScanF1), 309},
      {ExtendedKeyWord(platform::kScanF1 + 4), 313},
      {ExtendedKeyWord(platform::kScanF1 + 9), 318},
      {KeyWordForCharacter(0x1B), 27},
      {KeyWordForCharacter(0x01), 0},
      {KeyWordForCharacter('\n'), 0},
      {KeyWordForCharacter(' '), 0},
      {KeyWordForCharacter('!'), 33},
      {KeyWordForCharacter('1'), '1'},
      {KeyWordForCharacter(0xA6), 166},
      {KeyWordForCharacter(0xA7), 0},
      {KeyWordForCharacter(0xFF), 0},
      {ExtendedKeyWord(0), 0},
      {ExtendedKeyWord(platform::kScanUp), 1072},
      {ExtendedKeyWord(platform::kScanCtrlPgUp), 1132},
      {ExtendedKeyWord(platform::kScanF11), 1133},
      {platform::AltKeyWord('x'), 1045},
  };
  std::vector<std::int32_t> expected;
  for (const Case& c : cases) {
    // Dropped keys are left out here but still sent below. If one were returned after all, the two
    // lists would differ from that place on.
    if (c.key != 0) expected.push_back(c.key);
  }
  std::vector<std::int32_t> keys;
  auto& host = Run({}, [&] {
    SetUpWindow();
    // ReadCommandKey does not return for a dropped key but goes on to the next. A key wrongly
    // dropped would leave this loop short of one key, and Ended would be false.
    while (keys.size() < expected.size()) {
      std::int32_t key = 0;
      MEMV::ReadCommandKey(kTop, key);
      keys.push_back(key);
    }
  });
  for (const Case& c : cases)
    host.Key(c.word);
  host.Run();
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(keys, expected);
}

TEST_F(ViewerInput, AltF1SwitchesBlackAndWhiteWhileAKeyIsRead) {
  // Both start as the opposite of what is expected, so the checks fail if the lambda never runs to
  // its end.
  bool before = true, after = false;
  auto& host = Run({}, [&] {
    SetUpWindow();
    std::int32_t key = 0;
    before = MemvVars::monochrome;
    MEMV::ReadCommandKey(kTop, key);
    after = MemvVars::monochrome;
  });
  host.Extended(platform::kScanAltF1);
  // The letter gives ReadCommandKey a key to return with after the switch.
  host.Type("a");
  host.Run();
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

// With extended at 1, code is a scan code, such as 0x48 for Up; with 0 it is a character, such as
// 27 for Esc.
struct Pair {
  std::uint8_t extended, code;
  bool operator==(const Pair&) const = default;
};

// One click (or a key alone when buttons is 0), then the key 'z': a click
// that gives nothing leaves GetEvent to read the key.
struct ClickCase {
  const char* what;
  int column, row;
  std::uint16_t buttons;
  std::uint8_t shift;
  Pair pair;
  // True makes row 21 act as the prompt line of a list window; the clicks on its signs are tested
  // with it on.
  bool listMode = false;
  // A value of 25 lays the window's last row over the bar, to test which of the two takes the
  // click.
  int bottom = kBottom;
};

// The buttons are bits, so both together are 1 + 2 = 3.
constexpr std::uint16_t kLeftButton = 1, kRightButton = 2, kBoth = 3;
constexpr Pair kNothing = {0, 'z'};

TEST_F(ViewerInput, GetEventTurnsClicksIntoKeyPairs) {
  // Several rows fix which rule wins. A right click means Esc except on the window's first and
  // last rows, where it pages. Shift wins over the edge: Shift + right on the first row is not
  // PgUp. The edge wins over the bar: at column 13 of row 25 a left click is the bar's PgDn, but
  // Down once the window reaches that row.
  const ClickCase cases[] = {
      {"right click inside", 40, 10, kRightButton, 0, {0, 27}},
      {"right click outside", 1, 1, kRightButton, 0, {0, 27}},
      {"right click on the first row", 40, kTop, kRightButton, 0, {1, 0x49}},
      {"right click on the last row", 40, kBottom, kRightButton, 0, {1, 0x51}},
      {"left click on the first row", 40, kTop, kLeftButton, 0, {1, 0x48}},
      {"left click on the last row", 40, kBottom, kLeftButton, 0, {1, 0x50}},
      {"left click on the frame's last row", 1, kBottom, kLeftButton, 0, {1, 0x50}},
      {"both buttons on the last row", 40, kBottom, kBoth, 0, kNothing},
      {"left click inside, no link", 40, 10, kLeftButton, 0, kNothing},
      {"left click above the window", 40, 1, kLeftButton, 0, kNothing},
      {"Shift + left click", 40, 10, kLeftButton, platform::kLeftShift, {1, 0xFE}},
      {"Shift + right click", 40, kTop, kRightButton, platform::kRightShift, {1, 0xFF}},
      {"bar: PgDn", 13, 25, kLeftButton, 0, {1, 0x51}},
      {"bar: Aide", 73, 25, kLeftButton, 0, {1, 0x3B}},
      {"bar: Tab-", 38, 25, kLeftButton, 0, {1, 0x0F}},
      {"bar: the label Boutons", 26, 25, kLeftButton, 0, kNothing},
      {"bar: right click", 13, 25, kRightButton, 0, {0, 27}},
      {"window to row 25: left", 13, 25, kLeftButton, 0, {1, 0x50}, false, 25},
      {"window to row 25: right", 13, 25, kRightButton, 0, {1, 0x51}, false, 25},
      {"prompt: Esc", 35, 21, kLeftButton, 0, {0, 27}, true},
      {"prompt: PgUp", 40, 21, kLeftButton, 0, {1, 0x49}, true},
      {"prompt: Up", 42, 21, kLeftButton, 0, {1, 0x48}, true},
      {"prompt: Down", 44, 21, kLeftButton, 0, {1, 0x50}, true},
      {"prompt: PgDn", 46, 21, kLeftButton, 0, {1, 0x51}, true},
      {"prompt: Enter", 52, 21, kLeftButton, 0, {0, 13}, true},
      {"prompt: between the keys", 41, 21, kLeftButton, 0, kNothing, true},
      {"prompt: another row", 35, 20, kLeftButton, 0, kNothing, true},
      {"prompt: right click", 35, 21, kRightButton, 0, {0, 27}, true},
      {"no click: a key", 0, 0, 0, 0, kNothing},
  };
  for (const ClickCase& c : cases) {
    Pair got{};
    auto& host = Run({}, [&] {
      SetUpWindow(c.bottom);
      MemvVars::listMode = c.listMode;
      MEMV::GetEvent(got.extended, got.code);
    });
    if (c.buttons != 0) host.Click(c.column, c.row, c.buttons, c.shift);
    // The key is queued in every case. If the click gives a pair, GetEvent returns before reading
    // it; if not, the z comes back and the test does not hang.
    host.Type("z");
    host.Run();
    EXPECT_TRUE(host.Ended()) << c.what;
    EXPECT_EQ(got, c.pair) << c.what;
    // Called by hand to finish this run before the next case starts another. The test framework
    // calls it once more after the last case, so it has to bear being called twice.
    TearDown();
  }
}

TEST_F(ViewerInput, WithoutAMouseDriverOnlyKeysCount) {
  Pair got{};
  platform::ScriptedHost::Options options;
  options.mouse = false;
  auto& host = Run(options, [&] {
    SetUpWindow();
    MEMV::GetEvent(got.extended, got.code);
  });
  // The right click would give Esc if a mouse were present; here GetEvent must pass over it and
  // return Home.
  host.Click(40, 10, kRightButton);
  host.Extended(platform::kScanHome);
  host.Run();
  EXPECT_EQ(got, (Pair{1, platform::kScanHome}));
}

// Through the whole viewer: clicks on links, edges, the bar, and Shift.
class Clicks : public Reading {};

TEST_F(Clicks, AClickOnALinksTextOrOpeningMarkFollowsItButNotOnItsClosingMark) {
  const std::vector<std::string> lines = {"Haut", "Voir " + Link("Un") + " et " + Link("Deux"),
                                          "Bas"};
  Read({TextPage("Introduction", lines), TextPage("Un", {"Page Un"}),
        TextPage("Deux", {"Page Deux"}), TextPage("Sommaire", {"S"})});
  const int row = kTop + 1;
  // The text starts at column 2, so the opening mark of "Un" is at 7, its letters at 8 and 9 and
  // its closing mark at 10. "Deux" has its opening mark at 15 and its D at 16.
  ClickAt(10, row);  // the closing mark of "Un"
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  ClickAt(16, row);  // the "D" of "Deux": selected by tabbing, then followed
  EXPECT_EQ(host_->Row(kTop), Framed("Page Deux"));
  Type("\x1B");
  ClickAt(7, row);  // the opening mark of "Un"
  EXPECT_EQ(host_->Row(kTop), Framed("Page Un"));
  Type("\x1B");
  // Shifted three columns, "Deux" is clicked where it is shown.
  for (int i = 0; i < 3; ++i)
    host_->Extended(platform::kScanRight);
  // Three columns to the right moves the D from column 16 to 13.
  ClickAt(13, row);
  EXPECT_EQ(host_->Row(kTop), Framed("Page Deux"));
  Quit();
}

TEST_F(Clicks, TheWindowsEdgesScrollAndARightClickElsewhereGoesBack) {
  const auto lines = Numbered(60);
  auto& host = Read({TextPage("Introduction", lines), TextPage("Sommaire", {"Le sommaire"})});
  ClickAt(40, kBottom);  // Down
  EXPECT_EQ(WindowOnScreen(), Window(lines, 2));
  // Down from the top makes the line that scrolled in the current one: the window shows 2 to 22,
  // and the counter stands at 22.
  EXPECT_EQ(host.Row(kCounterRow), CounterRow(22, 60));
  ClickAt(40, kBottom, kRightButton);  // PgDn
  EXPECT_EQ(WindowOnScreen(), Window(lines, 23));
  ClickAt(40, kTop, kRightButton);  // PgUp
  EXPECT_EQ(WindowOnScreen(), Window(lines, 2));
  ClickAt(40, kTop);  // Up: the current line walks to the first row, then scrolls
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  ClickAt(13, 25);  // the bar's page-down arrow
  EXPECT_EQ(WindowOnScreen(), Window(lines, 22));
  ClickAt(7, 25);  // Fin
  EXPECT_EQ(WindowOnScreen(), Window(lines, 40));
  ClickAt(3, 25);  // Home
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  ClickAt(26, 25);  // "Boutons" gives nothing
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  ClickAt(40, 12, kRightButton);  // Esc: the history is empty, so home
  EXPECT_EQ(host.Row(kTop), Framed("Le sommaire"));
  Quit();
}

TEST_F(Clicks, ShiftWithAClickOrAnArrowEntersThePreviousOrNextChapter) {
  Chapter intro(Page("Introduction"));
  // PDT names the chapter entered as the previous one, SVT the one entered as the next.
  intro.Tag("PDT", "Avant").Tag("SVT", "Apres").Text("Milieu").End();
  Read({intro, TextPage("Avant", {"Page Avant"}), TextPage("Apres", {"Page Apres"}),
        TextPage("Sommaire", {"S"})});
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* shown;
  };
  // The second click is at row 1, outside the window: with Shift the button decides, not the
  // place. Left and right Shift are both used, since either has to count.
  const Step steps[] = {
      {"Shift + left click", [this] { ClickAt(40, 10, kLeftButton, platform::kLeftShift); },
       "Page Avant"},
      {"Shift + right click", [this] { ClickAt(5, 1, kRightButton, platform::kRightShift); },
       "Page Apres"},
      {"Shift + Up", [this] { Press(platform::kScanUp, platform::kLeftShift); }, "Page Avant"},
      {"Shift + Down", [this] { Press(platform::kScanDown, platform::kRightShift); }, "Page Apres"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(host_->Row(kTop), Framed(s.shown)) << s.what;
    // Esc returns to the first page, so each step starts from the same chapter.
    Type("\x1B");
    EXPECT_EQ(host_->Row(kTop), Framed("Milieu")) << s.what;
  }
  // "Apres" names no previous and no next chapter: nothing happens.
  Press(platform::kScanDown, platform::kLeftShift);
  for (const std::uint8_t scan : {platform::kScanUp, platform::kScanDown}) {
    Press(scan, platform::kLeftShift);
    EXPECT_EQ(host_->Row(kTop), Framed("Page Apres"));
  }
  // The click takes the same way as Shift + Up and must do nothing either when no previous chapter
  // is named.
  ClickAt(40, 10, kLeftButton, platform::kLeftShift);
  EXPECT_EQ(host_->Row(kTop), Framed("Page Apres"));
  Quit();
}

// Down from the top: the current line goes to the last row and the page
// scrolls a line, so one notch down (three Downs) shows lines 4.., the
// current line 24; Up walks back to the first row and scrolls.
TEST_F(Clicks, TheWheelScrollsThreeLinesANotchOnTextAndNotePages) {
  const auto lines = Numbered(60);
  const auto noteLines = Numbered(40, "Note ");
  Chapter intro(Page("Introduction"));
  // The next chapter is there for the Shift test below: were the turn taken for Shift + Down, this
  // page would open instead of the text scrolling.
  intro.Tag("SVT", "Apres");
  for (const std::string& line : lines)
    intro.Text(line);
  intro.Text(Link("Note")).End();
  auto& host = Read({intro, TextPage("Apres", {"Page Apres"}),
                     WithLines(Page("Note", 'N'), noteLines), TextPage("Sommaire", {"S"})});
  host.Wheel(40, 10, 1);
  host.Run();
  EXPECT_EQ(WindowOnScreen(), Window(lines, 4));
  EXPECT_EQ(host.Row(kCounterRow), CounterRow(24, 61));
  host.Wheel(40, 10, -1);
  host.Run();
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  EXPECT_EQ(host.Row(kCounterRow), CounterRow(1, 61));
  // With Shift held the wheel still scrolls: it is no Shift + Down.
  host.Wheel(5, 25, 2, platform::kLeftShift);
  host.Run();
  // Two notches are six Downs, which bring the first line from 1 to 7. The pointer was on row 25,
  // so the wheel works outside the window too.
  EXPECT_EQ(WindowOnScreen(), Window(lines, 7));
  // The link is on the last line, 61. End brings it on screen, Tab selects it and Enter follows
  // it.
  Press(platform::kScanEnd);
  Type("\t\r");  // the note page
  ASSERT_EQ(host.Row(kTop), Framed("Note 1"));
  host.Wheel(40, 10, 1);
  host.Run();
  EXPECT_EQ(WindowOnScreen(), Window(noteLines, 4));
  Type("\x1B");
  Quit();
}

// Nothing reads the wheel in a dialog or in the name box, and nothing of it
// acts once they are gone.
TEST_F(Clicks, TheWheelIsIgnoredInDialogs) {
  const auto lines = Numbered(60);
  auto& host = Read({TextPage("Introduction", lines), TextPage("Sommaire", {"S"})});
  Alt('x');
  host.Wheel(40, 13, 2);
  host.Char('n');
  host.Run();
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  Alt('p');
  Type("d");  // the file-name box, which reads keys alone
  host.Wheel(40, 19, 3);
  // Esc follows the three notches and closes the name box; the page below must not have moved.
  host.Char(kEsc);
  host.Run();
  EXPECT_EQ(WindowOnScreen(), Window(lines, 1));
  Quit();
  EXPECT_TRUE(host.Ended());
}

TEST_F(Clicks, AltF1DrawsThePageInBlackAndWhiteAndBack) {
  ChapterEntry entry = Page("Introduction");
  // Two different values let the check tell the top left edges of the frame from the bottom right
  // ones.
  entry.frameAttrTopLeft = 0x1A;
  entry.frameAttrBottomRight = 0x1C;
  auto& host =
      Read({WithLines(entry, {Link("Un") + " " + Link("Deux")}), TextPage("Sommaire", {"S"})});
  struct Look {
    std::uint8_t text, link, selected, frameTopLeft, frameBottomRight;
  };
  auto look = [&host] {
    // Column 3 is in "Un", the link selected at first, and column 8 is the D of "Deux". Row kTop +
    // 1 is below the single line of text and shows the plain text colour.
    return Look{host.Attribute(kTop + 1, 10), host.Attribute(kTop, 8), host.Attribute(kTop, 3),
                host.Attribute(2, 1), host.Attribute(24, 80)};
  };
  auto check = [](const Look& l, const Look& want, const char* what) {
    EXPECT_EQ(l.text, want.text) << what;
    EXPECT_EQ(l.link, want.link) << what;
    EXPECT_EQ(l.selected, want.selected) << what;
    EXPECT_EQ(l.frameTopLeft, want.frameTopLeft) << what;
    EXPECT_EQ(l.frameBottomRight, want.frameBottomRight) << what;
  };
  const Look colour = {kTextAttr, kLinkAttr, kSelectedAttr, 0x1A, 0x1C};
  check(look(), colour, "colour");
  Press(platform::kScanAltF1);
  check(look(), {0x07, 0x0F, 0x7F, 0x0F, 0x07}, "black and white");
  EXPECT_EQ(host.Attribute(25, 2), 0x70);
  // Tab moves the selection to "Deux", so the two link attributes change places.
  Type("\t");
  EXPECT_EQ(host.Attribute(kTop, 3), 0x0F);
  EXPECT_EQ(host.Attribute(kTop, 8), 0x7F);
  Press(platform::kScanAltF1);
  // Back in colour the selection is still on "Deux": switching redraws the page but does not reset
  // the selected link.
  EXPECT_EQ(host.Attribute(kTop, 3), kLinkAttr);
  EXPECT_EQ(host.Attribute(kTop, 8), kSelectedAttr);
  EXPECT_EQ(host.Attribute(kTop + 1, 10), kTextAttr);
  Quit();
}

}  // namespace
}  // namespace reading
