// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A manual check of the terminal host: shows every key's BIOS word with the
// shift byte, and the mouse cell and buttons. Esc twice ends it; F10 ends it
// keeping the screen.
#include <cstdio>

#include "platform/bios_keyboard.h"
#include "platform/bios_video.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/terminal_host.h"

namespace {

using namespace platform;

void Print(int row, const char* text, std::uint8_t attribute) {
  bios::SetCursorPosition(0, static_cast<std::uint8_t>(row), 0);
  for (int c = 0; c < kColumns; ++c) {
    const char ch = *text != '\0' ? *text++ : ' ';
    bios::SetCursorPosition(0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(c));
    bios::WriteCharacterAndAttribute(0, static_cast<std::uint8_t>(ch), attribute, 1);
  }
}

int Echo() {
  mouse::Reset();
  mouse::ShowPointer();
  Print(0, " term_echo: keys and mouse (Esc Esc ends, F10 ends keeping the screen)", 0x70);
  int line = 2;
  int escapes = 0;
  mouse::Position last = mouse::Read();
  for (;;) {
    char text[96];
    if (auto key = bios::PeekKeyWord()) {
      bios::ReadKeyWord();
      std::snprintf(text, sizeof text, " key %04X  shift %02X", *key, bios::ShiftFlags());
      escapes = *key == 0x011B ? escapes + 1 : 0;
      if (escapes == 2) return 0;
      if (*key == 0x4400) host().Exit(3, true);
    } else {
      const mouse::Position now = mouse::Read();
      if (now.buttons == last.buttons && now.x == last.x && now.y == last.y) {
        dos::ReleaseTimeSlice();
        continue;
      }
      last = now;
      std::snprintf(text, sizeof text, " mouse %d,%d  buttons %d  shift %02X", now.x / 8, now.y / 8,
                    now.buttons, bios::ShiftFlags());
    }
    if (line == kRows - 1) {
      bios::ScrollUp(1, 0x1E, 2, 0, kRows - 2, kColumns - 1);
      --line;
    }
    Print(line++, text, 0x1E);
    Print(kRows - 1, text, 0x4F);
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::RunOnTerminal(argc, argv, Echo);
}
