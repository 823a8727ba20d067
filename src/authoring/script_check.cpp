// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/script_check.h"

#include <array>
#include <cstdint>

#include "console/analexi.h"

namespace texopal {
namespace {

constexpr std::size_t kLineBuffer = 255;
constexpr std::size_t kNameLength = 20;
constexpr std::size_t kWrittenText = 80;
// DOS's sizes for a program's path and its command tail, which the reader
// does not cut (a command cut short is another command).
constexpr std::size_t kDosProgramPath = 65;
constexpr std::size_t kDosTail = 65;
constexpr std::string_view kRunCommand = "/C ";
// Runs expand a stored line to no more than this.
constexpr std::size_t kWholeLine = 264 / 3 * 255 + 2;
constexpr char kBlank = ' ';
constexpr char kShellMark = '*';

// The detail texts of the reader's script error box.
constexpr std::string_view kOutOfRange = "Valeur(s) Hors-Limites autoris\u00e9es";
constexpr std::string_view kNoText = "Nombre de Param\u00e8tres incorrect";
constexpr std::string_view kSyntax = "Erreur de syntaxe";
constexpr std::string_view kNoChapter = "Chapitre \u00e0 appeler non pr\u00e9cis\u00e9 !";

enum class Command : std::uint8_t {
  kPause,
  kCls,
  kEcrit,
  kCadre,
  kTempo,
  kScroll,
  kSouris,
  kBreak,
  kImprime,
  kBouton,
  kCharge,
  kDestprn,
  kEcran,
};

// One number a command reads, and its range (unchecked: any value).
struct Number {
  std::string_view name;
  std::uint32_t least = 0, most = 0xFFFF;
};

struct CommandSpec {
  std::string_view keyword;
  Command command;
  std::vector<Number> numbers;
};

// In the order the interpreter tries them: the first that starts the line wins.
const std::array<CommandSpec, 13>& Commands() {
  static const std::array<CommandSpec, 13> kCommands = {{
      {"PAUSE", Command::kPause, {}},
      {"CLS", Command::kCls, {{"attribute"}}},
      {"ECRIT", Command::kEcrit, {{"row", 1, 25}, {"column", 1, 80}, {"attribute", 0, 255}}},
      {"CADRE",
       Command::kCadre,
       {{"row", 1, 25},
        {"column", 1, 80},
        {"height", 1, 25},
        {"width", 1, 80},
        {"top and left attribute", 0, 255},
        {"inside attribute", 0, 255},
        {"bottom and right attribute", 0, 255},
        {"style"},
        {"shadow"}}},
      {"TEMPO", Command::kTempo, {{"ticks", 0, 500}}},
      {"SCROLL",
       Command::kScroll,
       {{"row", 1, 25},
        {"column", 1, 80},
        {"height", 0, 25},
        {"width", 0, 80},
        {"lines", 0, 25},
        {"direction"}}},
      {"SOURIS", Command::kSouris, {}},
      {"BREAK", Command::kBreak, {}},
      {"IMPRIME", Command::kImprime, {}},
      {"BOUTON", Command::kBouton, {}},
      {"CHARGE", Command::kCharge, {}},
      {"DESTPRN", Command::kDestprn, {}},
      {"ECRAN", Command::kEcran, {}},
  }};
  return kCommands;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string Says(std::string_view detail) {
  return " (the reader says \"" + std::string(detail) + "\")";
}

class LineCheck {
 public:
  explicit LineCheck(std::string_view stored) : stored_(stored.substr(0, kLineBuffer)) {}

  ScriptLineCheck Run();

 private:
  void Error(std::size_t at, std::string message) {
    result_.findings.push_back({Severity::kError, at, std::move(message) + Glued()});
  }
  void Warning(std::size_t at, std::string message) {
    result_.findings.push_back({Severity::kWarning, at, std::move(message)});
  }
  // Where a keyword runs on into a word, the rest is read as arguments.
  std::string Glued() const;
  bool Numbers(const CommandSpec& form);
  void Text();
  void Chapter(const CommandSpec& form);
  void Program();
  std::size_t Position() const { return stored_.size() - rest_.size(); }

  std::string_view stored_;
  std::string rest_;  // upper case, what follows what has been read
  std::string_view keyword_;
  std::size_t keywordAt_ = 0;
  std::vector<std::uint16_t> values_;
  std::vector<std::size_t> positions_;
  ScriptLineCheck result_;
};

std::string LineCheck::Glued() const {
  const std::size_t after = keywordAt_ + keyword_.size();
  if (keyword_.empty() || after >= stored_.size()) return {};
  const char next = UpperCase(stored_.substr(after, 1))[0];
  if (next < 'A' || next > 'Z') return {};
  std::size_t end = after;
  while (end < stored_.size() && stored_[end] != kBlank)
    ++end;
  return "; the reader takes \"" + std::string(stored_.substr(keywordAt_, end - keywordAt_)) +
         "\" for " + std::string(keyword_) + " followed by \"" +
         std::string(stored_.substr(after, end - after)) + "\"";
}

ScriptLineCheck LineCheck::Run() {
  rest_ = UpperCase(stored_);
  ANALLEXI::StripLeadingBlanks(rest_);
  if (rest_.empty()) return {};
  keywordAt_ = Position();
  for (const CommandSpec& form : Commands()) {
    if (!std::string_view(rest_).starts_with(form.keyword)) continue;
    keyword_ = form.keyword;
    rest_.erase(0, form.keyword.size());
    if (!form.numbers.empty() && !Numbers(form)) return result_;
    switch (form.command) {
      case Command::kCls:
        if (values_[0] > 0xFF)
          Warning(keywordAt_, "CLS " + std::to_string(values_[0]) +
                                  " does nothing: the attribute is above 255");
        break;
      case Command::kEcrit:
        Text();
        break;
      case Command::kImprime:
      case Command::kBouton:
      case Command::kCharge:
        Chapter(form);
        break;
      default:
        break;
    }
    return result_;
  }
  Program();
  return result_;
}

// The names of the numbers a command reads, for messages: "row, column, attribute".
std::string NumberNames(const CommandSpec& form) {
  std::string names;
  for (const Number& number : form.numbers)
    names += (names.empty() ? "" : ", ") + std::string(number.name);
  return names;
}

// The word at the start of text, for messages.
std::string FirstWord(std::string_view text) {
  return std::string(text.substr(0, text.find(kBlank)));
}

// The steps of ParseNumbers, so that the number at fault can be named.
bool LineCheck::Numbers(const CommandSpec& form) {
  const std::size_t count = form.numbers.size();
  const std::string needs = std::string(keyword_) + " needs " + std::to_string(count) +
                            (count == 1 ? " number" : " numbers") + " (" + NumberNames(form) + ")";
  for (std::size_t k = 0; k < count; ++k) {
    std::uint16_t value = 0, length = 0;
    ANALLEXI::StripLeadingBlanks(rest_);
    const std::size_t at = Position();
    if (!ANALLEXI::ParseNumber(rest_, value, length)) {
      const std::string word = FirstWord(stored_.substr(at));
      Error(at, needs +
                    (word.empty() ? "; it has " + std::to_string(k)
                                  : ": \"" + word + "\" is not a number from 0 to 65535") +
                    Says(kSyntax));
      return false;
    }
    if (ANALLEXI::StripLeadingBlanks(rest_) == 0 && k + 1 < count) {
      Error(Position(), needs + "; it has " + std::to_string(k + 1) + Says(kSyntax));
      return false;
    }
    values_.push_back(value);
    positions_.push_back(at);
  }
  for (std::size_t k = 0; k < count; ++k) {
    const Number& number = form.numbers[k];
    if (values_[k] < number.least || values_[k] > number.most) {
      Error(positions_[k], std::string(keyword_) + "'s " + std::string(number.name) + ": " +
                               std::to_string(values_[k]) + " is outside " +
                               std::to_string(number.least) + " to " + std::to_string(number.most) +
                               Says(kOutOfRange));
      return false;
    }
  }
  return true;
}

// The text of ECRIT: what follows the numbers, in the case it was written.
void LineCheck::Text() {
  const std::size_t at = Position();
  if (rest_.empty()) {
    Error(at, "ECRIT has no text after its three numbers" + Says(kNoText));
    return;
  }
  std::string text(stored_.substr(at));
  ANALLEXI::ExpandRuns(text, kLineBuffer);
  if (text.size() > kWrittenText)
    Warning(at, "ECRIT writes the first 80 characters of its text; the other " +
                    std::to_string(text.size() - kWrittenText) + " are left out");
}

void LineCheck::Chapter(const CommandSpec& form) {
  std::string name(stored_);
  ANALLEXI::StripLeadingBlanks(name);
  name.erase(0, form.keyword.size());
  ANALLEXI::StripLeadingBlanks(name);
  const std::size_t at = stored_.size() - name.size();
  ANALLEXI::ExpandRuns(name, kLineBuffer);
  if (name.empty()) {
    Error(keywordAt_, std::string(keyword_) + " names no chapter" + Says(kNoChapter));
    return;
  }
  result_.call = ScriptCall{std::string(keyword_), name.substr(0, kNameLength), at};
}

// A line that starts with no keyword runs a program, the whole line read:
// where DOS would have cut it, the reader does not.
void LineCheck::Program() {
  std::string line(stored_);
  ANALLEXI::ExpandRuns(line, kWholeLine);
  ANALLEXI::StripLeadingBlanks(line);
  const std::size_t blank = line.find(kBlank);
  const std::size_t tail = blank == std::string::npos ? 0 : line.size() - blank;
  if (line.front() == kShellMark) {
    if (blank == std::string::npos && line.size() > 1) {
      Warning(keywordAt_, "\"" + line +
                              "\" has no blank after '*': the interpreter starts with no "
                              "command and waits for the user's; \"" +
                              line.substr(1) + "\" is not run (write \"* " + line.substr(1) +
                              "\")");
    } else if (line.size() + kRunCommand.size() > kDosTail) {  // "/C ", a blank, the command
      Warning(keywordAt_, "\"/C\" and the command take " +
                              std::to_string(line.size() + kRunCommand.size()) +
                              " characters; DOS would cut them to 65, the reader runs the command "
                              "whole");
    }
    return;
  }
  const std::string word = line.substr(0, blank);
  if (word.size() > kDosProgramPath)
    Warning(keywordAt_, "the program's name has " + std::to_string(word.size()) +
                            " characters; DOS would use the first 65, the reader uses it whole");
  if (tail > kDosTail)
    Warning(keywordAt_, "the program's arguments take " + std::to_string(tail) +
                            " characters; DOS would cut them to 65, the reader passes them whole");
}

}  // namespace

ScriptLineCheck CheckScriptLine(std::string_view stored) {
  return LineCheck(stored).Run();
}

}  // namespace texopal
