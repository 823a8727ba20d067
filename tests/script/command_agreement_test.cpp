// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal's checker and the interpreter agree on every command: over lines
// made from the command table (each number at each end of its range and one
// past it, one number missing, one too many, a word for a number, the text
// of ECRIT and the chapter name there or missing, the switches) and lines
// written out (keywords run on into words, lower case, indents), the checker
// finds an error exactly where the reader shows its error box, and names the
// box's detail.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "authoring/script_check.h"
#include "document/script_commands.h"
#include "script_fixture.h"

namespace reading {
namespace {

using ScriptCommands::ErrorCode;
using ScriptCommands::Rest;

std::string Line(std::string_view keyword, const std::vector<std::uint32_t>& numbers,
                 std::string_view after = {}) {
  std::string line(keyword);
  for (const std::uint32_t n : numbers)
    line += " " + std::to_string(n);
  if (!after.empty()) line += " " + std::string(after);
  return line;
}

// The lines the table gives for one command.
std::vector<std::string> LinesOf(const ScriptCommands::Command& command) {
  const std::string_view keyword = command.keyword;
  switch (command.rest) {
    case Rest::kNothing:
      return {std::string(keyword), Line(keyword, {3})};
    case Rest::kSwitch:
      return {Line(keyword, {}, "ON"), Line(keyword, {}, "ONWARD"), Line(keyword, {}, "OFF"),
              std::string(keyword)};
    case Rest::kChapter:
      return {Line(keyword, {}, "Cible"), std::string(keyword), Line(keyword, {}, "   ")};
    case Rest::kDestination:
      return {Line(keyword, {}, "fichier.txt"), std::string(keyword)};
    case Rest::kNumbers:
    case Rest::kNumbersAndText:
      break;
  }
  const std::string text = command.rest == Rest::kNumbersAndText ? "texte" : "";
  std::vector<std::uint32_t> least;
  for (const ScriptCommands::Number& number : command.numbers)
    least.push_back(number.range.least);
  std::vector<std::string> lines = {Line(keyword, least, text)};
  for (std::size_t k = 0; k < least.size(); ++k) {
    const ScriptCommands::Range range = command.numbers[k].range;
    std::vector<std::uint32_t> values = least;
    values[k] = range.most;
    lines.push_back(Line(keyword, values, text));
    values[k] = std::uint32_t{range.most} + 1;  // 65536 is no number at all
    lines.push_back(Line(keyword, values, text));
    if (range.least > 0) {
      values[k] = range.least - 1u;
      lines.push_back(Line(keyword, values, text));
    }
  }
  std::vector<std::uint32_t> missing(least.begin(), least.end() - 1);
  lines.push_back(Line(keyword, missing, text));
  lines.push_back(Line(keyword, missing, "x"));
  std::vector<std::uint32_t> extra = least;
  extra.push_back(7);
  lines.push_back(Line(keyword, extra, text));
  if (command.rest == Rest::kNumbersAndText) {
    lines.push_back(Line(keyword, least));
    lines.push_back(Line(keyword, least) + "    ");
  }
  return lines;
}

// What the checker says the reader shows for the line: its first error.
std::optional<ErrorCode> CheckerSays(const std::string& line) {
  for (const texopal::ScriptFinding& finding : texopal::CheckScriptLine(line).findings) {
    if (finding.severity == texopal::Severity::kError) return finding.readerError;
  }
  return std::nullopt;
}

TEST_F(Scripts, TheCheckerFindsAnErrorExactlyWhereTheReaderShowsItsBox) {
  std::vector<std::string> lines = {
      "CLSX",       "ECRITURE",      "ecrit 2 2 7 bas de casse", "   TEMPO 501", "  cls 7",
      "TEMPO 5X",   "BOUTONCible",   "SCROLL 1 1 0 0 3 9",       "CADRE 1 1 25", "ECRIT 1 1 7\ttab",
      "SOURIS  on", "CHARGE\tCible",
  };
  for (const ScriptCommands::Command& command : ScriptCommands::kCommands) {
    for (const std::string& line : LinesOf(command))
      lines.push_back(line);
  }
  for (const std::string& line : lines) {
    const std::optional<ErrorCode> says = CheckerSays(line);
    Follow({line, "PAUSE"});
    if (says) {
      EXPECT_EQ(Rows(11, 18),
                ErrorBoxes(SyntaxHeading(1), ScriptCommands::ErrorDetail(*says), line))
          << line;
    } else {
      EXPECT_NE(host_->Row(12), BoxText(SyntaxHeading(1))) << line << ": the reader shows an error";
    }
    TearDown();
  }
}

}  // namespace
}  // namespace reading
