// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A document read back from a reader copy, the way the reader reads it: the
// image's end, the identification text, the directory entries field by
// field, and each body unscrambled and cut into lines up to its end line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"

namespace texopal {

struct BookChapter {
  authoring::ChapterEntry entry;  // the name without its padding
  std::uint32_t bodyPosition = 0;
  std::vector<std::string> lines;  // as stored, the end line last when there is one
  bool ended = false;              // an end line closes the body
  std::uint64_t bodyEnd = 0;       // the file position after the body's last line
};

struct Book {
  std::uint64_t documentStart = 0;
  std::uint64_t directoryEnd = 0;
  std::uint64_t fileSize = 0;
  std::vector<BookChapter> chapters;  // in the directory's order
};

// The document behind the image, or nothing with the reason in why.
std::optional<Book> ReadBook(std::span<const std::uint8_t> file, std::string& why);

}  // namespace texopal
