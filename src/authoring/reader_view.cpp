// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/reader_view.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "authoring/scratch.h"
#include "authoring/script_check.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/scripted_host.h"
#include "viewer/chapter_screen.h"
#include "viewer/command_loop.h"
#include "viewer/links.h"
#include "viewer/memv_more.h"
#include "viewer/printing.h"

namespace texopal {
namespace {

using MemvVars::chapter;
using MemvVars::lineStore;
using MemvVars::view;

constexpr char kTextPage = DocFormat::kTextChapter;
constexpr char kNotePage = DocFormat::kNoteChapter;
constexpr char kScriptPage = DocFormat::kScriptChapter;
// The page image row the lines are rendered into one by one; it is put back.
constexpr std::uint16_t kScratchRow = 1;
constexpr std::uint16_t kCellBytes = 2;

std::string Trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// The reader's modules as a fresh start gives them, the document open, and
// the key bar drawn as the first page finds it.
void StartReader() {
  ChapterScreen::InstallLoaderHooks();
  SOURIS::Init();
  Ticker::Init();
  Qvideo::Init();
  MemvVars::Init();
  Document::SetFatalErrorRoutine(nullptr);
  Document::LocateProgramFile();
  Qvideo::SetKeyReader(Qvideo::BiosReadKey);
  Document::OpenDocument(MemvVars::programPath);
  MemvVars::historyCount = 0;
  view.statusBar = true;
  MemvVars::HistoryEntry& home = MemvVars::history[0];
  home = MemvVars::HistoryEntry{};
  home.chapterName.assign(MemvVars::homeChapterName);
  home.topLine = 1;
  MemvMore::DrawStatusBar();
}

// The chapter found under name, as the page on view's aliases send it.
std::string Resolve(std::string_view name) {
  std::uint32_t ref = 0;
  if (name.empty() || !Document::FindChapter(name, false, ref)) return {};
  return Trimmed(MemvVars::foundEntry.name.view());
}

void ReadRecord(ChapterView& v) {
  v.kind = chapter.kind;
  v.top = view.top;
  v.bottom = view.bottom;
  v.left = view.left;
  v.right = view.right;
  v.linkAttr = static_cast<std::uint8_t>(chapter.linkAttr);
  v.selectedAttr = static_cast<std::uint8_t>(chapter.selectedLinkAttr);
  v.title = Trimmed(chapter.title.view());
  v.author = Trimmed(chapter.author.view());
  v.date = Trimmed(chapter.date.view());
  v.extraInfo = Trimmed(chapter.extraInfo.view());
  v.totalLines = lineStore.totalLines;
  v.printable = chapter.printable;
  v.counterRow = static_cast<int>(chapter.counterRow);
  v.counterColumn = static_cast<int>(chapter.counterCol);
  v.keyBar = view.statusBar;
}

bool WiderThanWindow(const std::vector<ScreenCell>& cells) {
  return std::any_of(cells.begin() + view.width, cells.end(),
                     [](const ScreenCell& cell) { return cell.character != ' '; });
}

// The links of the line rendered in the scratch row, found and looked up
// as the reader finds and follows a selected link there.
void ReadLinks(std::size_t lineNo, ChapterView& v) {
  const auto& row = MemvVars::virtualScreen[kScratchRow];
  const char close = static_cast<char>(chapter.linkClose & 0xFF);
  const std::uint16_t rowStart = MEMV::LinkOffset(kScratchRow, 1);
  std::uint16_t column = 1;
  while (column <= view.width) {
    platform::FixedText<78> text;
    const auto found =
        MEMV::FindLinkMark(MEMV::LinkOffset(kScratchRow, column),
                           static_cast<std::uint16_t>(view.width - column + 1), false, text);
    if (!found) return;
    const std::uint16_t open = static_cast<std::uint16_t>((*found - rowStart) / kCellBytes + 1);
    std::uint16_t end = open;
    while (end < view.width && static_cast<char>(row[end].character) != close)
      ++end;
    lineStore.linkRow = kScratchRow;
    lineStore.linkColumn = open;
    lineStore.targetName = text.view().substr(0, MemvVars::kNameLength);
    ViewedLink link;
    link.line = lineNo;
    link.first = open;  // the cell after the opening mark, 0-based
    link.last = end - 1u;
    link.looksUp = MEMV::SelectedLinkTarget();
    link.chapter = Resolve(link.looksUp);
    if (link.last >= link.first) v.links.push_back(link);
    column = static_cast<std::uint16_t>(end + 1);
  }
}

// Every stored line up to the end line, rendered; the page image and the
// reading position are put back as they were.
void ReadLines(ChapterView& v) {
  const MemvVars::PageRow keptRow = MemvVars::virtualScreen[kScratchRow];
  const MemvVars::LineStore kept = lineStore;
  std::size_t lineNo = 0;
  for (MemvVars::LineNode* node = lineStore.first; node != nullptr && node != lineStore.last;
       node = node->next, ++lineNo) {
    lineStore.current = node;
    lineStore.topNode = node;
    Virtual::RenderLine(kScratchRow, false);
    const auto& row = MemvVars::virtualScreen[kScratchRow];
    std::vector<ScreenCell> cells;
    for (const auto& cell : row)
      cells.push_back({cell.character, cell.attribute});
    v.lines.push_back(std::move(cells));
    if (chapter.kind == kTextPage) ReadLinks(lineNo, v);
  }
  if (std::none_of(v.lines.begin(), v.lines.end(), WiderThanWindow)) {
    for (auto& cells : v.lines)
      cells.resize(view.width);
  }
  lineStore = kept;
  MemvVars::virtualScreen[kScratchRow] = keptRow;
}

void ReadSelection(ChapterView& v) {
  if (lineStore.linkRow == 0) return;
  const std::size_t line = lineStore.topLine - 1 + lineStore.linkRow - 1u;
  const std::size_t first = lineStore.linkColumn;
  for (std::size_t i = 0; i < v.links.size(); ++i) {
    if (v.links[i].line == line && v.links[i].first == first) v.selected = i;
  }
}

void ReadCalls(ChapterView& v) {
  for (MemvVars::LineNode* node = lineStore.first; node != nullptr && node != lineStore.last;
       node = node->next) {
    const ScriptLineCheck line = CheckScriptLine(Virtual::StoredText(*node));
    if (!line.call) continue;
    v.calls.push_back({line.call->keyword, line.call->name, Resolve(line.call->name)});
  }
}

Screen ReadScreen(const platform::ScriptedHost& host) {
  Screen screen{};
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c)
      CellOf(screen, r, c) = {host.Character(r, c), host.Attribute(r, c)};
  }
  return screen;
}

platform::ScriptedHost::Options HostOptions(const std::string& bookPath) {
  platform::ScriptedHost::Options options;
  options.mouse = false;  // no pointer over a cell
  options.programPath = bookPath;
  return options;
}

// Tab from link to link, as the reader would, until the selected link leads
// to next; the first link stays selected when none on view does.
void SelectLinkTo(const std::string& next) {
  if (lineStore.linkRow == 0) return;
  const auto first = std::pair(lineStore.linkRow, lineStore.linkColumn);
  while (Resolve(MEMV::SelectedLinkTarget()) != next) {
    MEMV::SelectLink(false);
    const auto selected = std::pair(lineStore.linkRow, lineStore.linkColumn);
    if (lineStore.linkRow == 0 || selected == first) return;
  }
}

// Opens the road's chapters one after the other, each left with the link to
// the next one selected, as following it leaves it.
void FollowRoad(const std::vector<std::string>& road, const std::string& name) {
  for (std::size_t i = 0; i < road.size(); ++i) {
    if (!Document::FindChapter(road[i], false, lineStore.chapterRef)) continue;
    MEMV::EnterChapter();
    SelectLinkTo(i + 1 < road.size() ? road[i + 1] : name);
  }
}

// Runs program on a host of its own over the book, then ends the run.
template <typename Program, typename Read>
void OnHost(const std::string& bookPath, Program program, Read read) {
  {
    platform::ScriptedHost host(HostOptions(bookPath));
    host.Start([&] {
      StartReader();
      program();
      return 0;
    });
    read(host);
  }
  platform::dos::CloseAll();
}

std::string Printout(const std::string& bookPath, const std::string& name) {
  // The reader's print appends to the file it names: in a directory of this
  // user's alone, it finds no file of anyone else's.
  authoring::ScratchDirectory scratch("texopal");
  if (!scratch.made()) return {};
  const std::string printout = scratch.File("printout.txt");
  OnHost(
      bookPath,
      [&] {
        if (!Document::FindChapter(name, false, lineStore.chapterRef)) return;
        MEMV::EnterChapter();
        MemvVars::printerDestination = std::string_view(printout);
        MEMV::PrintChapter();
      },
      [](platform::ScriptedHost&) {});
  std::ifstream in(printout, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ChapterView ViewChapter(const std::string& bookPath, const std::string& name,
                        const std::vector<std::string>& road) {
  ChapterView v;
  v.name = name;
  OnHost(
      bookPath,
      [&] {
        FollowRoad(road, name);
        if (!Document::FindChapter(name, false, lineStore.chapterRef)) return;
        v.kind = MemvVars::foundEntry.kind;
        if (v.kind == kScriptPage) {
          ChapterScreen::OpenChapter(lineStore.chapterRef);
          ReadCalls(v);
          v.opened = true;
          return;
        }
        MEMV::EnterChapter();
        ReadRecord(v);
        ReadLines(v);
        ReadSelection(v);
        v.opened = true;
        MEMV::CommandLoop();  // shows the page and waits for a key
      },
      [&](platform::ScriptedHost& host) {
        if (v.opened && v.kind != kScriptPage) v.screen = ReadScreen(host);
      });
  if (v.opened && v.printable && (v.kind == kTextPage || v.kind == kNotePage))
    v.printout = Printout(bookPath, name);
  return v;
}

PaintedCells CellsPainted(const std::string& bookPath, const ChapterView& fresh) {
  // No attribute a page is likely to use, nor a character.
  constexpr std::uint8_t kNoise = 0xB1, kNoiseAttr = 0xD5;
  std::optional<Screen> screen;
  OnHost(
      bookPath,
      [&] {
        for (int r = 1; r <= kScreenRows; ++r)
          Grafik::WriteCharRepeat(kNoise, Console::Row(r), Console::Column(1), kNoiseAttr,
                                  kScreenColumns);
        chapter.textAttr = kNoiseAttr;
        if (!Document::FindChapter(fresh.name, false, lineStore.chapterRef)) return;
        MEMV::EnterChapter();
        screen.emplace();
        MEMV::CommandLoop();  // shows the page and waits for a key
      },
      [&](platform::ScriptedHost& host) {
        if (screen) screen = ReadScreen(host);
      });
  PaintedCells painted;
  if (!screen) return painted;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c)
      painted[static_cast<std::size_t>((r - 1) * kScreenColumns + c - 1)] =
          CellOf(*screen, r, c) == RowOf(fresh.screen, r)[static_cast<std::size_t>(c - 1)];
  }
  return painted;
}

std::optional<Screen> ViewKeywordIndex(const std::string& bookPath) {
  std::optional<Screen> screen;
  bool opened = false;
  OnHost(
      bookPath,
      [&] {
        if (!Document::FindChapter(MemvVars::homeChapterName, false, lineStore.chapterRef)) return;
        MEMV::EnterChapter();
        opened = true;
        MEMV::CommandLoop();
      },
      [&](platform::ScriptedHost& host) {
        if (!opened) return;
        host.Extended(platform::kScanCtrlPgDn, 0);
        host.Run();
        screen = ReadScreen(host);
      });
  return screen;
}

}  // namespace texopal
