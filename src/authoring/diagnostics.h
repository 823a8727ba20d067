// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The sources a compilation reads and what it says about them: errors,
// warnings and notes at a file, line and column, written as compilers write
// them (the place, the message, the source line and a caret under it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/scratch.h"

namespace texopal {

inline constexpr std::uint32_t kNoFile = UINT32_MAX;

// How many edits (letters added, taken away or changed, case aside) a name
// may be from the one written for a message to ask "did you mean" it.
inline constexpr std::size_t kEditsForSuggestion = 2;
std::size_t EditDistance(std::string_view a, std::string_view b);

// A place in the sources: a file, a 1-based line and column (counted in
// characters) and how many characters the caret marks. Line 0 stands for
// the file as a whole; kNoFile for the tool itself.
struct Location {
  std::uint32_t file = kNoFile;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::uint32_t length = 1;
};

// A source file's text: read into memory, or mapped from its file (a large
// source then takes no memory of its own: the pages already read are given
// back, and read again from the file if a message quotes them).
class SourceText {
 public:
  SourceText() = default;
  SourceText(std::string text) : owned_(std::move(text)) {}  // NOLINT: a text read is one
  // Maps size bytes of the open file fd (which may then be closed); nothing
  // when it cannot. Should the file be cut short while the text is read,
  // cutShort is said and the process ends with status, leaving nothing
  // behind.
  static std::optional<SourceText> Map(int fd, std::size_t size, std::string_view cutShort,
                                       int status);
  SourceText(SourceText&& other) noexcept;
  SourceText& operator=(SourceText&& other) noexcept;
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;
  ~SourceText();

  std::string_view view() const {
    return mapped_ != nullptr ? std::string_view(mapped_, size_) : std::string_view(owned_);
  }
  operator std::string_view() const { return view(); }  // NOLINT: it is read as text
  bool operator==(std::string_view text) const { return view() == text; }
  // Gives back the memory of the whole pages before end, of a mapped text.
  void Release(std::size_t end) const;

 private:
  std::string owned_;
  const char* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<authoring::MappedFault> fault_;
};

// The files read, the main source first; an included file knows the
// @include line that brought it in.
class SourceFiles {
 public:
  struct File {
    std::string path;
    SourceText text;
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
