// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "document/memv_vars.h"

#include <new>

namespace MemvVars {

static_assert(sizeof(Qvideo::ScreenImage) <= kScreenSaveBytes);

Qvideo::ScreenImage& SavedScreen() {
  // The byte array provides storage for the screen copy (an implicit-lifetime
  // type), so it can be seen as one.
  return *std::launder(reinterpret_cast<Qvideo::ScreenImage*>(screenSave.data()));
}

void Init() {
  docVersion = kDocVersion;
  homeChapterName = kHomeChapterName;

  programPath.clear();
  documentFile.reset();
  directoryStart = directoryEnd = 0;
  homeRef = 0;
  chapterFound = false;
  screenSave.fill(0);

  chapter = foundEntry = savedChapter = ChapterRecord{};
  view = savedView = ViewState{};
  lineStore = savedLineStore = LineStore{};

  virtualScreen = {};
  textWidth = 0;
  history = {};
  historyCount = 0;

  startVideoMode = 0;
  cgaSnow = monochrome = false;
  returnAfterLoad = printAfterLoad = screenOn = false;
  printAborted = false;
  printerDestination.clear();
  listMode = false;
  listRow = 0;
  shiftDown = false;
  wheelSteps = 0;
}

}  // namespace MemvVars
