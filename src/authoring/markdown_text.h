// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Markdown's text on its way to the notation: pieces of text, colour changes
// and links, measured as the page shows them, cut and laid out in lines by
// the notation's own filler; characters with no form in CP437 written "?",
// said once each; and lines of notation that remember the Markdown place of
// what they hold, so that a message about one names the Markdown.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"

namespace texopal {

enum class PieceKind : std::uint8_t {
  kText,    // characters, as the notation takes them
  kColour,  // from here on, the colour its words name
  kLink,    // a link to a chapter: its text and the chapter's name
  kBreak,   // a hard line break
};

struct Piece {
  PieceKind kind = PieceKind::kText;
  std::string text;    // UTF-8: the characters, the colour's words, or the link's text
  std::string target;  // a link's chapter
  Location at;         // where its first character was written
  bool exact = false;  // text: written so in the Markdown, a character per character
};

// A point of a generated line whose text comes from a Markdown place: the
// characters from that column on come from there, one for one.
struct Anchor {
  std::uint32_t column = 1;  // in the generated line, counted in characters
  Location at;
};

// A line of notation in the making.
struct NotationLine {
  std::string text;
  std::vector<Anchor> anchors;
  std::uint32_t columns = 0;  // characters so far
  // Each colour change: the column it is written at and its words.
  std::vector<std::pair<std::uint32_t, std::string>> colours;

  void Raw(std::string_view notation);
  void Append(const NotationLine& other);
};

// What the page of a chapter is like, for laying out its text.
struct PageLook {
  std::uint32_t width = 78;  // the columns text is filled to
  std::uint8_t open = 0x10, close = 0x11, textAttr = 0x1E;
  std::string textColour = "yellow on blue";  // the words of the text's own colour
};

// Characters on their way into the notation: those the notation takes (CP437,
// and the typographic characters it writes in their nearest forms) as they
// are; others as "?", each such character said once, with its count and
// first place, or left for the notation to refuse where the charset is
// strict.
class CharacterFilter {
 public:
  CharacterFilter(Diagnostics& diagnostics, bool strict)
      : diagnostics_(diagnostics), strict_(strict) {}
  // The characters of utf8 written at `at` (a column per character when
  // exact), as pieces of text go.
  std::string Filter(std::string_view utf8, Location at, bool exact, bool inLink,
                     const PageLook& look);
  void Report() const;

 private:
  struct Seen {
    std::string shown;
    std::uint32_t count = 0;
    Location first;
    bool coded = false;  // a code of CP437 that means something in a line
  };
  Diagnostics& diagnostics_;
  bool strict_;
  std::map<char32_t, Seen> seen_;
};

// The columns a piece's characters take on the page.
std::uint32_t TextWidth(std::string_view utf8);
std::uint32_t Width(const std::vector<Piece>& pieces);
// The pieces, written as notation.
NotationLine Written(const std::vector<Piece>& pieces);
// The first `width` columns of pieces, taken from them (a link is cut inside
// its text, and stays a link).
std::vector<Piece> Take(std::vector<Piece>& pieces, std::uint32_t width);
// The pieces split at their hard line breaks.
std::vector<std::vector<Piece>> BrokenLines(const std::vector<Piece>& pieces);
// A line of notation laid out in lines of the width, as the notation fills a
// paragraph: cut where the filler cuts it, the colour in effect written again
// at the start of each line.
std::vector<NotationLine> Wrapped(const NotationLine& line, const PageLook& look);

// The text, escaped for the notation: "@" and what would start or end a link.
std::string Escaped(std::string_view utf8, bool inLink);

}  // namespace texopal
