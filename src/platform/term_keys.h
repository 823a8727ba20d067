// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The terminal's input bytes into BIOS key words and mouse events: a pure
// decoder (bytes in, events out), with the time given so that a lone Esc can
// be told from the start of a sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/term_event.h"
#include "platform/term_mouse.h"

namespace platform::term {

class InputDecoder {
 public:
  // A lone Esc, or a sequence cut short, is settled this long after it came.
  static constexpr std::uint64_t kEscTimeoutNs = 30'000'000;
  // A terminal's string (a reply) ends at ST or BEL; one that stops coming
  // this long, or runs this long, is over, and what follows is input again.
  static constexpr std::uint64_t kStringTimeoutNs = 200'000'000;
  static constexpr std::size_t kStringLimit = 4096;

  // Takes bytes that arrived at nowNs; returns the events they complete.
  std::vector<InputEvent> Feed(std::string_view bytes, std::uint64_t nowNs);
  // Settles what is pending once its timeout has passed at nowNs.
  std::vector<InputEvent> Expire(std::uint64_t nowNs);
  // When Expire will settle what is pending; nothing when nothing is.
  std::optional<std::uint64_t> Deadline() const;

 private:
  // Decodes the unit at the start of in into out; returns its length, or 0
  // when it is not complete yet.
  std::size_t DecodeOne(std::string_view in, std::vector<InputEvent>& out);
  std::size_t DecodeEscape(std::string_view in, std::vector<InputEvent>& out);
  std::size_t DecodeCsi(std::string_view in, std::vector<InputEvent>& out);
  std::size_t DecodeSs3(std::string_view in, std::vector<InputEvent>& out);
  // Inside a string: drops its bytes up to its end, which it takes too.
  std::size_t SkipString(std::string_view in, std::vector<InputEvent>& out);

  std::string pending_;
  std::uint64_t pendingSinceNs_ = 0;
  bool inString_ = false;  // nothing of a string is kept, so any length costs nothing
  std::size_t stringLength_ = 0;
  std::uint64_t stringSinceNs_ = 0;
  MouseDecoder mouse_;
};

}  // namespace platform::term
