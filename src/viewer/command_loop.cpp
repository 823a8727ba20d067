// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/command_loop.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "document/directory.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/keys.h"
#include "platform/page_report.h"
#include "viewer/chapter_screen.h"
#include "viewer/dialog.h"
#include "viewer/display_gate.h"
#include "viewer/find.h"
#include "viewer/history_list.h"
#include "viewer/info_box.h"
#include "viewer/input.h"
#include "viewer/key_commands.h"
#include "viewer/keyword_index.h"
#include "viewer/links.h"
#include "viewer/memv_more.h"
#include "viewer/page.h"
#include "viewer/printing.h"

namespace MEMV {
namespace {

using MemvVars::chapter;
using MemvVars::history;
using MemvVars::historyCount;
using MemvVars::lineStore;
using MemvVars::view;

ScriptRunner scriptRunner = nullptr;

constexpr char kTextPage = DocFormat::kTextChapter;
constexpr char kNotePage = DocFormat::kNoteChapter;
constexpr char kScriptPage = DocFormat::kScriptChapter;

constexpr std::string_view kHelpChapter = "Aide/Help";
constexpr std::string_view kNotShownAsText = " ne peut pas \x88tre affich\x82 comme page de texte";

// The chapters named after the function keys F2..F10.
constexpr std::array<std::string_view, 9> kFunctionKeyChapters = {"F2", "F3", "F4", "F5", "F6",
                                                                  "F7", "F8", "F9", "F10"};

// The quit dialog.
constexpr int kTextColumn = 24;
constexpr char kYes = 'O', kNo = 'N';
constexpr Dialog::TwoAnswerBox kQuitBox = {.question = "     Voulez-vous quitter ?     ",
                                           .questionColumn = kTextColumn,
                                           .answers = "[O]ui       [N]on",
                                           .answersColumn = 31,
                                           .first = {32, kYes},
                                           .second = {44, kNo},
                                           .brightSecond = true};
constexpr std::string_view kWaitLine = "     Un instant S.V.P.....     ";
constexpr std::string_view kCleaningLine = " Je fais le m\x82nage en m\x82moire. ";

// The next action is the quit dialog: the home chapter could not be shown,
// or Alt-X ended a script.
bool quitAsked = false;

void ShowWindowKeepingCursor() {
  MemvMore::PushCursor();
  Virtual::ShowWindow();
  MemvMore::PopCursor();
}

void StartPageAt(std::uint32_t topLine, MemvVars::Cardinal linkColumn, MemvVars::Cardinal linkRow,
                 MemvVars::Cardinal horizontalOffset) {
  lineStore.topLine = topLine;
  lineStore.linkColumn = linkColumn;
  lineStore.linkRow = linkRow;
  lineStore.horizontalOffset = horizontalOffset;
}

// A note page opened by a road that leaves no page under it (going back,
// the first page) has an empty saved record: its Esc goes back further.
bool PageUnderNote() {
  return !MemvVars::savedChapter.name.empty();
}

// Opens the chapter found, going back or at start: nothing stays under it.
// The loader keeps the lines on view for a note page, so they go here.
void OpenWithNothingUnder(std::uint32_t ref) {
  if (MemvVars::foundEntry.kind == kNotePage) {
    Virtual::FreeLines();
    Virtual::ResetLineStore();
    lineStore.linkColumn = 0;  // nothing is selected on a note page
    lineStore.linkRow = 0;
    MemvVars::savedChapter = {};
    MemvVars::savedView = {};
    MemvVars::savedLineStore = {};
  }
  ChapterScreen::OpenChapter(ref);
}

std::string_view WithoutPadding(std::string_view name) {
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// Going back from the home chapter opens it again, so one that cannot be
// read as a text page would be opened for ever: a note page (its Esc leads
// back to it, and Alt-X is no note key) or a page of no known kind (left at
// once). A script page can send the viewer on, so it runs. A chapter that an
// alias of the page on view puts in the home's place is not the home
// chapter: going back from it takes its own aliases, and comes home.
bool IsUnreadableHome() {
  const MemvVars::ChapterRecord& found = MemvVars::foundEntry;
  if (found.kind == kTextPage || found.kind == kScriptPage) return false;
  return WithoutPadding(found.name) == MemvVars::homeChapterName.view();
}

void RefuseHome() {
  if (DisplayAllowed()) ShowWindowKeepingCursor();  // over the last quit dialog
  std::string message(MemvVars::homeChapterName.view());
  message.append(kNotShownAsText);
  MemvMore::ReportInBox(message);
  quitAsked = true;
}

// An alias of the page on view can send the home name elsewhere; with no
// chapter found there is no body to open, so the page stays, as it does when
// the home chapter is refused.
void OpenHomeFromTop() {
  if (!Document::FindChapter(MemvVars::homeChapterName, false, MemvVars::homeRef)) return;
  if (IsUnreadableHome()) {
    RefuseHome();
    return;
  }
  OpenWithNothingUnder(MemvVars::homeRef);
}

void PushHistory() {
  if (historyCount == kMaxHistory) {
    std::copy(history.begin() + 2, history.begin() + kMaxHistory + 1, history.begin() + 1);
  } else {
    ++historyCount;
  }
  MemvVars::HistoryEntry& entry = history[historyCount];
  entry.chapterName = chapter.name;
  entry.topLine = lineStore.topLine;
  entry.linkColumn = lineStore.linkColumn;
  entry.linkRow = lineStore.linkRow;
  entry.horizontalOffset = lineStore.horizontalOffset;
}

void CloseNotePage() {
  Virtual::FreeLines();
  Virtual::ResetLineStore();
  lineStore = MemvVars::savedLineStore;
  view = MemvVars::savedView;
  chapter = MemvVars::savedChapter;
  RedrawPage();
}

void ReturnToHistoryPage() {
  const MemvVars::HistoryEntry& entry = history[historyCount];
  lineStore.targetName.assign(entry.chapterName);
  lineStore.topLine = entry.topLine;
  lineStore.linkColumn = entry.linkColumn;
  lineStore.linkRow = entry.linkRow;
  if (Document::FindChapter(lineStore.targetName, true, lineStore.chapterRef)) {
    OpenWithNothingUnder(lineStore.chapterRef);
    lineStore.horizontalOffset = entry.horizontalOffset;
    // Forward then back again selects the saved link and renews its text.
    if (lineStore.linkColumn > 0) {
      SelectLink(false);
      SelectLink(true);
    }
  } else {
    StartPageAt(1, 0, 0, 0);
    lineStore.cursorCol = view.left;
    lineStore.cursorRow = view.top;
    OpenHomeFromTop();
  }
  Qvideo::SetCursor(Console::Column(lineStore.cursorCol), Console::Row(lineStore.cursorRow));
  --historyCount;
  ShowPosition(lineStore.currentLineNo, lineStore.totalLines);
  if (lineStore.linkRow != 0) {
    PaintLink(LinkOffset(lineStore.linkRow, lineStore.linkColumn), chapter.selectedLinkAttr);
  }
}

void ReturnHome() {
  StartPageAt(1, 0, 0, 0);
  historyCount = 0;
  OpenHomeFromTop();
  RedrawPage();
  SelectLink(false);
}

void PrintOnAsk() {
  if (!chapter.printable) return;
  MemvVars::printerDestination.clear();  // printing asks where to
  PrintNextTo(std::nullopt);
  PrintChapter();
  Virtual::ShowWindow();
}

Action GoToNamedChapter(std::int32_t key) {
  const auto f = static_cast<std::size_t>(key - KeyCommands::kKeyF2);
  return GoToChapterByName(kFunctionKeyChapters[f], false);
}

Action GoToLetterChapter(std::int32_t key) {
  const char name = static_cast<char>(key);
  return GoToChapterByName(std::string_view(&name, 1), false);
}

Action GoHomeChapter() {
  const Action action = GoToChapterByName(MemvVars::homeChapterName, true);
  return action == Action::kEnter ? Action::kEnterHome : action;
}

Action ChooseFromKeywordIndex() {
  // A name an alias sends nowhere comes back as reference 0, which is no
  // chapter body: nothing is entered then.
  const bool chosen = KeywordIndex(lineStore.chapterRef) && lineStore.chapterRef != 0;
  RedrawPage();
  return chosen ? Action::kEnter : Action::kNone;
}

Action ChooseFromHistory() {
  if (historyCount == 0) return Action::kNone;
  const bool chosen = HistoryList();
  RedrawPage();
  return chosen ? Action::kBack : Action::kNone;
}

Action AskInfo() {
  return InfoBox() ? GoToChapterByName(chapter.extraInfo, false) : Action::kNone;
}

// Performs a key's command; the key tells which chapter a function key or
// a character names.
Action Perform(KeyCommands::Command command, std::int32_t key) {
  using KeyCommands::Command;
  switch (command) {
    case Command::kNone:
      return Action::kNone;
    case Command::kQuit:
      return Action::kQuit;
    case Command::kFollowLink:
      return FollowLink();
    case Command::kNextLink:
      SelectLink(false);
      return Action::kNone;
    case Command::kPreviousLink:
      SelectLink(true);
      return Action::kNone;
    case Command::kHelpChapter:
      return GoToChapterByName(kHelpChapter, true);
    case Command::kFunctionKeyChapter:
      return GoToNamedChapter(key);
    case Command::kLetterChapter:
      return GoToLetterChapter(key);
    case Command::kPreviousChapter:
      return GoToChapterByName(chapter.previous, true);
    case Command::kNextChapter:
      return GoToChapterByName(chapter.next, true);
    case Command::kHomeChapter:
      return GoHomeChapter();
    case Command::kKeywordIndex:
      return ChooseFromKeywordIndex();
    case Command::kHistoryList:
      return ChooseFromHistory();
    case Command::kInfoBox:
      return AskInfo();
    case Command::kBack:
      return Action::kBack;
    case Command::kPrint:
      PrintOnAsk();
      return Action::kNone;
    case Command::kTop:
      GoHome();
      return Action::kNone;
    case Command::kBottom:
      GoEnd();
      return Action::kNone;
    case Command::kLineDown:
      LineDown(true, true);
      return Action::kNone;
    case Command::kPageDown:
      PageDown();
      return Action::kNone;
    case Command::kLineUp:
      LineUp(true);
      return Action::kNone;
    case Command::kPageUp:
      PageUp();
      return Action::kNone;
    case Command::kFind:
      return FindText(false);
    case Command::kFindNext:
      return FindText(true);
    case Command::kScrollLeft:
      ScrollLeft();
      return Action::kNone;
    case Command::kScrollRight:
      ScrollRight();
      return Action::kNone;
  }
  return Action::kNone;
}

Action ReadTextPageAction() {
  Action action = Action::kNone;
  while (action == Action::kNone) {
    ShowWindowKeepingCursor();  // removes any box left over the window
    std::int32_t key = 0;
    ReadCommandKey(lineStore.cursorRow, key);
    ClearFoundMark();
    action = Perform(KeyCommands::TextPageCommand(key, MemvVars::shiftDown), key);
    Qvideo::HideCursor();
  }
  return action;
}

Action ReadNotePageAction() {
  Action action = Action::kNone;
  while (action == Action::kNone) {
    std::int32_t key = 0;
    ReadCommandKey(lineStore.cursorRow, key);
    ClearFoundMark();
    action = Perform(KeyCommands::NotePageCommand(key), key);
  }
  return action;
}

// Keys typed meanwhile are read; TRUE when Alt-X is among them.
bool AltXTypedMeanwhile() {
  const std::uint8_t altX = static_cast<std::uint8_t>(platform::AltKeyWord('x') >> 8);
  while (Fonction::KeyPressed()) {
    std::uint8_t code = 0;
    if (Qvideo::ReadKey(code) && code == altX) return true;
  }
  return false;
}

Action ScriptAction() {
  // A script drops the keys typed before it starts; an Alt-X typed while
  // its page loaded still asks to quit.
  if (AltXTypedMeanwhile()) return Action::kQuit;
  const std::int32_t result = scriptRunner != nullptr ? scriptRunner() : kScriptEnded;
  switch (result) {
    case kScriptButton:
      return Action::kEnter;
    case kScriptPrint:
      return Action::kPrintTarget;
    case kScriptLoad:
      return Action::kShowTarget;
    case kScriptQuit:
      quitAsked = true;  // asked over the page the script was entered from
      return Action::kBack;
    case kScriptRefused:
      // Back to the home page would be back to this script, and its question.
      quitAsked = historyCount == 0;
      return Action::kBack;
    default:
      return Action::kBack;
  }
}

// An action and whether the user chose it: keys were read for it.
struct Choice {
  Action action;
  bool byUser;
};

Choice ChooseAction() {
  if (std::exchange(quitAsked, false)) return {Action::kQuit, true};
  if (MemvVars::returnAfterLoad || MemvVars::printAfterLoad) {
    if (chapter.kind != kScriptPage && MemvVars::screenOn) ShowWindowKeepingCursor();
    if (!MemvVars::returnAfterLoad) PrintChapter();
    return {Action::kBack, false};
  }
  switch (chapter.kind) {
    case kTextPage:
      platform::ReportPage(chapter.name);  // the page waits for the reader here
      return {ReadTextPageAction(), true};
    case kNotePage:
      platform::ReportPage(chapter.name);
      return {ReadNotePageAction(), true};
    case kScriptPage:
      return {ScriptAction(), false};
    default:
      return {Action::kBack, false};
  }
}

// Actions no key chose (script pages, pages left at once) can follow one
// another and never come to one that waits. Keys typed meanwhile are read
// all the same: Alt-X opens the quit dialog, as it does on a page; the
// others mean nothing here. TRUE when the user confirmed.
bool QuitTypedMeanwhile() {
  return AltXTypedMeanwhile() && QuitDialog();
}

// Takes one action; FALSE when the user confirmed he wants to quit.
bool Take(Action action) {
  switch (action) {
    case Action::kEnter:
      EnterChapter();
      break;
    case Action::kEnterHome:
      EnterChapter();
      historyCount = 0;
      break;
    case Action::kPrintTarget:
      MemvVars::printAfterLoad = true;
      EnterChapter();
      break;
    case Action::kShowTarget:
      MemvVars::returnAfterLoad = true;
      EnterChapter();
      break;
    case Action::kEnterFound:
      EnterChapter();
      ShowFirstMatch();
      break;
    case Action::kBack:
      Back();
      break;
    case Action::kQuit:
      return !QuitDialog();
    case Action::kNone:
      break;
  }
  return true;
}

}  // namespace

void SetScriptRunner(ScriptRunner runner) {
  scriptRunner = runner;
}

void StartViewing(std::string_view startChapter) {
  quitAsked = false;
  ResetFind();
  view.statusBar = true;
  MemvVars::HistoryEntry& home = history[0];
  home = MemvVars::HistoryEntry{};
  home.chapterName.assign(MemvVars::homeChapterName);
  home.topLine = 1;
  if (!Document::FindChapter(MemvVars::homeChapterName, true, MemvVars::homeRef)) {
    SOURIS::SetPointerVisible(false);
    return;
  }
  MemvMore::DrawStatusBar();
  StartPageAt(1, 0, 0, 0);
  // A chapter asked for that is not there is said, and reading starts as usual.
  std::uint32_t first = 0;
  const bool asked = !startChapter.empty() && Document::FindChapter(startChapter, true, first);
  if (asked || Document::FindChapter(MemvVars::kFirstChapterName, false, first)) {
    OpenWithNothingUnder(first);
  } else {
    OpenHomeFromTop();
  }
  Qvideo::SetCursor(Console::Column(lineStore.cursorCol), Console::Row(lineStore.cursorRow));
  SelectLink(false);
  MemvVars::returnAfterLoad = false;
  MemvVars::printAfterLoad = false;
  MemvVars::screenOn = false;
  CommandLoop();
  SOURIS::SetPointerVisible(false);
}

void CommandLoop() {
  bool going = true;
  while (going) {
    ShowPosition(lineStore.currentLineNo, lineStore.totalLines);
    const Choice choice = ChooseAction();
    going = Take(choice.action);
    if (choice.byUser) {
      Fonction::FlushKeyboard();
    } else if (going) {
      // No key chose this turn: the keys typed meanwhile are read and dropped
      // here instead of flushed, so an Alt-X typed between the look and a
      // flush is not lost.
      going = !QuitTypedMeanwhile();
    }
  }
}

Action ReadAction() {
  return ChooseAction().action;
}

Action GoToChapterByName(std::string_view name, bool report) {
  if (name.empty()) return Action::kNone;
  if (Document::FindChapter(name, report, lineStore.chapterRef)) return Action::kEnter;
  RedrawPage();
  return Action::kNone;
}

void EnterChapter() {
  if (MemvVars::foundEntry.kind == kNotePage) {
    // The page under the note keeps its lines; the three records come back
    // together when the note closes.
    MemvVars::savedLineStore = lineStore;
    MemvVars::savedView = view;
    MemvVars::savedChapter = chapter;
    StartPageAt(1, 0, 0, 0);
    ChapterScreen::OpenChapter(lineStore.chapterRef);
    return;
  }
  PushHistory();
  StartPageAt(1, 0, 0, 0);
  ChapterScreen::OpenChapter(lineStore.chapterRef);
  if (chapter.kind == kScriptPage) return;
  Qvideo::SetCursor(Console::Column(view.left), Console::Row(view.top));
  ShowPosition(lineStore.currentLineNo, lineStore.totalLines);
  RedrawPage();
  SelectLink(false);
}

void Back() {
  if (chapter.kind == kNotePage && PageUnderNote()) {
    CloseNotePage();
  } else if (historyCount > 0) {
    ReturnToHistoryPage();
  } else {
    ReturnHome();
  }
  MemvVars::returnAfterLoad = false;
  MemvVars::printAfterLoad = false;
}

bool QuitDialog() {
  if (Dialog::AskTwoAnswers(kQuitBox) != kYes) {
    Dialog::FreeMouse();
    return false;
  }
  Fonction::FlushKeyboard();
  Grafik::WriteString(kWaitLine, Console::Row(Dialog::kQuestionRow), Console::Column(kTextColumn),
                      Dialog::kBright);
  Grafik::WriteString(kCleaningLine, Console::Row(Dialog::kAnswerRow), Console::Column(kTextColumn),
                      Dialog::kBright);
  Virtual::FreeLines();
  Virtual::ResetLineStore();
  Dialog::FreeMouse();
  return true;
}

}  // namespace MEMV
