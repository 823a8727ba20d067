// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// LECTMR3: loading a chapter: body read in large blocks and unscrambled, tag
// lines applied, text lines stored, window set; a window of the file through
// which many bodies are read in file order. What it reports goes through the loader
// hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "document/memv_vars.h"
#include "platform/dos.h"

namespace LECTMR3 {

// A block of the body: what one read of the file gives into the loader's
// buffer.
inline constexpr std::size_t kReadBlock = 0xF000;

// foundEntry holds the entry of the chapter at ref.
void LoadChapter(std::uint32_t ref);
// The chapter record of the chapter at ref as LoadChapter fills it (its entry
// from foundEntry, then its tag lines), with nothing stored, shown or
// reported: its text lines are read over.
void ReadChapterRecord(std::uint32_t ref);
// Reads the body at position, where the file stands, through buffer.
void ReadChapterLines(platform::dos::Handle file, std::uint32_t position,
                      std::span<std::uint8_t> buffer);

// Where a body's lines go, unscrambled, one at a time in stored order (tag
// lines and the end line too); FALSE from Take ends the reading. Take must
// not move the file's position.
class BodyLines {
 public:
  virtual ~BodyLines() = default;
  virtual bool Take(std::string_view line) = 0;
};
// A window of the file, unscrambled, through which bodies are read as the
// loader reads them: bodies taken in the order they lie in the file read it
// once, front to back, a block at a time. The part of a line at the window's
// end is kept for the next block, which is read on from where the file
// stands, without a seek.
class BodyWindow {
 public:
  // fileAt: where the file stands, when the caller knows it.
  BodyWindow(platform::dos::Handle file, std::span<std::uint8_t> buffer,
             std::optional<std::uint32_t> fileAt = std::nullopt);
  // Hands every line of the body at position to sink. The file's position
  // may move between two calls.
  void Read(std::uint32_t position, BodyLines& sink);

 private:
  bool Holds(std::uint32_t position) const {
    return held_ > 0 && position >= start_ && position - start_ < held_;
  }
  // The window from position on: the bytes it holds from there stay, and it
  // is filled after them. FALSE when it then holds nothing.
  bool Fill(std::uint32_t position);
  // Reads into the window after what it holds, until it is full or the
  // file ends; the bytes come as the file holds them, scrambled.
  void ReadOn();

  platform::dos::Handle file_;
  std::span<std::uint8_t> buffer_;
  std::optional<std::uint32_t> fileAt_;  // the file's position, when known
  std::uint32_t start_ = 0;
  std::size_t held_ = 0;             // bytes from start_
  bool ended_ = false;               // the file ends after them
  std::vector<std::uint64_t> nuls_;  // a bit for each byte held: set where it is a NUL
};
// Alias pair d (AL1..AL9; AL0 is pair 10) from a tag's argument.
void ParseAlias(char digit, std::string_view argument);

}  // namespace LECTMR3
