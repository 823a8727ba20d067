// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Opening a chapter on the screen: its background chapter first, then its
// body loaded, framed and drawn; and what the loader reports, shown.
#pragma once

#include <cstdint>

namespace ChapterScreen {

// foundEntry holds the entry of the chapter at ref.
void OpenChapter(std::uint32_t ref);
// The background chapter FondNNN is drawn without its frame and left on the
// screen; the reading position of the chapter to come is kept meanwhile.
void ShowBackground(std::uint8_t number);

// Has the loader's reports shown: the reading notice, the line counter, the
// memory box and the missing chapter's box.
void InstallLoaderHooks();

}  // namespace ChapterScreen
