// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Saisie: the one-line input field with its modes and optional keys.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen_place.h"
#include "platform/fixed_text.h"

namespace Saisie {

// The working text's room: the widest field (81) plus the blank and the
// terminator that editing appends.
inline constexpr std::size_t kFieldRoom = 84;
using FieldText = platform::FixedText<kFieldRoom>;

// exitKey values besides scan codes.
inline constexpr std::uint8_t kExitEnter = 0x0D;
inline constexpr std::uint8_t kExitEsc = 0x1B;
inline constexpr std::uint8_t kExitMoved = 0;

// What the first key does to the initial text: nothing more than any key
// does, or, as with a selected text, a character the field takes replaces it
// (the text is shown marked, in the reverse of attr, until the first key).
enum class InitialText { kEdited, kReplacedByTyping };

// One field of a form of fieldCount fields, numbered from 1, and where it
// goes: width cells from (row, column), in attr. mode is the field's
// character rule (a letter of the modes' table).
struct Field {
  int fieldCount = 1;
  int fieldNo = 1;
  Console::Width width;
  Console::Row row;
  Console::Column column;
  std::uint8_t attr = 0;
  std::string_view initial;
  char mode = 0;
  InitialText initialText = InitialText::kEdited;
};

// Edits the field until a key leaves it: the text typed, the field the key
// moves to (fieldNo + 1 after Enter) and the key that left.
void EditField(const Field& field, FieldText& result, int& currentField, std::uint8_t& exitKey);
void DisableAllKeys();
void SaveKeySet();
void RestoreKeySet();
void EnableKey(std::string_view name);

// Module start-up: every switch off.
void Init();

}  // namespace Saisie
