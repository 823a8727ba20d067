// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "script/language.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "console/analexi.h"
#include "console/fndisque.h"
#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/write_target.h"
#include "script/trust.h"
#include "viewer/dialog.h"
#include "viewer/memv_more.h"
#include "viewer/printing.h"

namespace Language {
namespace {

using ANALLEXI::Numbers;
using MemvVars::lineStore;
using ScriptCommands::Command;
using ScriptCommands::Keyword;
using enum ScriptCommands::ErrorCode;
using ScriptCommands::kInterpreterMark;
using ScriptCommands::kWholeLine;

// The pointer's place when SOURIS ON shows it.
constexpr std::int16_t kPointerX = 80, kPointerY = 200;

// The error boxes.
constexpr Console::Column kBoxColumn(10);
constexpr Console::Width kBoxWidth(60);
constexpr Console::Column kBoxTextColumn(12);
constexpr int kErrorRow = 11, kErrorHeight = 4, kDosErrorHeight = 3;
constexpr int kHeadingRow = 12;
constexpr Console::Row kDetailRow(13);
constexpr int kLineBoxRow = 16, kLineBoxHeight = 3;
constexpr Console::Row kLineRow(17);
constexpr std::size_t kLineShown = 58;
constexpr int kSyntaxNumberColumn = 39, kDosNumberColumn = 38, kDosCodeColumn = 23;
using Dialog::kBoxShadow;
using Dialog::kBoxStyle;
using Dialog::kBright;
constexpr std::uint8_t kInside = Dialog::kDark, kHeadingAttr = 0x7C;
constexpr std::string_view kSyntaxHeading =
    "Erreur de syntaxe en ligne ...... du script de cet page.";
constexpr std::string_view kDosHeading = "Erreur Dos ..... en ligne ...... du script de cet page.";
constexpr int kLineNumberWidth = 6, kDosCodeWidth = 5;

constexpr char kBlank = ' ';
constexpr char kSlash = '/';
constexpr std::string_view kInterpreterVariable = "COMSPEC";
constexpr std::string_view kPathVariable = "PATH";

// The state of one run.
struct Run {
  const MemvVars::LineNode* line = nullptr;
  std::uint32_t number = 0;
  LineBuffer stored;  // the line as written, cut to the buffer
  bool breakEnabled = false;
  std::int32_t result = kScriptEnded;
  // The user refused what a line asked: the page asks nothing more, its
  // script ends (no document asks twice for one visit the user made).
  bool refused = false;
};
Run run;

// Set by IMPRIME: the next run of this page first asks whether that print
// failed. A print the user started elsewhere leaves scripts alone.
bool printRequested = false;
// Programs wrote on the terminal since the screen was last shown whole.
bool programsWrote = false;

bool IsOn(LineBuffer rest) {
  ANALLEXI::StripLeadingBlanks(rest);
  return rest.view().starts_with(ScriptCommands::kOn);
}

// The command's numbers into Numbers, each in its range; FALSE after showing
// error 4 (a number missing or malformed) or error 1 (one out of its range).
bool ReadNumbers(const Command& command, LineBuffer& rest) {
  const std::size_t count = command.numbers.size();
  if (ANALLEXI::ParseNumbers(rest, count) != count) {
    ScriptError(kBadNumber);
    return false;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const ScriptCommands::Range range = command.numbers[k].range;
    if (Numbers[k + 1] < range.least || Numbers[k + 1] > range.most) {
      ScriptError(kOutOfRange);
      return false;
    }
  }
  return true;
}

std::uint8_t Byte(std::uint16_t value) {
  return static_cast<std::uint8_t>(value);
}

// What the user answered a question: a refusal ends the script (back to the
// page it was entered from), Alt-X asks whether to quit as in the waits.
bool Allowed(Trust::Answer answer) {
  if (answer == Trust::Answer::kQuit) run.result = kScriptQuit;
  if (answer == Trust::Answer::kNo) run.refused = true;
  return answer == Trust::Answer::kYes;
}

// Alt-X in a wait of the script ends it: the user wants to quit.
void WaitUnlessQuit() {
  if (Fonction::WaitKeyOrClickUnlessQuit()) run.result = kScriptQuit;
}

// The effects: each finds its numbers in Numbers[1..] (read and checked)
// and gets the rest of the upper-cased line after them.

void Pause(const Command&, LineBuffer&) {
  WaitUnlessQuit();
  Fonction::FlushKeyboard();
}

// A larger attribute does nothing.
void ClearScreen(const Command&, LineBuffer&) {
  if (Numbers[1] <= ScriptCommands::kLastAttribute) Qvideo::ClearScreen(Byte(Numbers[1]));
}

void Write(const Command&, LineBuffer& rest) {
  const std::size_t t = ANALLEXI::StripLeadingBlanks(rest);
  if (t == 0) {
    ScriptError(kNoText);
    return;
  }
  // The same characters as the rest of the upper-cased copy, in their case.
  const std::string_view stored = run.stored.view();
  LineBuffer text(stored.substr(stored.size() - std::min(t, stored.size())));
  ANALLEXI::ExpandRuns(text);
  text.truncate(ScriptCommands::kWrittenText);
  Grafik::WriteString(text, Console::Row(Numbers[1]), Console::Column(Numbers[2]),
                      Byte(Numbers[3]));
}

void Frame(const Command&, LineBuffer&) {
  Grafik::DrawFrame(Console::Row(Numbers[1]), Console::Column(Numbers[2]),
                    Console::Height(Numbers[3]), Console::Width(Numbers[4]), Byte(Numbers[5]),
                    Byte(Numbers[6]), Byte(Numbers[7]), Numbers[8], Numbers[9]);
}

void Wait(const Command&, LineBuffer&) {
  if (Fonction::PauseUnlessQuit(Numbers[1])) run.result = kScriptQuit;
}

void Scroll(const Command&, LineBuffer&) {
  const int height = Numbers[3], width = Numbers[4];
  if (height == 0 || width == 0) return;                    // an empty window holds nothing to move
  const int lines = Numbers[5] >= height ? 0 : Numbers[5];  // 0 blanks the window
  if (Numbers[6] == 0) {
    Qvideo::ScrollUp(lines, Console::Width(width), Console::Height(height),
                     Console::Column(Numbers[2]), Console::Row(Numbers[1]));
  } else {
    Qvideo::ScrollDown(lines, Console::Width(width), Console::Height(height),
                       Console::Column(Numbers[2]), Console::Row(Numbers[1]));
  }
}

void Mouse(const Command&, LineBuffer& rest) {
  if (!IsOn(rest)) {
    SOURIS::SetPointerVisible(false);
    return;
  }
  if (!SOURIS::MousePresent) return;
  SOURIS::SetMousePosition(kPointerX, kPointerY);
  SOURIS::SetPointerVisible(true);
}

void Break(const Command&, LineBuffer& rest) {
  run.breakEnabled = IsOn(rest);
}

// The print goes where the destination leads now: what the user is shown,
// for a document he does not trust, is what is written. Refused, the line
// does nothing. No destination: the print asks the user where to.
void Print(const Command& command, LineBuffer&) {
  if (!ChapterCommand(command.keyword.size())) return;
  std::optional<platform::dos::WriteTarget> target;
  if (!MemvVars::printerDestination.empty()) {
    target = platform::dos::FindWriteTarget(
        platform::HostTextFromCp437(MemvVars::printerDestination.view()));
    if (!Allowed(Trust::MayWrite(*target))) return;
  }
  MEMV::PrintNextTo(std::move(target));
  MemvVars::printAborted = false;
  printRequested = true;
  run.result = kScriptPrint;
}

void Button(const Command& command, LineBuffer&) {
  if (ChapterCommand(command.keyword.size())) run.result = kScriptButton;
}

void Load(const Command& command, LineBuffer&) {
  if (ChapterCommand(command.keyword.size())) run.result = kScriptLoad;
}

// The rest of the line after the keyword, upper-cased: the whole of it,
// however long.
void Destination(const Command& command, LineBuffer&) {
  std::string rest(Virtual::StoredText(*run.line));
  Fonction::UpperCase(rest);
  ANALLEXI::StripLeadingBlanks(rest);
  rest.erase(0, command.keyword.size());
  ANALLEXI::StripLeadingBlanks(rest);
  MemvVars::printerDestination = rest;
}

void Screen(const Command&, LineBuffer& rest) {
  MemvVars::screenOn = IsOn(rest);
}

struct Effect {
  Keyword id;
  void (*run)(const Command& command, LineBuffer& rest);
};

// What each command of the table does, in the order of Keyword.
constexpr std::array<Effect, ScriptCommands::kCommands.size()> kEffects = {{
    {Keyword::kPause, Pause},
    {Keyword::kCls, ClearScreen},
    {Keyword::kEcrit, Write},
    {Keyword::kCadre, Frame},
    {Keyword::kTempo, Wait},
    {Keyword::kScroll, Scroll},
    {Keyword::kSouris, Mouse},
    {Keyword::kBreak, Break},
    {Keyword::kImprime, Print},
    {Keyword::kBouton, Button},
    {Keyword::kCharge, Load},
    {Keyword::kDestprn, Destination},
    {Keyword::kEcran, Screen},
}};

constexpr bool EveryCommandHasItsEffect() {
  for (std::size_t k = 0; k < kEffects.size(); ++k) {
    if (kEffects[k].id != static_cast<Keyword>(k)) return false;
  }
  return true;
}
static_assert(EveryCommandHasItsEffect());

void RunLine() {
  LineBuffer buffer = run.stored;
  Fonction::UpperCase(buffer);
  if (ANALLEXI::StripLeadingBlanks(buffer) == 0) return;
  const Command* command = ScriptCommands::CommandOf(buffer.view());
  if (command == nullptr) return RunExternal();
  LineBuffer rest(buffer.view().substr(command->keyword.size()));
  if (!command->numbers.empty() && !ReadNumbers(*command, rest)) return;
  kEffects[static_cast<std::size_t>(command->id)].run(*command, rest);
}

// A final line, and a line after which only the final one comes, end the run.
bool IsLast(const MemvVars::LineNode* line) {
  return line == nullptr || line == lineStore.last;
}

// Passes over the lines before the resume point; FALSE when nothing is left.
bool SkipToResumePoint() {
  const std::uint32_t skip = lineStore.topLine > 0 ? lineStore.topLine - 1 : 0;
  for (std::uint32_t k = 0; k < skip; ++k) {
    if (IsLast(run.line)) return false;
    run.line = run.line->next;
    ++run.number;
  }
  return !IsLast(run.line);
}

void WriteNumber(std::uint32_t value, int width, int row, int column) {
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "%*u", width, static_cast<unsigned>(value));
  Grafik::WriteString(digits.data(), Console::Row(row), Console::Column(column), kBright);
}

void ErrorFrame(int row, int height) {
  Grafik::DrawFrame(Console::Row(row), kBoxColumn, Console::Height(height), kBoxWidth, kBright,
                    kInside, kInside, kBoxStyle, kBoxShadow);
}

// The DOS error box: the program did not run.
void ShowDosError(platform::dos::Error error) {
  const auto status = static_cast<std::uint16_t>(error);
  ErrorFrame(kErrorRow, kDosErrorHeight);
  Grafik::WriteString(kDosHeading, Console::Row(kHeadingRow), kBoxTextColumn, kHeadingAttr);
  WriteNumber(run.number, kLineNumberWidth, kHeadingRow, kDosNumberColumn);
  WriteNumber(status, kDosCodeWidth, kHeadingRow, kDosCodeColumn);
  WaitUnlessQuit();
}

// The file a program's word names: in the current directory first, then
// along PATH; for a book root vouches for, whose programs run unasked, only
// an absolute name or a bare one in PATH's absolute directories, nothing
// that depends on the directory the user is in.
std::optional<platform::dos::FoundFile> FindProgram(const std::string& word) {
  const bool fromHere = Trust::SearchesCurrentDirectory();
  if (fromHere || word.starts_with(kSlash)) {
    if (auto here = platform::dos::FindRegularFile(word)) return here;
  }
  if (!fromHere && word.find(kSlash) != std::string::npos) return std::nullopt;
  platform::dos::FoundFile found;
  if (!FNDISQUE::SearchPath(word, kPathVariable, found)) return std::nullopt;
  return found;
}

// A '*' line: the command interpreter, with "/C " and the command when the
// line has one; alone it waits for the user's own commands.
void RunInterpreter(const std::string& tail) {
  std::string interpreter = FNDISQUE::EnvironmentValue(kInterpreterVariable);
  if (interpreter.empty()) interpreter = Loader::kHostInterpreter;
  const std::optional<platform::dos::FoundFile> program =
      platform::dos::FindRegularFile(interpreter);
  if (!program) return ShowDosError(platform::dos::Error::kFileNotFound);
  const std::string command =
      tail.empty() ? std::string() : std::string(Loader::kRunCommand) + kBlank + tail;
  const Loader::Launch launch{
      program->real, program->path,
      Loader::ChildArguments(program->path, command, Loader::TailFor::kInterpreter)};
  Trust::LaunchForm form = Trust::LaunchForm::kProgram;
  if (tail.empty()) {
    form = Trust::LaunchForm::kInteractive;
  } else if (Loader::RunsCommandText(launch.arguments, program->path,
                                     Loader::TailFor::kInterpreter)) {
    form = Trust::LaunchForm::kCommandText;
  }
  RunProgram(launch, form);
}

}  // namespace

std::int32_t RunScript() {
  run = Run{};
  Fonction::FlushKeyboard();
  if (std::exchange(printRequested, false) && MemvVars::printAborted) {
    MemvVars::printAborted = false;  // the print this page asked for failed
    return kScriptEnded;
  }
  run.line = lineStore.first;
  if (run.line == nullptr || !SkipToResumePoint()) return kScriptEnded;
  MemvMore::PushCursor();
  while (!IsLast(run.line)) {
    ++run.number;
    run.stored = Virtual::StoredText(*run.line);
    RunLine();
    if (run.result != kScriptEnded || run.refused) break;
    if (run.breakEnabled && Fonction::KeyPressed()) {
      Fonction::FlushKeyboard();
      break;
    }
    run.line = run.line->next;
  }
  MemvMore::PopCursor();
  if (run.refused && run.result == kScriptEnded) run.result = kScriptRefused;
  run.line = nullptr;  // the lines go with the page
  // The script page is left for good: the page to come is shown whole,
  // over what programs wrote.
  const bool pageLeft = run.result == kScriptEnded || run.result == kScriptButton ||
                        run.result == kScriptQuit || run.result == kScriptRefused;
  if (pageLeft && std::exchange(programsWrote, false)) Loader::ShowScreenWhole();
  return run.result;
}

void ScriptError(ScriptCommands::ErrorCode code) {
  ErrorFrame(kErrorRow, kErrorHeight);
  Grafik::WriteString(kSyntaxHeading, Console::Row(kHeadingRow), kBoxTextColumn, kHeadingAttr);
  WriteNumber(run.number, kLineNumberWidth, kHeadingRow, kSyntaxNumberColumn);
  Grafik::WriteString(ScriptCommands::ErrorDetail(code), kDetailRow, kBoxTextColumn, kBright);
  ErrorFrame(kLineBoxRow, kLineBoxHeight);
  Grafik::WriteString(run.stored.view().substr(0, kLineShown), kLineRow, kBoxTextColumn, kBright);
  WaitUnlessQuit();
}

bool ChapterCommand(std::size_t keywordLength) {
  // The page resumes on the next line, whichever line this is.
  lineStore.topLine = run.number + 1;
  LineBuffer line = run.stored;
  ANALLEXI::StripLeadingBlanks(line);
  LineBuffer name = line.view().substr(std::min(keywordLength, line.size()));
  ANALLEXI::StripLeadingBlanks(name);
  ANALLEXI::ExpandRuns(name);
  if (name.empty()) {
    ScriptError(kNoChapterName);
    return false;
  }
  lineStore.targetName = name.view().substr(0, MemvVars::kNameLength);
  return Document::FindChapter(lineStore.targetName, true, lineStore.chapterRef);
}

void RunExternal() {
  std::string cp437(Virtual::StoredText(*run.line));
  ANALLEXI::ExpandRuns(cp437, kWholeLine);
  ANALLEXI::StripLeadingBlanks(cp437);
  // The program's name and arguments as the host writes text.
  const std::string line = platform::HostTextFromCp437(cp437);
  // The host hands a program its words as C strings: a NUL would cut one.
  if (line.find('\0') != std::string::npos) return ShowDosError(platform::dos::Error::kInvalidData);
  const bool interpreter = line[0] == kInterpreterMark;
  const std::size_t blank = line.find(kBlank);
  std::string tail;
  if (blank != std::string::npos) {
    tail.push_back(kBlank);
    tail.append(interpreter ? line.substr(1) : line.substr(blank + 1));
  }
  if (interpreter) return RunInterpreter(tail);
  const std::optional<platform::dos::FoundFile> program = FindProgram(line.substr(0, blank));
  if (!program) return ScriptError(kProgramNotFound);
  const platform::dos::FoundFile& found = *program;
  RunProgram(
      {found.real, found.path, Loader::ChildArguments(found.path, tail, Loader::TailFor::kProgram)},
      Trust::LaunchForm::kProgram);
}

void RunProgram(const Loader::Launch& launch, Trust::LaunchForm form) {
  if (!Allowed(Trust::MayRun(launch, form))) return;
  const std::uint16_t status = Loader::Execute(launch);
  programsWrote = true;
  if (status >= Loader::kProgramRan) return;  // its exit code is its own affair
  ShowDosError(static_cast<platform::dos::Error>(status));
}

std::string_view CurrentLine() {
  return run.line != nullptr ? Virtual::StoredText(*run.line) : std::string_view();
}

std::uint32_t CurrentLineNumber() {
  return run.number;
}

}  // namespace Language
