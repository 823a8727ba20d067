// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The harness against the shell and printf: what a program writes shows in
// the emulator's cells, what the test sends reaches the program byte for
// byte, and the modes a program leaves behind can be read.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace e2e {
namespace {

// Each script runs as the session's own child, /bin/sh -c, so the status and signals a test sees
// are those of the shell itself.
std::vector<std::string> Shell(const std::string& script) {
  return {"/bin/sh", "-c", script};
}

// The row text a screen shows: text, then blanks to the width in glyphs.
std::string Padded(const std::string& text, int width = 80) {
  // Counts the bytes that don't continue a UTF-8 character: "ABC ─é" is 9 bytes but 6 glyphs, so
  // 74 blanks follow. The text must not exceed the width: the difference would be negative, and
  // the cast would turn it into a huge length.
  int glyphs = 0;
  for (const char c : text)
    glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return text + std::string(static_cast<std::size_t>(width - glyphs), ' ');
}

// Reads n bytes of input in raw mode, then prints them through cat -v.
std::string EchoBytes(int n) {
  // Raw mode comes first, so that bytes arrive at once, unechoed and with CR unchanged. dd reads
  // one byte at a time, so a sequence arriving in pieces is still collected whole, but it blocks
  // until n bytes have come. stty sane then restores newline handling for the printf, and the last
  // sleep keeps the program alive while the screen is read.
  return "stty raw -echo; r=$(dd bs=1 count=" + std::to_string(n) +
         " 2>/dev/null); stty sane; printf 'got:%s\\n' \"$r\" | cat -v; sleep 5";
}

TEST(VtermSessionTest, RowsAndColoursShowWhatTheProgramWrote) {
  // The raw string leaves the backslashes for the shell's printf to interpret; the octal bytes at
  // the end are the UTF-8 of ─ and é.
  VtermSession session(
      Shell(R"(printf '\033[31;44mAB\033[0m\033[92;103mC\033[0m \342\224\200\303\251'; sleep 5)"));
  // The awaited glyphs are the last ones written, so the coloured cells before them are already in
  // place.
  ASSERT_TRUE(session.WaitForRow(1, "─é")) << session.ScreenDump();
  EXPECT_EQ(session.Row(1), Padded("ABC ─é"));
  EXPECT_EQ(session.Row(2), Padded(""));
  const Cell a = session.CellAt(1, 1);
  EXPECT_EQ(a.text, "A");
  EXPECT_EQ(a.foreground, 1);
  EXPECT_EQ(a.background, 4);
  // Codes 92 and 103 belong to the bright series: 92 - 90 + 8 = 10 and 103 - 100 + 8 = 11.
  EXPECT_EQ(session.Foreground(1, 3), 10);
  EXPECT_EQ(session.Background(1, 3), 11);
  EXPECT_EQ(session.Foreground(1, 4), kDefaultColour);
  EXPECT_EQ(session.Background(1, 4), kDefaultColour);
}

TEST(VtermSessionTest, CursorPositionAndVisibility) {
  VtermSession session(Shell(R"(printf '\033[5;10Hx\033[?25l'; sleep 5)"));
  // Hiding the cursor is the script's last output, so once it is seen the position is final: x
  // went into column 10 and left the cursor in column 11.
  ASSERT_TRUE(session.WaitUntil([&] { return !session.CursorVisible(); }));
  EXPECT_EQ(session.Cursor(), (CursorPosition{5, 11}));
  EXPECT_EQ(session.Row(5), Padded("         x"));
}

TEST(VtermSessionTest, SizeTermAndEnvironment) {
  SessionOptions options;
  options.environment = {"PAGIRANT_E2E=oui"};
  options.unset = {"HOME"};
  // stty prints rows before columns. The brackets around $HOME make its absence visible as [].
  VtermSession session(Shell(R"(echo "$(stty size) $TERM $PAGIRANT_E2E [$HOME]"; sleep 5)"),
                       options);
  ASSERT_TRUE(session.WaitForRow(1, "oui")) << session.ScreenDump();
  EXPECT_EQ(session.Row(1), Padded("25 80 xterm-256color oui []"));
}

TEST(VtermSessionTest, ResizeReachesTheProgram) {
  // The shell runs a trap only when its foreground command has ended, hence the loop of short
  // sleeps: a single long one would hold back the answer to the resize.
  VtermSession session(Shell("trap 'stty size' WINCH; stty size; while :; do sleep 0.05; done"));
  // The trap is set before the first size is printed, so seeing that size proves that the signal
  // will be caught.
  ASSERT_TRUE(session.WaitForRow(1, "25 80"));
  session.Resize(24, 80);
  ASSERT_TRUE(session.WaitForRow(2, "24 80")) << session.ScreenDump();
}

TEST(VtermSessionTest, ExitStatusAndSignals) {
  struct Case {
    const char* script;
    int code;
  };
  // A program ended by a signal is reported as the shell does it, 128 plus the signal's number:
  // 143 for SIGTERM.
  const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + 15}};
  for (const Case& c : cases) {
    VtermSession session(Shell(c.script));
    EXPECT_EQ(session.WaitExit(), c.code) << c.script;
    EXPECT_TRUE(session.Ended());
  }
}

TEST(VtermSessionTest, StableOnceTheProgramStopsWriting) {
  VtermSession session(Shell("printf un; sleep 0.1; printf ' deux'; sleep 5"));
  // The quiet time asked for must be longer than the script's 0.1 s pause, or the wait could end
  // between the two words, and shorter than its final sleep.
  ASSERT_TRUE(session.WaitStable(std::chrono::milliseconds{500}));
  EXPECT_EQ(session.Row(1), Padded("un deux"));
}

TEST(VtermSessionTest, WaitingEndsWhenTheProgramEndsWithoutTheText) {
  VtermSession session(Shell("echo bonjour"));
  EXPECT_FALSE(session.WaitForText("au revoir"));
  // The screen outlives the program, so text already written is still found after the exit.
  EXPECT_TRUE(session.WaitForText("bonjour"));
}

TEST(VtermSessionTest, KeysAndMouseReportsReachTheProgramAsSent) {
  struct Case {
    std::string bytes;
    const char* shown;  // as cat -v prints it
  };
  // cat -v shows ESC as ^[ and a byte above 7Fh as M- and the character 80h lower: é is C3h A9h,
  // so M-C and M-).
  const Case cases[] = {
      {Key(KeyName::kF1), "^[OP"},
      {Key(KeyName::kF1, kShift), "^[[1;2P"},
      {Key(KeyName::kPgUp, kCtrl), "^[[5;5~"},
      {Alt("x") + Text("é"), "^[xM-CM-)"},
      {Mouse(MouseButton::kLeft, MouseAction::kPress, 12, 7), "^[[<0;12;7M"},
  };
  for (const Case& c : cases) {
    VtermSession session(Shell(EchoBytes(static_cast<int>(c.bytes.size()))));
    // Bytes sent before raw mode is on could be echoed to the screen or held until a newline.
    ASSERT_TRUE(session.WaitUntil([&] { return !session.CanonicalAndEcho(); }));
    session.Send(c.bytes);
    ASSERT_TRUE(session.WaitForRow(1, "got:")) << session.ScreenDump();
    EXPECT_EQ(session.Row(1), Padded(std::string("got:") + c.shown));
  }
}

TEST(VtermSessionTest, TheEmulatorAnswersTerminalQueries) {
  // The query 6n asks for the cursor's position, just set to row 3, column 7. The answer ESC [ 3 ;
  // 7 R is six bytes, hence count=6. The cursor goes home before the printf so that the reply
  // lands on row 1.
  VtermSession session(
      Shell("stty raw -echo; printf '\\033[3;7H\\033[6n'; r=$(dd bs=1 count=6 "
            "2>/dev/null); stty sane; printf '\\033[H'; printf 'reply:%s\\n' "
            "\"$r\" | cat -v; sleep 5"));
  ASSERT_TRUE(session.WaitForRow(1, "reply:")) << session.ScreenDump();
  EXPECT_EQ(session.Row(1), Padded("reply:^[[3;7R"));
}

TEST(VtermSessionTest, ModesTheProgramSetsAndRestores) {
  VtermSession session(
      Shell("printf '\\033[?1049h\\033[?1003h\\033[?1006h'; stty raw -echo; dd bs=1 count=1 "
            "2>/dev/null >/dev/null; stty sane; printf '\\033[?1006l\\033[?1003l\\033[?1049l'"));
  // stty runs after the printf that sets the modes, so the change it makes shows that they have
  // been written. The program then waits in dd for one byte, which leaves time to read them.
  ASSERT_TRUE(session.WaitUntil([&] { return !session.CanonicalAndEcho(); }));
  EXPECT_TRUE(session.AltScreen());
  EXPECT_EQ(session.MouseMode(), 3);
  // Any single byte would do: it only ends the dd and lets the script restore the modes.
  session.Send("q");
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_FALSE(session.AltScreen());
  EXPECT_EQ(session.MouseMode(), 0);
  EXPECT_TRUE(session.CanonicalAndEcho());
}

// The encodings themselves, as xterm, tmux and the Linux console send them.
TEST(KeyEncodingTest, NamedKeysInEachForm) {
  struct Case {
    KeyName key;
    unsigned modifiers;
    KeyForm form;
    const char* bytes;
  };
  // The modifier parameter is 1 plus the bits Shift 1, Alt 2 and Ctrl 4, so Shift gives 2, Alt 3
  // and Ctrl 5. Without a modifier the parameter is left out, and F1 to F4 change from CSI to the
  // shorter SS3 form.
  const Case cases[] = {
      {KeyName::kF1, kNoModifier, KeyForm::kXterm, "\x1bOP"},
      {KeyName::kF4, kNoModifier, KeyForm::kXterm, "\x1bOS"},
      {KeyName::kF1, kShift, KeyForm::kXterm, "\x1b[1;2P"},
      {KeyName::kF3, kCtrl, KeyForm::kXterm, "\x1b[1;5R"},
      {KeyName::kF5, kNoModifier, KeyForm::kXterm, "\x1b[15~"},
      {KeyName::kF10, kAlt, KeyForm::kXterm, "\x1b[21;3~"},
      {KeyName::kF11, kNoModifier, KeyForm::kXterm, "\x1b[23~"},
      {KeyName::kF12, kShift, KeyForm::kXterm, "\x1b[24;2~"},
      {KeyName::kUp, kNoModifier, KeyForm::kXterm, "\x1b[A"},
      {KeyName::kLeft, kCtrl, KeyForm::kXterm, "\x1b[1;5D"},
      {KeyName::kHome, kNoModifier, KeyForm::kXterm, "\x1b[H"},
      {KeyName::kEnd, kCtrl, KeyForm::kXterm, "\x1b[1;5F"},
      {KeyName::kPgUp, kCtrl, KeyForm::kXterm, "\x1b[5;5~"},
      {KeyName::kPgDn, kNoModifier, KeyForm::kXterm, "\x1b[6~"},
      {KeyName::kIns, kNoModifier, KeyForm::kXterm, "\x1b[2~"},
      {KeyName::kDel, kNoModifier, KeyForm::kXterm, "\x1b[3~"},
      {KeyName::kEnter, kNoModifier, KeyForm::kXterm, "\r"},
      {KeyName::kEsc, kNoModifier, KeyForm::kXterm, "\x1b"},
      {KeyName::kTab, kShift, KeyForm::kXterm, "\x1b[Z"},
      {KeyName::kBackspace, kNoModifier, KeyForm::kXterm, "\x7f"},
      {KeyName::kEnter, kAlt, KeyForm::kXterm, "\x1b\r"},
      {KeyName::kHome, kNoModifier, KeyForm::kVt, "\x1b[1~"},
      {KeyName::kEnd, kNoModifier, KeyForm::kVt, "\x1b[4~"},
      {KeyName::kHome, kCtrl, KeyForm::kVt, "\x1b[1;5~"},
      {KeyName::kUp, kNoModifier, KeyForm::kVt, "\x1bOA"},
      {KeyName::kRight, kShift, KeyForm::kVt, "\x1b[1;2C"},
      {KeyName::kF1, kNoModifier, KeyForm::kLinuxConsole, "\x1b[[A"},
      {KeyName::kF5, kNoModifier, KeyForm::kLinuxConsole, "\x1b[[E"},
      {KeyName::kF6, kNoModifier, KeyForm::kLinuxConsole, "\x1b[17~"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Key(c.key, c.modifiers, c.form), c.bytes)
        << "key " << static_cast<int>(c.key) << " modifiers " << c.modifiers;
}

TEST(KeyEncodingTest, TextControlAndMouseReports) {
  EXPECT_EQ(Text("aé"), "a\xc3\xa9");
  // The literal is in two parts because in "\x1ba" the a would be read as a third hexadecimal
  // digit.
  EXPECT_EQ(Alt("a"),
            "\x1b"
            "a");
  EXPECT_EQ(Ctrl('c'), "\x03");
  EXPECT_EQ(Mouse(MouseButton::kLeft, MouseAction::kPress, 1, 1), "\x1b[<0;1;1M");
  EXPECT_EQ(Mouse(MouseButton::kLeft, MouseAction::kRelease, 80, 25), "\x1b[<0;80;25m");
  // The report's first number adds the button and its modifiers: right 2 + Shift 4 = 6; below,
  // left 0 + Alt 8 + Ctrl 16 = 24.
  EXPECT_EQ(Mouse(MouseButton::kRight, MouseAction::kPress, 3, 4, kShift), "\x1b[<6;3;4M");
  EXPECT_EQ(Mouse(MouseButton::kLeft, MouseAction::kPress, 3, 4, kAlt | kCtrl), "\x1b[<24;3;4M");
  // Motion adds 32 to the button, and no button counts as 3: 3 + 32 = 35, against 0 + 32 for a
  // drag with the left one.
  EXPECT_EQ(Mouse(MouseButton::kNone, MouseAction::kMove, 9, 2), "\x1b[<35;9;2M");
  EXPECT_EQ(Mouse(MouseButton::kLeft, MouseAction::kMove, 9, 2), "\x1b[<32;9;2M");
  EXPECT_EQ(Mouse(MouseButton::kWheelDown, MouseAction::kPress, 9, 2), "\x1b[<65;9;2M");
  // A click is a press and a release in the same cell; only the final letter differs, M then m.
  EXPECT_EQ(Click(3, 4), "\x1b[<0;3;4M\x1b[<0;3;4m");
  EXPECT_EQ(Click(3, 4, MouseButton::kRight), "\x1b[<2;3;4M\x1b[<2;3;4m");
}

}  // namespace
}  // namespace e2e
