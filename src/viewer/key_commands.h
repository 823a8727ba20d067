// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What a viewer key asks for, as a value: the key map of text and note pages
// as data, apart from the code that performs the commands (the command loop).
#pragma once

#include <cstdint>

#include "viewer/input.h"

namespace KeyCommands {

// F2..F10 follow one another from here.
inline constexpr std::int32_t kKeyF2 = MEMV::kKeyHelp + 1;

enum class Command : std::uint8_t {
  kNone,
  kQuit,
  kFollowLink,
  kNextLink,
  kPreviousLink,
  kHelpChapter,
  kFunctionKeyChapter,  // F2..F10: the chapter named after the key
  kLetterChapter,       // a character key: the chapter of that one-letter name
  kPreviousChapter,
  kNextChapter,
  kHomeChapter,
  kKeywordIndex,
  kHistoryList,
  kInfoBox,
  kBack,
  kPrint,
  kTop,
  kBottom,
  kLineDown,
  kPageDown,
  kLineUp,
  kPageUp,
  kScrollLeft,
  kScrollRight,
  kFind,      // ask for a text and find it
  kFindNext,  // the next match of the last text
};

// A text page's key; with Shift down, Up and Down are the previous and next
// chapter. Keys a note page knows too mean the same here.
Command TextPageCommand(std::int32_t key, bool shiftDown);
// A note page's key: scrolling, printing and going back.
Command NotePageCommand(std::int32_t key);

}  // namespace KeyCommands
