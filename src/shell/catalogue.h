// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The catalogue, "Bibliothèque": the books installed on the machine in the
// keyword index's list window, each as its title, with the file of the one
// under the marker below the window. The book chosen is read as a document
// named on the command line is, and the window comes back when the user
// quits it.
#pragma once

#include <vector>

#include "shell/library.h"

namespace Catalogue {

// Until the user leaves the window (Esc, Alt-X, a right click). A book is
// trusted when only root can change it; a damaged one is not opened: Enter
// shows the damaged-file box, and for one that cannot be read says so.
void Run(const std::vector<Library::Book>& books);

}  // namespace Catalogue
