// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Fonction on the scripted PC: key tests and flushes, waits for a key or a click, timed pauses in
// ticks, the two-answer prompt by key and mouse, upper-casing.
#include "console/fonction.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "console_test_support.h"
#include "platform/bios_keyboard.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/mouse_driver.h"
#include "platform/timer.h"

namespace Fonction {
namespace {

using platform::ScriptedHost;

// Google Test builds a new fixture for each test, so the Console constructor starts a new scripted
// PC and then initialises the modules before the test body runs. No mouse is reset here: a test
// that needs one calls SOURIS::ResetMouse itself.
class FonctionTest : public ::testing::Test {
 protected:
  console_test::Console console;
  // A reference into console, so it must stay declared after it: members are initialised in
  // declaration order.
  ScriptedHost& host = console.host;
};

// Scan code 2Eh is the C key and 03h the character that Ctrl-C produces, packed into one BIOS key
// word.
constexpr std::uint16_t kCtrlCWord = platform::KeyWord(0x2E, 0x03);

// keysLeft is the number of words still in the BIOS buffer after a single KeyPressed call.
struct KeyPressedCase {
  const char* name;
  std::vector<std::uint16_t> buffer;
  bool pressed;
  std::size_t keysLeft;
};

// KeyPressed drops Ctrl-C words from the head of the buffer until it meets another word, which it
// reports and leaves there. A Ctrl-C behind an 'a' is therefore not reached and both words stay.
// The word 0000h counts as a key.
TEST_F(FonctionTest, KeyPressedSwallowsCtrlC) {
  const std::uint16_t a = platform::KeyWordForCharacter('a');
  const KeyPressedCase cases[] = {
      {"empty", {}, false, 0},
      {"Ctrl-C", {kCtrlCWord}, false, 0},
      {"two Ctrl-C", {kCtrlCWord, kCtrlCWord}, false, 0},
      {"Ctrl-C then a", {kCtrlCWord, a}, true, 1},
      {"a then Ctrl-C", {a, kCtrlCWord}, true, 2},
      {"Ctrl-Break", {0x0000}, true, 1},
  };
  for (const KeyPressedCase& c : cases) {
    // The cases share one machine, and some leave one or two words behind that would spoil the
    // next count.
    FlushKeyboard();
    for (std::uint16_t word : c.buffer)
      platform::bios::StuffKey(word);
    EXPECT_EQ(KeyPressed(), c.pressed) << c.name;
    EXPECT_EQ(platform::pc().keyboard.buffer.size(), c.keysLeft) << c.name;
  }
}

// Two notches are turned before the flush and one back after it. Reading 0 and then -1 shows that
// the old notches are gone and that later ones still arrive; a leftover 2 would show up in either
// reading.
TEST_F(FonctionTest, FlushKeyboardDropsTheWheelsNotchesToo) {
  SOURIS::ResetMouse();
  SOURIS::ShowPointer();
  platform::mouse::TurnWheel(2);
  FlushKeyboard();
  bool left = false, right = false;
  std::int16_t x = 0, y = 0;
  SOURIS::ReadMouse(left, right, x, y);
  EXPECT_EQ(SOURIS::WheelMotion, 0);
  platform::mouse::TurnWheel(-1);
  SOURIS::ReadMouse(left, right, x, y);
  EXPECT_EQ(SOURIS::WheelMotion, -1);
}

// ResetMouse is not called, so only a key can end the wait. WaitKeyOrClick consumes the 'a'
// without handing it on, and the following ReadKey gets the 'b'.
TEST_F(FonctionTest, WaitKeyOrClickWithoutMouseDiscardsTheKey) {
  std::uint8_t next = 0;
  host.Start([&] {
    WaitKeyOrClick();
    Qvideo::ReadKey(next);
    return 0;
  });
  // Start comes back with the program still waiting for input. Run resumes it once keys have been
  // typed.
  EXPECT_FALSE(host.Ended());
  host.Type("ab");
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(next, 'b');
}

// The right click and the 'z' are both queued before the program starts. If the key ended the
// wait, ReadKey would find nothing left and the program would not end. Each pass builds its own
// Console so that the pointer state of the first cannot leak into the second.
TEST(WaitKeyOrClick, EndsOnAClickAndPutsThePointerBack) {
  for (const bool shown : {false, true}) {
    console_test::Console fresh;
    SOURIS::ResetMouse();
    SOURIS::SetPointerVisible(shown);
    fresh.host.Click(10, 10, 2);
    fresh.host.Type("z");
    std::uint8_t next = 0;
    fresh.host.Start([&] {
      WaitKeyOrClick();
      Qvideo::ReadKey(next);
      return 0;
    });
    ASSERT_TRUE(fresh.host.Ended()) << shown;
    EXPECT_EQ(next, 'z') << shown;               // the click, not the key, ended the wait
    EXPECT_FALSE(SOURIS::RightButton) << shown;  // it returned after the release
    // The module's own flag and the driver's state are kept separately, so both are compared with
    // the state before the wait.
    EXPECT_EQ(SOURIS::PointerShown, shown);
    EXPECT_EQ(platform::mouse::PointerVisible(), shown);
  }
}

struct PauseCase {
  std::uint16_t n;
  std::uint32_t ticks;
};

// Pause(n) returns at the (n + 1)th tick change, so even Pause(0) waits. With n = 4, starting on
// tick start + 1, it ends as tick start + 6 begins, five whole ticks later.
TEST_F(FonctionTest, PauseLastsNPlusOneTicks) {
  const PauseCase cases[] = {{0, 1}, {4, 5}, {18, 19}};
  for (const PauseCase& c : cases) {
    // The clock runs on from case to case, so each case first moves it to the next tick boundary.
    // Starting inside a tick would shorten the measured pause.
    const std::uint32_t start = platform::timer::TicksAt(host.NowNs());
    host.AdvanceClock(platform::timer::TickStartNs(start + 1) - host.NowNs());  // on a tick's start
    const std::uint64_t from = host.NowNs();
    Pause(c.n);
    EXPECT_EQ(host.NowNs(), platform::timer::TickStartNs(start + 1 + c.ticks)) << c.n;
    EXPECT_GT(host.NowNs(), from);
  }
}

// A tick lasts about 55 ms, so 20 ms past the start of tick 3 is still inside it. Pause(0) then
// ends at the start of tick 4 after some 35 ms: tick changes are counted, not elapsed time.
TEST_F(FonctionTest, PauseFromTheMiddleOfATickEndsAtTheNextTicks) {
  host.AdvanceClock(platform::timer::TickStartNs(3) + 20'000'000);
  Pause(0);
  EXPECT_EQ(host.NowNs(), platform::timer::TickStartNs(4));
}

// The counter has 16 bits: one tick after 65535 it reads 0, and after two more it reads 2. The
// second advance is a difference because AdvanceClock takes a duration, not a point in time.
TEST_F(FonctionTest, TicksCountFromTheirLastSettingAndWrap) {
  Ticker::SetTicks(65535);
  EXPECT_EQ(Ticker::Ticks(), 65535);
  host.AdvanceClock(platform::timer::TickStartNs(1));
  EXPECT_EQ(Ticker::Ticks(), 0);
  host.AdvanceClock(platform::timer::TickStartNs(3) - platform::timer::TickStartNs(1));
  EXPECT_EQ(Ticker::Ticks(), 2);
}

// The quit question: O at (14, 32), N at (14, 44), both on screen in 17h.
constexpr int kRow = 14;
constexpr int kColO = 32;
constexpr int kColN = 44;
// This differs from both attributes passed to AskChoice, so an answer cell it left alone can be
// told from one it repainted.
constexpr std::uint8_t kShownAttr = 0x17;
constexpr std::uint8_t kSelected = 0x7F;
constexpr std::uint8_t kNormal = 0x70;

// mouse says whether ResetMouse runs first, and answer queues the input. attrO and attrN are the
// attributes expected on the two letters afterwards.
struct ChoiceCase {
  const char* name;
  bool mouse;
  std::function<void(ScriptedHost&)> answer;
  char expected;
  std::uint8_t attrO, attrN;
};

void Typed(ScriptedHost& host, char c) {
  host.Char(static_cast<std::uint8_t>(c));
}

// An accepted answer paints its own letter in kSelected and the other in kNormal. Another
// character is returned in upper case, 'x' as 'X', and an extended key gives '\0'; both leave the
// letters in their first colours.
TEST(AskChoice, AnswersByKeyAndMouse) {
  const ChoiceCase cases[] = {
      {"o", false, [](ScriptedHost& h) { Typed(h, 'o'); }, 'O', kSelected, kNormal},
      {"O", false, [](ScriptedHost& h) { Typed(h, 'O'); }, 'O', kSelected, kNormal},
      {"n", false, [](ScriptedHost& h) { Typed(h, 'n'); }, 'N', kNormal, kSelected},
      {"Esc", false, [](ScriptedHost& h) { Typed(h, '\x1b'); }, '\x1b', kShownAttr, kShownAttr},
      {"x", false, [](ScriptedHost& h) { Typed(h, 'x'); }, 'X', kShownAttr, kShownAttr},
      {"an extended key answers nothing", false,
       [](ScriptedHost& h) { h.Extended(platform::kScanF1); }, '\0', kShownAttr, kShownAttr},
      {"o with a mouse", true, [](ScriptedHost& h) { Typed(h, 'o'); }, 'O', kSelected, kNormal},
      {"left click on O", true, [](ScriptedHost& h) { h.Click(kColO, kRow, 1); }, 'O', kSelected,
       kNormal},
      {"left click on N", true, [](ScriptedHost& h) { h.Click(kColN, kRow, 1); }, 'N', kNormal,
       kSelected},
      {"right click anywhere", true, [](ScriptedHost& h) { h.Click(1, 1, 2); }, 'N', kNormal,
       kSelected},
      {"left click elsewhere, then o", true,
       [](ScriptedHost& h) {
         // One column right of the O is already outside its target. The click alone would give the
         // same 'O' if it counted, but the typed 'o' would then stay queued and fail the
         // InputPending check.
         h.Click(kColO + 1, kRow, 1);
         Typed(h, 'o');
       },
       'O', kSelected, kNormal},
      {"no mouse found: the click goes unseen", false,
       [](ScriptedHost& h) {
         // Without ResetMouse this click on O has no effect. If it were seen, the answer would be
         // 'O' instead of the typed 'N'.
         h.Click(kColO, kRow, 1);
         Typed(h, 'n');
       },
       'N', kNormal, kSelected},
  };
  for (const ChoiceCase& c : cases) {
    console_test::Console console;
    ScriptedHost& host = console.host;
    if (c.mouse) SOURIS::ResetMouse();
    Grafik::WriteString("O", Console::Row(kRow), Console::Column(kColO), kShownAttr);
    Grafik::WriteString("N", Console::Row(kRow), Console::Column(kColN), kShownAttr);
    c.answer(host);
    char answer = 0;
    host.Start([&] {
      answer = AskChoice(kRow, kColO, kRow, kColN, kSelected, kNormal, 'O', 'N');
      return 0;
    });
    ASSERT_TRUE(host.Ended()) << c.name;
    EXPECT_EQ(answer, c.expected) << c.name;
    EXPECT_EQ(host.Character(kRow, kColO), 'O') << c.name;
    EXPECT_EQ(host.Character(kRow, kColN), 'N') << c.name;
    EXPECT_EQ(host.Attribute(kRow, kColO), c.attrO) << c.name;
    EXPECT_EQ(host.Attribute(kRow, kColN), c.attrN) << c.name;
    EXPECT_FALSE(SOURIS::PointerShown) << c.name;  // hidden on entry, hidden again
    EXPECT_FALSE(host.InputPending()) << c.name;   // a click's release was waited for
  }
}

// An extended key's scan code may be an answer's letter: it still refuses.
TEST(AskChoice, AnExtendedKeyIsNeverAnAnswer) {
  // The scan codes are chosen to equal letters: 4Fh is 'O', 49h is 'I' and 44h is 'D'. The last
  // case passes lower-case answers, which would match only after upper-casing.
  struct Case {
    std::uint8_t scan;
    char char1, char2;
  };
  const Case cases[] = {
      {platform::kScanEnd, 'O', 'N'},     // 4Fh
      {platform::kScanPgUp, 'I', 'D'},    // 49h
      {platform::kScanF1 + 9, 'I', 'D'},  // F10, 44h
      {platform::kScanF1 + 9, 'd', 'i'},
  };
  for (const Case& c : cases) {
    for (const bool mouse : {false, true}) {
      // The scan code is widened to int because a std::uint8_t would be printed as a character.
      SCOPED_TRACE(testing::Message() << std::hex << int{c.scan} << " " << c.char1 << mouse);
      console_test::Console console;
      if (mouse) SOURIS::ResetMouse();
      Grafik::WriteString(std::string(1, c.char1), Console::Row(kRow), Console::Column(kColO),
                          kShownAttr);
      Grafik::WriteString(std::string(1, c.char2), Console::Row(kRow), Console::Column(kColN),
                          kShownAttr);
      console.host.Extended(c.scan);
      // Starts as something other than '\0', so the expected value can only come from AskChoice.
      char answer = 'x';
      console.host.Start([&] {
        answer = AskChoice(kRow, kColO, kRow, kColN, kSelected, kNormal, c.char1, c.char2);
        return 0;
      });
      ASSERT_TRUE(console.host.Ended());
      EXPECT_EQ(answer, '\0');
      EXPECT_EQ(console.host.Attribute(kRow, kColO), kShownAttr);
      EXPECT_EQ(console.host.Attribute(kRow, kColN), kShownAttr);
    }
  }
}

// The button is pressed without a release, so AskChoice stays in its wait and the screen can be
// examined midway. N shows 0Fh, which is neither attribute passed in, while O is already normal.
// The release lets N settle in kSelected.
TEST(AskChoice, RightHandAnswerFlashesWhileTheButtonIsHeld) {
  console_test::Console console;
  ScriptedHost& host = console.host;
  SOURIS::ResetMouse();
  host.Mouse(kColN, kRow, 1);
  host.Start([] {
    AskChoice(kRow, kColO, kRow, kColN, kSelected, kNormal, 'O', 'N');
    return 0;
  });
  ASSERT_FALSE(host.Ended());
  EXPECT_EQ(host.Attribute(kRow, kColN), 0x0F);
  EXPECT_EQ(host.Attribute(kRow, kColO), kNormal);
  host.Mouse(kColN, kRow, 0);
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.Attribute(kRow, kColN), kSelected);
}

// The comparison ignores case, but the result is the caller's own character: typing 'I' against
// 'i' returns 'i', so callers can compare with exactly what they passed.
TEST(AskChoice, ReturnsTheAnswerCharacterAsGiven) {
  console_test::Console console;
  char answer = 0;
  console.host.Type("I");
  console.host.Start([&] {
    answer = AskChoice(kRow, kColO, kRow, kColN, kSelected, kNormal, 'i', 'd');
    return 0;
  });
  ASSERT_TRUE(console.host.Ended());
  EXPECT_EQ(answer, 'i');
}

// Counterpart of the check in AnswersByKeyAndMouse, where the pointer was hidden before the
// question.
TEST(AskChoice, KeepsThePointerShownWhenItWas) {
  console_test::Console console;
  SOURIS::ResetMouse();
  SOURIS::SetPointerVisible(true);
  console.host.Type("o");
  console.host.Start([] {
    AskChoice(kRow, kColO, kRow, kColN, kSelected, kNormal, 'O', 'N');
    return 0;
  });
  ASSERT_TRUE(console.host.Ended());
  EXPECT_TRUE(SOURIS::PointerShown);
  EXPECT_TRUE(platform::mouse::PointerVisible());
}

// The characters '`' and '{' sit directly around a to z, and '@' and '[' around A to Z, so a range
// wrong by one would change them. Accented CP437 letters stay as they are.
TEST(UpperCase, OnlyAsciiLetters) {
  const std::pair<std::string, std::string> cases[] = {
      {"abz", "ABZ"},   {"MiXeD 1", "MIXED 1"},
      {"`{@[", "`{@["}, {platform::Cp437FromUtf8("é09à"), platform::Cp437FromUtf8("é09à")},
      {"", ""},
  };
  for (const auto& [text, upper] : cases) {
    std::string s = text;
    UpperCase(s);
    EXPECT_EQ(s, upper) << text;
    // The same texts go through the fixed-capacity string type; the longest has 7 characters and
    // fits in 10.
    platform::FixedText<10> fixed(text);
    UpperCase(fixed);
    EXPECT_EQ(fixed, upper) << text;
  }
}

}  // namespace
}  // namespace Fonction
