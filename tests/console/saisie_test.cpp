// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The input field: its modes, typing, erasing, cursor moves, the keys that leave it and the
// optional keys, a marked initial text, the cursor shape.
#include "console/saisie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "console_test_support.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_video.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace Saisie {
namespace {

using console_test::Blanks;
using namespace platform;

// Every field below sits at row 10, column 20, as field 3 of a form of 5.
constexpr int kRow = 10;
constexpr int kColumn = 20;
constexpr std::uint8_t kAttr = 0x1E;
constexpr int kFieldCount = 5;
// The middle of the form keeps the possible destinations apart: 1 for the first field, 2 for the
// one before, 3 for staying, 4 for the next, 5 for the last and 6 for past the end.
constexpr int kFieldNo = 3;

// A field of width cells at the tests' place, in their attribute, alone in
// its form.
Field FieldOf(int width, std::string_view initial, char mode) {
  return {.width = Console::Width(width),
          .row = Console::Row(kRow),
          .column = Console::Column(kColumn),
          .attr = kAttr,
          .initial = initial,
          .mode = mode};
}

// The same as field 3 of a form of 5.
Field FormFieldOf(int width, std::string_view initial, char mode) {
  Field field = FieldOf(width, initial, mode);
  field.fieldCount = kFieldCount;
  field.fieldNo = kFieldNo;
  return field;
}

// The cast keeps a CP437 byte such as 82h at that value where char is signed; otherwise it would
// start out as a negative number.
std::uint16_t C(char c) {
  return KeyWordForCharacter(static_cast<std::uint8_t>(c));
}
std::uint16_t X(std::uint8_t scan) {
  return ExtendedKeyWord(scan);
}

const std::uint16_t kEnterKey = C('\r');
const std::uint16_t kEscKey = C('\x1b');
const std::uint16_t kBks = C('\b');
// Alt with a letter arrives as an extended key carrying the letter's scan code, not its character:
// 10h for Q, and 2Ch for Z below.
const std::uint16_t kAltQ = X(0x10);
const std::uint16_t kAltZ = X(0x2C);

// One row of a table. With pos set, the field must still be open after the keys; with pos empty,
// the keys must have closed it, and exitKey and currentField are then compared. The rows are
// filled by position, so a member added or moved here shifts the values in the tables below.
struct FieldCase {
  const char* name;
  char mode;
  int width;
  // This goes to the field unconverted, so a letter outside ASCII would have to be given as its
  // CP437 byte. The expected text is written in UTF-8 and converted by Check.
  std::string initial;
  std::vector<std::string_view> enabled;  // key names switched on
  std::vector<std::uint16_t> keys;
  std::string text;
  // While the field stays open after the keys: the cursor's cell in it.
  std::optional<int> pos;
  // Once the keys have left it.
  std::uint8_t exitKey = 0;
  int currentField = 0;
  InitialText initialText = InitialText::kEdited;
};

struct Outcome {
  bool ended = false;
  FieldText result;
  int currentField = 0;
  std::uint8_t exitKey = 0xFF;
  int pos = 0;
  std::string shown;
};

// What the field shows: the text, blanked to the width.
std::string Shown(std::string_view text, int width) {
  // Padding is counted in CP437, one byte to a cell, before the conversion, since é takes two
  // bytes in UTF-8. For a width of 10 the row is 19 blanks, 10 cells and 51 blanks, 80 in all. A
  // text longer than the width is kept whole: ABCDEFG in a field of 5 is expected to show all
  // seven letters.
  std::string cells(text);
  cells.resize(std::max<std::size_t>(cells.size(), static_cast<std::size_t>(width)), ' ');
  return Blanks(kColumn - 1) + Utf8FromCp437(cells) +
         Blanks(kColumns - (kColumn - 1) - static_cast<int>(cells.size()));
}

Outcome Edit(const FieldCase& c, ScriptedHost& host) {
  Outcome out;
  // The keys are queued before the program starts, so EditField works through them without a pause
  // and Start returns when the field has been left or when it waits for another key.
  for (std::uint16_t key : c.keys)
    host.Key(key);
  host.Start([&] {
    // The switches are kept outside the field, so they are cleared before the case's own are set.
    // The other order would switch off what the case asks for.
    DisableAllKeys();
    for (std::string_view name : c.enabled)
      EnableKey(name);
    Field field = FormFieldOf(c.width, c.initial, c.mode);
    field.initialText = c.initialText;
    EditField(field, out.result, out.currentField, out.exitKey);
    return 0;
  });
  out.ended = host.Ended();
  const bios::CursorInfo cursor = bios::GetCursorPosition(0);
  // The BIOS column counts from 0 and the position in the field from 1. A cursor at BIOS column 23
  // is on screen column 24, which is position 24 - 20 + 1 = 5.
  out.pos = cursor.column + 1 - kColumn + 1;
  out.shown = host.Row(kRow);
  return out;
}

// Runs one case on a console of its own. A case with pos is looked at while open and then closed
// with Enter, so it needs a mode in which Enter leaves; the unknown mode Z has to be closed by its
// own keys instead. A failed ASSERT returns from this function only, so the caller's loop goes on
// to the next case.
void Check(const FieldCase& c) {
  console_test::Console console;
  ScriptedHost& host = console.host;
  const std::string text = Cp437FromUtf8(c.text);
  Outcome out = Edit(c, host);
  // The row is compared before the extra Enter below, so it shows what the case's own keys left on
  // the screen.
  EXPECT_EQ(out.shown, Shown(text, c.width)) << c.name;
  if (c.pos) {
    ASSERT_FALSE(out.ended) << c.name;
    EXPECT_EQ(out.pos, *c.pos) << c.name;
    host.Key(kEnterKey);
    host.Run();
    ASSERT_TRUE(host.Ended()) << c.name;
    EXPECT_EQ(out.result, text) << c.name;
    EXPECT_EQ(out.exitKey, kExitEnter) << c.name;
    EXPECT_EQ(out.currentField, kFieldNo + 1) << c.name;
  } else {
    ASSERT_TRUE(out.ended) << c.name;
    EXPECT_EQ(out.result, text) << c.name;
    EXPECT_EQ(out.exitKey, c.exitKey) << c.name;
    EXPECT_EQ(out.currentField, c.currentField) << c.name;
  }
  EXPECT_TRUE(console_test::CursorHidden()) << c.name;
}

TEST(EditField, Modes) {
  // A refused key leaves text and cursor alone, so the position counts accepted characters plus
  // one. In mode H, g and z are dropped and 1, a, F and blank give "1AF " with the cursor on 5. In
  // mode N, five of the seven keys are taken and the cursor ends on 6. Mode O keeps the case
  // typed, and ignores Backspace even with its switch on. In mode Z Enter and Esc are ignored too,
  // and Alt-Q is what ends the field.
  const FieldCase cases[] = {
      {"A upper-cases letters, keeps é",
       'A',
       10,
       "",
       {},
       {C('a'), C('b'), C('c'), C('\x82')},
       "ABCé",
       5},
      {"a keeps the case", 'a', 10, "", {}, {C('a'), C('B'), C('\x82')}, "aBé", 4},
      {"H takes hex digits and blank",
       'H',
       10,
       "",
       {},
       {C('g'), C('1'), C('a'), C('F'), C(' '), C('z')},
       "1AF ",
       5},
      {"h keeps the case", 'h', 10, "", {}, {C('f'), C('G'), C('0')}, "f0", 3},
      {"N drops letters, takes signs and point anywhere",
       'N',
       10,
       "",
       {},
       {C('a'), C('1'), C('+'), C('b'), C('-'), C('.'), C('2')},
       "1+-.2",
       6},
      {"n as N", 'n', 10, "", {}, {C('x'), C('.'), C('5')}, ".5", 3},
      {"O takes N O n o, Backspace does nothing",
       'O',
       10,
       "",
       {"BKS"},
       {C('x'), C('n'), C('O'), C('y'), kBks},
       "nO",
       3},
      {"o as O", 'o', 10, "", {}, {C('o'), C('1')}, "o", 2},
      {"O leaves on Enter", 'O', 10, "", {}, {C('o'), kEnterKey}, "o", {}, kExitEnter, 4},
      {"A ignores control characters", 'A', 10, "", {}, {C('\t'), C('\x01'), C('a')}, "A", 2},
      {"Backspace without its switch", 'A', 10, "ABC", {}, {kBks}, "ABC", 4},
      {"unknown mode takes no ordinary key, Enter and Esc included",
       'Z',
       10,
       "",
       {},
       {C('a'), kEnterKey, kEscKey, kAltQ},
       "",
       {},
       0x10,
       kFieldNo},
  };
  for (const FieldCase& c : cases)
    Check(c);
}

// The cursor starts one cell after the text, or on the last cell if the field is full. ABC starts
// on 4; two Lefts put it on B at 2, where X gives AXBC when inserting and AXC when overwriting,
// with the cursor on 3 both times. In a full field of 5, X typed at the first cell pushes E out
// and leaves XABCD.
TEST(EditField, TypingAndErasing) {
  // What Backspace removes depends on the cell. On the last character it takes that character and
  // the cursor stays: ABC with the cursor on C becomes AB, still on 3. Further left it takes the
  // character before: ABCD with the cursor on C becomes ACD, on 2. Past the end it takes the last
  // character and steps back. Del takes the character under the cursor, which does not move.
  const FieldCase cases[] = {
      {"full field: cursor on the last cell", 'A', 5, "ABCDE", {}, {}, "ABCDE", 5},
      {"full field: X replaces E", 'A', 5, "ABCDE", {}, {C('X')}, "ABCDX", 5},
      {"full field: Backspace removes X, cursor stays",
       'A',
       5,
       "ABCDE",
       {"BKS"},
       {C('X'), kBks},
       "ABCD",
       5},
      {"insert before B",
       'A',
       10,
       "ABC",
       {"GAUCHE"},
       {X(kScanLeft), X(kScanLeft), C('X')},
       "AXBC",
       3},
      {"overwrite B",
       'A',
       10,
       "ABC",
       {"GAUCHE"},
       {X(kScanIns), X(kScanLeft), X(kScanLeft), C('X')},
       "AXC",
       3},
      {"overwrite after the text appends", 'A', 10, "ABC", {}, {X(kScanIns), C('X')}, "ABCX", 5},
      {"insert into a full field loses the last character",
       'A',
       5,
       "ABCDE",
       {"HOME"},
       {X(kScanHome), C('X')},
       "XABCD",
       2},
      {"Ins twice is insert again",
       'A',
       10,
       "ABC",
       {"HOME"},
       {X(kScanIns), X(kScanIns), X(kScanHome), C('X')},
       "XABC",
       2},
      {"Backspace on C removes B",
       'A',
       10,
       "ABCD",
       {"GAUCHE", "BKS"},
       {X(kScanLeft), X(kScanLeft), kBks},
       "ACD",
       2},
      {"Del on C removes C",
       'A',
       10,
       "ABCD",
       {"GAUCHE", "DEL"},
       {X(kScanLeft), X(kScanLeft), X(kScanDel)},
       "ABD",
       3},
      {"Backspace after the text", 'A', 10, "ABC", {"BKS"}, {kBks}, "AB", 3},
      {"Backspace on the last character keeps the cursor",
       'A',
       10,
       "ABC",
       {"GAUCHE", "BKS"},
       {X(kScanLeft), kBks},
       "AB",
       3},
      {"Backspace on the first cell does nothing",
       'A',
       10,
       "ABC",
       {"HOME", "BKS"},
       {X(kScanHome), kBks},
       "ABC",
       1},
      {"Backspace near the start",
       'A',
       10,
       "ABCD",
       {"HOME", "DROIT", "BKS"},
       {X(kScanHome), X(kScanRight), kBks},
       "BCD",
       1},
      {"Del after the text does nothing", 'A', 10, "ABC", {"DEL"}, {X(kScanDel)}, "ABC", 4},
      {"Del empties a field",
       'A',
       10,
       "AB",
       {"HOME", "DEL"},
       {X(kScanHome), X(kScanDel), X(kScanDel), X(kScanDel)},
       "",
       1},
  };
  for (const FieldCase& c : cases)
    Check(c);
}

TEST(EditField, CursorMoves) {
  // The cursor stays between 1 and the cell after the text, and never goes past the width. AB in a
  // field of 10 or of 3 stops at 3; ABCDE in a field of 5 stops at 5, not 6. The rows send more
  // moves than there are cells, so the limit is really reached.
  const FieldCase cases[] = {
      {"End in a full field stays on the last cell",
       'A',
       5,
       "ABCDE",
       {"HOME", "FIN"},
       {X(kScanHome), X(kScanEnd)},
       "ABCDE",
       5},
      {"End goes after the text",
       'A',
       10,
       "ABC",
       {"HOME", "FIN"},
       {X(kScanHome), X(kScanEnd)},
       "ABC",
       4},
      {"Right stops after the text",
       'A',
       10,
       "AB",
       {"HOME", "DROIT"},
       {X(kScanHome), X(kScanRight), X(kScanRight), X(kScanRight), X(kScanRight)},
       "AB",
       3},
      {"Right stops on the last cell",
       'A',
       3,
       "AB",
       {"HOME", "DROIT"},
       {X(kScanHome), X(kScanRight), X(kScanRight), X(kScanRight)},
       "AB",
       3},
      {"Left stops on the first cell",
       'A',
       10,
       "AB",
       {"GAUCHE"},
       {X(kScanLeft), X(kScanLeft), X(kScanLeft)},
       "AB",
       1},
      {"an empty field starts on its first cell", 'A', 10, "", {}, {}, "", 1},
  };
  for (const FieldCase& c : cases)
    Check(c);
}

// Two results tell the caller what happened: the exit key and the field to go to. From field 3 of
// 5, Up gives 2, Down and Enter 4, PgUp 1, PgDn 5 and Esc 6, one past the last. Function keys and
// Alt-letters stay on 3 and return their own scan code, leaving the action to the caller.
TEST(EditField, LeavingKeys) {
  // Esc drops the edits: X and two Backspaces turn ABC into AB, and ABC still comes back. The F1,
  // F10 and F12 switches also let through the Shift, Alt and Ctrl forms tried here, but F12 does
  // not bring F11 with it. Alt-Z does not close the field, so the key after it, 2Dh, is the one
  // reported. A text of 7 in a field of 5 needs no key at all: it goes back uncut, and the form
  // moves on to field 4.
  const FieldCase cases[] = {
      {"Enter", 'A', 10, "AB", {}, {kEnterKey}, "AB", {}, kExitEnter, kFieldNo + 1},
      {"Esc brings back the initial text",
       'A',
       10,
       "ABC",
       {"BKS"},
       {C('X'), kBks, kBks, kEscKey},
       "ABC",
       {},
       kExitEsc,
       kFieldCount + 1},
      {"Up", 'A', 10, "AB", {"HAUT"}, {X(kScanUp)}, "AB", {}, kExitMoved, kFieldNo - 1},
      {"Down", 'A', 10, "AB", {"BAS"}, {X(kScanDown)}, "AB", {}, kExitMoved, kFieldNo + 1},
      {"PgUp", 'A', 10, "AB", {"PGUP"}, {X(kScanPgUp)}, "AB", {}, kExitMoved, 1},
      {"PgDn", 'A', 10, "AB", {"PGDW"}, {X(kScanPgDn)}, "AB", {}, kExitMoved, kFieldCount},
      {"F1", 'A', 10, "AB", {"F1"}, {X(kScanF1)}, "AB", {}, kScanF1, kFieldNo},
      {"Shift-F1 under the F1 switch",
       'A',
       10,
       "AB",
       {"F1"},
       {X(kScanShiftF1)},
       "AB",
       {},
       kScanShiftF1,
       kFieldNo},
      {"Alt-F10 under the F10 switch",
       'A',
       10,
       "AB",
       {"F0"},
       {X(kScanAltF1 + 9)},
       "AB",
       {},
       kScanAltF1 + 9,
       kFieldNo},
      {"Ctrl-F12 under the F12 switch",
       'A',
       10,
       "AB",
       {"F12"},
       {X(kScanCtrlF12)},
       "AB",
       {},
       kScanCtrlF12,
       kFieldNo},
      {"F11 needs its own switch", 'A', 10, "AB", {"F12"}, {X(kScanF11)}, "AB", 3},
      {"Alt-letter needs no switch", 'A', 10, "AB", {}, {kAltQ}, "AB", {}, 0x10, kFieldNo},
      {"Alt-Z is ignored", 'A', 10, "AB", {}, {kAltZ, X(0x2D)}, "AB", {}, 0x2D, kFieldNo},
      {"an initial text longer than the width leaves at once",
       'A',
       5,
       "ABCDEFG",
       {},
       {},
       "ABCDEFG",
       {},
       kExitMoved,
       kFieldNo + 1},
  };
  for (const FieldCase& c : cases)
    Check(c);
}

// A terminal that sends Alt with a letter as the letter + 80h sends "é" for
// both Alt-I and the letter é: in the field it is the letter, while "ø"
// (Alt-X), which CP437 lacks, still leaves the field as Alt-X; outside the
// field, the same bytes are Alt-I again.
TEST(EditField, LettersSentWithTheEighthBitAreTextInTheField) {
  // Builds such a key with both readings: word is the Alt-letter, and asText is the character the
  // same byte stands for, or empty when CP437 has none.
  const auto eightBit = [](char letter, std::optional<std::uint16_t> asText) {
    term::InputEvent key;
    key.word = AltKeyWord(letter);
    key.shiftFlags = kAltHeld;
    key.form = KeyForm::kEightBit;
    key.asText = asText;
    return key;
  };
  console_test::Console console;
  ScriptedHost& host = console.host;
  // The four events are used up in order. The l and the first é become text, the x has no text
  // reading and closes the field with 2Dh, and the last event is still queued when EditField
  // returns.
  host.Char('l');
  host.Input(eightBit('i', C('\x82')));
  host.Input(eightBit('x', std::nullopt));
  host.Input(eightBit('i', C('\x82')));
  FieldText result;
  int currentField = 0;
  std::uint8_t exitKey = 0;
  std::uint16_t after = 0;
  host.Start([&] {
    DisableAllKeys();
    EditField(FormFieldOf(10, "", 'a'), result, currentField, exitKey);
    // Outside a field the key is read as its word, so the event that gave é a moment ago now gives
    // Alt-I.
    after = bios::ReadKeyWord();
    return 0;
  });
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(result, Cp437FromUtf8("lé"));
  EXPECT_EQ(exitKey, 0x2D);
  EXPECT_EQ(after, AltKeyWord('i'));
}

TEST(EditField, WithAllSwitchesOffOnlyEnterEscInsAndAltLettersAct) {
  // Moves, erasing keys and function keys, with F10 as kScanF1 + 9 and Shift-F5 as kScanShiftF1 +
  // 4. Had Up or F1 acted, the field would have closed; had Backspace acted, ABC would be shorter.
  const std::vector<std::uint16_t> optional = {
      X(kScanHome), X(kScanEnd),    X(kScanLeft), X(kScanRight), X(kScanUp),
      X(kScanDown), X(kScanPgUp),   X(kScanPgDn), kBks,          X(kScanDel),
      X(kScanF1),   X(kScanF1 + 9), X(kScanF11),  X(kScanF12),   X(kScanShiftF1 + 4)};
  std::vector<std::uint16_t> thenIns = optional;
  thenIns.insert(thenIns.end(), {X(kScanIns), C('X')});
  // Alt-Q comes after the whole list, so an exit key of 10h also shows that none of the keys
  // before it closed the field.
  std::vector<std::uint16_t> thenAlt = optional;
  thenAlt.push_back(kAltQ);
  const FieldCase cases[] = {
      {"optional keys do nothing", 'A', 10, "ABC", {}, optional, "ABC", 4},
      {"Ins still toggles", 'A', 10, "ABC", {}, thenIns, "ABCX", 5},
      {"Alt-letter still leaves", 'A', 10, "ABC", {}, thenAlt, "ABC", {}, 0x10, kFieldNo},
  };
  for (const FieldCase& c : cases)
    Check(c);
}

TEST(EditField, EnableKeyNames) {
  // A name need not be complete or exact: F picks F1, and F2F3 picks F2 alone. It must match from
  // the start of an entry, though, so UP does not find PGUP and ROIT does not find DROIT. The
  // refused names are followed by the key a looser match would have enabled. The ROIT case goes
  // Home first, because after the text Right has nowhere to go and would prove nothing; from cell
  // 1 it would move to 2.
  const FieldCase cases[] = {
      {"F selects F1", 'A', 10, "ABC", {"F"}, {X(kScanF1)}, "ABC", {}, kScanF1, kFieldNo},
      {"F9", 'A', 10, "ABC", {"F9"}, {X(kScanF1 + 8)}, "ABC", {}, kScanF1 + 8, kFieldNo},
      {"F0 selects F10",
       'A',
       10,
       "ABC",
       {"F0"},
       {X(kScanF1 + 9)},
       "ABC",
       {},
       kScanF1 + 9,
       kFieldNo},
      {"F11", 'A', 10, "ABC", {"F11"}, {X(kScanF11)}, "ABC", {}, kScanF11, kFieldNo},
      {"F12", 'A', 10, "ABC", {"F12"}, {X(kScanF12)}, "ABC", {}, kScanF12, kFieldNo},
      {"HOME", 'A', 10, "ABC", {"HOME"}, {X(kScanHome)}, "ABC", 1},
      {"PGUP", 'A', 10, "ABC", {"PGUP"}, {X(kScanPgUp)}, "ABC", {}, kExitMoved, 1},
      {"GAUCHE", 'A', 10, "ABC", {"GAUCHE"}, {X(kScanLeft)}, "ABC", 3},
      {"BKS", 'A', 10, "ABC", {"BKS"}, {kBks}, "AB", 3},
      {"a name starting at an entry selects it",
       'A',
       10,
       "ABC",
       {"F2F3"},
       {X(kScanF1 + 1)},
       "ABC",
       {},
       kScanF1 + 1,
       kFieldNo},
      {"... and only it", 'A', 10, "ABC", {"F2F3"}, {X(kScanF1 + 2)}, "ABC", 4},
      {"UP selects nothing", 'A', 10, "ABC", {"UP"}, {X(kScanUp), X(kScanPgUp)}, "ABC", 4},
      {"names are case-sensitive",
       'A',
       10,
       "ABC",
       {"home", "gauche"},
       {X(kScanHome), X(kScanLeft)},
       "ABC",
       4},
      {"a name inside an entry selects nothing",
       'A',
       10,
       "ABC",
       {"HOME", "ROIT"},
       {X(kScanHome), X(kScanRight)},
       "ABC",
       1},
      {"an empty name selects nothing", 'A', 10, "ABC", {""}, {X(kScanF1)}, "ABC", 4},
      {"an unknown name selects nothing", 'A', 10, "ABC", {"F13"}, {X(kScanF1)}, "ABC", 4},
  };
  for (const FieldCase& c : cases)
    Check(c);
}

TEST(EditField, AMarkedInitialTextGoesOnTheFirstCharacterTypedOnly) {
  // These switches are on so that the moves and erasing keys really act on the marked text, rather
  // than being ignored as disabled.
  const std::vector<std::string_view> editing = {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"};
  constexpr InitialText kMarked = InitialText::kReplacedByTyping;
  // The mark lasts for one key, whatever that key does. Typing b drops alpha and c is then added
  // to it, giving bc. Backspace first gives alph, and s makes alphs. Even a refused key uses the
  // mark up: in mode N, z is dropped and 3 is appended to 12. Esc still returns alpha after b has
  // replaced it, so the initial text is kept apart from the edited one.
  const FieldCase cases[] = {
      {"a character replaces it", 'a', 10, "alpha", editing, {C('b'), C('c')}, "bc", 3},
      {"a blank too", 'a', 10, "alpha", editing, {C(' '), C('x')}, " x", 3},
      {"in upper case", 'A', 10, "ALPHA", editing, {C('b')}, "B", 2},
      {"Backspace keeps it", 'a', 10, "alpha", editing, {kBks, C('s')}, "alphs", 6},
      {"Left keeps it", 'a', 10, "alpha", editing, {X(kScanLeft), C('x')}, "alphxa", 6},
      {"Home keeps it", 'a', 10, "alpha", editing, {X(kScanHome), C('x')}, "xalpha", 2},
      {"End keeps it", 'a', 10, "alpha", editing, {X(kScanEnd), C('x')}, "alphax", 7},
      {"Del keeps it", 'a', 10, "alpha", editing, {X(kScanDel), C('x')}, "alphax", 7},
      {"a key the mode refuses keeps it", 'N', 10, "12", editing, {C('z'), C('3')}, "123", 4},
      {"Enter keeps it",
       'a',
       10,
       "alpha",
       editing,
       {kEnterKey},
       "alpha",
       {},
       kExitEnter,
       kFieldNo + 1},
      {"Esc gives it back",
       'a',
       10,
       "alpha",
       editing,
       {C('b'), kEscKey},
       "alpha",
       {},
       kExitEsc,
       kFieldCount + 1},
  };
  // The case is copied because the table is constant and its rows leave initialText at the
  // default; the mark is set on the copy.
  for (FieldCase c : cases) {
    c.initialText = kMarked;
    Check(c);
  }
}

TEST(EditField, AMarkedInitialTextShowsInTheReverseOfTheFieldUntilTheFirstKey) {
  // Attribute 1Eh is colour Eh on background 1. Swapped, 1 becomes the text colour and E the
  // background, less its brightness bit, which leaves 6; kept, that bit would land on bit 7, the
  // blink bit of a text attribute.
  constexpr std::uint8_t kMarkedAttr = 0x61;  // kAttr's colours swapped
  // One key replaces the text and the other only moves the cursor; both have to take the mark off.
  for (const std::uint16_t key : {C('b'), X(kScanEnd)}) {
    console_test::Console console;
    ScriptedHost& host = console.host;
    FieldText result;
    int current = 0;
    std::uint8_t exitKey = 0;
    host.Start([&] {
      // End has to be switched on here for the second key to act as a cursor move.
      EnableKey("FIN");
      Field field = FieldOf(6, "AB", 'A');
      field.initialText = InitialText::kReplacedByTyping;
      EditField(field, result, current, exitKey);
      return 0;
    });
    // No key has been queued yet, so the program is waiting in the field and these are the colours
    // shown before the first key. Only the two cells of AB are reversed; the four blanks after
    // them keep the field's attribute.
    std::vector<int> attrs;
    for (int column = kColumn; column < kColumn + 6; ++column)
      attrs.push_back(host.Attribute(kRow, column));
    EXPECT_EQ(attrs, (std::vector<int>{kMarkedAttr, kMarkedAttr, kAttr, kAttr, kAttr, kAttr}));
    host.Key(key);
    host.Run();
    attrs.clear();
    for (int column = kColumn; column < kColumn + 6; ++column)
      attrs.push_back(host.Attribute(kRow, column));
    EXPECT_EQ(attrs, std::vector<int>(6, kAttr)) << key;
    host.Key(kEnterKey);
    host.Run();
    EXPECT_TRUE(host.Ended());
  }
}

// Home then X: the text shows whether the Home switch was on.
std::string HomeThenX(ScriptedHost& host) {
  // With the switch on, Home puts the cursor on cell 1 and X gives XAB. With it off, Home is
  // ignored and X goes after the text, giving ABX. Enter then closes the field, so the call
  // returns without waiting for more keys.
  host.Key(X(kScanHome));
  host.Key(C('X'));
  host.Key(kEnterKey);
  FieldText result;
  int current = 0;
  std::uint8_t exitKey = 0;
  EditField(FieldOf(10, "AB", 'A'), result, current, exitKey);
  return result.str();
}

// There is a single saved copy, and restoring replaces the whole set. The four results follow the
// Home switch: off after DisableAllKeys, on after the first restore, on again after a second save
// and restore, and off at the end.
TEST(EditField, SavedKeySetComesBack) {
  console_test::Console console;
  std::vector<std::string> results;
  console.host.Start([&] {
    EnableKey("HOME");
    SaveKeySet();
    DisableAllKeys();
    results.push_back(HomeThenX(console.host));
    RestoreKeySet();
    results.push_back(HomeThenX(console.host));
    SaveKeySet();  // overwrites the first copy
    DisableAllKeys();
    RestoreKeySet();
    results.push_back(HomeThenX(console.host));
    // Here the saved set has Home off and Home is enabled afterwards. The restore must switch it
    // off again, which it would not do if it merely added the saved keys to the current ones.
    DisableAllKeys();
    SaveKeySet();
    EnableKey("HOME");
    RestoreKeySet();
    results.push_back(HomeThenX(console.host));
    return 0;
  });
  ASSERT_TRUE(console.host.Ended());
  EXPECT_EQ(results, (std::vector<std::string>{"ABX", "XAB", "XAB", "ABX"}));
}

TEST(EditField, CursorShapeShowsInsertModeOnEveryAdapter) {
  for (const std::uint8_t mode : {kColourMode, kMonoMode}) {
    console_test::Console console(console_test::WithMode(mode));
    ScriptedHost& host = console.host;
    FieldText result;
    int current = 0;
    std::uint8_t exitKey = 0;
    host.Start([&] {
      EditField(FieldOf(10, "AB", 'A'), result, current, exitKey);
      return 0;
    });
    // The shape is read while the program waits in the field. The conversions to int make a
    // failure print numbers instead of characters.
    auto shape = [] {
      const bios::CursorInfo info = bios::GetCursorPosition(0);
      return std::make_pair(int{info.start}, int{info.end});
    };
    EXPECT_EQ(shape(), std::make_pair(6, 7)) << int{mode};
    host.Extended(kScanIns);
    host.Run();
    EXPECT_EQ(shape(), std::make_pair(1, 7)) << int{mode};
    host.Type("x");  // typing hides the cursor to write; it comes back in the mode's shape
    host.Run();
    EXPECT_EQ(shape(), std::make_pair(1, 7)) << int{mode};
    host.Extended(kScanIns);
    host.Run();
    EXPECT_EQ(shape(), std::make_pair(6, 7)) << int{mode};
    host.Key(kEnterKey);
    host.Run();
    EXPECT_TRUE(host.Ended());
    EXPECT_TRUE(console_test::CursorHidden());
  }
}

TEST(EditField, FieldIsDrawnInItsAttribute) {
  console_test::Console console;
  ScriptedHost& host = console.host;
  // Enter is queued first, so the field is drawn and left within Start; the attributes checked are
  // those that stay on the screen afterwards.
  host.Key(kEnterKey);
  FieldText result;
  int current = 0;
  std::uint8_t exitKey = 0;
  host.Start([&] {
    EditField(FieldOf(6, "AB", 'A'), result, current, exitKey);
    return 0;
  });
  for (int column = kColumn; column < kColumn + 6; ++column) {
    EXPECT_EQ(host.Attribute(kRow, column), kAttr) << column;
  }
  // The field ends at column 25. Column 26 keeps 07h, so the drawing stopped at the width.
  EXPECT_EQ(host.Attribute(kRow, kColumn + 6), 0x07);
}

TEST(EditField, InsertModeStartsOnEveryCall) {
  console_test::Console console;
  std::vector<std::string> results;
  console.host.Start([&] {
    FieldText result;
    int current = 0;
    std::uint8_t exitKey = 0;
    EnableKey("HOME");
    // The first call is switched to overwriting and left that way. The second starts with Home and
    // X on AB: inserting gives XAB, while a mode carried over would give XB.
    console.host.Key(X(kScanIns));
    console.host.Key(kEnterKey);
    EditField(FieldOf(10, "AB", 'A'), result, current, exitKey);
    results.push_back(HomeThenX(console.host));
    return 0;
  });
  ASSERT_TRUE(console.host.Ended());
  EXPECT_EQ(results, std::vector<std::string>{"XAB"});
}

}  // namespace
}  // namespace Saisie
