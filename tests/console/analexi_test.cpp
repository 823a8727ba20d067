// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// ANALLEXI on its own: numbers, number lists and what stays of the line, runs (damaged ones too)
// and leading blanks.
#include "console/analexi.h"

#include <gtest/gtest.h>

#include <string>

namespace ANALLEXI {
namespace {

using namespace std::string_literals;

struct NumberCase {
  std::string line;
  bool ok;
  std::uint16_t value;
  std::string rest;
};

TEST(ParseNumber, DigitsBlanksAndLimits) {
  const NumberCase cases[] = {
      {"   42 7", true, 42, " 7"}, {"65535", true, 65535, ""},   {"65536", false, 0, ""},
      {"99999", false, 0, ""},     {"123456", true, 12345, "6"}, {"12ab", true, 12, "ab"},
      {"-5", false, 0, "-5"},      {"\t5", false, 0, "\t5"},  // a tab is not a blank
      {"", false, 0, ""},
  };
  for (const NumberCase& c : cases) {
    std::string line = c.line;
    std::uint16_t value = 0, length = 0;
    EXPECT_EQ(ParseNumber(line, value, length), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.line;
    }
    EXPECT_EQ(line, c.rest) << c.line;
    EXPECT_EQ(length, c.rest.size()) << c.line;
  }
}

TEST(ParseNumbers, ListsAndWhatStaysInTheLine) {
  std::string line = "   42 7";
  EXPECT_EQ(ParseNumbers(line, 2), 2);
  EXPECT_EQ(Numbers[1], 42);
  EXPECT_EQ(Numbers[2], 7);
  EXPECT_EQ(line, "");

  line = "1 2";
  EXPECT_EQ(ParseNumbers(line, 3), kBadList);  // too few numbers

  line = "1 2";
  EXPECT_EQ(ParseNumbers(line, 1), 1);
  EXPECT_EQ(line, "2");

  line = "10 20 Bonjour";
  EXPECT_EQ(ParseNumbers(line, 2), 2);
  EXPECT_EQ(line, "Bonjour");

  line = "3 x 4";
  EXPECT_EQ(ParseNumbers(line, 2), kBadList);
  EXPECT_EQ(Numbers[1], 3);
  EXPECT_EQ(Numbers[3], 0);  // every slot is cleared first
}

struct RunCase {
  std::string line;
  std::size_t capacity;
  std::string expanded;
};

TEST(ExpandRuns, RunsAndDamagedRuns) {
  const RunCase cases[] = {
      {"AB\xFF\x03xCD"s, 255, "ABxxxCD"},
      {"A\xFF\x00xB"s, 255, "AB"},
      {"\xFF\x02-\xFF\x03="s, 255, "--==="},
      {"AB\xFF\x09x"s, 5, "ABxxx"},                   // cut at the line's room
      {"AB\xFF"s, 255, "AB"},                         // marker as the last byte
      {"AB\xFF\x05"s, 255, "AB"},                     // character byte missing
      {"\xFF\x04\xFFZ"s, 255, "\xFF\xFF\xFF\xFFZ"s},  // a run of FFh ends
      {"\xFF\xFF\xFF"s, 40, std::string(40, '\xFF')},
  };
  for (const RunCase& c : cases) {
    std::string line = c.line;
    ExpandRuns(line, c.capacity);
    EXPECT_EQ(line, c.expanded);
  }
}

TEST(StripLeadingBlanks, OnlyBlanksGo) {
  platform::FixedText<255> line("  \t x");
  EXPECT_EQ(StripLeadingBlanks(line), 3);
  EXPECT_EQ(line, "\t x");
}

}  // namespace
}  // namespace ANALLEXI
