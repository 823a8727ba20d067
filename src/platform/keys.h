// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The PC keyboard's scan codes and the BIOS words of ordinary keys.
#pragma once

#include <cstdint>

namespace platform {

// Scan codes of the keys the system acts on, as the BIOS reports them with
// ASCII 0 (extended keys) or beside their character.
enum Scan : std::uint8_t {
  kScanEsc = 0x01,
  kScanBackspace = 0x0E,
  kScanTab = 0x0F,  // Shift-Tab comes as 0F00h
  kScanEnter = 0x1C,
  kScanF1 = 0x3B,  // F1..F10 are 3Bh..44h
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanLeft = 0x4B,
  kScanRight = 0x4D,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanIns = 0x52,
  kScanDel = 0x53,
  kScanShiftF1 = 0x54,  // Shift-F1..F10: 54h..5Dh
  kScanCtrlF1 = 0x5E,   // Ctrl-F1..F10: 5Eh..67h
  kScanAltF1 = 0x68,    // Alt-F1..F10: 68h..71h
  kScanCtrlLeft = 0x73,
  kScanCtrlRight = 0x74,
  kScanCtrlEnd = 0x75,
  kScanCtrlPgDn = 0x76,
  kScanCtrlHome = 0x77,
  kScanCtrlPgUp = 0x84,
  kScanF11 = 0x85,
  kScanF12 = 0x86,
  kScanShiftF11 = 0x87,
  kScanShiftF12 = 0x88,
  kScanCtrlF11 = 0x89,
  kScanCtrlF12 = 0x8A,
  kScanAltF11 = 0x8B,
  kScanAltF12 = 0x8C,
};

constexpr std::uint16_t KeyWord(std::uint8_t scan, std::uint8_t ascii) {
  return static_cast<std::uint16_t>(scan << 8 | ascii);
}
// An extended key: ASCII 0 and the scan code.
constexpr std::uint16_t ExtendedKeyWord(std::uint8_t scan) {
  return KeyWord(scan, 0);
}

// The BIOS word a US keyboard gives for a character (Ctrl letters included);
// characters no key makes (above 7Fh, typed through the host) get scan 0.
std::uint16_t KeyWordForCharacter(std::uint8_t ascii);
// Alt with a letter or digit key: ASCII 0 and that key's scan code; 0 when
// the character is on no such key.
std::uint16_t AltKeyWord(char c);

}  // namespace platform
