// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/ticker.h"

#include "platform/timer.h"

namespace Ticker {
namespace {

// The BIOS tick at which the count read 0. The count is derived from the
// BIOS counter rather than kept by a handler of its own.
std::uint32_t base = 0;

}  // namespace

void Init() {
  SetTicks(0);
}

std::uint16_t Ticks() {
  return static_cast<std::uint16_t>(platform::timer::Ticks() - base);
}

void SetTicks(std::uint16_t value) {
  base = platform::timer::Ticks() - value;
}

std::uint32_t TickWhen(std::uint32_t count) {
  return base + count;
}

}  // namespace Ticker
