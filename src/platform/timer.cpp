// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/timer.h"

#include "platform/machine.h"

namespace platform::timer {

std::uint32_t TicksAt(std::uint64_t ns) {
  // ns * Hz / (divisor * 1e9), split to stay inside 64 bits for centuries.
  const std::uint64_t seconds = ns / 1000000000u;
  const std::uint64_t rest = ns % 1000000000u;
  const std::uint64_t cycles = seconds * kPitHz + rest * kPitHz / 1000000000u;
  return static_cast<std::uint32_t>(cycles / kPitDivisor);
}

std::uint64_t TickStartNs(std::uint32_t tick) {
  const std::uint64_t cycles = static_cast<std::uint64_t>(tick) * kPitDivisor;
  // Round up so that TicksAt(TickStartNs(t)) == t.
  const std::uint64_t seconds = cycles / kPitHz;
  const std::uint64_t rest = cycles % kPitHz;
  return seconds * 1000000000u + (rest * 1000000000u + kPitHz - 1) / kPitHz;
}

std::uint32_t Ticks() {
  return TicksAt(host().NowNs());
}

void WaitUntilTick(std::uint32_t tick) {
  const std::uint64_t deadline = TickStartNs(tick);
  while (host().NowNs() < deadline)
    host().Wait(deadline);
}

std::uint64_t NowNs() {
  return host().NowNs();
}

void WaitForInputUntil(std::uint64_t ns) {
  if (host().NowNs() < ns) host().Wait(ns);
}

bool WaitForTickOrInput(std::uint32_t tick) {
  const std::uint64_t deadline = TickStartNs(tick);
  if (host().NowNs() < deadline) host().Wait(deadline);
  return host().NowNs() >= deadline;
}

}  // namespace platform::timer
