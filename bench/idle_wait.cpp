// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A program that waits on the terminal and does nothing else: in Qvideo's key
// reader ("readkey") or in Fonction's wait for a key or a click
// ("waitkeyorclick"). bench/idle.sh measures what such a wait costs.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/saisie.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "platform/terminal_host.h"

namespace {

enum class WaitKind { kReadKey, kWaitKeyOrClick };
WaitKind waitKind = WaitKind::kReadKey;

constexpr std::uint8_t kTextAttr = 0x07;

void StartModules() {
  SOURIS::Init();
  Ticker::Init();
  Qvideo::Init();
  Saisie::Init();
}

void SetUpMouse() {
  SOURIS::ResetMouse();
  if (!SOURIS::MousePresent) return;
  SOURIS::SetReaderPointer();
}

int Idle() {
  StartModules();
  SetUpMouse();
  Qvideo::ClearScreen(kTextAttr);
  if (waitKind == WaitKind::kReadKey) {
    Grafik::WriteString("En attente dans ReadKey", Console::Row(1), Console::Column(1), kTextAttr);
    std::uint8_t code = 0;
    Qvideo::ReadKey(code);
  } else {
    Grafik::WriteString("En attente dans WaitKeyOrClick", Console::Row(1), Console::Column(1),
                        kTextAttr);
    Fonction::WaitKeyOrClick();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc > 1 ? argv[1] : "";
  if (kind == "waitkeyorclick") {
    waitKind = WaitKind::kWaitKeyOrClick;
  } else if (kind != "readkey") {
    std::fprintf(stderr, "usage: %s readkey|waitkeyorclick\n", argv[0]);
    return 2;
  }
  platform::RunOnTerminal(argc, argv, Idle);
}
