// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The BIOS tick counter: 1,193,182 / 65,536 ticks a second since start.
#pragma once

#include <cstdint>

namespace platform::timer {

inline constexpr std::uint64_t kPitHz = 1193182;
inline constexpr std::uint64_t kPitDivisor = 65536;

// Ticks since the host started (the word pair at 0040:006C).
std::uint32_t Ticks();
// Blocks until the counter reaches tick; input that arrives meanwhile is
// taken into the machine. Returns at once when the tick has passed.
void WaitUntilTick(std::uint32_t tick);
// The same, but input reaching the machine ends the wait too: true when the
// tick has come.
bool WaitForTickOrInput(std::uint32_t tick);

// The host's clock, for waits finer than a tick.
std::uint64_t NowNs();
// Blocks until input reaches the machine or the clock reaches ns.
void WaitForInputUntil(std::uint64_t ns);

// Conversions between the host's clock and ticks.
std::uint32_t TicksAt(std::uint64_t ns);
std::uint64_t TickStartNs(std::uint32_t tick);

}  // namespace platform::timer
