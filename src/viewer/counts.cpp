// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/counts.h"

#include <string_view>

namespace MEMV {
namespace {

constexpr std::uint32_t kMillion = 1'000'000;
constexpr std::string_view kMillions = " M";
constexpr char kDecimalComma = ',';

// The millions of value, with at most decimals digits after the comma.
std::string InMillions(std::uint32_t value, std::size_t decimals) {
  std::string text = std::to_string(value / kMillion);
  if (decimals > 0) {
    // The remainder with its leading zeros: one digit more than a million's.
    const std::string fraction = std::to_string(value % kMillion + kMillion);
    text += kDecimalComma;
    text += fraction.substr(1, decimals);
  }
  return text.append(kMillions);
}

}  // namespace

std::string RightAligned(std::uint32_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

std::string FittedCount(std::uint32_t value, std::size_t width) {
  if (std::to_string(value).size() <= width) return RightAligned(value, width);
  const std::size_t used = std::to_string(value / kMillion).size() + kMillions.size();
  // The comma is worth writing only with a decimal after it.
  const std::size_t decimals = width >= used + 2 ? width - used - 1 : 0;
  std::string text = InMillions(value, decimals);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace MEMV
