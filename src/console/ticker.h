// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Ticker: the count of timer ticks every pause waits on.
#pragma once

#include <cstdint>

namespace Ticker {

// Ticks since the count was last set, wrapping at 65536.
std::uint16_t Ticks();
void SetTicks(std::uint16_t value);
// The BIOS tick at which count ticks will have passed since the count read 0
// (for waits that sleep instead of polling Ticks()).
std::uint32_t TickWhen(std::uint32_t count);

// Module start-up: the count starts at 0.
void Init();

}  // namespace Ticker
