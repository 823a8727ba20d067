// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// One line of source into the bytes the document stores: UTF-8 mapped to
// CP437, the escapes, links with their marks and hidden targets, colour
// changes, tabs, and runs made where they save bytes; with the checks a line
// needs on its own (characters, marks, length).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"
#include "authoring/typography.h"
#include "platform/cp437.h"

namespace texopal {

// The values of @set and of -D on the command line.
using Values = std::map<std::string, std::string, std::less<>>;

enum class LineMode : std::uint8_t {
  kText,      // a text or note chapter's line
  kScript,    // a script chapter's line: no links, colours or runs made
  kRaw,       // @bytes: exactly the bytes written, whatever they mean
  kArgument,  // a tag's argument or a chapter name
};

struct LineContext {
  LineMode mode = LineMode::kText;
  std::uint8_t open = 0x10, close = 0x11;  // the chapter's link marks
  std::uint8_t textAttr = 0x1E;
  const Values* values = nullptr;
  // Typographic characters: counted into replacements and written in their
  // nearest forms (« » for the double quotes where frenchQuotes), or errors
  // where strictCharset.
  Replacements* replacements = nullptr;
  bool frenchQuotes = false;
  bool strictCharset = false;
  bool filling = false;  // the line is filled to its window: no warning at column 132
};

// A link of a text line: where it leads, as the reader looks it up.
struct LinkUse {
  std::string target;  // CP437: the hidden target, or the text as the page shows it
  Location where;      // from [[ to ]]
};

struct CompiledLine {
  std::string bytes;                   // as stored, without the end
  std::vector<std::uint32_t> columns;  // the source column of every byte
  std::vector<LinkUse> links;
  // Text lines: the blanks outside links that filling never breaks at
  // (no-break spaces), by the offset of their byte or of their run, rising.
  std::vector<std::uint32_t> noBreaks;
  // The bytes of the colour change put in front of a line that would begin
  // like a tag or end line.
  std::uint32_t guard = 0;
};

// A problem with a line as stored, or empty: too long (unless the line is
// still to be filled into shorter ones), a NUL the reader would take for the
// line's end, a colour code cut off.
std::string StorageProblem(std::string_view bytes, bool toBeFilled = false);

// "the bytes C0 AF are not UTF-8: an overlong form of U+002F, ...".
std::string IllFormed(std::string_view bytes, const platform::Utf8Step& step);

// What stands for an ill-formed UTF-8 sequence once it is reported, so the
// rest of the line reads as its writer meant it.
inline constexpr char kIllFormedStandIn = '?';
// A source line's every ill-formed UTF-8 sequence reported at its column
// (each counts as one character), with its bytes named; the line with them
// replaced, or nothing when it is well-formed.
std::optional<std::string> WellFormed(std::string_view line, Location start,
                                      Diagnostics& diagnostics);

// Compiles lines one after the other, keeping its buffers.
class LineCompiler {
 public:
  explicit LineCompiler(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  // source is the line's text from `start` (file, line and first column) to
  // its end. Errors go to the diagnostics; the bytes are made all the same.
  const CompiledLine& Compile(std::string_view source, Location start, const LineContext& context);

 private:
  enum class State : std::uint8_t { kOutside, kVisible, kTarget };

  void Character(char32_t c, std::string_view utf8);
  void Replace(char32_t c, std::string_view utf8, const TypographicForm& form);
  void Escape();
  void Command(std::string_view name);
  std::optional<std::string_view> BracedArgument(std::string_view command);
  void RunOf(std::uint32_t count);
  void Literal(std::uint8_t code, bool noBreak = false);
  void Emit(std::uint8_t byte);
  void Flush();
  void FlushBlanks();
  void BeforeCode();
  void Cells(std::uint32_t n);
  void Colour(std::string_view words);
  void Tab();
  void Raw(std::uint8_t byte);
  void OpenLink();
  void Arrow();
  void CloseLink();
  void Finish();
  bool Starts(std::string_view text) const { return source_.substr(at_).starts_with(text); }
  void Advance(std::size_t bytes, std::uint32_t characters);
  Location Here(std::uint32_t length = 1) const;
  Location At(std::uint32_t column, std::uint32_t length = 1) const;
  bool Linking() const { return state_ != State::kOutside; }

  Diagnostics& diagnostics_;
  CompiledLine out_;
  std::string_view source_;
  std::size_t at_ = 0;
  Location start_;
  std::uint32_t column_ = 0;
  LineContext context_;
  // Characters not yet written: one character repeated, to become a run
  // when that saves bytes.
  std::uint8_t groupCode_ = 0;
  std::uint32_t groupCount_ = 0;
  std::uint32_t groupColumn_ = 0;
  bool groupNoBreak_ = false;      // the group is of no-break blanks
  std::uint32_t pieceColumn_ = 0;  // where the piece being taken starts
  State state_ = State::kOutside;
  std::uint32_t linkColumn_ = 0;
  std::uint32_t pendingBlanks_ = 0;  // blanks of a link's text that "->" may drop
  std::string visible_;              // the link's text as the page shows it
  std::string target_;               // the hidden target being read
  std::uint32_t targetColumn_ = 0;
  std::uint32_t cells_ = 0;
  bool wideWarned_ = false;
};

}  // namespace texopal
