// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/analexi.h"

#include <algorithm>

namespace ANALLEXI {
namespace {

constexpr std::size_t kMaxDigits = 5;
constexpr char kBlank = ' ';

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::uint16_t LengthOf(const std::string& line) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(line.size(), 0xFFFF));
}

}  // namespace

std::uint16_t StripLeadingBlanks(std::string& line) {
  line.erase(0, std::min(line.find_first_not_of(kBlank), line.size()));
  return LengthOf(line);
}

bool ParseNumber(std::string& line, std::uint16_t& value, std::uint16_t& length) {
  StripLeadingBlanks(line);
  std::size_t digits = 0;
  while (digits < kMaxDigits && digits < line.size() && IsDigit(line[digits]))
    ++digits;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    number = number * 10 + static_cast<std::uint32_t>(line[i] - '0');
  }
  line.erase(0, digits);
  length = LengthOf(line);
  value = static_cast<std::uint16_t>(number);
  return digits > 0 && number <= 0xFFFF;
}

std::uint16_t ParseNumbers(std::string& line, std::size_t count) {
  Numbers.fill(0);
  count = std::min(count, kNumberSlots);
  for (std::size_t k = 1; k <= count; ++k) {
    std::uint16_t length = 0;
    if (!ParseNumber(line, Numbers[k], length)) return kBadList;
    if (StripLeadingBlanks(line) == 0 && k < count) return kBadList;
  }
  return static_cast<std::uint16_t>(count);
}

void ExpandRuns(std::string& line, std::size_t capacity) {
  // Scanning goes on after each inserted run: the text before a marker holds
  // no marker, so this equals restarting from the start, and a run of FFh
  // bytes cannot feed itself.
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = line.find(kRunMarker, from);
    if (at == std::string::npos) break;
    if (at + 2 >= line.size()) {  // a marker cut off by the line's end
      line.erase(at);
      break;
    }
    const auto count = static_cast<unsigned char>(line[at + 1]);
    const char c = line[at + 2];
    line.replace(at, 3, count, c);
    from = at + count;
    if (line.size() > capacity) line.resize(capacity);
  }
  if (line.size() > capacity) line.resize(capacity);
}

}  // namespace ANALLEXI
