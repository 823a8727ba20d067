// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/terminfo.h"

#include <string>
#include <string_view>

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

const char* String(const char* name) {
  const char* const value = tigetstr(name);
  return value != kNotAString ? value : nullptr;
}

bool HasString(const char* name) {
  return String(name) != nullptr;
}

// rep as the repeat sequence the presenter sends: a character, then CSI and
// the count less one, then b (xterm's and most others'); another form, or
// none, says nothing the presenter can use.
bool RepeatsAsEcma48(const char* rep) {
  if (rep == nullptr) return false;
  constexpr int kSample = 'x', kTimes = 5;
  const char* const made = tiparm(rep, kSample, kTimes);
  return made != nullptr && std::string_view(made) == "x\x1b[4b";
}

// Read from the entry setupterm made current.
TerminfoCapabilities CurrentCapabilities() {
  TerminfoCapabilities capabilities;
  capabilities.directColour =
      HasFlag("RGB") || HasNumber("RGB") || HasString("RGB") || HasFlag("Tc");
  capabilities.repeat = RepeatsAsEcma48(String("rep"));
  capabilities.backgroundErase = HasFlag("bce");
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
