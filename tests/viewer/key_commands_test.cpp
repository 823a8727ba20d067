// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Every viewer key's command on each kind of page, from the key map.
#include "viewer/key_commands.h"

#include <gtest/gtest.h>

#include "viewer/input.h"

namespace KeyCommands {
namespace {

// The key map of both page kinds, one row a key: no viewer runs.
TEST(KeyCommands, EveryKeyHasItsCommandOnEachPageKind) {
  // Each row gives one key and the command it must have on a text page and on a note page, so a
  // change to the key map shows up here as the row that no longer fits.
  struct Case {
    std::int32_t key;
    // Whether Shift is held matters to the text page alone; the note page's function takes no such
    // argument.
    bool shiftDown;
    Command onText, onNote;
  };
  // The first group, down to the information box, has no command on a note page: links, other
  // chapters, lists and even quitting work from text pages only. From Esc on, the rows have the
  // same command on both kinds. The limits are tested from both sides: 166 opens a letter chapter
  // and 167 does nothing, and F10 has a chapter while the key number after it has none.
  const Case cases[] = {
      {MEMV::kKeyAltX, false, Command::kQuit, Command::kNone},
      {MEMV::kKeyFollow, false, Command::kFollowLink, Command::kNone},
      {MEMV::kKeyNextLink, false, Command::kNextLink, Command::kNone},
      {MEMV::kKeyPreviousLink, false, Command::kPreviousLink, Command::kNone},
      {MEMV::kKeyHelp, false, Command::kHelpChapter, Command::kNone},
      {MEMV::kKeyHelp + 1, false, Command::kFunctionKeyChapter, Command::kNone},  // F2
      {MEMV::kKeyHelp + 9, false, Command::kFunctionKeyChapter, Command::kNone},  // F10
      {MEMV::kKeyHelp + 10, false, Command::kNone, Command::kNone},               // past F10
      {'!', false, Command::kLetterChapter, Command::kNone},
      {'A', false, Command::kLetterChapter, Command::kNone},
      {166, false, Command::kLetterChapter, Command::kNone},
      {' ', false, Command::kNone, Command::kNone},
      {167, false, Command::kNone, Command::kNone},
      {MEMV::kKeyPreviousChapter, false, Command::kPreviousChapter, Command::kNone},
      {MEMV::kKeyNextChapter, false, Command::kNextChapter, Command::kNone},
      {MEMV::kKeyCtrlHome, false, Command::kHomeChapter, Command::kNone},
      {MEMV::kKeyCtrlPgDn, false, Command::kKeywordIndex, Command::kNone},
      {MEMV::kKeyCtrlPgUp, false, Command::kHistoryList, Command::kNone},
      {MEMV::kKeyAltI, false, Command::kInfoBox, Command::kNone},
      {MEMV::kKeyEsc, false, Command::kBack, Command::kBack},
      {MEMV::kKeyPrint, false, Command::kPrint, Command::kPrint},
      {MEMV::kKeyFind, false, Command::kFind, Command::kFind},
      {MEMV::kKeyFindNext, false, Command::kFindNext, Command::kFindNext},
      {MEMV::kKeyHome, false, Command::kTop, Command::kTop},
      {MEMV::kKeyEnd, false, Command::kBottom, Command::kBottom},
      {MEMV::kKeyDown, false, Command::kLineDown, Command::kLineDown},
      {MEMV::kKeyPgDn, false, Command::kPageDown, Command::kPageDown},
      {MEMV::kKeyUp, false, Command::kLineUp, Command::kLineUp},
      {MEMV::kKeyPgUp, false, Command::kPageUp, Command::kPageUp},
      {MEMV::kKeyLeft, false, Command::kScrollLeft, Command::kScrollLeft},
      {MEMV::kKeyRight, false, Command::kScrollRight, Command::kScrollRight},
      // Shift turns Up and Down into chapters on a text page only.
      {MEMV::kKeyUp, true, Command::kPreviousChapter, Command::kLineUp},
      {MEMV::kKeyDown, true, Command::kNextChapter, Command::kLineDown},
      {MEMV::kKeyPgDn, true, Command::kPageDown, Command::kPageDown},
  };
  for (const Case& c : cases) {
    // The message names the key and the Shift state, because Up, Down and PgDn occur twice in the
    // table.
    EXPECT_EQ(TextPageCommand(c.key, c.shiftDown), c.onText) << c.key << " " << c.shiftDown;
    // For the rows with Shift this repeats the plain result: Up and Down stay line moves on a note
    // page.
    EXPECT_EQ(NotePageCommand(c.key), c.onNote) << c.key;
  }
}

}  // namespace
}  // namespace KeyCommands
