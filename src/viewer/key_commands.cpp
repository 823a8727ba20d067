// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/key_commands.h"

#include <span>

namespace KeyCommands {
namespace {

using namespace MEMV;  // the viewer key codes

// Both ends belong to the range, so a single key has first equal to last.
struct Binding {
  std::int32_t first, last;
  Command command;
};

// Works out as 318: kKeyHelp is 309, F2 is 310, and eight more keys follow.
constexpr std::int32_t kKeyF10 = kKeyF2 + 8;
// Starting at 33 keeps Esc (27) and the space (32) out of the character range, so Esc still
// reaches the note page's table.
constexpr std::int32_t kFirstCharacter = 33;
constexpr std::int32_t kLastCharacter = 166;

// Checked in order; a text page then tries the note page's keys.
constexpr Binding kTextPageBindings[] = {
    {kKeyAltX, kKeyAltX, Command::kQuit},
    {kKeyFollow, kKeyFollow, Command::kFollowLink},
    {kKeyNextLink, kKeyNextLink, Command::kNextLink},
    {kKeyPreviousLink, kKeyPreviousLink, Command::kPreviousLink},
    {kKeyHelp, kKeyHelp, Command::kHelpChapter},
    {kKeyF2, kKeyF10, Command::kFunctionKeyChapter},
    {kFirstCharacter, kLastCharacter, Command::kLetterChapter},
    {kKeyPreviousChapter, kKeyPreviousChapter, Command::kPreviousChapter},
    {kKeyNextChapter, kKeyNextChapter, Command::kNextChapter},
    {kKeyCtrlHome, kKeyCtrlHome, Command::kHomeChapter},
    {kKeyCtrlPgDn, kKeyCtrlPgDn, Command::kKeywordIndex},
    {kKeyCtrlPgUp, kKeyCtrlPgUp, Command::kHistoryList},
    {kKeyAltI, kKeyAltI, Command::kInfoBox},
};

constexpr Binding kNotePageBindings[] = {
    {kKeyEsc, kKeyEsc, Command::kBack},         {kKeyPrint, kKeyPrint, Command::kPrint},
    {kKeyHome, kKeyHome, Command::kTop},        {kKeyEnd, kKeyEnd, Command::kBottom},
    {kKeyDown, kKeyDown, Command::kLineDown},   {kKeyPgDn, kKeyPgDn, Command::kPageDown},
    {kKeyUp, kKeyUp, Command::kLineUp},         {kKeyPgUp, kKeyPgUp, Command::kPageUp},
    {kKeyLeft, kKeyLeft, Command::kScrollLeft}, {kKeyRight, kKeyRight, Command::kScrollRight},
    {kKeyFind, kKeyFind, Command::kFind},       {kKeyFindNext, kKeyFindNext, Command::kFindNext},
};

// The first range that holds the key wins, so if ranges are ever made to overlap, their order in
// the table decides.
Command Lookup(std::span<const Binding> bindings, std::int32_t key) {
  for (const Binding& b : bindings) {
    if (key >= b.first && key <= b.last) return b.command;
  }
  return Command::kNone;
}

}  // namespace

// Shift is folded into the key before the lookup: Shift with Up turns 1072 into 1254, which the
// first table maps to kPreviousChapter. Without Shift, 1072 misses that table and NotePageCommand
// makes it kLineUp.
Command TextPageCommand(std::int32_t key, bool shiftDown) {
  if (shiftDown && key == kKeyUp) key = kKeyPreviousChapter;
  if (shiftDown && key == kKeyDown) key = kKeyNextChapter;
  const Command command = Lookup(kTextPageBindings, key);
  return command != Command::kNone ? command : NotePageCommand(key);
}

Command NotePageCommand(std::int32_t key) {
  return Lookup(kNotePageBindings, key);
}

}  // namespace KeyCommands
