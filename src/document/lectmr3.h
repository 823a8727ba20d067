// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// LECTMR3: loading a chapter: body read in blocks and unscrambled, tag lines
// applied, text lines stored, window set; a window of the file through which
// many bodies are read in file order. What it reports goes through the loader
// hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/memv_vars.h"
#include "platform/dos.h"

namespace LECTMR3 {

// A block of the body, read into the loader's part of screenSave.
inline constexpr std::size_t kReadBlock = MemvVars::kReadBufferBytes;

// foundEntry holds the entry of the chapter at ref.
void LoadChapter(std::uint32_t ref);
// The chapter record of the chapter at ref as LoadChapter fills it (its entry
// from foundEntry, then its tag lines), with nothing stored, shown or
// reported: its text lines are read over.
void ReadChapterRecord(std::uint32_t ref);
void ReadChapterLines(platform::dos::Handle file, std::uint8_t* buffer, std::size_t size);

// Where a body's lines go, unscrambled, one at a time in stored order (tag
// lines and the end line too); FALSE from Take ends the reading.
class BodyLines {
 public:
  virtual ~BodyLines() = default;
  virtual bool Take(std::string_view line) = 0;
};
// Reads the body from the file's position in blocks of size bytes through
// buffer, as the loader does, handing every line to sink.
void ReadBodyLines(platform::dos::Handle file, std::uint8_t* buffer, std::size_t size,
                   BodyLines& sink);
// A window of the file, unscrambled, through which bodies are read as
// ReadBodyLines reads them: bodies taken in the order they lie in the file
// read it once, front to back, a block at a time.
class BodyWindow {
 public:
  BodyWindow(platform::dos::Handle file, std::span<std::uint8_t> buffer)
      : file_(file), buffer_(buffer) {}
  // Hands every line of the body at position to sink.
  void Read(std::uint32_t position, BodyLines& sink);

 private:
  // FALSE when nothing could be read there.
  bool Fill(std::uint32_t position);

  platform::dos::Handle file_;
  std::span<std::uint8_t> buffer_;
  std::uint32_t start_ = 0;
  std::size_t held_ = 0;  // bytes from start_
};
// Alias pair d (AL1..AL9; AL0 is pair 10) from a tag's argument.
void ParseAlias(char digit, std::string_view argument);

}  // namespace LECTMR3
