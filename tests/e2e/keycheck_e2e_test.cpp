// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The key check program on a real terminal emulator: keys in the forms
// xterm, tmux and the Linux console send them show their BIOS pair, clicks
// show their cell and move the pointer, the field edits, and quitting gives
// the terminal back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vterm_session.h"

namespace e2e {
namespace {

// Where the program draws: a box from column 6 to 73, values from column 30.
constexpr int kKeyRow = 5, kExtendedRow = 6, kScanRow = 7, kFormRow = 8, kShiftRow = 9;
constexpr int kMouseRow = 11, kButtonsRow = 12, kClickRow = 13;
constexpr int kFieldRow = 15, kExitRow = 16, kTextRow = 17, kNoticeRow = 20;
// The border is in column 6, then come two blanks and a label 21 wide (columns 9 to 29), so values
// start in column 30. ValueRow must keep the same widths.
constexpr int kFieldColumn = 30;
// The VGA's values of the DOS colours the screen uses: the emulator says it
// takes 24-bit colour.
constexpr std::uint32_t kBlue = 0x0000AA, kBrown = 0xAA5500, kGrey = 0xAAAAAA, kYellow = 0xFFFF55,
                        kDarkGrey = 0x555555;

std::uint32_t Background(const VtermSession& s, int row, int column) {
  // The direct colour is read, not a palette number, because the program writes its colours in 24
  // bits.
  return s.CellAt(row, column).backgroundRgb;
}
std::uint32_t Foreground(const VtermSession& s, int row, int column) {
  return s.CellAt(row, column).foregroundRgb;
}

// Text that is too long stays as it is, and fails the comparison.
std::string PadTo(std::string text, int width) {
  // Widths are in glyphs, not bytes: "Étendue :" is 10 bytes but 9 glyphs, so a label 21 wide gets
  // 12 blanks.
  int glyphs = 0;
  for (const char c : text)
    glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return text + std::string(static_cast<std::size_t>(std::max(width - glyphs, 0)), ' ');
}

std::string BoxRow(std::string_view inside) {
  // The row must fill the whole screen width, since Shows compares complete rows: 5 blanks, the
  // border, 66 inside, the border and 7 blanks make 80.
  return "     ║" + PadTo(std::string(inside), 66) + "║       ";
}

std::string ValueRow(std::string_view label, std::string_view value) {
  return BoxRow("  " + PadTo(std::string(label), 21) + std::string(value));
}

std::string ShiftRow(std::string_view flags) {
  // The four names are always in the text whatever the flags; only their colours tell which are
  // set, so a row comparison checks the hexadecimal value alone.
  return ValueRow("Majuscules :", std::string(flags) + "   Maj. droite  Maj. gauche  Ctrl  Alt");
}

using Rows = std::vector<std::pair<int, std::string>>;

// Holds the running program for one test. A new object starts a new process, so nothing shown for
// one key carries over to the next object.
class KeyCheck {
 public:
  KeyCheck() : session_(std::vector<std::string>{KEYCHECK_PATH}) {}

  // The title is the sign that the program has drawn its screen; keys are sent only after this.
  bool Started() { return session_.WaitForRow(3, "Vérification du clavier et de la souris"); }

  // Waits until every row reads as given.
  bool Shows(const Rows& rows) {
    // All the rows are compared within one call of the predicate, so they must be right on the
    // same screen, not one after the other. Any difference makes the wait go on, which tolerates a
    // screen caught half drawn.
    return session_.WaitUntil([&] {
      for (const auto& [row, text] : rows)
        if (session_.Row(row) != text) return false;
      return true;
    });
  }

  // The reference is good only while the KeyCheck lives, so tests keep the owning pointer in a
  // local beside it.
  VtermSession& session() { return session_; }

 private:
  VtermSession session_;
};

std::unique_ptr<KeyCheck> StartKeyCheck() {
  auto check = std::make_unique<KeyCheck>();
  // EXPECT rather than ASSERT, which can return only from a void function. After a failed start
  // the test still gets its object and goes on.
  EXPECT_TRUE(check->Started()) << check->session().ScreenDump();
  return check;
}

TEST(KeyCheckE2eTest, StartScreen) {
  const auto check = StartKeyCheck();
  // The pointer starts in the middle of a 640 by 200 screen of 8 by 8 cells: column 41 is x = (41
  // - 1) * 8 = 320, and row 13 is y = (13 - 1) * 8 = 96.
  const Rows rows = {
      {1, std::string(80, ' ')},
      {2, "     ╔══════════════════════════════════════════════════════════════════╗       "},
      {3, "     ║             Vérification du clavier et de la souris              ║       "},
      {kKeyRow, ValueRow("Touche :", "")},
      {kExtendedRow, ValueRow("Étendue :", "")},
      {kScanRow, ValueRow("Code de balayage :", "")},
      {kFormRow, ValueRow("Forme reçue :", "")},
      {kShiftRow, ShiftRow("00h")},
      {kMouseRow, ValueRow("Souris :", "colonne 41, ligne 13 (x = 320, y = 96)")},
      {kButtonsRow, ValueRow("Boutons :", "aucun")},
      {kClickRow, ValueRow("Dernier clic :", "")},
      {kFieldRow, ValueRow("Saisie :", "")},
      {kExitRow, ValueRow("Sortie du champ :", "")},
      {19, "     ║               Échap deux fois ou F10 pour quitter                ║       "},
      {22, "     ╚══════════════════════════════════════════════════════════════════╝       "},
      {23, std::string(80, ' ')},
  };
  EXPECT_TRUE(check->Shows(rows)) << check->session().ScreenDump();
  VtermSession& s = check->session();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.MouseMode(), 3);
  // The pointer sits on the centre cell and inverts its blue background.
  EXPECT_EQ(Background(s, 13, 41), kBrown);
  // The cell beside the pointer keeps its blue, so just one cell is inverted. Inverting the three
  // background bits turns DOS colour 1, blue, into 6, brown.
  EXPECT_EQ(Background(s, 13, 40), kBlue);
  // The field's cursor waits at its start.
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Cursor(), (CursorPosition{kFieldRow, kFieldColumn}));
}

// One key: the bytes the terminal sends, then the text expected on each row. For an extended key
// the code repeats the scan code; for a character it is the CP437 value, followed by the glyph
// when the program shows one.
struct KeyCase {
  std::string name;
  std::string bytes;
  const char* code;
  const char* extended;
  const char* scan;
  const char* flags;
  const char* form;
};

constexpr const char* kCharacter = "caractère";
constexpr const char* kSequence = "séquence";
constexpr const char* kEscPrefix = "Échap puis la touche";
constexpr const char* kEightBit = "8 bits (lettre + 80h)";

std::vector<KeyCase> KeyCases() {
  // The extended flag is what tells some keys apart: F11 and à both show code 85h. In the 8-bit
  // cases x is 78h, and 78h + 80h = F8h is ø; likewise i, 69h, gives é and P, 50h, gives Ð. CP437
  // has é but neither ø nor Ð, so the é case alone expects the longer form text.
  return {
      {"F1", Key(KeyName::kF1), "3Bh", "oui", "3Bh", "00h", kSequence},
      {"Shift-F1", Key(KeyName::kF1, kShift), "54h", "oui", "54h", "02h", kSequence},
      {"Ctrl-F1", Key(KeyName::kF1, kCtrl), "5Eh", "oui", "5Eh", "04h", kSequence},
      {"Alt-F10", Key(KeyName::kF10, kAlt), "71h", "oui", "71h", "08h", kSequence},
      {"F5", Key(KeyName::kF5), "3Fh", "oui", "3Fh", "00h", kSequence},
      {"F11", Key(KeyName::kF11), "85h", "oui", "85h", "00h", kSequence},
      {"Shift-F12", Key(KeyName::kF12, kShift), "88h", "oui", "88h", "02h", kSequence},
      {"Linux console F1", Key(KeyName::kF1, 0, KeyForm::kLinuxConsole), "3Bh", "oui", "3Bh", "00h",
       kSequence},
      {"Linux console F5", Key(KeyName::kF5, 0, KeyForm::kLinuxConsole), "3Fh", "oui", "3Fh", "00h",
       kSequence},
      {"Ctrl-PgUp", Key(KeyName::kPgUp, kCtrl), "84h", "oui", "84h", "04h", kSequence},
      {"Ctrl-PgDn", Key(KeyName::kPgDn, kCtrl), "76h", "oui", "76h", "04h", kSequence},
      {"Ctrl-Home", Key(KeyName::kHome, kCtrl), "77h", "oui", "77h", "04h", kSequence},
      {"Ctrl-End", Key(KeyName::kEnd, kCtrl), "75h", "oui", "75h", "04h", kSequence},
      {"Up", Key(KeyName::kUp), "48h", "oui", "48h", "00h", kSequence},
      {"Up, SS3", Key(KeyName::kUp, 0, KeyForm::kVt), "48h", "oui", "48h", "00h", kSequence},
      {"Home", Key(KeyName::kHome), "47h", "oui", "47h", "00h", kSequence},
      {"Home, CSI 1~", Key(KeyName::kHome, 0, KeyForm::kVt), "47h", "oui", "47h", "00h", kSequence},
      {"End, CSI 4~", Key(KeyName::kEnd, 0, KeyForm::kVt), "4Fh", "oui", "4Fh", "00h", kSequence},
      {"PgDn", Key(KeyName::kPgDn), "51h", "oui", "51h", "00h", kSequence},
      {"Ins", Key(KeyName::kIns), "52h", "oui", "52h", "00h", kSequence},
      {"Del", Key(KeyName::kDel), "53h", "oui", "53h", "00h", kSequence},
      {"Shift-Tab", Key(KeyName::kTab, kShift), "0Fh", "oui", "0Fh", "02h", kSequence},
      {"Alt-a", Alt("a"), "1Eh", "oui", "1Eh", "08h", kEscPrefix},
      {"Alt-q", Alt("q"), "10h", "oui", "10h", "08h", kEscPrefix},
      // xterm's own form, which this emulator does not say it leaves (mode
      // 1036 is unknown to it): Alt with a letter as the letter + 80h, in
      // UTF-8; in the field, a letter CP437 has is typed instead.
      {"Alt-x as ø", Text("ø"), "2Dh", "oui", "2Dh", "08h", kEightBit},
      {"Alt-i as é", Text("é"), "17h", "oui", "17h", "08h", "8 bits (lettre + 80h), é en saisie"},
      {"Alt-Shift-P as Ð", Text("Ð"), "19h", "oui", "19h", "08h", kEightBit},
      {"a", Text("a"), "61h  a", "non", "1Eh", "00h", kCharacter},
      {"à", Text("à"), "85h  à", "non", "00h", "00h", kCharacter},
      {"Enter", Key(KeyName::kEnter), "0Dh", "non", "1Ch", "00h", kCharacter},
      {"Tab", Key(KeyName::kTab), "09h", "non", "0Fh", "00h", kCharacter},
      {"Backspace", Key(KeyName::kBackspace), "08h", "non", "0Eh", "00h", kCharacter},
      {"Ctrl-C", Ctrl('c'), "03h", "non", "2Eh", "04h", kCharacter},
      {"Esc", Key(KeyName::kEsc), "1Bh", "non", "01h", "00h", kCharacter},
  };
}

TEST(KeyCheckE2eTest, EveryKeyShowsItsBiosPair) {
  for (const KeyCase& c : KeyCases()) {
    // A fresh program for each key: values left by the one before could otherwise satisfy the
    // comparison, and the Esc case would depend on what had been pressed.
    const auto check = StartKeyCheck();
    check->session().Send(c.bytes);
    const Rows rows = {
        {kKeyRow, ValueRow("Touche :", c.code)},
        {kExtendedRow, ValueRow("Étendue :", c.extended)},
        {kScanRow, ValueRow("Code de balayage :", c.scan)},
        {kFormRow, ValueRow("Forme reçue :", c.form)},
        {kShiftRow, ShiftRow(c.flags)},
    };
    // A failure here doesn't stop the loop, so one run reports every key that is wrong, by its
    // name.
    EXPECT_TRUE(check->Shows(rows)) << c.name << "\n" << check->session().ScreenDump();
  }
}

TEST(KeyCheckE2eTest, ShiftBitsLightUpTheirNames) {
  const auto check = StartKeyCheck();
  VtermSession& s = check->session();
  // xterm's parameter for Shift and Ctrl is 1 + 1 + 4 = 6; the program shows them as BIOS flags,
  // 02h + 04h = 06h.
  s.Send(Key(KeyName::kF1, kShift | kCtrl));
  ASSERT_TRUE(check->Shows({{kShiftRow, ShiftRow("06h")}})) << s.ScreenDump();
  // Each column is the first letter of a name in ShiftRow: the flags take columns 30 to 32, three
  // blanks follow and "Maj. droite" starts in 36. A change to that text moves all four.
  constexpr int kRightShiftColumn = 36, kLeftShiftColumn = 49, kCtrlColumn = 62, kAltColumn = 68;
  // The terminal's report doesn't say which Shift was held; the program takes it for the left one,
  // 02h, so the right one's name stays dark.
  EXPECT_EQ(Foreground(s, kShiftRow, kRightShiftColumn), kDarkGrey);
  EXPECT_EQ(Foreground(s, kShiftRow, kLeftShiftColumn), kYellow);
  EXPECT_EQ(Foreground(s, kShiftRow, kCtrlColumn), kYellow);
  EXPECT_EQ(Foreground(s, kShiftRow, kAltColumn), kDarkGrey);
}

TEST(KeyCheckE2eTest, ClicksShowTheirCellAndMoveThePointer) {
  const auto check = StartKeyCheck();
  VtermSession& s = check->session();
  // Cells count from 1 and the pixels from 0, eight to a cell: column 20 is x = 19 * 8 = 152 and
  // row 8 is y = 7 * 8 = 56.
  s.Send(Mouse(MouseButton::kLeft, MouseAction::kPress, 20, 8));
  EXPECT_TRUE(check->Shows({
      {kMouseRow, ValueRow("Souris :", "colonne 20, ligne 8 (x = 152, y = 56)")},
      {kButtonsRow, ValueRow("Boutons :", "gauche")},
      {kClickRow, ValueRow("Dernier clic :", "gauche en colonne 20, ligne 8")},
  })) << s.ScreenDump();
  // The release empties the row of held buttons but leaves the last click, which records the
  // press.
  s.Send(Mouse(MouseButton::kLeft, MouseAction::kRelease, 20, 8));
  EXPECT_TRUE(check->Shows({
      {kButtonsRow, ValueRow("Boutons :", "aucun")},
      {kClickRow, ValueRow("Dernier clic :", "gauche en colonne 20, ligne 8")},
  })) << s.ScreenDump();
  EXPECT_EQ(Background(s, 8, 20), kBrown);
  // The pointer has left its starting cell, which must get its own background back.
  EXPECT_EQ(Background(s, 13, 41), kBlue);
}

TEST(KeyCheckE2eTest, MotionRightClicksAndAltAsShift) {
  const auto check = StartKeyCheck();
  VtermSession& s = check->session();
  // The last cell of the screen lies outside the box and is the largest position: x = 79 * 8 =
  // 632, y = 24 * 8 = 192. This is motion with no button held, which the terminal reports because
  // the program asked for mouse mode 3.
  s.Send(Mouse(MouseButton::kNone, MouseAction::kMove, 80, 25));
  EXPECT_TRUE(
      check->Shows({{kMouseRow, ValueRow("Souris :", "colonne 80, ligne 25 (x = 632, y = 192)")}}))
      << s.ScreenDump();
  EXPECT_EQ(Background(s, 25, 80), kGrey);  // the pointer inverts the black screen
  // Alt is the one modifier sent, yet two flags are expected: 08h for Alt and 02h for the left
  // Shift, 0Ah together.
  s.Send(Mouse(MouseButton::kRight, MouseAction::kPress, 1, 1, kAlt));
  EXPECT_TRUE(check->Shows({
      {kButtonsRow, ValueRow("Boutons :", "droit")},
      {kClickRow, ValueRow("Dernier clic :", "droit en colonne 1, ligne 1")},
      {kShiftRow, ShiftRow("0Ah")},
  })) << s.ScreenDump();
}

TEST(KeyCheckE2eTest, TheFieldEditsWithItsKeys) {
  const auto check = StartKeyCheck();
  VtermSession& s = check->session();
  s.Send(Text("abcd"));
  ASSERT_TRUE(check->Shows({{kFieldRow, ValueRow("Saisie :", "abcd")}})) << s.ScreenDump();
  // From the end of "abcd" two steps left put the cursor on c, which Del removes; the cursor
  // doesn't move.
  s.Send(Key(KeyName::kLeft) + Key(KeyName::kLeft) + Key(KeyName::kDel));
  ASSERT_TRUE(check->Shows({{kFieldRow, ValueRow("Saisie :", "abd")}})) << s.ScreenDump();
  // Two characters, a and b, are before the cursor, so it is in column 30 + 2 = 32.
  EXPECT_EQ(s.Cursor(), (CursorPosition{kFieldRow, kFieldColumn + 2}));
  s.Send(Key(KeyName::kBackspace) + Key(KeyName::kHome) + Text("é") + Key(KeyName::kEnd) +
         Text("!"));
  ASSERT_TRUE(check->Shows({{kFieldRow, ValueRow("Saisie :", "éab!")}})) << s.ScreenDump();
  // Enter ends the input: the field's exit row shows the key's code, and the text it returned
  // appears on a row of its own.
  s.Send(Key(KeyName::kEnter));
  EXPECT_TRUE(check->Shows({
      {kExitRow, ValueRow("Sortie du champ :", "0Dh")},
      {kTextRow, ValueRow("Texte obtenu :", "éab!")},
  })) << s.ScreenDump();
  // An Alt letter leaves the field with its scan code; the text stays.
  s.Send(Alt("x"));
  // An extended key has no character code, so the exit row shows 2Dh, the scan code of x.
  EXPECT_TRUE(check->Shows({
      {kExitRow, ValueRow("Sortie du champ :", "2Dh")},
      {kFieldRow, ValueRow("Saisie :", "éab!")},
  })) << s.ScreenDump();
}

TEST(KeyCheckE2eTest, OneEscIsShownAndAnotherKeyCancelsIt) {
  const auto check = StartKeyCheck();
  VtermSession& s = check->session();
  // The notice is centred in the 66 columns: its 25 glyphs leave 41 blanks, 20 before and 21
  // after.
  const std::string notice =
      "     ║                    Encore Échap pour quitter                     ║       ";
  s.Send(Key(KeyName::kEsc));
  // The notice must be seen before the next key is sent: Esc and a arriving together are the bytes
  // of Alt-a, which would be read as a single key.
  ASSERT_TRUE(check->Shows({{kNoticeRow, notice}})) << s.ScreenDump();
  s.Send(Text("a"));
  // Both rows are asked for at once: the a clears the notice and is itself handled as an ordinary
  // key.
  ASSERT_TRUE(check->Shows({{kNoticeRow, BoxRow("")}, {kKeyRow, ValueRow("Touche :", "61h  a")}}))
      << s.ScreenDump();
  // After the cancel the count starts again, so this Esc is a first one: it brings the notice back
  // and the program is still running.
  s.Send(Key(KeyName::kEsc));
  ASSERT_TRUE(check->Shows({{kNoticeRow, notice}})) << s.ScreenDump();
  EXPECT_FALSE(s.Ended());
}

TEST(KeyCheckE2eTest, QuittingGivesTheTerminalBack) {
  // The two ways out must leave the terminal in the same state, so they share the checks below and
  // differ only in the keys sent.
  struct Way {
    const char* name;
    bool escFirst;  // a first Esc, seen on the screen before the quitting key
    std::string key;
  };
  const Way ways[] = {{"Esc twice", true, Key(KeyName::kEsc)}, {"F10", false, Key(KeyName::kF10)}};
  for (const Way& way : ways) {
    const auto check = StartKeyCheck();
    VtermSession& s = check->session();
    if (way.escFirst) {
      s.Send(Key(KeyName::kEsc));
      // Waiting for the notice keeps the two Esc apart, each taken as a key of its own.
      ASSERT_TRUE(s.WaitForRow(kNoticeRow, "Encore Échap pour quitter")) << s.ScreenDump();
    }
    s.Send(way.key);
    // The modes are read only after the exit, when the program has written all it will; before
    // that they could still be the ones it runs with.
    ASSERT_EQ(s.WaitExit(), 0) << way.name << "\n" << s.ScreenDump();
    // What the start screen turned on must be undone: the alternate screen, the mouse reports and
    // raw input, with the cursor left visible for the shell.
    EXPECT_FALSE(s.AltScreen()) << way.name;
    EXPECT_EQ(s.MouseMode(), 0) << way.name;
    EXPECT_TRUE(s.CursorVisible()) << way.name;
    EXPECT_TRUE(s.CanonicalAndEcho()) << way.name;
  }
}

}  // namespace
}  // namespace e2e
