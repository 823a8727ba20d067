// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "script/trust.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/fonction.h"
#include "console/grafik.h"
#include "document/container.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "viewer/dialog.h"

namespace Trust {
namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;

Source source = Source::kUser;

// Decided on the file read, each time: the name can have been changed to
// lead elsewhere since the catalogue looked.
bool Trusted() {
  return source == Source::kUser || (source == Source::kRoot && Document::OnlyRootWrites());
}

// The question box, in the style of the reader's dialogs, as tall as its text
// needs: two rows at least, sixteen at most, centred on row 12.
constexpr int kBoxColumn = 10, kBoxWidth = 60, kTextColumn = 12, kCentreRow = 12;
constexpr std::size_t kRowRoom = 56, kLeastRows = 2, kMostRows = 16;
// The program's path and its first argument take at most this many rows.
constexpr std::size_t kHeadRows = 4;
constexpr int kYesColumn = 32, kNoColumn = 44;
constexpr Console::Column kAnswersColumn(31);
constexpr std::uint8_t kMarkAttr = 0x7C;  // red: cut marks and blanks that would not show
constexpr std::string_view kRunQuestion = "Ce document veut lancer :";
constexpr std::string_view kWriteQuestion =
    "Ce document veut \x82"
    "crire dans :";
constexpr std::string_view kInteractiveNote = "(interpr\x82teur de commandes interactif)";
constexpr std::string_view kMoreNamesNote = "(ce fichier a aussi d'autres noms)";
constexpr std::string_view kMountedNote = "(ce fichier est mont\x82 depuis un autre endroit)";
constexpr std::string_view kLeadsElsewhereNote = "(le nom donn\x82 y m\x8Ane)";
constexpr std::string_view kPrintQuestion =
    "L'impression \x82"
    "crira dans :";
constexpr std::string_view kSpoolerNote =
    "(le chapitre imprim\x82 sur son entr\x82"
    "e)";
constexpr std::string_view kAnswers = "[O]ui       [N]on";
constexpr std::string_view kTooLong = "Trop long pour \x88tre montr\x82 en entier : refus\x82.";
constexpr Console::Column kTooLongColumn(13);
constexpr char kYes = 'O', kNo = 'N';
constexpr char kQuote = '"';
// Characters that show as a blank cell: space, NUL and FFh; the dot that
// stands for one where it would not be seen.
constexpr std::string_view kBlankLooking{" \0\xFF", 3};
constexpr char kUnseenBlank = '\xFA';

bool LooksBlank(char c) {
  return kBlankLooking.find(c) != std::string_view::npos;
}

// An argument as the question writes it: in double quotes when it is empty
// or holds a character that shows as a blank, so that where each argument
// ends shows.
std::string Shown(std::string_view argument) {
  const bool quoted = argument.empty() || std::any_of(argument.begin(), argument.end(), LooksBlank);
  if (!quoted) return std::string(argument);
  return kQuote + std::string(argument) + kQuote;
}

// A cut mark says how many characters it stands for: "«12 caractères cachés»".
std::string MarkText(std::size_t hidden) {
  return "\xAE" + std::to_string(hidden) + " caract\x8Ares cach\x82s\xAF";
}

struct Cell {
  char c;
  bool red;  // a cut mark, a blank that would not show, a control character
};
using Row = std::vector<Cell>;
struct Piece {
  std::string text;
  bool mark = false;
};
using Pieces = std::vector<Piece>;

bool IsControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F;
}

// Rows of kRowRoom cells, a line feed ending its row as it ends a command.
// Nothing that matters goes unseen: the blanks that end a row (the eye
// cannot count them, nor see them at a row's end) and the characters that
// show as a blank but are none show as red dots; control characters (a
// shell takes a line feed for the end of a command) keep their glyph, red.
std::vector<Row> Wrap(const Pieces& pieces) {
  std::vector<Row> rows;
  Row row;
  const auto end = [&rows, &row] {
    for (std::size_t k = row.size(); k > 0 && row[k - 1].c == ' '; --k)
      row[k - 1] = {kUnseenBlank, true};
    rows.push_back(std::move(row));
    row.clear();
  };
  for (const Piece& p : pieces) {
    for (const char c : p.text) {
      if (row.size() == kRowRoom) end();
      if (c != ' ' && LooksBlank(c)) {
        row.push_back({kUnseenBlank, true});
      } else {
        row.push_back({c, p.mark || IsControl(c)});
      }
      if (c == '\n' && !p.mark) end();
    }
  }
  if (!row.empty()) end();
  return rows;
}

bool Fits(const Pieces& pieces, std::size_t rows) {
  return Wrap(pieces).size() <= rows;
}

// The text in at most rows rows: whole, or its end behind a mark for what is
// cut from its start (the end of a path names the file).
Pieces KeepingEnd(const std::string& text, std::size_t rows) {
  if (Fits({{text}}, rows)) return {{text}};
  for (std::size_t keep = rows * kRowRoom; keep > 0; --keep) {
    const Pieces pieces = {{MarkText(text.size() - keep), true}, {text.substr(text.size() - keep)}};
    if (keep < text.size() && Fits(pieces, rows)) return pieces;
  }
  return {{MarkText(text.size()), true}};
}

// The text in at most rows rows: whole, or its start and its end around a
// mark for the middle.
Pieces KeepingBothEnds(const std::string& text, std::size_t rows) {
  if (Fits({{text}}, rows)) return {{text}};
  for (std::size_t keep = rows * kRowRoom; keep > 0; --keep) {
    if (keep >= text.size()) continue;
    const std::size_t front = keep / 2, back = keep - front;
    const Pieces pieces = {{text.substr(0, front)},
                           {MarkText(text.size() - keep), true},
                           {text.substr(text.size() - back)}};
    if (Fits(pieces, rows)) return pieces;
  }
  return {{MarkText(text.size()), true}};
}

// The box's text: a head (the program, or the path written) that keeps its
// end, then on rows of their own a body (the arguments) and notes.
struct Text {
  std::string head;
  std::string body;
  std::string_view note;
};

// The box's rows, and whether a mark stands for what they cut.
struct Laid {
  std::vector<Row> rows;
  bool cut = false;
};

bool HasMark(const Pieces& pieces) {
  return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.mark; });
}

Laid Layout(const Text& text) {
  const std::size_t noteRows = text.note.empty() ? 0 : 1;
  const std::size_t headRoom = text.body.empty() ? kMostRows - noteRows : kHeadRows;
  const Pieces head = KeepingEnd(text.head, headRoom);
  Laid laid{Wrap(head), HasMark(head)};
  if (!text.body.empty()) {
    const Pieces body = KeepingBothEnds(text.body, kMostRows - noteRows - laid.rows.size());
    const std::vector<Row> bodyRows = Wrap(body);
    laid.rows.insert(laid.rows.end(), bodyRows.begin(), bodyRows.end());
    laid.cut = laid.cut || HasMark(body);
  }
  if (noteRows > 0) laid.rows.push_back(Wrap({{std::string(text.note)}}).front());
  return laid;
}

// A host path or argument (the host's UTF-8) as the box shows it.
std::string ShownPath(std::string_view path) {
  return Shown(platform::Cp437ShowingUtf8(path));
}

// A program by the name that found it and, when that is a link, the file
// that runs: "/home/u/date → /usr/bin/rm".
std::string ShownProgram(const std::string& name, const std::string& file) {
  return name == file ? ShownPath(name) : ShownPath(name) + " \x1A " + ShownPath(file);
}

Text LaunchText(const Loader::Launch& launch, LaunchForm form) {
  Text text{ShownProgram(launch.name, launch.program), {}, {}};
  const std::vector<std::string>& arguments = launch.arguments;
  if (form == LaunchForm::kInteractive) {
    text.note = kInteractiveNote;
  } else if (form == LaunchForm::kCommandText && arguments.size() == 2) {
    // The command's text as the interpreter gets it: one argument, shown as is.
    text.head += " " + ShownPath(arguments[0]);
    text.body = platform::Cp437ShowingUtf8(arguments[1]);
  } else {
    for (std::size_t k = 0; k < arguments.size(); ++k)
      text.body += (k == 0 ? "" : " ") + ShownPath(arguments[k]);
  }
  return text;
}

int Int(std::size_t n) {
  return static_cast<int>(n);
}

void WriteRow(const Row& row, int screenRow) {
  for (std::size_t column = 0; column < row.size(); ++column) {
    const Cell& cell = row[column];
    Grafik::WriteCharRepeat(static_cast<std::uint8_t>(cell.c), Console::Row(screenRow),
                            Console::Column(kTextColumn + Int(column)),
                            cell.red ? kMarkAttr : Dialog::kDark, 1);
  }
}

// Anything but O, an extended key or a right click among them, is a refusal;
// Alt-X one that asks to quit. Only the user's own answer counts, given
// once the box was seen. What the box cannot show whole is refused unasked:
// the box says so over the part it shows (a document not trusted runs
// nothing the user could not read).
Answer Ask(std::string_view question, const Laid& laid) {
  const std::vector<Row>& rows = laid.rows;
  const std::size_t textRows = std::max(rows.size(), kLeastRows);
  const int height = Int(textRows) + 5;
  const int top = kCentreRow - (height - 1) / 2;
  const int questionRow = top + 1, textRow = top + 2, answerRow = textRow + Int(textRows) + 1;
  const Dialog::SavedScreen saved;
  Loader::ShowScreenWhole();  // nothing a program left shows beside the box
  Grafik::DrawFrame(Console::Row(top), Console::Column(kBoxColumn), Console::Height(height),
                    Console::Width(kBoxWidth), Dialog::kBright, Dialog::kDark, Dialog::kDark,
                    Dialog::kBoxStyle, Dialog::kBoxShadow);
  Grafik::WriteString(question, Console::Row(questionRow), Console::Column(kTextColumn),
                      Dialog::kBright);
  for (std::size_t r = 0; r < rows.size(); ++r)
    WriteRow(rows[r], textRow + Int(r));
  Dialog::ConfineMouse({questionRow, answerRow, kBoxColumn + 1, kBoxColumn + kBoxWidth - 2});
  Answer answer = Answer::kNo;
  if (laid.cut) {
    Grafik::WriteString(kTooLong, Console::Row(answerRow), kTooLongColumn, kMarkAttr);
    if (Fonction::AcknowledgeOnceSeen()) answer = Answer::kQuit;
  } else {
    Grafik::WriteString(kAnswers, Console::Row(answerRow), kAnswersColumn, Dialog::kDark);
    Grafik::WriteString("N", Console::Row(answerRow), Console::Column(kNoColumn),
                        Dialog::kBright);  // the default answer
    const Fonction::Reply reply = Fonction::AskChoiceOnceSeen(
        answerRow, kYesColumn, answerRow, kNoColumn, Dialog::kBright, Dialog::kDark, kYes, kNo);
    answer = reply.answer == kYes ? Answer::kYes : reply.quit ? Answer::kQuit : Answer::kNo;
  }
  Dialog::FreeMouse();
  return answer;
}

std::string_view TargetNote(const dos::WriteTarget& target) {
  if (target.mountedHere) return kMountedNote;
  return target.moreNames ? kMoreNamesNote : std::string_view();
}

// The name, taken from the current directory, names the file written: no
// link nor ".." on the way, no other name, no mount.
bool LeadsWhereItSays(const dos::WriteTarget& target, std::string_view named) {
  const fs::path path(dos::HostName(named));
  if (std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; }))
    return false;
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error).lexically_normal();
  return !error && absolute == fs::path(target.path) && !target.moreNames && !target.mountedHere;
}

}  // namespace

void SetSource(Source vouching) {
  source = vouching;
  dos::SetPathRule(vouching == Source::kUser ? dos::PathRule::kEveryDirectory
                                             : dos::PathRule::kAbsoluteDirectories);
}

void SetTrusted(bool trust) {
  SetSource(trust ? Source::kUser : Source::kNoOne);
}

bool SearchesCurrentDirectory() {
  return source != Source::kRoot;
}

Answer MayRun(const Loader::Launch& launch, LaunchForm form) {
  if (Trusted()) return Answer::kYes;
  return Ask(kRunQuestion, Layout(LaunchText(launch, form)));
}

Answer MayWrite(const dos::WriteTarget& target) {
  using Kind = dos::WriteTarget::Kind;
  if (target.kind == Kind::kNone || Trusted()) return Answer::kYes;
  if (target.kind == Kind::kSpooler) {
    return Ask(kRunQuestion,
               Layout({ShownProgram(target.startedAs, target.path), {}, kSpoolerNote}));
  }
  return Ask(kWriteQuestion, Layout({ShownPath(target.path), {}, TargetNote(target)}));
}

bool MayPrintTo(const dos::WriteTarget& target, std::string_view named) {
  using Kind = dos::WriteTarget::Kind;
  if (target.kind == Kind::kNone || target.kind == Kind::kSpooler || Trusted()) return true;
  if (LeadsWhereItSays(target, named)) return true;
  const std::string_view note = TargetNote(target);
  return Ask(kPrintQuestion,
             Layout({ShownPath(target.path), {}, note.empty() ? kLeadsElsewhereNote : note})) ==
         Answer::kYes;
}

}  // namespace Trust
