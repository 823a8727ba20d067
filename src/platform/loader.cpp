// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/loader.h"

#include "platform/machine.h"

namespace Loader {
namespace {

namespace dos = platform::dos;

// Turns a command tail into an argument list and starts a program with it through a replaceable
// function pointer. The Execute that takes a tail builds a Launch from ChildArguments, and the
// Execute that takes a Launch calls the current runner and folds its result into one 16-bit
// status. That pointer is shared by the whole process, so SetProgramRunner affects each later
// launch.
constexpr char kQuote = '"';
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kShellCommandOption = "-c";
constexpr std::string_view kShellSuffix = "sh";

dos::Result<std::uint16_t> RunOnHost(const Launch& launch) {
  return dos::Execute(launch.program, launch.arguments, launch.name);
}

ProgramRunner runner = RunOnHost;

bool IsBlank(char c) {
  return kBlanks.find(c) != std::string_view::npos;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// Only the part after the last slash or backslash counts, and case matters: /bin/dash matches,
// while SH does not.
bool IsPosixShell(std::string_view program) {
  const std::size_t slash = program.find_last_of("/\\");
  const std::string_view name =
      slash == std::string_view::npos ? program : program.substr(slash + 1);
  return name.ends_with(kShellSuffix);
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < tail.size()) {
    if (IsBlank(tail[i])) {
      ++i;
      continue;
    }
    std::string word;
    bool quoted = false;
    // Quotes switch grouping on and off inside a word, so a"b c"d becomes the one word ab cd. An
    // unclosed quote runs to the end of the tail.
    for (; i < tail.size() && (quoted || !IsBlank(tail[i])); ++i) {
      if (tail[i] == kQuote) {
        quoted = !quoted;
      } else {
        word.push_back(tail[i]);
      }
    }
    // Pushed even when empty, so a bare pair of quotes still yields an empty argument.
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> ChildArguments(std::string_view program, std::string_view tail,
                                        TailFor tailFor) {
  const std::string_view command = WithoutLeadingBlanks(tail);
  // The option must stand as a word of its own, in either case: "/c ls" matches, "/Cls" does not.
  // The size checks come first and keep the substring and the index in range.
  const bool runsCommand =
      command.size() >= kRunCommand.size() &&
      SameLetters(command.substr(0, kRunCommand.size()), kRunCommand) &&
      (command.size() == kRunCommand.size() || IsBlank(command[kRunCommand.size()]));
  if (tailFor == TailFor::kInterpreter && runsCommand && IsPosixShell(program)) {
    // The text stays one argument with its quotes intact, because the shell does its own
    // splitting: "/C ls  -l" gives -c and "ls  -l".
    const std::string_view text = WithoutLeadingBlanks(command.substr(kRunCommand.size()));
    return {std::string(kShellCommandOption), std::string(text)};
  }
  return SplitCommandTail(tail);
}

bool RunsCommandText(const std::vector<std::string>& arguments, std::string_view program,
                     TailFor tailFor) {
  // Recognises the shape ChildArguments builds, so the two must change together.
  return tailFor == TailFor::kInterpreter && IsPosixShell(program) && arguments.size() == 2 &&
         arguments[0] == kShellCommandOption;
}

std::uint16_t Execute(const Launch& launch) {
  const dos::Result<std::uint16_t> ran = runner(launch);
  if (!ran.ok()) return static_cast<std::uint16_t>(ran.error);
  // The high bit marks a program that ran: a termination word of 3 returns 8003h.
  return static_cast<std::uint16_t>(kProgramRan | ran.value);
}

std::uint16_t Execute(std::string_view program, std::string_view tail, TailFor tailFor) {
  return Execute(
      {std::string(program), std::string(program), ChildArguments(program, tail, tailFor)});
}

void SetProgramRunner(ProgramRunner newRunner) {
  // Null restores the default, so the pointer can be called without a check.
  runner = newRunner != nullptr ? newRunner : RunOnHost;
}

void ShowScreenWhole() {
  platform::host().RepaintScreen();
}

}  // namespace Loader
