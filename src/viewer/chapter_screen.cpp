// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/chapter_screen.h"

#include <string>
#include <string_view>
#include <tuple>

#include "console/fonction.h"
#include "console/grafik.h"
#include "document/directory.h"
#include "document/format.h"
#include "document/lectmr3.h"
#include "document/loader_hooks.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "viewer/display_gate.h"
#include "viewer/memv_more.h"
#include "viewer/page.h"

namespace ChapterScreen {
namespace {

using MemvVars::chapter;
using MemvVars::lineStore;

constexpr std::string_view kNoMemory = "Pas assez de m\x82moire !";
constexpr std::string_view kReading = "Lecture en cours, Patientez... ";
constexpr int kReadingRow = 25;
constexpr Console::Column kReadingColumn(24);
constexpr std::uint8_t kReadingAttr = 0x7F;
constexpr char kErrorBox = 'E';
constexpr std::uint16_t kBackgroundPause = 4;
constexpr std::uint16_t kChapterPause = 5;
// Taking an attribute modulo this value drops bit 7, so dividing by 16 leaves a background of 0 to
// 7.
constexpr int kBlinkBit = 0x80;

// The notice on the bar and the title in its own background colour, from
// the chapter still on view (a script page's title was never shown).
void ShowReading(void*) {
  if (!MEMV::DisplayAllowed()) return;
  if (MemvVars::view.statusBar) {
    // A page window that reaches row 25 covers the bar's row, so the bar is drawn before the
    // notice goes on it.
    if (MemvVars::view.bottom == kReadingRow) MemvMore::DrawStatusBar();
    Grafik::WriteString(kReading, Console::Row(kReadingRow), kReadingColumn, kReadingAttr);
  }
  if (MEMV::PageDrawn() && chapter.titleRow > 0) {
    // The title vanishes because its text takes the background's colour: 0x9F % 0x80 is 0x1F, / 16
    // gives 1, and 1 * 0x11 gives 0x11.
    const int background = chapter.titleAttr % kBlinkBit / 16;
    Grafik::WriteString(chapter.title, Console::Row(chapter.titleRow),
                        Console::Column(chapter.titleCol),
                        static_cast<std::uint8_t>(background * 0x11));
  }
}

void ShowLinesCounted(void*, std::uint32_t count) {
  MEMV::ShowLineNumber(count);
}

void ShowOutOfMemory(void*) {
  MemvMore::MessageBox(kErrorBox, kNoMemory);
}

void ShowMissingChapter(void*, std::string_view message) {
  MemvMore::ReportInBox(message);
}

}  // namespace

void ShowBackground(std::uint8_t number) {
  MemvVars::LineStore& s = lineStore;
  const auto kept = std::make_tuple(s.topLine, s.linkColumn, s.linkRow, s.horizontalOffset);
  s.topLine = 1;
  s.linkColumn = s.linkRow = s.horizontalOffset = 0;
  std::uint32_t ref = 0;
  if (Document::FindChapter(DocFormat::BackgroundName(number), true, ref)) {
    LECTMR3::LoadChapter(ref);
    MEMV::RedrawPage();
    MemvMore::DrawStatusBar();
    Fonction::Pause(kBackgroundPause);
    // The picture stays on the screen; only the background's lines go, so the next chapter loads
    // into an empty store.
    Virtual::FreeLines();
    Virtual::ResetLineStore();
  }
  std::tie(s.topLine, s.linkColumn, s.linkRow, s.horizontalOffset) = kept;
}

void OpenChapter(std::uint32_t ref) {
  // The chapter record still describes the page being left, so the clearing uses that page's text
  // colour.
  Virtual::ClearPage(chapter.textAttr);
  // A note page leaves the lines of the page under it allocated, since closing the note restores
  // the saved store that refers to them.
  if (MemvVars::foundEntry.kind != DocFormat::kNoteChapter) Virtual::FreeLines();
  Virtual::ResetLineStore();
  // Looking up the background overwrites foundEntry, so the entry is copied first and put back
  // before the chapter itself is loaded.
  const MemvVars::ChapterRecord entry = MemvVars::foundEntry;
  if (entry.backgroundNo > 0) ShowBackground(entry.backgroundNo);
  MemvVars::foundEntry = entry;
  LECTMR3::LoadChapter(ref);
  // Tested after loading, when the record describes the new chapter; a script page is neither
  // framed nor drawn.
  if (chapter.kind != DocFormat::kScriptChapter) {
    MemvMore::RedrawFrameAndBar();
    MEMV::RedrawPage();
  }
  Fonction::Pause(kChapterPause);
}

void InstallLoaderHooks() {
  LoaderHooks::Install({.user = nullptr,
                        .readingStarted = ShowReading,
                        .linesCounted = ShowLinesCounted,
                        .outOfMemory = ShowOutOfMemory,
                        .missingChapter = ShowMissingChapter});
}

}  // namespace ChapterScreen
