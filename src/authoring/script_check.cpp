// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/script_check.h"

#include <cstdint>

#include "console/analexi.h"
#include "console/fonction.h"
#include "document/memv_vars.h"
#include "document/script_commands.h"
#include "platform/cp437.h"
#include "platform/loader.h"

namespace texopal {
namespace {

using ScriptCommands::Command;
using ScriptCommands::ErrorCode;
using ScriptCommands::Keyword;
using ScriptCommands::kLineRoom;

// DOS's sizes for a program's path and its command tail, which the reader
// does not cut (a command cut short is another command).
constexpr std::size_t kDosProgramPath = 65;
constexpr std::size_t kDosTail = 65;
constexpr char kBlank = ' ';
// "/C" and a blank, before the command of a '*' line.
constexpr std::size_t kRunCommandLength = Loader::kRunCommand.size() + 1;

// The line as the interpreter reads it: its letters upper-cased.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  Fonction::UpperCase(upper);
  return upper;
}

// The detail the reader's error box shows, in UTF-8.
std::string Says(ErrorCode code) {
  return " (the reader says \"" + platform::Utf8FromCp437(ScriptCommands::ErrorDetail(code)) +
         "\")";
}

class LineCheck {
 public:
  explicit LineCheck(std::string_view stored) : stored_(stored.substr(0, kLineRoom)) {}

  ScriptLineCheck Run();

 private:
  // An error the reader shows in its box, with this code.
  void Error(std::size_t at, std::string message, ErrorCode code) {
    result_.findings.push_back(
        {Severity::kError, at, std::move(message) + Says(code) + Glued(), code});
  }
  void Warning(std::size_t at, std::string message) {
    result_.findings.push_back({Severity::kWarning, at, std::move(message), std::nullopt});
  }
  // Where a keyword runs on into a word, the rest is read as arguments.
  std::string Glued() const;
  bool Numbers(const Command& command);
  void Text();
  void Chapter(const Command& command);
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
  const Command* command = ScriptCommands::CommandOf(rest_);
  if (command == nullptr) {
    Program();
    return result_;
  }
  keyword_ = command->keyword;
  rest_.erase(0, command->keyword.size());
  if (!command->numbers.empty() && !Numbers(*command)) return result_;
  if (command->id == Keyword::kCls && values_[0] > ScriptCommands::kLastAttribute) {
    Warning(keywordAt_, "CLS " + std::to_string(values_[0]) +
                            " does nothing: the attribute is above " +
                            std::to_string(ScriptCommands::kLastAttribute));
  }
  if (command->rest == ScriptCommands::Rest::kNumbersAndText) Text();
  if (command->rest == ScriptCommands::Rest::kChapter) Chapter(*command);
  return result_;
}

// The names of the numbers a command reads, for messages: "row, column, attribute".
std::string NumberNames(const Command& command) {
  std::string names;
  for (const ScriptCommands::Number& number : command.numbers)
    names += (names.empty() ? "" : ", ") + std::string(number.name);
  return names;
}

// The word at the start of text, for messages.
std::string FirstWord(std::string_view text) {
  return std::string(text.substr(0, text.find(kBlank)));
}

// The steps of ParseNumbers, so that the number at fault can be named.
bool LineCheck::Numbers(const Command& command) {
  const std::size_t count = command.numbers.size();
  const std::string needs = std::string(keyword_) + " needs " + std::to_string(count) +
                            (count == 1 ? " number" : " numbers") + " (" + NumberNames(command) +
                            ")";
  for (std::size_t k = 0; k < count; ++k) {
    std::uint16_t value = 0, length = 0;
    ANALLEXI::StripLeadingBlanks(rest_);
    const std::size_t at = Position();
    if (!ANALLEXI::ParseNumber(rest_, value, length)) {
      const std::string word = FirstWord(stored_.substr(at));
      Error(at,
            needs + (word.empty() ? "; it has " + std::to_string(k)
                                  : ": \"" + word + "\" is not a number from 0 to 65535"),
            ErrorCode::kBadNumber);
      return false;
    }
    if (ANALLEXI::StripLeadingBlanks(rest_) == 0 && k + 1 < count) {
      Error(Position(), needs + "; it has " + std::to_string(k + 1), ErrorCode::kBadNumber);
      return false;
    }
    values_.push_back(value);
    positions_.push_back(at);
  }
  for (std::size_t k = 0; k < count; ++k) {
    const ScriptCommands::Number& number = command.numbers[k];
    if (values_[k] < number.range.least || values_[k] > number.range.most) {
      Error(positions_[k],
            std::string(keyword_) + "'s " + std::string(number.name) + ": " +
                std::to_string(values_[k]) + " is outside " + std::to_string(number.range.least) +
                " to " + std::to_string(number.range.most),
            ErrorCode::kOutOfRange);
      return false;
    }
  }
  return true;
}

// The text of ECRIT: what follows the numbers, in the case it was written.
void LineCheck::Text() {
  const std::size_t at = Position();
  if (rest_.empty()) {
    Error(at, "ECRIT has no text after its three numbers", ErrorCode::kNoText);
    return;
  }
  std::string text(stored_.substr(at));
  ANALLEXI::ExpandRuns(text, kLineRoom);
  constexpr std::size_t kWritten = ScriptCommands::kWrittenText;
  if (text.size() > kWritten)
    Warning(at, "ECRIT writes the first " + std::to_string(kWritten) +
                    " characters of its text; the other " + std::to_string(text.size() - kWritten) +
                    " are left out");
}

void LineCheck::Chapter(const Command& command) {
  std::string name(stored_);
  ANALLEXI::StripLeadingBlanks(name);
  name.erase(0, command.keyword.size());
  ANALLEXI::StripLeadingBlanks(name);
  const std::size_t at = stored_.size() - name.size();
  ANALLEXI::ExpandRuns(name, kLineRoom);
  if (name.empty()) {
    Error(keywordAt_, std::string(keyword_) + " names no chapter", ErrorCode::kNoChapterName);
    return;
  }
  result_.call = ScriptCall{std::string(keyword_), name.substr(0, MemvVars::kNameLength), at};
}

// A line that starts with no keyword runs a program, the whole line read:
// where DOS would have cut it, the reader does not.
void LineCheck::Program() {
  std::string line(stored_);
  ANALLEXI::ExpandRuns(line, ScriptCommands::kWholeLine);
  ANALLEXI::StripLeadingBlanks(line);
  const std::size_t blank = line.find(kBlank);
  const std::size_t tail = blank == std::string::npos ? 0 : line.size() - blank;
  if (line.front() == ScriptCommands::kInterpreterMark) {
    if (blank == std::string::npos && line.size() > 1) {
      Warning(keywordAt_, "\"" + line +
                              "\" has no blank after '*': the interpreter starts with no "
                              "command and waits for the user's; \"" +
                              line.substr(1) + "\" is not run (write \"* " + line.substr(1) +
                              "\")");
    } else if (line.size() + kRunCommandLength > kDosTail) {
      Warning(keywordAt_, "\"/C\" and the command take " +
                              std::to_string(line.size() + kRunCommandLength) +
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
