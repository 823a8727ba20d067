// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// MemvVars: the state the viewer's modules share. The modules read and write
// these variables directly; Init gives every one its start value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/qvideo.h"
#include "document/format.h"
#include "document/line_node.h"
#include "platform/dos.h"
#include "platform/fixed_text.h"

namespace MemvVars {

using Cardinal = std::uint16_t;

// Room of texts that hold a host file name (a deep directory must not fail).
inline constexpr std::size_t kHostPathLength = 4096;
using HostPath = platform::FixedText<kHostPathLength>;

inline constexpr std::size_t kNameLength = DocFormat::kNameSize;
// A chapter name, blank-padded to 20 characters where the record says so.
using ChapterName = platform::FixedText<kNameLength>;

inline constexpr std::size_t kAliasPairs = DocFormat::kAliasPairs;

// The most of a stored line the viewer examines: rendered, its links looked
// through, printed.
inline constexpr std::size_t kLineTextRoom = 264;

struct ChapterRecord {
  ChapterName name;
  ChapterName previous;
  ChapterName next;
  platform::FixedText<DocFormat::kTitleKept> title;
  platform::FixedText<DocFormat::kAuthorKept> author;
  platform::FixedText<12> date;
  ChapterName extraInfo;
  std::array<ChapterName, kAliasPairs> aliasFrom;
  std::array<ChapterName, kAliasPairs> aliasTo;
  Cardinal pageLength = 0;
  char kind = 0;
  Cardinal counterRow = 0, counterCol = 0, counterAttr = 0;
  Cardinal titleRow = 0, titleCol = 0, titleAttr = 0;
  Cardinal frameTop = 0, frameBottom = 0, frameLeft = 0, frameRight = 0;
  Cardinal frameStyle = 0;
  Cardinal frameAttrTopLeft = 0, frameAttrBottomRight = 0;
  Cardinal textAttr = 0;
  Cardinal frameShadow = 0;
  std::uint8_t backgroundNo = 0;
  Cardinal selectedLinkAttr = 0;
  Cardinal linkAttr = 0;
  bool printable = false;
  Cardinal linkOpen = 0, linkClose = 0;  // low byte used
  bool showMarks = false;
};

inline constexpr std::size_t kCursorSlots = 11;  // entry 0 is never written
inline constexpr Cardinal kCursorStackDepth = 10;

struct ViewState {
  std::array<Cardinal, kCursorSlots> cursorCols{};
  std::array<Cardinal, kCursorSlots> cursorRows{};
  Cardinal cursorDepth = 0;
  Cardinal top = 0, bottom = 0;
  Cardinal right = 0, left = 0;
  Cardinal height = 0, width = 0;
  bool statusBar = false;
};

struct LineStore {
  LineNode* first = nullptr;
  LineNode* last = nullptr;
  LineNode* current = nullptr;
  LineNode* topNode = nullptr;
  std::uint32_t topLine = 0;
  Cardinal cursorCol = 0, cursorRow = 0;
  Cardinal horizontalOffset = 0;
  std::uint32_t totalLines = 0;
  std::uint32_t currentLineNo = 0;
  Cardinal linkColumn = 0, linkRow = 0;
  std::uint32_t chapterRef = 0;
  platform::FixedText<82> targetName;
};

struct HistoryEntry {
  std::uint32_t topLine = 0;
  Cardinal linkColumn = 0, linkRow = 0;
  Cardinal horizontalOffset = 0;
  ChapterName chapterName;
};

// The page image: rows 1..25 of 132 cells, and a spare row on either side
// (index 0 and 26) that only absorbs overruns.
inline constexpr std::size_t kPageColumns = 132;
inline constexpr std::size_t kPageRows = 27;
struct Cell {
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
};
using PageRow = std::array<Cell, kPageColumns>;

inline constexpr std::size_t kHistorySlots = 51;  // entry 0 is the home chapter
inline constexpr std::size_t kScreenSaveBytes = 12291;

// Fixed texts.
inline constexpr std::string_view kDocVersion = DocFormat::kFormatVersion;
inline constexpr std::string_view kHomeChapterName = "Sommaire";
// The chapter the reader opens first when there is one, before the home chapter.
inline constexpr std::string_view kFirstChapterName = "Introduction";
inline platform::FixedText<6> docVersion = kDocVersion;
inline platform::FixedText<10> homeChapterName = kHomeChapterName;

// Each variable below is shared: its comment names who writes it (the
// others read it).

// Document access, written by the container (Document::OpenDocument,
// LocateProgramFile): the program's own file, the document's file open for
// the whole run (empty while none is), and its directory's bounds.
inline HostPath programPath;
inline std::optional<platform::dos::Handle> documentFile;
inline std::uint32_t directoryStart = 0, directoryEnd = 0;
// The home chapter's body, found by the command loop as viewing starts.
inline std::uint32_t homeRef = 0;
// Whether the last chapter chosen in the keyword index or offered by the
// information box was found; written by those two.
inline bool chapterFound = false;
// The screen under a box: every dialog saves and restores it (SavedScreen).
inline std::array<std::uint8_t, kScreenSaveBytes> screenSave{};

// The first 4,000 bytes of screenSave as the screen copy of the console.
Qvideo::ScreenImage& SavedScreen();

// The chapter on view, written by the loader (LECTMR3::OpenChapter); the
// entry the last lookup read (Document::FindChapter); the chapter under a
// note page (the command loop, as it opens and closes one).
inline ChapterRecord chapter, foundEntry, savedChapter;

// The text window, set by the loader to the inside of the chapter's frame;
// the window under a note page (the command loop).
inline ViewState view, savedView;

// The reading position and the line list: the loader fills it, the page
// moves, the links and the command loop move in it; the list under a note
// page (the command loop).
inline LineStore lineStore, savedLineStore;

// The page image, drawn by Virtual::RenderLine; the inner width of the
// chapter's frame, set by the loader.
inline std::array<PageRow, kPageRows> virtualScreen{};
inline Cardinal textWidth = 0;

// The back stack, pushed and popped by the command loop, shown by the
// history list.
inline std::array<HistoryEntry, kHistorySlots> history{};
inline Cardinal historyCount = 0;

// Set at start-up by the main module (TXPSHOW): the video mode to restore,
// the /CGA switch; monochrome too, which Alt-F1 (the event reader) toggles.
inline Cardinal startVideoMode = 0;
inline bool cgaSnow = false;
inline bool monochrome = false;
// The command loop's script-driven loads, and whether they are drawn (ECRAN,
// in Language).
inline bool returnAfterLoad = false, printAfterLoad = false, screenOn = false;
// The last print failed or was cancelled: set by printing, cleared by printing
// and by Language.
inline bool printAborted = false;
// Where prints go: empty: ask; "PRN": the printer; else a file or device.
// Set by printing's device box and by DESTPRN (Language).
inline HostPath printerDestination;
// A list window reads events, and the row it addresses; written by the list
// windows (the history list, the keyword index).
inline bool listMode = false;
inline Cardinal listRow = 0;
// A Shift key is held, as the event reader last saw.
inline bool shiftDown = false;
// Arrow steps the mouse wheel gave that the event reader has still to hand
// out, negative for Up.
inline std::int32_t wheelSteps = 0;

// Module start-up: every variable zero, the two fixed texts at their values.
void Init();

}  // namespace MemvVars
