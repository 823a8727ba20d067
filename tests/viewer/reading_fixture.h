// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Small documents made with the writer and read by the whole viewer on the
// scripted host, and the expected screen rows of their pages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/doc_writer.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "reader_fixture.h"
#include "test_images.h"
#include "viewer/memv.h"

namespace reading {

using authoring::Chapter;
using authoring::ChapterEntry;

// The pages' frame: single lines on rows 2..24, columns 1..80, so the text
// window is rows 3..23, columns 2..79 (21 rows of 78 columns).
inline constexpr int kTop = 3, kBottom = 23, kLeft = 2, kRight = 79;
inline constexpr int kHeight = 21, kWidth = 78;
inline constexpr std::uint8_t kTextAttr = 0x1E, kLinkAttr = 0x1B, kSelectedAttr = 0x4F;
inline constexpr std::uint8_t kFrameAttr = 0x1F;
// The line counter on row 1 from column 60.
inline constexpr int kCounterRow = 1, kCounterCol = 60;
inline constexpr std::uint8_t kCounterAttr = 0x70;

inline ChapterEntry Page(const std::string& name, char kind = 'T') {
  ChapterEntry e;
  e.name = name;
  e.kind = kind;
  e.counterRow = kCounterRow;
  e.counterCol = kCounterCol;
  e.counterAttr = kCounterAttr;
  return e;
}

inline Chapter WithLines(const ChapterEntry& entry, const std::vector<std::string>& lines) {
  Chapter c(entry);
  for (const std::string& line : lines)
    c.Text(line);
  c.End();
  return c;
}

inline Chapter TextPage(const std::string& name, const std::vector<std::string>& lines) {
  return WithLines(Page(name), lines);
}

// "Ligne 1" .. "Ligne n".
inline std::vector<std::string> Numbered(int n, const std::string& prefix = "Ligne ") {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i)
    lines.push_back(prefix + std::to_string(i));
  return lines;
}

inline std::string Link(std::string_view text, std::string_view target = {}) {
  return authoring::Link(text, '[', ']', target);
}

// CP437 text as the host shows it (one UTF-8 glyph a cell).
inline std::string Glyphs(std::string_view cp437) {
  std::string s;
  for (char c : cp437)
    platform::AppendGlyphUtf8(s, static_cast<std::uint8_t>(c));
  return s;
}

// A window row inside the frame: the CP437 text from virtual column
// shift + 1, padded to the window's width.
inline std::string Framed(std::string_view cp437, std::size_t shift = 0) {
  std::string inside(shift < cp437.size() ? cp437.substr(shift) : std::string_view{});
  inside.resize(kWidth, ' ');
  return Glyphs("\xB3" + inside + "\xB3");
}

// The window showing lines first.. (1-based) of these, blank rows after.
inline std::vector<std::string> Window(const std::vector<std::string>& lines, int first,
                                       std::size_t shift = 0) {
  std::vector<std::string> rows;
  for (int i = 0; i < kHeight; ++i) {
    const std::size_t at = static_cast<std::size_t>(first - 1 + i);
    rows.push_back(Framed(at < lines.size() ? lines[at] : std::string(), shift));
  }
  return rows;
}

// Row 1 with the counter: line, "/", total, and the printable mark.
inline std::string CounterRow(unsigned line, unsigned total, bool printable = true) {
  char counter[32];
  std::snprintf(counter, sizeof counter, "%6u/%6u %s", line, total,
                printable ? "\xE2\x82\xA7" : " ");
  return std::string(kCounterCol - 1, ' ') + counter + std::string(80 - kCounterCol - 14, ' ');
}

// Cells first..last (1-based) of a screen row, as the host shows them.
inline std::string Cells(const platform::ScriptedHost& host, int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c)
    platform::AppendGlyphUtf8(s, host.Character(row, c));
  return s;
}

class Reading : public testimages::ReaderTest {
 protected:
  // Starts the viewer on a program file that carries these chapters;
  // beforeStart can queue input the viewer meets before it first waits.
  platform::ScriptedHost& Read(const std::vector<Chapter>& chapters,
                               const platform::ScriptedHost::Options& base = {},
                               const std::function<void()>& beforeStart = {}) {
    path_ = testimages::WriteFile("reading.exe",
                                  authoring::AppendDocument(authoring::MzImage(kImage), chapters));
    platform::ScriptedHost::Options options = base;
    options.programPath = path_;
    return Run(
        options, [] { MEMV::RunViewer(); }, beforeStart);
  }

  // Runs body on a program file that carries these chapters, opened.
  platform::ScriptedHost& WithDocument(const std::vector<Chapter>& chapters,
                                       const std::function<void()>& body) {
    path_ = testimages::WriteFile("reading.exe",
                                  authoring::AppendDocument(authoring::MzImage(kImage), chapters));
    return Run(WithProgram(path_), [this, body] {
      Document::OpenDocument(path_);
      body();
    });
  }

  std::vector<std::string> WindowOnScreen() const {
    std::vector<std::string> rows;
    for (int r = kTop; r <= kBottom; ++r)
      rows.push_back(host_->Row(r));
    return rows;
  }

  // Keys and clicks, then the viewer runs until it waits again.
  void Press(std::uint8_t scan, std::uint8_t shift = 0) {
    host_->Extended(scan, shift);
    host_->Run();
  }
  void Type(std::string_view keys) {
    host_->Type(keys);
    host_->Run();
  }
  void Alt(char letter) {
    host_->Key(platform::AltKeyWord(letter));
    host_->Run();
  }
  void ClickAt(int column, int row, std::uint16_t buttons = 1, std::uint8_t shift = 0) {
    host_->Click(column, row, buttons, shift);
    host_->Run();
  }
  // Alt-X, then O.
  void Quit() {
    host_->Key(platform::AltKeyWord('x'));
    host_->Char('o');
    host_->Run();
  }

  static constexpr std::size_t kImage = 600;
  std::string path_;
};

inline constexpr char kEnter = '\r', kTab = '\t', kEsc = '\x1B', kBackspace = '\b';

}  // namespace reading
