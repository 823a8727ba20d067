// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/find.h"

#include <optional>
#include <string>
#include <vector>

#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "viewer/command_loop.h"
#include "viewer/dialog.h"
#include "viewer/find_list.h"
#include "viewer/find_text.h"
#include "viewer/input.h"
#include "viewer/links.h"
#include "viewer/memv_more.h"
#include "viewer/page.h"
#include "viewer/print_boxes.h"

namespace MEMV {
namespace {

using MemvVars::chapter;
using MemvVars::LineNode;
using MemvVars::lineStore;
using MemvVars::view;

// The box that asks for the text: a title band on row 11, the field on
// row 13, centred on the screen; lower case is kept.
constexpr std::string_view kFindTitle = "Rechercher :";
constexpr int kFieldWidth = 40;
constexpr int kFindRow = 11;
constexpr int kFindCentre = 40;
constexpr char kAnyCharacterMode = 'a';
using SearchText = platform::FixedText<kFieldWidth>;

// The box of a chapter without a match; T or A, A the default.
constexpr int kNoneTextColumn = 23, kNoneAnswersColumn = 24;
constexpr int kWholeColumn = 25, kCancelColumn = 48;
constexpr char kWhole = 'T', kCancel = 'A';
constexpr Dialog::TwoAnswerBox kNoneBox = {"Texte introuvable dans ce chapitre.",
                                           kNoneTextColumn,
                                           "[T]out le document     [A]nnuler",
                                           kNoneAnswersColumn,
                                           {kWholeColumn, kWhole},
                                           {kCancelColumn, kCancel},
                                           /*brightSecond=*/true};
constexpr std::string_view kNoneInNote = "Texte introuvable dans cette note.";
constexpr std::string_view kNoneInDocument = "Texte introuvable dans le document.";

// A match marked on the page: reverse of the text, or black on white.
constexpr std::uint8_t kMonoMatchAttr = 0x70;
constexpr std::uint8_t kBlinkBit = 0x80;

SearchText lastText;

// The match selected: where the next search starts while its line is in
// the window.
struct Selected {
  MemvVars::ChapterName chapterName;
  std::uint32_t lineNo = 0;
  std::size_t index = 0;
};
std::optional<Selected> selected;

// The row of the page image that shows the marked match.
struct Marked {
  std::uint16_t windowRow;
  LineNode* node;
};
std::optional<Marked> marked;

struct Match {
  LineNode* node;
  std::uint32_t lineNo;
  std::size_t index;
  ShownLine line;
};

std::uint8_t MatchAttr() {
  if (MemvVars::monochrome) return kMonoMatchAttr;
  const auto text = static_cast<std::uint8_t>(chapter.textAttr);
  return static_cast<std::uint8_t>(((text << 4) | (text >> 4)) & ~kBlinkBit);
}

// A node of text: the end line, stored last, is not shown as text.
bool Searchable(const LineNode* node) {
  return node != nullptr && node != lineStore.last;
}

LineNode* NodeAt(std::uint32_t lineNo) {
  LineNode* node = lineStore.first;
  for (std::uint32_t n = 1; n < lineNo && Searchable(node); ++n)
    node = node->next;
  return node;
}

// The first match from line lineNo, character from, up to line lastLine.
std::optional<Match> SearchLines(std::string_view needle, std::uint32_t lineNo, std::size_t from,
                                 std::uint32_t lastLine) {
  const LineFilter filter(needle);
  Match match{NodeAt(lineNo), lineNo, 0, {}};
  for (; Searchable(match.node) && match.lineNo <= lastLine;
       match.node = match.node->next, ++match.lineNo, from = 0) {
    const std::string_view stored = Virtual::StoredText(*match.node);
    if (!filter.MayHold(stored)) continue;
    ShowLine(stored, chapter, match.line);
    if (const std::optional<std::size_t> at = FindInLine(match.line, needle, from)) {
      match.index = *at;
      return match;
    }
  }
  return std::nullopt;
}

bool InWindow(std::uint32_t lineNo) {
  return lineNo >= lineStore.topLine && lineNo < lineStore.topLine + WindowRows();
}

// The first match after the selected one, or from the window's top; once
// round to the chapter's start.
std::optional<Match> SearchChapter(std::string_view needle) {
  std::uint32_t lineNo = lineStore.topLine;
  std::size_t from = 0;
  if (selected && selected->chapterName.view() == chapter.name.view() &&
      InWindow(selected->lineNo)) {
    lineNo = selected->lineNo;
    from = selected->index + 1;
  }
  if (std::optional<Match> match = SearchLines(needle, lineNo, from, UINT32_MAX)) return match;
  return SearchLines(needle, 1, 0, lineNo);
}

// Columns shift so that the whole match is in view when it fits.
void ShiftToShow(std::size_t firstCell, std::size_t lastCell) {
  const std::size_t width = view.width;
  std::size_t offset = lineStore.horizontalOffset;
  if (lastCell >= offset + width) offset = lastCell + 1 - width;
  if (firstCell < offset) offset = firstCell;
  if (offset + width > MemvVars::kPageColumns) offset = MemvVars::kPageColumns - width;
  lineStore.horizontalOffset = static_cast<MemvVars::Cardinal>(offset);
}

void MarkMatch(const Match& match, std::size_t length) {
  const auto windowRow = static_cast<std::uint16_t>(match.lineNo - lineStore.topLine + 1);
  MemvVars::PageRow& row = MemvVars::virtualScreen[windowRow];
  for (std::size_t i = match.index; i < match.index + length; ++i)
    row[match.line.column[i]].attribute = MatchAttr();
  marked = Marked{windowRow, match.node};
  Virtual::ShowWindow();
}

void ShowMatch(const Match& match, std::size_t length) {
  const bool moves = !InWindow(match.lineNo);
  if (moves) {
    DeselectLink();
    lineStore.topNode = match.node;
    lineStore.topLine = match.lineNo;
  }
  ShiftToShow(match.line.column[match.index], match.line.column[match.index + length - 1]);
  lineStore.current = match.node;
  lineStore.currentLineNo = match.lineNo;
  lineStore.cursorCol = view.left;
  lineStore.cursorRow =
      static_cast<MemvVars::Cardinal>(view.top + match.lineNo - lineStore.topLine);
  Qvideo::SetCursor(Console::Column(lineStore.cursorCol), Console::Row(lineStore.cursorRow));
  RedrawPage();
  if (moves) SelectLink(false);
  MarkMatch(match, length);
  ShowPosition(lineStore.currentLineNo, lineStore.totalLines);
  selected = Selected{chapter.name, match.lineNo, match.index};
}

// The text to find, asked over the saved screen; nothing on Esc or when
// the field is left empty. The last text comes back marked: typing replaces
// it, an editing key keeps it.
std::optional<std::string> AskText() {
  Saisie::FieldText typed;
  std::uint8_t exitKey = 0;
  {
    const Dialog::SavedScreen saved;
    PrintBoxes::AskText(kFindTitle, kFieldWidth, kFindRow, kFindCentre, kAnyCharacterMode,
                        lastText.view(), typed, exitKey, Saisie::InitialText::kReplacedByTyping);
  }
  const std::string_view text = typed.view();
  const std::string_view kept = text.substr(0, text.find_last_not_of(' ') + 1);
  if (exitKey != Saisie::kExitEnter || kept.empty()) return std::nullopt;
  lastText = kept;
  return std::string(kept);
}

// TRUE when the reader asks for the whole document.
bool OfferWholeDocument() {
  const Dialog::SavedScreen saved;
  Fonction::FlushKeyboard();
  const char answer = Dialog::AskTwoAnswers(kNoneBox);
  Dialog::FreeMouse();
  return answer == kWhole;
}

Action FindInWholeDocument(std::string_view needle) {
  const std::vector<FoundChapter> found = FindInDocument(needle);
  if (found.empty()) {
    MemvMore::ReportInBox(kNoneInDocument);
    return Action::kNone;
  }
  return ChooseFoundChapter(found) ? Action::kEnterFound : Action::kNone;
}

Action NoMatch(std::string_view needle) {
  selected.reset();
  if (chapter.kind != DocFormat::kTextChapter) {
    MemvMore::ReportInBox(kNoneInNote);
    return Action::kNone;
  }
  return OfferWholeDocument() ? FindInWholeDocument(needle) : Action::kNone;
}

Action Find(std::string_view text) {
  const std::string needle = Folded(text);
  const std::optional<Match> match = SearchChapter(needle);
  if (!match) return NoMatch(needle);
  ShowMatch(*match, needle.size());
  return Action::kNone;
}

}  // namespace

Action FindText(bool next) {
  if (next && !lastText.empty()) return Find(lastText.view());
  const std::optional<std::string> text = AskText();
  return text ? Find(*text) : Action::kNone;
}

void ClearFoundMark() {
  if (!marked) return;
  LineNode* const kept = lineStore.current;
  lineStore.current = marked->node;
  Virtual::RenderLine(marked->windowRow, false);
  lineStore.current = kept;
  if (lineStore.linkRow == marked->windowRow) {
    PaintLink(LinkOffset(lineStore.linkRow, lineStore.linkColumn), chapter.selectedLinkAttr);
  }
  marked.reset();
  Virtual::ShowWindow();
}

void ShowFirstMatch() {
  const std::string needle = Folded(lastText.view());
  if (const std::optional<Match> match = SearchLines(needle, 1, 0, UINT32_MAX)) {
    ShowMatch(*match, needle.size());
  }
}

void ResetFind() {
  lastText.clear();
  selected.reset();
  marked.reset();
}

}  // namespace MEMV
