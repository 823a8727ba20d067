// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A freshly powered-on PC with freshly started console modules, and helpers
// to write expected screen rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/qvideo.h"
#include "console/saisie.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "platform/machine.h"
#include "platform/scripted_host.h"

namespace console_test {

inline platform::ScriptedHost::Options WithMode(std::uint8_t mode) {
  platform::ScriptedHost::Options options;
  options.startMode = mode;
  return options;
}

inline platform::ScriptedHost::Options WithoutMouseDriver() {
  platform::ScriptedHost::Options options;
  options.mouse = false;
  return options;
}

struct Console {
  explicit Console(const platform::ScriptedHost::Options& options = {}) : host(options) {
    SOURIS::Init();
    Qvideo::Init();
    Saisie::Init();
    Ticker::Init();
  }
  platform::ScriptedHost host;
};

inline std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

inline std::string Repeat(std::string_view glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += glyph;
  return s;
}

// A screen row of 80 cells: blanks, then text from column (UTF-8 glyphs,
// one per cell), then blanks.
inline std::string RowWith(int column, std::string_view text, int cells) {
  return Blanks(column - 1) + std::string(text) + Blanks(platform::kColumns - (column - 1) - cells);
}

struct AttrSpan {
  int from, to;
  std::uint8_t attr;
};

// The 80 attributes of a row: base everywhere but in the spans, later spans
// winning.
inline std::vector<std::uint8_t> AttrRow(std::uint8_t base, std::vector<AttrSpan> spans = {}) {
  std::vector<std::uint8_t> row(platform::kColumns, base);
  for (const AttrSpan& span : spans) {
    for (int c = span.from; c <= span.to; ++c)
      row[static_cast<std::size_t>(c - 1)] = span.attr;
  }
  return row;
}

inline std::vector<std::uint8_t> AttributesOf(const platform::ScriptedHost& host, int row) {
  std::vector<std::uint8_t> attrs;
  for (int c = 1; c <= platform::kColumns; ++c)
    attrs.push_back(host.Attribute(row, c));
  return attrs;
}

inline bool CursorHidden() {
  return (platform::pc().video.cursorStart & platform::kCursorOffBit) != 0;
}

}  // namespace console_test
