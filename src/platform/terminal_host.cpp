// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/terminal_host.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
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
constexpr int kNotUtf8Exit = 1;
// The variables that choose the character set, strongest first.
constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_CTYPE", "LANG"};
constexpr std::string_view kUtf8Locale = "C.UTF-8";
// What a program run from a page sees of its screen, as on DOS.
constexpr std::array<std::string_view, 2> kScreenSize = {"COLUMNS=80", "LINES=25"};

std::string ExecutablePath(const char* fallback) {
  std::array<char, PATH_MAX> path{};
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return fallback;
  return std::string(path.data(), static_cast<std::size_t>(n));
}

// The process's environment, with the screen's size in place of the window's.
std::vector<std::string> EnvironmentVariables() {
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string_view variable = *v;
    const bool sized = std::any_of(kScreenSize.begin(), kScreenSize.end(), [&](std::string_view s) {
      return variable.starts_with(s.substr(0, s.find('=') + 1));
    });
    if (!sized) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), kScreenSize.begin(), kScreenSize.end());
  return variables;
}

std::string Lowered(std::string_view text) {
  std::string lowered;
  for (const char c : text)
    lowered.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lowered;
}

// The variable that sets the character set, as NAME=value; empty when none does.
std::string LocaleSetting() {
  for (const char* name : kLocaleVariables) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::string(name) + "=" + value;
  }
  return {};
}

// Whether the terminal is taken to show UTF-8: the locale's character set
// says so, or names it when the locale is not installed.
bool LocaleIsUtf8(std::string_view setting) {
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const std::string codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");
    return codeset == "UTF-8";
  }
  const std::string named = Lowered(setting);
  return named.find("utf-8") != std::string::npos || named.find("utf8") != std::string::npos;
}

// The one line that says why the reader does not start, and what to do; in
// ASCII, which a terminal of any character set shows.
void SayUtf8Needed(const char* program, const std::string& setting) {
  const std::string name = setting.empty() ? "LANG" : setting.substr(0, setting.find('='));
  const std::string locale =
      setting.empty() ? "sans LC_ALL, LC_CTYPE ni LANG, la langue" : "la langue " + setting;
  std::fprintf(stderr,
               "%s : il faut un terminal UTF-8, et %s n'est pas en UTF-8 ; lancez-le dans un "
               "terminal UTF-8 avec %s=%s, par exemple.\n",
               program, locale.c_str(), name.c_str(), std::string(kUtf8Locale).c_str());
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
  // Every glyph and frame goes out in UTF-8: a terminal of another
  // character set would show garbage.
  if (const std::string setting = LocaleSetting(); !LocaleIsUtf8(setting)) {
    SayUtf8Needed(argv[0], setting);
    std::exit(kNotUtf8Exit);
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
