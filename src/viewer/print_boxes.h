// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The boxes of printing: the one-field file-name box and the progress bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/saisie.h"
#include "document/memv_vars.h"

namespace PrintBoxes {

// A framed one-field box centred on centreColumn, the field width wide on
// row + 2 under a title band on row, typed in the Saisie mode given, with
// Home, End, Left, Right, Del and Backspace. Enter leaves the typed text in
// result, Esc the initial one; exitKey tells which. initialText says what
// the first key does to the initial text.
void AskText(std::string_view title, int width, int row, int centreColumn, char mode,
             std::string_view initial, Saisie::FieldText& result, std::uint8_t& exitKey,
             Saisie::InitialText initialText = Saisie::InitialText::kEdited);
// The file-name box: a framed one-field box centred on centreColumn, the field width wide on
// row + 2 under a title band on row; the name is typed in upper case, with
// Home, End, Left, Right, Del and Backspace. Enter keeps the typed text, Esc
// gives the initial one back; exitKey tells which.
void AskFileName(std::string_view title, int width, int row, int centreColumn,
                 MemvVars::HostPath& text, std::uint8_t& exitKey);

// The progress box with its 0%..100% scale.
void ShowProgressBox(std::string_view title);
// The bar for done out of total; nothing while total is 0.
void ShowProgress(std::uint32_t done, std::uint32_t total);

}  // namespace PrintBoxes
