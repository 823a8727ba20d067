// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/device_attributes.h"

#include <algorithm>

namespace picstub {
namespace {

// Works on raw bytes read from a terminal, which may hold other input before the answer.
// AnswerComplete and ParseDeviceAttributes both start at the last ESC [ ? and ignore what precedes
// it. The first only looks for a later 'c', so a complete answer can still parse to an empty list,
// in which SupportsSixel finds nothing.
constexpr std::string_view kAnswerStart = "\x1B[?";
constexpr char kAnswerEnd = 'c';
constexpr char kSeparator = ';';
constexpr int kSixelGraphics = 4;

}  // namespace

bool AnswerComplete(std::string_view answer) {
  const std::size_t start = answer.rfind(kAnswerStart);
  return start != std::string_view::npos &&
         answer.find(kAnswerEnd, start + kAnswerStart.size()) != std::string_view::npos;
}

std::vector<int> ParseDeviceAttributes(std::string_view answer) {
  const std::size_t start = answer.rfind(kAnswerStart);
  if (start == std::string_view::npos) return {};
  std::vector<int> attributes;
  int value = 0;
  for (std::size_t at = start + kAnswerStart.size(); at < answer.size(); ++at) {
    const char c = answer[at];
    // "62;4c" gives 62 and 4, and an empty parameter counts as 0. The cap keeps value * 10 within
    // int.
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 99999);  // longer numbers mean nothing here
    } else if (c == kSeparator || c == kAnswerEnd) {
      attributes.push_back(value);
      value = 0;
      if (c == kAnswerEnd) return attributes;
    } else {
      return {};
    }
  }
  return {};  // the answer never ended
}

bool SupportsSixel(const std::vector<int>& attributes) {
  return std::find(attributes.begin(), attributes.end(), kSixelGraphics) != attributes.end();
}

}  // namespace picstub
