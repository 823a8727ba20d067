// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// SGR mouse reports (CSI < b ; x ; y M, or m for a release) into the mouse
// driver's button state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/term_event.h"

namespace platform::term {

// The numbers of a CSI parameter string ("1;5"); an empty field reads as 0.
std::vector<int> ParseParameters(std::string_view text);

class MouseDecoder {
 public:
  // params is what comes between "CSI <" and the final byte. Extra buttons
  // and the sideways wheel give nothing; so does a press or a move on no cell
  // of the PC's screen (the terminal may be larger), but a release there
  // still lets go.
  std::optional<InputEvent> Decode(std::string_view params, bool release);

 private:
  std::uint16_t buttons_ = 0;  // held now, as the driver numbers them
  int column_ = 0, row_ = 0;   // the last cell on the screen
};

}  // namespace platform::term
