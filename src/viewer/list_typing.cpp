// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/list_typing.h"

#include "console/ticker.h"
#include "viewer/find_text.h"
#include "viewer/history_list.h"

namespace MEMV {
namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kFirstTyped = 32, kLastTyped = 254;
// A second of the timer's 18.2 ticks.
constexpr std::uint16_t kPauseTicks = 18;

// Entries count from 1. Every test fetches an entry's text, which for the keyword index means a
// read from the document.
std::optional<std::uint32_t> FirstStartingWith(const ListEntries& entries,
                                               std::string_view prefix) {
  const std::uint32_t n = entries.Count();
  for (std::uint32_t k = 1; k <= n; ++k) {
    if (StartsFolded(entries.Text(k), prefix)) return k;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> ListTyping::Take(const ListEntries& entries, std::uint8_t code) {
  const std::uint16_t now = Ticker::Ticks();
  // The 16-bit cast keeps the difference right when the tick counter wraps: from 65530 to 5 is 11
  // ticks, no pause.
  const bool paused = static_cast<std::uint16_t>(now - lastTick_) >= kPauseTicks;
  // Updated for every key, even one that is not typing, so such a key also puts off the pause.
  lastTick_ = now;
  if (code == kBackspace) {
    if (prefix_.empty()) return std::nullopt;
    prefix_ = prefix_.view().substr(0, prefix_.size() - 1);
  } else if (code >= kFirstTyped && code <= kLastTyped) {
    // Backspace skips this test: it shortens the old prefix even after a long pause.
    if (paused) prefix_.clear();
    if (prefix_.empty() && code == ' ') return std::nullopt;  // names do not start blank
    prefix_.push_back(static_cast<char>(code));
  } else {
    return std::nullopt;
  }
  // Backspace may have removed the last letter; an empty prefix would match any entry.
  if (prefix_.empty()) return std::nullopt;
  return FirstStartingWith(entries, prefix_.view());
}

}  // namespace MEMV
