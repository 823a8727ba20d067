// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/terminfo.h"

#include <string>

// Last: these define macros named after every capability and curses call.
#include <curses.h>
#include <term.h>

namespace platform::term {
namespace {

// setupterm reads the terminal modes of the descriptor it is given when that
// is a terminal (and would send its output there): it is given none.
constexpr int kNoTerminal = -1;

// tigetstr's answer for a name that is a capability of another type.
const char* const kNotAString = reinterpret_cast<const char*>(-1);

bool HasFlag(const char* name) {
  return tigetflag(name) > 0;
}

// Absent, cancelled and not a number are all below 0; no count is 0.
bool HasNumber(const char* name) {
  return tigetnum(name) > 0;
}

bool HasString(const char* name) {
  const char* const value = tigetstr(name);
  return value != nullptr && value != kNotAString;
}

// Read from the entry setupterm made current.
TerminfoCapabilities CurrentCapabilities() {
  TerminfoCapabilities capabilities;
  capabilities.directColour =
      HasFlag("RGB") || HasNumber("RGB") || HasString("RGB") || HasFlag("Tc");
  return capabilities;
}

}  // namespace

TerminfoCapabilities ReadTerminfo(std::string_view term) {
  // An empty name would have setupterm look TERM up itself.
  if (term.empty()) return {};
  // The entry is read into a terminal of its own, which is freed after
  // whatever setupterm answered (it may answer an error and still leave one).
  TERMINAL* const previous = set_curterm(nullptr);
  int error = 0;  // given, so that setupterm neither prints nor exits
  TerminfoCapabilities capabilities;
  if (setupterm(std::string(term).c_str(), kNoTerminal, &error) == OK)
    capabilities = CurrentCapabilities();
  if (TERMINAL* const read = set_curterm(previous)) del_curterm(read);
  return capabilities;
}

}  // namespace platform::term
