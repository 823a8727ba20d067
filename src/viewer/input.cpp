// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/input.h"

#include <optional>

#include "console/fonction.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "document/memv_vars.h"
#include "platform/bios_keyboard.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "viewer/links.h"
#include "viewer/memv_more.h"
#include "viewer/page.h"

namespace MEMV {
namespace {

using MemvVars::chapter;
using MemvVars::lineStore;
using MemvVars::view;

constexpr std::uint8_t kShiftBits = 0x03;  // right or left Shift in the BIOS flag byte
constexpr std::int32_t kExtendedBase = 1000;

// Pairs only the mouse gives: Shift + left and Shift + right button.
constexpr std::uint8_t kShiftLeftClick = 0xFE;
constexpr std::uint8_t kShiftRightClick = 0xFF;

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kEnter = 13;

// Holding a button on a window edge repeats its scroll at this pace.
constexpr std::uint16_t kEdgeRepeatTicks = 3;
// A link click selects forward at most this many times to reach the link.
constexpr int kLinkTries = 26;

// The prompt line the list boxes write.
constexpr std::uint16_t kPromptRow = 21;

// A notch of the wheel scrolls a page three lines, and moves a list's
// selection by one entry.
constexpr int kPageStepsPerNotch = 3;
constexpr int kListStepsPerNotch = 1;

// The next of the wheel's steps as an arrow key, never with Shift (which
// would turn it into a chapter change).
bool WheelStep(std::uint8_t& extended, std::uint8_t& code) {
  std::int32_t& steps = MemvVars::wheelSteps;
  if (steps == 0) return false;
  extended = 1;
  code = steps < 0 ? platform::kScanUp : platform::kScanDown;
  steps += steps < 0 ? 1 : -1;
  MemvVars::shiftDown = false;
  return true;
}

void TakeWheelMotion() {
  const int perNotch = MemvVars::listMode ? kListStepsPerNotch : kPageStepsPerNotch;
  MemvVars::wheelSteps += SOURIS::WheelMotion * perNotch;
}

// A pair and what follows it: waiting for the button's release, so that one
// click gives one key, or a pause of some ticks that makes the key repeat
// while the button is held.
struct Click {
  bool extended;
  std::uint8_t code;
  std::optional<std::uint16_t> pauseTicks;  // none: wait for the release
};

struct PromptHit {
  int first, last;
  Click click;
};

constexpr PromptHit kPromptHits[] = {
    {34, 38, {false, kEsc, std::nullopt}},    {40, 40, {true, platform::kScanPgUp, 5}},
    {42, 42, {true, platform::kScanUp, 2}},   {44, 44, {true, platform::kScanDown, 2}},
    {46, 46, {true, platform::kScanPgDn, 5}}, {48, 52, {false, kEnter, std::nullopt}},
};

void Finish(const Click& click, std::uint8_t& extended, std::uint8_t& code) {
  extended = click.extended ? 1 : 0;
  code = click.code;
  if (click.pauseTicks) {
    Fonction::Pause(*click.pauseTicks);
  } else {
    SOURIS::WaitMouseRelease();
  }
}

std::optional<Click> PromptClick() {
  if (SOURIS::MouseRow != kPromptRow || !SOURIS::LeftButton) return std::nullopt;
  for (const PromptHit& hit : kPromptHits) {
    if (SOURIS::MouseColumn >= hit.first && SOURIS::MouseColumn <= hit.last) return hit.click;
  }
  return std::nullopt;
}

std::optional<Click> WindowEdgeClick() {
  const bool leftAlone = SOURIS::LeftButton && !SOURIS::RightButton;
  const bool rightAlone = SOURIS::RightButton && !SOURIS::LeftButton;
  if (!leftAlone && !rightAlone) return std::nullopt;
  std::uint8_t scan = 0;
  if (SOURIS::MouseRow == view.bottom) {
    scan = leftAlone ? platform::kScanDown : platform::kScanPgDn;
  } else if (SOURIS::MouseRow == view.top) {
    scan = leftAlone ? platform::kScanUp : platform::kScanPgUp;
  } else {
    return std::nullopt;
  }
  return Click{true, scan, kEdgeRepeatTicks};
}

// The window's first and last rows, or the list boxes' prompt line.
void EdgeRule(std::uint8_t& extended, std::uint8_t& code) {
  const std::optional<Click> click = MemvVars::listMode ? PromptClick() : WindowEdgeClick();
  if (click) Finish(*click, extended, code);
}

void BarRule(std::uint8_t& extended, std::uint8_t& code) {
  const std::optional<MemvMore::BarKey> key = MemvMore::StatusBarKey(SOURIS::MouseColumn);
  if (!key) return;
  const bool repeats = key->after == MemvMore::AfterBarClick::kRepeat;
  Finish({key->extended, key->code,
          repeats ? std::optional<std::uint16_t>(MemvMore::kBarRepeatTicks) : std::nullopt},
         extended, code);
}

std::uint32_t SelectedLinkOffset() {
  return LinkOffset(lineStore.linkRow, lineStore.linkColumn);
}

// The opening mark left of the clicked cell on its page row, unless a
// closing mark comes first. The page is matched as it is shown, shifted.
std::optional<std::uint16_t> ClickedLink() {
  const int windowRow = SOURIS::MouseRow - chapter.frameTop;
  const int column = SOURIS::MouseColumn - chapter.frameLeft + lineStore.horizontalOffset;
  if (windowRow < 1 || windowRow > WindowRows() || column < 1) return std::nullopt;
  const MemvVars::PageRow& row = MemvVars::virtualScreen[static_cast<std::size_t>(windowRow)];
  const char open = static_cast<char>(chapter.linkOpen & 0xFF);
  const char close = static_cast<char>(chapter.linkClose & 0xFF);
  const int last = std::min(column, static_cast<int>(MemvVars::kPageColumns));
  for (int c = last; c >= 1; --c) {
    const char character = static_cast<char>(row[static_cast<std::size_t>(c - 1)].character);
    if (character == open) {
      return LinkOffset(static_cast<std::uint16_t>(windowRow), static_cast<std::uint16_t>(c));
    }
    if (character == close) return std::nullopt;
  }
  return std::nullopt;
}

// A click on a link selects it and follows it: Enter once it is selected.
void LinkRule(std::uint8_t& extended, std::uint8_t& code) {
  const std::optional<std::uint16_t> link = ClickedLink();
  if (!link) {
    EdgeRule(extended, code);
    return;
  }
  for (int i = 0; i < kLinkTries; ++i) {
    if (lineStore.linkRow != 0 && SelectedLinkOffset() == *link) {
      Finish({false, kEnter, std::nullopt}, extended, code);
      return;
    }
    SelectLink(false);
  }
}

bool InsideWindow() {
  return SOURIS::MouseRow >= view.top && SOURIS::MouseRow <= view.bottom &&
         SOURIS::MouseColumn >= view.left && SOURIS::MouseColumn <= view.right;
}

void MouseRules(std::uint8_t& extended, std::uint8_t& code) {
  if (MemvVars::shiftDown) {
    if (SOURIS::LeftButton) {
      Finish({true, kShiftLeftClick, std::nullopt}, extended, code);
    } else if (SOURIS::RightButton) {
      Finish({true, kShiftRightClick, std::nullopt}, extended, code);
    }
    return;
  }
  const bool onEdge = SOURIS::MouseRow == view.top || SOURIS::MouseRow == view.bottom;
  if (SOURIS::MouseRow == MemvMore::kBarRow && SOURIS::LeftButton &&
      view.bottom < MemvMore::kBarRow) {
    BarRule(extended, code);
  } else if (SOURIS::RightButton && !onEdge) {
    Finish({false, kEsc, std::nullopt}, extended, code);
  } else if (SOURIS::RightButton) {
    EdgeRule(extended, code);
  } else if (SOURIS::LeftButton && !MemvVars::listMode && InsideWindow()) {
    LinkRule(extended, code);
  } else {
    EdgeRule(extended, code);
  }
}

void ReadButtons() {
  SOURIS::LeftButton = false;
  SOURIS::RightButton = false;
  SOURIS::ReadMouse(SOURIS::LeftButton, SOURIS::RightButton, SOURIS::MouseX, SOURIS::MouseY);
}

// Polls the mouse until a click gives a pair or a key waits.
void PollMouse(std::uint8_t& extended, std::uint8_t& code) {
  for (;;) {
    extended = 0;
    code = 0;
    SOURIS::SetPointerVisible(true);
    ReadButtons();
    SOURIS::UpdateMouseCell();
    ReadShiftState();
    TakeWheelMotion();
    if (WheelStep(extended, code)) return;
    MouseRules(extended, code);
    if (code != 0 || Fonction::KeyPressed()) return;
    platform::dos::ReleaseTimeSlice();
  }
}

// Pairs that mean something else to the viewer: the pairs first..last give
// the viewer keys from key on.
struct Translation {
  std::int32_t first, last;
  std::int32_t key;
};

constexpr std::uint8_t kScanP = 0x19;
constexpr std::int32_t kF1 = kExtendedBase + platform::kScanF1;
constexpr std::int32_t kF10 = kF1 + 9;
constexpr std::int32_t kShiftTab = kExtendedBase + platform::kScanTab;
constexpr std::int32_t kAltP = kExtendedBase + kScanP;
// Control codes no document can name a chapter after.
constexpr std::int32_t kCtrlF = 0x06, kCtrlG = 0x07;

constexpr Translation kTranslations[] = {
    {kEnter, kEnter, kKeyFollow},   {'\t', '\t', kKeyNextLink},
    {'\b', '\b', kKeyPreviousLink}, {kShiftTab, kShiftTab, kKeyPreviousLink},
    {kAltP, kAltP, kKeyPrint},      {kF1, kF10, kKeyHelp},
    {kEsc, kEsc, kKeyEsc},          {kCtrlF, kCtrlF, kKeyFind},
    {kCtrlG, kCtrlG, kKeyFindNext},
};

constexpr std::int32_t kAltF1 = kExtendedBase + platform::kScanAltF1;
constexpr std::int32_t kFirstCharacter = 33;
constexpr std::int32_t kLastCharacter = 166;

void SwitchBlackAndWhite() {
  MemvVars::monochrome = !MemvVars::monochrome;
  MemvMore::RedrawFrameAndBar();
  RedrawPage();
}

// The viewer key of a pair's number, or 0 for a key the viewer drops.
std::int32_t Translate(std::int32_t k) {
  for (const Translation& t : kTranslations) {
    if (k >= t.first && k <= t.last) return t.key + (k - t.first);
  }
  if (k == kAltF1) {
    SwitchBlackAndWhite();
    return 0;
  }
  if (k > kExtendedBase) return k;
  if (k >= kFirstCharacter && k <= kLastCharacter) return k;
  return 0;
}

}  // namespace

void ReadShiftState() {
  MemvVars::shiftDown = (platform::bios::ShiftFlags() & kShiftBits) != 0;
}

void GetEvent(std::uint8_t& extended, std::uint8_t& code) {
  extended = 0;
  code = 0;
  if (WheelStep(extended, code)) return;
  if (SOURIS::MousePresent) PollMouse(extended, code);
  if (code != 0) return;
  extended = Qvideo::ReadKey(code) ? 1 : 0;
  ReadShiftState();
}

void ReadCommandKey(std::uint16_t row, std::int32_t& key) {
  key = 0;
  Qvideo::SetCursor(Console::Column(view.left), Console::Row(row));
  ShowLineNumber(lineStore.currentLineNo);
  Qvideo::HideCursor();
  while (key == 0) {
    MemvVars::listMode = false;
    std::uint8_t extended = 0, code = 0;
    GetEvent(extended, code);
    key = Translate(code + (extended != 0 ? kExtendedBase : 0));
    Qvideo::HideCursor();
  }
}

}  // namespace MEMV
