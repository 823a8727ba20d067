// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The address space reserved for the line store: it grows in place, gives back what lies past a
// point, and makes do with less.
#include "platform/reserved_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using platform::ReservedMemory;

constexpr std::size_t kMb = std::size_t{1} << 20;

std::uint8_t& At(const ReservedMemory& memory, std::size_t offset) {
  return *reinterpret_cast<std::uint8_t*>(memory.start() + offset);
}

TEST(ReservedMemory, GrowsInPlaceAndGivesBackWhatLiesPastAPoint) {
  ReservedMemory memory;
  ASSERT_TRUE(memory.Reserve(64 * kMb, 16 * kMb));
  EXPECT_EQ(memory.reserved(), 64 * kMb);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory.start()) % ReservedMemory::kLargePage, 0u);
  std::byte* const start = memory.start();
  EXPECT_EQ(memory.usable(), 0u);

  ASSERT_TRUE(memory.GrowTo(1));
  At(memory, 0) = 0x5A;
  ASSERT_TRUE(memory.GrowTo(8 * kMb));
  memory.Take(kMb, 7 * kMb);
  At(memory, 8 * kMb - 1) = 0xA5;
  EXPECT_EQ(memory.start(), start);
  EXPECT_EQ(At(memory, 0), 0x5A);
  EXPECT_EQ(memory.usable(), 8 * kMb);

  EXPECT_FALSE(memory.GrowTo(64 * kMb + 1));
  EXPECT_EQ(memory.usable(), 8 * kMb);

  memory.ShrinkTo(1);
  EXPECT_LT(memory.usable(), kMb);
  EXPECT_EQ(At(memory, 0), 0x5A);
  ASSERT_TRUE(memory.GrowTo(8 * kMb));
  EXPECT_EQ(At(memory, 8 * kMb - 1), 0);
  EXPECT_EQ(memory.start(), start);
}

long VmSizeKb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmSize:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// Exits with 0 when, 48 MB short of the address space's limit (ulimit -v),
// asking for 4 GB gives most of those 48 MB.
[[noreturn]] void ReserveUnderALimit() {
  const rlim_t limit = static_cast<rlim_t>(VmSizeKb()) * 1024 + 48 * kMb;
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(2);
  ReservedMemory memory;
  const bool got = memory.Reserve(std::size_t{4} << 30, 16 * kMb);
  std::_Exit(got && memory.reserved() >= 32 * kMb && memory.reserved() <= 48 * kMb ? 0 : 1);
}

TEST(ReservedMemory, TakesFewerAddressesWhenTheSystemGivesFewer) {
  EXPECT_EXIT(ReserveUnderALimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
