// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Paragraphs filled to a chapter's text window: the compiled lines of a
// paragraph cut into words at the blanks outside links (never at a no-break
// blank), and the words laid out in lines no wider than the window, a word
// never split. A line that begins with a blank, a tab or a list mark starts a
// new line, and the lines it wraps to are indented under its text; a colour
// change lasts to the paragraph's end, as if it were one line. Punctuation
// set apart by a blank (« mot », voilà !) stays with its word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"
#include "authoring/line_compiler.h"

namespace texopal {

// The bullets that mark a list item, as "-" and "*" do (CP437: • and ∙).
inline constexpr std::string_view kBullets = "\x07\xF9";

struct FillWindow {
  std::uint32_t width = 0;   // the columns lines are filled to
  std::uint32_t window = 0;  // the chapter's text window: what is wider is warned about
  std::uint8_t open = 0, close = 0;
  std::uint8_t textAttr = 0;
};

// The columns a stored line takes on the page, counted as the reader's line
// renderer draws it: link marks one each, hidden targets and colour changes
// none, a tab four, a run its count.
std::uint32_t RenderedColumns(std::string_view stored, std::uint8_t open, std::uint8_t close);

// n blanks as the compiler stores them: runs where they save bytes.
std::string Blanks(std::uint32_t n);

struct FilledLine {
  std::string bytes;  // as stored
  Location where;     // its first word
};

class ParagraphFiller {
 public:
  explicit ParagraphFiller(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  // The next text line of the paragraph, compiled, and where it starts.
  void Add(const CompiledLine& line, Location where, const FillWindow& window);
  bool empty() const { return words_.empty() && pendingCodes_.empty(); }
  // The paragraph's lines; the filler is empty again. A line wider than the
  // window (a word longer than it) is warned about.
  void Finish(std::vector<FilledLine>& out);

 private:
  // Bytes of buffer_.
  struct Piece {
    std::uint32_t begin = 0, end = 0;
    std::uint32_t cells = 0;
    int lastAttr = -1;  // the attribute its last colour change sets, if any
  };
  struct Word {
    Piece gap;  // what comes before it: blanks and colour changes, or the line's indentation
    Piece text;
    Location where;
    bool startsLine = false;  // the first word of a line that starts a new line
    bool bindsBack = false;   // never on a line of its own: « » : ; ! ? stay with their word
    std::uint32_t hang = 0;   // then: the indentation of the lines it wraps to
  };
  Piece Copy(std::string_view bytes, std::uint32_t cells, int lastAttr);
  void Emit(std::vector<FilledLine>& out);
  // Whether words [from, to) go on the line being laid out.
  bool Fits(std::size_t from, std::size_t to) const;
  void StartLine(std::uint32_t indent);
  void Append(const Piece& piece);

  // A stretch of a compiled line: a word, or the blanks and colour changes
  // before one.
  struct Span {
    std::uint32_t begin = 0, end = 0;
    std::uint32_t cells = 0;
    int attr = -1;
  };

  Diagnostics& diagnostics_;
  FillWindow window_;
  std::vector<std::pair<Span, Span>>
      pieces_;  // the line being added: each word and what precedes it
  std::string buffer_;
  std::vector<Word> words_;
  std::string pendingCodes_;  // colour changes after the last word so far
  bool bindNext_ = false;     // the last word opens (« or a bracket): the next stays with it
  std::uint32_t itemHang_ = 0;
  bool inList_ = false;
  // The line being laid out.
  std::string line_;
  std::uint32_t cells_ = 0;
  std::uint8_t attr_ = 0;
  bool lineHasWord_ = false;
  Location lineAt_, overflowAt_;
  bool overflows_ = false;
};

}  // namespace texopal
