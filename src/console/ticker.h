// Ticker: the count of timer ticks every pause waits on.
#pragma once

#include <cstdint>

namespace Ticker {

// Ticks since the count was last set, wrapping at 65536.
std::uint16_t Ticks();
void SetTicks(std::uint16_t value);
// The timer tick at which Ticks() will read value (for waits that sleep).
std::uint32_t TickWhen(std::uint16_t value);

// Module start-up: the count starts at 0.
void Init();

}  // namespace Ticker
