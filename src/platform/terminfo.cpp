// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/terminfo.h"

#include <unistd.h>

// Last: these define macros named after every capability and curses call.
#include <curses.h>
#include <term.h>

namespace platform::term {

bool TerminfoHasDirectColour() {
  int error = 0;  // given, so that a missing entry prints nothing
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  const char* rgbString = tigetstr("RGB");
  const bool direct = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 ||
                      (rgbString != nullptr && rgbString != reinterpret_cast<char*>(-1)) ||
                      tigetflag("Tc") > 0;
  del_curterm(cur_term);
  return direct;
}

}  // namespace platform::term
