// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/terminal_host.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/term_host.h"
#include "platform/term_tty.h"

extern char** environ;

namespace platform {
namespace {

constexpr int kFailureExit = 70;  // an uncaught error in the program
constexpr int kNoTerminalExit = 1;

std::string ExecutablePath(const char* fallback) {
  std::array<char, PATH_MAX> path{};
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return fallback;
  return std::string(path.data(), static_cast<std::size_t>(n));
}

std::vector<std::string> EnvironmentVariables() {
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v)
    variables.emplace_back(*v);
  return variables;
}

std::uint8_t StartMode() {
  const char* term = std::getenv("TERM");
  const bool noColour = std::getenv("NO_COLOR") != nullptr;
  return term::tty::HasColours(term != nullptr ? term : "", noColour) ? kColourMode : kMonoMode;
}

}  // namespace

void RunOnTerminal(int argc, char** argv, int (*program)()) {
  if (!term::tty::Attach()) {
    std::fprintf(stderr, "%s : aucun terminal pour l'affichage.\n", argv[0]);
    std::exit(kNoTerminalExit);
  }
  static term::TerminalHost host;  // lives until the process ends
  InstallHost(host, StartMode());
  Machine& machine = pc();
  machine.mouse.installed = true;
  machine.dos.programPath = ExecutablePath(argv[0]);
  machine.dos.arguments.assign(argv + 1, argv + argc);
  machine.dos.environment =
      dos::BuildEnvironmentBlock(EnvironmentVariables(), machine.dos.programPath);
  host.Start();
  ProgramEnd end{kFailureExit, false};
  try {
    end.code = program();
  } catch (const ProgramEnd& ended) {
    end = ended;
  } catch (const std::exception& error) {
    term::tty::Release();
    std::fprintf(stderr, "%s\n", error.what());
  }
  host.Finish(end.code, end.keepScreen);
}

}  // namespace platform
