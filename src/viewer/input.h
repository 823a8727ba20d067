// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Viewer input: keys and mouse clicks as one stream of viewer key codes.
#pragma once

#include <cstdint>

namespace MEMV {

// Viewer key codes the command loop acts on.
enum ViewerKey : std::int32_t {
  kKeyEsc = 27,
  kKeyFollow = 300,
  kKeyPrint = 303,
  kKeyNextLink = 304,
  kKeyPreviousLink = 305,
  kKeyFind = 306,      // Ctrl-F
  kKeyFindNext = 307,  // Ctrl-G
  kKeyHelp = 309,      // F1; F2..F10 are 310..318
  kKeyAltI = 1023,
  kKeyAltX = 1045,
  kKeyHome = 1071,
  kKeyUp = 1072,
  kKeyPgUp = 1073,
  kKeyLeft = 1075,
  kKeyRight = 1077,
  kKeyEnd = 1079,
  kKeyDown = 1080,
  kKeyPgDn = 1081,
  kKeyCtrlPgDn = 1118,
  kKeyCtrlHome = 1119,
  kKeyCtrlPgUp = 1132,
  kKeyPreviousChapter = 1254,  // Shift + left click
  kKeyNextChapter = 1255,      // Shift + right click
};

// Waits for a key or a click as a pair. The wheel gives Up or Down, three a
// notch on a page and one in a list (listMode), handed out one a call.
void GetEvent(std::uint8_t& extended, std::uint8_t& code);
void ReadCommandKey(std::uint16_t row, std::int32_t& key);
void ReadShiftState();

}  // namespace MEMV
