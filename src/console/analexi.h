// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// ANALLEXI: the character-level reading of a line: leading blanks, decimal
// numbers, number lists, and runs of repeated characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/fixed_text.h"

namespace ANALLEXI {

inline constexpr std::size_t kNumberSlots = 35;
// The value ParseNumbers returns for a missing or malformed number.
inline constexpr std::uint16_t kBadList = 99;
// The byte that starts a run: marker, count, character.
inline constexpr char kRunMarker = static_cast<char>(0xFF);

// Slots 1..35 (index 0 is unused).
inline std::array<std::uint16_t, kNumberSlots + 1> Numbers{};

std::uint16_t StripLeadingBlanks(std::string& line);
bool ParseNumber(std::string& line, std::uint16_t& value, std::uint16_t& length);
std::uint16_t ParseNumbers(std::string& line, std::size_t count);
// Replaces every run by its characters; the line is cut at capacity.
void ExpandRuns(std::string& line, std::size_t capacity);

template <std::size_t N>
std::uint16_t StripLeadingBlanks(platform::FixedText<N>& line) {
  std::string s = line.str();
  const std::uint16_t length = StripLeadingBlanks(s);
  line = s;
  return length;
}

template <std::size_t N>
bool ParseNumber(platform::FixedText<N>& line, std::uint16_t& value, std::uint16_t& length) {
  std::string s = line.str();
  const bool ok = ParseNumber(s, value, length);
  line = s;
  return ok;
}

template <std::size_t N>
std::uint16_t ParseNumbers(platform::FixedText<N>& line, std::size_t count) {
  std::string s = line.str();
  const std::uint16_t result = ParseNumbers(s, count);
  line = s;
  return result;
}

template <std::size_t N>
void ExpandRuns(platform::FixedText<N>& line) {
  std::string s = line.str();
  ExpandRuns(s, N);
  line = s;
}

}  // namespace ANALLEXI
