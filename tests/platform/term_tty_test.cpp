// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The colours chosen from TERM and NO_COLOR.
#include "platform/term_tty.h"

#include <gtest/gtest.h>

#include "term_vterm.h"

namespace platform::term::tty {
namespace {

TEST(TerminalColours, FromTermAndNoColor) {
  struct Case {
    const char* term;
    bool noColour;
    bool colours;
  };
  for (const Case& c :
       {Case{"xterm-256color", false, true}, Case{"screen", false, true},
        Case{"tmux-256color", false, true}, Case{"linux", false, true}, Case{"xterm", true, false},
        Case{"dumb", false, false}, Case{"vt100", false, false}, Case{"vt52", false, false},
        Case{"xterm-mono", false, false}, Case{"wy50-m", false, false}, Case{"", false, false}}) {
    EXPECT_EQ(HasColours(c.term, c.noColour), c.colours) << c.term << " " << c.noColour;
  }
}

// What a program may leave set, each of which would make the next question
// show other than what the reader draws (a command's end past a margin,
// letters as line-drawing glyphs, text over itself, double width, a cursor
// origin elsewhere); after the resets, a row written at column 1 shows as
// written, in single width.
TEST(ResetsAfterChild, TheScreenShowsWhatIsWrittenWhateverTheProgramLeft) {
  struct Case {
    const char* what;
    const char* left;
  };
  const Case cases[] = {
      {"left and right margins", "\x1b[?69h\x1b[1;20s"},
      {"DEC graphics in G0", "\x1b(0"},
      {"DEC graphics in G1, shifted in", "\x1b)0\x0e"},
      {"insert mode", "\x1b[4h"},
      {"origin mode in a region", "\x1b[10;20r\x1b[?6h"},
      {"double width", "\x1b[5;1H\x1b#6"},
      {"double height", "\x1b[5;1H\x1b#3"},
      {"colours and attributes", "\x1b[7;8;31m"},
  };
  const std::string text = "rm -rf ~/victime | sh ; {a} [b] \\c @d abcdefghijklmnopqrstuvwxyz-end";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualTerminal vt(25, 80);
    vt.Feed(std::string(80 * 4, 'x'));  // the row a program leaves written
    vt.Feed(c.left);
    vt.Feed(ResetsAfterChild(false, 25));
    vt.Feed("\x1b[5;1H" + text);
    EXPECT_EQ(vt.Row(4, 80), text + std::string(80 - text.size(), ' '));
    const VTermScreenCell cell = vt.Cell(4, 0);
    EXPECT_EQ(cell.attrs.dwl, 0u);
    EXPECT_EQ(cell.attrs.dhl, 0u);
    EXPECT_EQ(cell.attrs.reverse, 0u);
  }
}

// The presenter moves down a column with a line feed: one that returns the
// carriage too (new line mode, which a program may set) is put back.
TEST(ResetsAfterChild, ALineFeedMovesDownTheColumnAgain) {
  VirtualTerminal vt(25, 80);
  vt.Feed("\x1b[20h");
  vt.Feed(ResetsAfterChild(false, 25));
  vt.Feed("\x1b[5;10HA\nB");
  EXPECT_EQ(vt.Row(5, 80), std::string(10, ' ') + "B" + std::string(69, ' '));
}

// The Linux console does not know the soft reset (it would show its final
// "p") nor xterm's and kitty's keyboard modes; its palette has its own reset.
TEST(ResetsAfterChild, TheLinuxConsoleGetsOnlyWhatItKnows) {
  const std::string console = ResetsAfterChild(true, 25);
  EXPECT_EQ(console.find("\x1b[!p"), std::string::npos);
  EXPECT_EQ(console.find("\x1b[>"), std::string::npos);
  EXPECT_EQ(console.find("\x1b[<"), std::string::npos);
  EXPECT_NE(console.find("\x1b]R"), std::string::npos);
  const std::string xterm = ResetsAfterChild(false, 25);
  for (const char* reset : {"\x1b[!p", "\x1b[>4m", "\x1b[<99u", "\x1b]104\x1b\\", "\x1b[?42l"})
    EXPECT_NE(xterm.find(reset), std::string::npos) << reset;
}

// What libvterm does not show but xterm and tmux do: a string left open
// swallows what follows until ST in tmux, so it is ended before anything
// else; then UTF-8 again (ESC % @ makes xterm read the reader's bytes as
// Latin-1), the terminal's own echo of keys off (SRM), and the user's own
// settings back (switching to the alternate screen, what Backspace and
// the Alt keys send), for both kinds of terminal where each applies.
TEST(ResetsAfterChild, EndsAnOpenStringFirstThenPutsBackWhatOnlyRealTerminalsKeep) {
  for (const bool console : {false, true}) {
    SCOPED_TRACE(console ? "Linux console" : "xterm");
    const std::string resets = ResetsAfterChild(console, 25);
    EXPECT_EQ(resets.rfind("\x18\x1b\\", 0), 0u);
    EXPECT_NE(resets.find("\x1b%G"), std::string::npos);
    EXPECT_NE(resets.find("\x1b[12h"), std::string::npos);
    const std::size_t restore = resets.find("\x1b[?1007;");
    EXPECT_EQ(restore != std::string::npos, !console);
    if (restore == std::string::npos) continue;
    const std::string modes = resets.substr(restore, resets.find('r', restore) - restore);
    for (const char* mode : {";1039;", ";1046;", ";1050;"})
      EXPECT_NE(modes.find(mode), std::string::npos) << mode;
  }
  // What Backspace sends, which xterm does not save: as the terminal said.
  struct Case {
    std::optional<bool> sendsBs;
    bool set, reset;
  };
  for (const Case& c :
       {Case{true, true, false}, Case{false, false, true}, Case{std::nullopt, false, false}}) {
    KeepBackspaceMode(c.sendsBs);
    const std::string resets = ResetsAfterChild(false, 25);
    EXPECT_EQ(resets.find("\x1b[?67h") != std::string::npos, c.set);
    EXPECT_EQ(resets.find("\x1b[?67l") != std::string::npos, c.reset);
  }
  KeepBackspaceMode(std::nullopt);
}

}  // namespace
}  // namespace platform::term::tty
