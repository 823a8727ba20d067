// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/fonction.h"

#include <algorithm>
#include <optional>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "platform/bios_keyboard.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/timer.h"

namespace Fonction {
namespace {

namespace bios = platform::bios;

constexpr std::uint8_t kCtrlC = 0x03;
// What AskChoice gives for an extended key: a refusal no answer letter matches.
constexpr char kNoAnswer = '\0';
// The right-hand answer chosen with the mouse flashes in this attribute.
constexpr std::uint8_t kClickedAttr = 0x0F;

// One cell of the prompt: the answer character shown at (row, column).
struct Answer {
  int row, column;
  char character;
};

bool PointerOn(const Answer& answer) {
  return SOURIS::MouseRow == answer.row && SOURIS::MouseColumn == answer.column;
}

void Show(const Answer& answer, std::uint8_t attr) {
  Grafik::WriteCharRepeat(static_cast<std::uint8_t>(answer.character), Console::Row(answer.row),
                          Console::Column(answer.column), attr, 1);
}

void ReadButtons() {
  SOURIS::LeftButton = false;
  SOURIS::RightButton = false;
  SOURIS::ReadMouse(SOURIS::LeftButton, SOURIS::RightButton, SOURIS::MouseX, SOURIS::MouseY);
}

// Puts the pointer back as it was before a wait showed it.
void RestorePointer(bool wasShown) {
  if (wasShown) {
    SOURIS::ShowPointer();
  } else {
    SOURIS::HidePointer();
  }
}

struct Choice {
  Answer first, second;
  std::uint8_t attrSelected, attrNormal;
};

// Polls the mouse until a button picks an answer or a key waits; a key
// leaves no answer.
std::optional<char> AnswerByMouse(const Choice& choice) {
  const bool wasShown = SOURIS::PointerShown;
  std::optional<char> answer;
  for (;;) {
    SOURIS::ShowPointer();
    ReadButtons();
    SOURIS::UpdateMouseCell();
    if (SOURIS::LeftButton && PointerOn(choice.first)) {
      answer = UpperChar(choice.first.character);
      Show(choice.first, choice.attrSelected);
      Show(choice.second, choice.attrNormal);
    } else if ((SOURIS::LeftButton && PointerOn(choice.second)) || SOURIS::RightButton) {
      answer = UpperChar(choice.second.character);
      Show(choice.second, kClickedAttr);
      Show(choice.first, choice.attrNormal);
    }
    if (answer) {
      SOURIS::WaitMouseRelease();
      break;
    }
    if (KeyPressed()) break;
    platform::dos::ReleaseTimeSlice();
  }
  RestorePointer(wasShown);
  return answer;
}

// A key's character; an extended key answers nothing (its scan code could
// pass for a letter: End is 4Fh, "O").
char AnswerByKey() {
  std::uint8_t code = 0;
  if (Qvideo::ReadKey(code)) return kNoAnswer;
  return static_cast<char>(code);
}

// Until a key or a click, with the key, if a key ended it; the key stays.
std::optional<std::uint16_t> WaitForKeyOrClickOnce() {
  const bool wasShown = SOURIS::PointerShown;
  if (SOURIS::MousePresent) SOURIS::ShowPointer();
  std::optional<std::uint16_t> key;
  for (;;) {
    if (SOURIS::MousePresent) {
      ReadButtons();
      if (SOURIS::LeftButton || SOURIS::RightButton) {
        SOURIS::WaitMouseRelease();
        break;
      }
    }
    if (KeyPressed()) {
      key = bios::PeekKeyWord();
      break;
    }
    platform::dos::ReleaseTimeSlice();
  }
  if (SOURIS::MousePresent) RestorePointer(wasShown);
  return key;
}

// WaitKeyOrClick, with the key that ended it, if a key did.
std::optional<std::uint16_t> WaitForKeyOrClick() {
  FlushKeyboard();
  const std::optional<std::uint16_t> key = WaitForKeyOrClickOnce();
  FlushKeyboard();  // the key that ended the wait goes nowhere
  return key;
}

std::uint16_t QuitKey() {
  return platform::AltKeyWord('x');
}

bool ButtonHeld() {
  ReadButtons();
  return SOURIS::LeftButton || SOURIS::RightButton;
}

// Drops input until the screen has shown for kSeenNs with none coming and no
// button is held (one pressed before counts for nothing: its release is
// waited for, and is input too).
void Settle() {
  const std::uint64_t shownNs = platform::timer::NowNs();
  for (;;) {
    FlushKeyboard();
    const std::uint64_t due = std::max(shownNs, bios::LastInputNs()) + kSeenNs;
    if (platform::timer::NowNs() >= due) {
      if (!SOURIS::MousePresent || !ButtonHeld()) return;
      SOURIS::WaitMouseRelease();
      continue;
    }
    platform::timer::WaitForInputUntil(due);
  }
}

// Nothing came with the input just taken, nor comes within kBurstNs.
bool CameAlone() {
  if (KeyPressed()) return false;
  const std::uint64_t last = bios::LastInputNs();
  const std::uint64_t until = platform::timer::NowNs() + kBurstNs;
  while (platform::timer::NowNs() < until && bios::LastInputNs() == last)
    platform::timer::WaitForInputUntil(until);
  return bios::LastInputNs() == last && !KeyPressed();
}

}  // namespace

// The wheel's notches are type-ahead too: none turned while nothing read
// them acts later.
void FlushKeyboard() {
  platform::dos::FlushKeyboard();
  SOURIS::DropWheelMotion();
}

bool KeyPressed() {
  for (;;) {
    const auto word = bios::PeekKeyWord();
    if (!word) return false;
    if ((*word & 0xFF) != kCtrlC) return true;
    bios::ReadKeyWord();
  }
}

void WaitKeyOrClick() {
  static_cast<void>(WaitForKeyOrClick());
}

bool WaitKeyOrClickUnlessQuit() {
  return WaitForKeyOrClick() == QuitKey();
}

bool PauseUnlessQuit(std::uint16_t n) {
  Ticker::SetTicks(0);
  const std::uint32_t end = Ticker::TickWhen(static_cast<std::uint32_t>(n) + 1);
  for (;;) {
    if (bios::TakeKeyWord(QuitKey())) return true;
    if (platform::timer::WaitForTickOrInput(end)) return bios::TakeKeyWord(QuitKey());
  }
}

// Sleeps to the tick instead of polling the count; the target is taken in 32
// bits, so even n = 65535 ends.
void Pause(std::uint16_t n) {
  Ticker::SetTicks(0);
  platform::timer::WaitUntilTick(Ticker::TickWhen(static_cast<std::uint32_t>(n) + 1));
}

Reply AskChoiceOnceSeen(int row1, int col1, int row2, int col2, std::uint8_t attrSelected,
                        std::uint8_t attrNormal, char char1, char char2) {
  const Choice choice{{row1, col1, char1}, {row2, col2, char2}, attrSelected, attrNormal};
  for (;;) {
    Settle();
    std::optional<char> picked;
    if (SOURIS::MousePresent) picked = AnswerByMouse(choice);
    const std::optional<std::uint16_t> word = picked ? std::nullopt : bios::PeekKeyWord();
    const char answer = UpperChar(picked ? *picked : AnswerByKey());
    if (!CameAlone()) {
      Show(choice.first, attrNormal);
      Show(choice.second, attrSelected);  // back as the box showed them
      continue;
    }
    FlushKeyboard();
    if (answer == UpperChar(char1)) return {char1, false};
    return {answer == UpperChar(char2) ? char2 : answer, word == QuitKey()};
  }
}

bool AcknowledgeOnceSeen() {
  for (;;) {
    Settle();
    const std::optional<std::uint16_t> key = WaitForKeyOrClickOnce();
    if (key) bios::ReadKeyWord();
    if (CameAlone()) return key == QuitKey();
  }
}

char AskChoice(int row1, int col1, int row2, int col2, std::uint8_t attrSelected,
               std::uint8_t attrNormal, char char1, char char2) {
  const Choice choice{{row1, col1, char1}, {row2, col2, char2}, attrSelected, attrNormal};
  FlushKeyboard();
  std::optional<char> picked;
  if (SOURIS::MousePresent) picked = AnswerByMouse(choice);
  char answer = UpperChar(picked ? *picked : AnswerByKey());
  if (answer == UpperChar(char1)) {
    Show(choice.first, attrSelected);
    Show(choice.second, attrNormal);
    answer = char1;
  } else if (answer == UpperChar(char2)) {
    Show(choice.second, attrSelected);
    Show(choice.first, attrNormal);
    answer = char2;
  }
  FlushKeyboard();
  return answer;
}

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void UpperCase(std::string& s) {
  for (char& c : s)
    c = UpperChar(c);
}

}  // namespace Fonction
