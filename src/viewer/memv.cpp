// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/memv.h"

#include "console/qvideo.h"
#include "console/souris.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "viewer/chapter_screen.h"
#include "viewer/command_loop.h"
#include "viewer/dialog.h"

namespace MEMV {
namespace {

using MemvVars::view;

// The text window before the first chapter.
constexpr MemvVars::Cardinal kStartTop = 3, kStartBottom = 23, kStartLeft = 2, kStartRight = 79;

// The underline cursor.
constexpr std::uint8_t kCursorStart = 6, kCursorEnd = 7;

void SetStartWindow() {
  view.top = kStartTop;
  view.bottom = kStartBottom;
  view.right = kStartRight;
  view.left = kStartLeft;
  view.height = kStartBottom - kStartTop + 1;
  view.width = kStartRight - kStartLeft + 1;
  view.cursorDepth = 0;
}

// The right end of row 24: x = 640 lies just beyond the range, and the driver
// keeps the pointer inside it.
void ShowPointerAtStart() {
  if (!SOURIS::MousePresent) return;
  SOURIS::SetMousePosition(static_cast<std::int16_t>((view.right + 1) * SOURIS::kCellUnits),
                           static_cast<std::int16_t>(view.bottom * SOURIS::kCellUnits));
  SOURIS::SetPointerVisible(true);
}

}  // namespace

void SetUpMouse() {
  SOURIS::ResetMouse();
  if (!SOURIS::MousePresent) return;
  SOURIS::SetReaderPointer();
}

void RunViewer(std::string_view startChapter) {
  ChapterScreen::InstallLoaderHooks();
  MemvVars::printAborted = false;
  SetUpMouse();
  Document::LocateProgramFile();
  Qvideo::SetKeyReader(Qvideo::BiosReadKey);
  SetStartWindow();
  // The line store is empty from start-up on.
  Document::OpenDocument(Document::DocumentPath());
  ShowPointerAtStart();
  MemvVars::historyCount = 0;
  Qvideo::SetCursor(Console::Column(MemvVars::lineStore.cursorCol),
                    Console::Row(MemvVars::lineStore.cursorRow));
  StartViewing(startChapter);
  Qvideo::SetCursorShape(kCursorStart, kCursorEnd);
  SOURIS::SetPointerVisible(false);
}

}  // namespace MEMV
