// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "shell/txpshow.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "console/fndisque.h"
#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/saisie.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/container.h"
#include "document/memv_vars.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/standard_options.h"
#include "script/language.h"
#include "script/trust.h"
#include "shell/catalogue.h"
#include "shell/error.h"
#include "shell/library.h"
#include "shell/start_plan.h"
#include "shell/termination.h"
#include "viewer/command_loop.h"
#include "viewer/dialog.h"
#include "viewer/memv.h"
#include "viewer/memv_more.h"
#include "viewer/printing.h"

namespace TXPSHOW {
namespace {

constexpr char kBlank = ' ';
constexpr char kSlash = '/';
constexpr char kQuotes[] = {'"', '\''};
// Options are not files (--help after the first argument means nothing).
constexpr char kOptionMark = '-';
constexpr std::string_view kNoChapterName = "--chapter demande le nom d'un chapitre";

constexpr std::uint8_t kMonoTextMode = 7;
constexpr std::uint8_t kBlackWhiteMode = 2;
constexpr std::uint8_t kColourMode = 3;

constexpr std::uint8_t kScreenAttr = 0x0F;
constexpr std::uint8_t kFatalScreenAttr = 0x00;
constexpr std::uint8_t kCursorStart = 6, kCursorEnd = 7;
constexpr Console::Row kLastRow(25);

// Dialog boxes: the viewer's frame, light top and left edges.
constexpr std::uint8_t kBoxEdgeLight = Dialog::kBright;
constexpr std::uint8_t kBoxInside = Dialog::kDark;

struct Box {
  int row, column, height, width;
  int textColumn, firstTextRow;
  std::span<const std::string_view> lines;
};

constexpr std::string_view kOldDosLines[] = {
    "Version de DOS inf\x82rieure \x85 la 3.00.",
    "Pour faire fonctionner correctement",
    "ce programme avec ce DOS, veuillez",
    "le renommer en PAGIRANT.EXE.",
};

constexpr std::string_view kDamagedLines[] = {
    "Attention !!!  Ce fichier a \x82t\x82 alt\x82r\x82, il ne peut s'ex\x82"
    "cuter",
    "correctement.  Une  compression  du  fichier  \x85  l'aide  d'un",
    "compacteur  d'ex\x82"
    "cutables  peut en  \x88tre  la cause. Dans tous",
    "les cas remplacer le pr\x82sent fichier par sa version originale",
    "de distribution.",
};

constexpr std::string_view kClosingLines[] = {
    "PAGIRANT",
    "Lecteur de documents hypertexte",
    "compil\x82s par TEXOPAL",
    "",
    "Merci de votre lecture, et \x85 bient\x93t !",
};

constexpr Box kOldDosBox = {10, 20, 8, 40, 24, 12, kOldDosLines};
constexpr Box kDamagedBox = {6, 8, 9, 64, 9, 8, kDamagedLines};
constexpr int kClosingWidth = 48;
constexpr Box kClosingBox = {8, 17, 9, kClosingWidth, 0, 10, kClosingLines};

constexpr std::string_view kMissingBefore = " Fichier :";
constexpr std::string_view kMissingAfter = " Non-Trouv\x82!!!";
constexpr char kHintKind = 'H';

// A textColumn of 0 centres each line in the box.
void DrawBox(const Box& box) {
  Grafik::DrawFrame(Console::Row(box.row), Console::Column(box.column), Console::Height(box.height),
                    Console::Width(box.width), kBoxEdgeLight, kBoxInside, kBoxInside,
                    Dialog::kBoxStyle, Dialog::kBoxShadow);
  int row = box.firstTextRow;
  for (std::string_view line : box.lines) {
    const int column = box.textColumn != 0
                           ? box.textColumn
                           : box.column + (box.width - static_cast<int>(line.size())) / 2;
    Grafik::WriteString(line, Console::Row(row++), Console::Column(column), kBoxInside);
  }
}

void CloseAllFiles() {
  platform::dos::CloseAll();
}

// Modules start once, after the modules they import: MEMV and MemvMore bring
// up the console and the viewer's state before the main program's own list.
void StartModules() {
  Termination::Init();
  SOURIS::Init();
  Ticker::Init();
  Qvideo::Init();  // BiosReadKey becomes the key reader
  Saisie::Init();
  MemvVars::Init();
  Termination::Add(CloseAllFiles);  // the file system closes what is still open
  Error::Init();
  Document::SetFatalErrorRoutine(FatalError);
  MEMV::SetScriptRunner(Language::RunScript);
  MEMV::SetPrintCheck(Trust::MayPrintTo);
}

// Keeps the monochrome and black-and-white text modes; any other becomes
// 80 x 25 colour text.
void ChooseVideoMode() {
  MemvVars::startVideoMode = Grafik::GetVideoMode();
  if (MemvVars::startVideoMode != kMonoTextMode && MemvVars::startVideoMode != kBlackWhiteMode) {
    Grafik::SetVideoMode(kColourMode);
  }
}

std::uint8_t StartMode() {
  return static_cast<std::uint8_t>(MemvVars::startVideoMode);
}

[[noreturn]] void EndProcess(int code, bool keepScreen) {
  Termination::RunAll();
  platform::host().Exit(code, keepScreen);
  std::abort();  // hosts never return from Exit
}

}  // namespace

void ShowFailure(std::uint16_t code) {
  switch (code) {
    case Document::kOldDos:
      DrawBox(kOldDosBox);
      break;
    case Document::kProgramNotFound: {
      MemvVars::HostPath message(kMissingBefore);
      message.append(MemvVars::programPath);
      message.append(kMissingAfter);
      MemvVars::programPath = message;
      MemvMore::MessageBox(kHintKind, MemvVars::programPath);
      break;
    }
    default:
      DrawBox(kDamagedBox);
      break;
  }
}

namespace {

// An argument the switch rule reads as "/CGA" or "/NB" ("/NB/x" too).
bool IsSwitch(std::string_view argument) {
  const Switches read = ReadSwitches(argument);
  return read.cgaSnow || read.monochrome;
}

// A slash and letters only, as DOS switches are written: as the first
// argument, a switch this reader does not know ("/CGAX"), which means
// nothing rather than a file ("/CGAX.TXP" and "/tmp/x" are files).
bool SwitchForm(std::string_view argument) {
  const auto letter = [](char c) {
    const char upper = Fonction::UpperChar(c);
    return upper >= 'A' && upper <= 'Z';
  };
  return argument.size() > 1 && argument.front() == kSlash &&
         std::all_of(argument.begin() + 1, argument.end(), letter);
}

// Where the books are looked for: from the program's own file and its
// environment.
Library::Places PlacesOnMachine() {
  MemvVars::HostPath own;
  Document::GetOwnPath(own);
  return Library::PlacesOf(own.str(), FNDISQUE::EnvironmentValue);
}

}  // namespace

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& a : arguments) {
    if (!tail.empty()) tail += kBlank;
    tail += a;
  }
  return tail;
}

platform::FixedText<6> FirstArgument(std::string_view tail) {
  platform::FixedText<6> argument;
  std::size_t at = tail.find_first_not_of(kBlank);
  if (at == std::string_view::npos) return argument;
  char quote = 0;
  for (char q : kQuotes) {
    if (tail[at] == q) quote = q;
  }
  if (quote != 0) ++at;
  for (std::size_t i = at; i < tail.size(); ++i) {
    const char c = tail[i];
    if (c == (quote != 0 ? quote : kBlank) || (c == kSlash && i > at)) break;
    argument.push_back(c);  // beyond the sixth, characters are dropped
  }
  return argument;
}

Switches ReadSwitches(std::string_view tail) {
  platform::FixedText<6> argument = FirstArgument(tail);
  Fonction::UpperCase(argument);
  return {argument == "/CGA", argument == "/NB"};
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.switches = ReadSwitches(CommandTail(arguments));
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i == 0 && SwitchForm(argument)) continue;
    if (argument == kTrustOption) {
      line.trust = true;
    } else if (argument == kListOption) {
      line.list = true;
    } else if (argument == kChapterOption) {
      if (i + 1 == arguments.size()) {
        line.problem = kNoChapterName;
      } else {
        line.chapter = arguments[++i];
      }
    } else if (argument.starts_with(kChapterOption) && argument[kChapterOption.size()] == '=') {
      line.chapter = argument.substr(kChapterOption.size() + 1);
    } else if (line.file.empty() && !IsSwitch(argument) && !argument.starts_with(kOptionMark)) {
      line.file = argument;
    }
  }
  if (line.chapter && line.chapter->empty()) line.problem = kNoChapterName;
  return line;
}

int Main() {
  StartModules();
  const CommandLine line = ReadCommandLine(platform::dos::Arguments());
  const Library::Places places = PlacesOnMachine();
  const StartPlan plan = PlanStart(line, places, platform::ProgramName(places.programFile.c_str()));
  if (plan.refusal) {
    platform::host().SetExitNote(plan.refusal->message);
    EndProcess(plan.refusal->status, false);
  }
  Fonction::FlushKeyboard();
  Error::InstallBreakHandlers();
  Error::DisableDosBreak();
  ChooseVideoMode();
  MemvVars::cgaSnow = line.switches.cgaSnow;
  MemvVars::monochrome = line.switches.monochrome;
  Qvideo::ClearScreen(kScreenAttr);

  if (plan.catalogue) {
    Catalogue::Run(plan.books);
  } else {
    Document::ChooseDocument(line.file);
    // The copy the user ran is trusted; a file it was given is not, unless said.
    Trust::SetTrusted(line.file.empty() || line.trust);
    MEMV::RunViewer(plan.chapter);
  }

  Grafik::SetVideoMode(StartMode());
  Qvideo::ClearScreen(kScreenAttr);
  DrawBox(kClosingBox);
  Error::RestoreBreakHandlers();
  Fonction::FlushKeyboard();
  Qvideo::SetCursorShape(kCursorStart, kCursorEnd);
  Qvideo::SetCursor(Console::Column(1), kLastRow);
  EndProcess(0, true);
}

void FatalError(std::uint16_t code) {
  ShowFailure(code);
  Fonction::WaitKeyOrClick();
  Document::CloseDocument();
  Qvideo::SetCursorShape(kCursorStart, kCursorEnd);
  SOURIS::SetPointerVisible(false);
  Grafik::SetVideoMode(StartMode());
  Qvideo::ClearScreen(kFatalScreenAttr);
  Error::RestoreBreakHandlers();
  Fonction::FlushKeyboard();
  Qvideo::SetCursor(Console::Column(1), kLastRow);
  EndProcess(code, false);
}

}  // namespace TXPSHOW
