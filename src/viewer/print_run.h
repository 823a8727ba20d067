// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// One print of the chapter on view to a destination: it only writes, counts
// and reports. Files are appended to and put back as they were when a write
// fails; a key stops the print.
#pragma once

#include <string_view>

namespace PrintRun {

// printAborted tells whether the print failed or was interrupted; a box has
// said which.
void PrintTo(std::string_view destination);

}  // namespace PrintRun
