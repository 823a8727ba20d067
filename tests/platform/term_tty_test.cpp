// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The colours chosen from TERM and NO_COLOR.
#include "platform/term_tty.h"

#include <gtest/gtest.h>

namespace platform::term::tty {
namespace {

TEST(TerminalColours, FromTermAndNoColor) {
  struct Case {
    const char* term;
    bool noColour;
    bool colours;
  };
  for (const Case& c :
       {Case{"xterm-256color", false, true}, Case{"screen", false, true},
        Case{"tmux-256color", false, true}, Case{"linux", false, true}, Case{"xterm", true, false},
        Case{"dumb", false, false}, Case{"vt100", false, false}, Case{"vt52", false, false},
        Case{"xterm-mono", false, false}, Case{"wy50-m", false, false}, Case{"", false, false}}) {
    EXPECT_EQ(HasColours(c.term, c.noColour), c.colours) << c.term << " " << c.noColour;
  }
}

}  // namespace
}  // namespace platform::term::tty
