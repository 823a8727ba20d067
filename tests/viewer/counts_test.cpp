// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Counts written in their own columns: digits while they fit, millions past.
#include "viewer/counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(FittedCount, DigitsWhileTheyFitThenMillionsCutNeverRoundedUp) {
  struct Case {
    std::uint32_t value;
    std::size_t width;
    std::string shown;
  };
  const Case cases[] = {
      {0, 6, "     0"},           {1234, 6, "  1234"},
      {999'999, 6, "999999"},     {1'000'000, 6, "1,00 M"},
      {1'009'999, 6, "1,00 M"},  // cut: 1,01 M would be more than the count
      {1'459'999, 6, "1,45 M"},   {9'999'999, 6, "9,99 M"},
      {10'000'000, 6, "10,0 M"},  {12'345'678, 6, "12,3 M"},
      {123'456'789, 6, " 123 M"}, {4'294'967'295, 6, "4294 M"},  // the largest count still fits
      {1'000'000, 7, "1000000"},  {12'345'678, 7, "12,34 M"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MEMV::FittedCount(c.value, c.width), c.shown) << c.value << " in " << c.width;
  }
}

}  // namespace
