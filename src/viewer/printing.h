// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Printing the chapter on view, with page headers and footers, to the
// printer or appended to a file: the dialogs that ask where, over the print
// run (print_run) and the page formatter (print_format).
#pragma once

namespace MEMV {

// Prints the chapter to printerDestination, asking for it first when it is
// empty. printAborted tells whether the print failed or was interrupted.
void PrintChapter();

// Asks printer or disk, and for disk the file name: printerDestination is
// "PRN", the name, or empty when the reader cancelled.
void ChooseOutputDevice();

}  // namespace MEMV
