// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Saisie: the one-line input field with its modes and optional keys.
#pragma once

#include <cstdint>
#include <string_view>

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

void EditField(int fieldCount, int fieldNo, int width, int row, int column, std::uint8_t attr,
               std::string_view initial, char mode, FieldText& result, int& currentField,
               std::uint8_t& exitKey, InitialText initialText = InitialText::kEdited);
void DisableAllKeys();
void SaveKeySet();
void RestoreKeySet();
void EnableKey(std::string_view name);

// Module start-up: every switch off.
void Init();

}  // namespace Saisie
