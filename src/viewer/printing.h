// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Printing the chapter on view, with page headers and footers, to the
// printer or appended to a file: the dialogs that ask where, over the print
// run (print_run) and the page formatter (print_format).
#pragma once

#include <optional>
#include <string_view>

#include "platform/write_target.h"

namespace MEMV {

// Prints the chapter to printerDestination, asking for it first when it is
// empty. printAborted tells whether the print failed or was interrupted.
void PrintChapter();

// The next print goes to this target, found for printerDestination when the
// script asked for the print (and shown to the user then, for a document he
// does not trust): the print writes what was shown, even if the name has
// come to mean something else since. Nothing: the next print finds its own.
void PrintNextTo(std::optional<platform::dos::WriteTarget> target);

// Whether a print the user started may go to the target found for the name
// (printerDestination): installed by the layer that knows whether the
// document is trusted, which asks when the name leads elsewhere than it
// says. None lets every print through.
using PrintCheck = bool (*)(const platform::dos::WriteTarget& target, std::string_view named);
void SetPrintCheck(PrintCheck check);

// Asks printer or disk, and for disk the file name: printerDestination is
// "PRN", the name, or empty when the reader cancelled.
void ChooseOutputDevice();

}  // namespace MEMV
