// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The sources a compilation reads and what it says about them: errors,
// warnings and notes at a file, line and column, written as compilers write
// them (the place, the message, the source line and a caret under it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texopal {

inline constexpr std::uint32_t kNoFile = UINT32_MAX;

// A place in the sources: a file, a 1-based line and column (counted in
// characters) and how many characters the caret marks. Line 0 stands for
// the file as a whole; kNoFile for the tool itself.
struct Location {
  std::uint32_t file = kNoFile;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::uint32_t length = 1;
};

// The files read, the main source first; an included file knows the
// @include line that brought it in.
class SourceFiles {
 public:
  struct File {
    std::string path;
    std::string text;
    std::optional<Location> includedFrom;
  };

  std::uint32_t Add(File file);
  const File& operator[](std::uint32_t index) const { return files_[index]; }
  std::size_t size() const { return files_.size(); }
  // The text of one line, without its end.
  std::string_view Line(std::uint32_t file, std::uint32_t line) const;

 private:
  std::vector<File> files_;
};

enum class Severity : std::uint8_t { kError, kWarning, kNote };

struct Diagnostic {
  Severity severity = Severity::kError;
  Location where;
  std::string message;  // UTF-8
};

class Diagnostics {
 public:
  void Error(Location where, std::string message);
  void Warning(Location where, std::string message);
  // A note belongs to the error or warning before it.
  void Note(Location where, std::string message);

  std::size_t errors() const { return errors_; }
  std::size_t warnings() const { return warnings_; }
  const std::vector<Diagnostic>& all() const { return all_; }

  // Every diagnostic as text, with the include chain of each new file, the
  // source lines and their carets, and a count at the end.
  std::string Format(const SourceFiles& files) const;

 private:
  std::vector<Diagnostic> all_;
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
};

// A name or text quoted for a message: CP437 shown as UTF-8, in quotes.
std::string Quoted(std::string_view cp437);

}  // namespace texopal
