// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// One print of the chapter on view to a destination: it only writes, counts
// and reports. Files are appended to and put back as they were when a write
// fails; a key stops the print.
#pragma once

#include "platform/write_target.h"

namespace PrintRun {

// Prints to the target found for the destination. printAborted tells
// whether the print failed or was interrupted; a box has said which.
void PrintTo(const platform::dos::WriteTarget& target);

}  // namespace PrintRun
