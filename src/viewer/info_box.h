// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The chapter information box: title, author, date, line count and
// printability, and the offer of the chapter of further information.
#pragma once

namespace MEMV {

// TRUE when the chapter names further information and the reader answered
// O; the answer is also left in chapterFound.
bool InfoBox();

}  // namespace MEMV
