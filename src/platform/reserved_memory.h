// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A range of addresses reserved once and made usable from its start as it
// grows, so that what lives in it never moves; the memory past a point can
// be given back.
#pragma once

#include <cstddef>

namespace platform {

class ReservedMemory {
 public:
  ReservedMemory() = default;
  ~ReservedMemory();
  ReservedMemory(const ReservedMemory&) = delete;
  ReservedMemory& operator=(const ReservedMemory&) = delete;

  // Reserves addresses for `most` bytes, or for fewer down to `least` when
  // the system will not give that many; no memory is taken yet. The start is
  // aligned to a large page. FALSE when nothing was given.
  [[nodiscard]] bool Reserve(std::size_t most, std::size_t least);
  std::byte* start() const { return start_; }
  std::size_t reserved() const { return reserved_; }
  std::size_t usable() const { return usable_; }
  // Makes the first `bytes` usable (whole pages); their memory is taken as
  // they are first written, unless Take took it before. FALSE when the
  // system refuses them or the reservation is too small.
  [[nodiscard]] bool GrowTo(std::size_t bytes);
  // Takes the memory of usable bytes at once, rather than a page fault at a
  // time.
  void Take(std::size_t from, std::size_t bytes);
  // Gives back the memory past the first `bytes`, which stay usable only up
  // to there; it reads as zeros when grown again.
  void ShrinkTo(std::size_t bytes);
  // Asks for large pages from `from` on: a big store then takes its memory
  // in a few hundred faults instead of tens of thousands.
  void PreferLargePages(std::size_t from);

  static constexpr std::size_t kLargePage = std::size_t{2} << 20;

 private:
  std::byte* start_ = nullptr;
  std::size_t reserved_ = 0;
  std::size_t usable_ = 0;
};

}  // namespace platform
