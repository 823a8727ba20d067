// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/markdown_text.h"

#include <algorithm>
#include <cstdio>

#include "authoring/filling.h"
#include "authoring/line_compiler.h"
#include "authoring/typography.h"
#include "document/format.h"
#include "platform/cp437.h"

namespace texopal {
namespace {

// Turns pieces of Markdown text into lines of the notation and measures them for the page.
// CharacterFilter replaces what a page cannot show and gathers its warnings for Report; Take and
// BrokenLines divide pieces into lines, Written makes a NotationLine of them, and Wrapped breaks
// such a line at the page's width. Two measures run side by side: columns count characters of the
// notation, while widths count cells on the page. Anchors tie columns to Markdown places, so
// whatever adds or cuts text must move the anchors and colours with it.
constexpr char kUnshown = '?';
// No typographic form is looked up for a character below this, which spares the search for ASCII.
constexpr char32_t kFirstTypographic = 0xA0;

// Continuation bytes are not counted, so a two-byte "é" is one column.
std::uint32_t Characters(std::string_view text) {
  return static_cast<std::uint32_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The byte offset of a character column (1-based) of text.
std::size_t OffsetOf(std::string_view text, std::uint32_t column) {
  // Column 3 of "éa-" is byte 3, since the first character takes two bytes. A column past the end
  // gives the text's size, so a slice can safely ask for the end of the line.
  std::size_t at = 0;
  for (std::uint32_t n = 1; n < column && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      ++at;
  }
  return at;
}

// The characters of utf8, one string each.
std::vector<std::string_view> CharactersOf(std::string_view utf8) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < utf8.size();) {
    const platform::Utf8Step step = platform::DecodeUtf8Step(utf8, at);
    out.push_back(utf8.substr(at, step.length));
    at += step.length;
  }
  return out;
}

// A character written in a typographic form takes as many cells as that form has bytes, so a form
// of three counts 3; anything else counts 1, a character that cannot be decoded included.
std::uint32_t CharacterWidth(std::string_view character) {
  std::size_t at = 0;
  const std::optional<char32_t> c = platform::DecodeUtf8(character, at);
  if (c && *c >= kFirstTypographic)
    if (const auto form = TypographicFormOf(*c))
      return static_cast<std::uint32_t>(form->text.size());
  return 1;
}

// The line's text and marks from column `from` (1-based) to before `to`.
NotationLine Slice(const NotationLine& line, std::uint32_t from, std::uint32_t to) {
  NotationLine out;
  const std::size_t begin = OffsetOf(line.text, from), end = OffsetOf(line.text, to);
  std::string colour;
  // Colours stand in column order, so the last one before the slice is the one in force. It is
  // written again at the start, or the new line would fall back to the page's own colour.
  for (const auto& [column, words] : line.colours)
    if (column < from) colour = words;
  if (!colour.empty()) out.Raw("@{" + colour + "}");
  // Everything from the line moves right by the colour code just written. With "@{red}" the shift
  // is 6, and column 11 of a slice from 11 lands on column 7.
  const std::uint32_t shift = out.columns;
  // The place of what the slice starts with, from the last anchor before it.
  const Anchor* carried = nullptr;
  for (const Anchor& a : line.anchors)
    if (a.column < from) carried = &a;
  if (carried) {
    Anchor start{shift + 1, carried->at};
    // A length above 0 marks text that follows its source character by character, so the place
    // moves along: an anchor at column 5 for Markdown column 20 gives 24 for a slice from 9. With
    // length 0 the place stands for the whole piece and stays.
    if (carried->at.length > 0) start.at.column += from - carried->column;
    out.anchors.push_back(start);
  }
  for (const Anchor& a : line.anchors)
    if (a.column >= from && a.column < to)
      out.anchors.push_back({a.column - from + 1 + shift, a.at});
  for (const auto& [column, words] : line.colours)
    if (column >= from && column < to) out.colours.emplace_back(column - from + 1 + shift, words);
  out.text += line.text.substr(begin, end - begin);
  // Blanks before a break would only widen the line. The columns are counted after this, so they
  // agree with the text that is left.
  while (!out.text.empty() && out.text.back() == ' ')
    out.text.pop_back();
  out.columns = Characters(out.text);
  return out;
}

}  // namespace

// Text and columns must change together, since later anchors are placed by columns. Marks inside
// the added text are not recorded here; that is left to the caller.
void NotationLine::Raw(std::string_view notation) {
  text += notation;
  columns += Characters(notation);
}

// The other line's marks are moved by this line's columns as they stand before its text is added,
// so Raw has to come last: with 4 columns here, its column 1 becomes 5.
void NotationLine::Append(const NotationLine& other) {
  for (const Anchor& a : other.anchors)
    anchors.push_back({a.column + columns, a.at});
  for (const auto& [column, words] : other.colours)
    colours.emplace_back(column + columns, words);
  Raw(other.text);
}

// Each character gives exactly one character, itself, a blank or "?", so columns of the result
// still match those of the source. What is replaced is only remembered; the warnings wait for
// Report.
std::string CharacterFilter::Filter(std::string_view utf8, Location at, bool exact, bool inLink,
                                    const PageLook& look) {
  // Printable ASCII, the most of any text, goes as it is.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  // Follows the source only for exact text; otherwise each problem is placed at the start of the
  // piece.
  Location here = at;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0x20 && b < 0x7F) {  // printable ASCII, the most of any text
      out += static_cast<char>(b);
      ++i;
      if (exact) ++here.column;
      continue;
    }
    const platform::Utf8Step step = platform::DecodeUtf8Step(utf8, i);
    const std::string_view bytes = utf8.substr(i, step.length);
    i += step.length;
    // Malformed bytes are treated as U+FFFD, so they share one warning and one count.
    const char32_t c = step.fault == platform::Utf8Fault::kNone ? step.code : U'\uFFFD';
    bool shown = true;
    bool coded = false;  // in CP437, but a code of the line or the link's mark
    if (c == '\t') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      shown = false;
    } else if (c < 0x80) {
      out += bytes;
    } else if (c >= kFirstTypographic && TypographicFormOf(c)) {
      out += bytes;  // the notation writes it in its nearest form
    } else if (const auto code = platform::Cp437FromUnicode(c);
               code && *code != DocFormat::kColourCode && *code != DocFormat::kTabCode &&
               *code != look.open && *code != look.close && *code != DocFormat::kRunCode &&
               *code != 0 && !(inLink && *code == DocFormat::kTagMark)) {
      // Reached only by CP437 characters whose code has no meaning in a page's line. The page's
      // own open and close codes are among those refused, so the same character may pass with one
      // look and not with another; the tag mark is refused only inside a link.
      out += bytes;
    } else {
      shown = false;
      coded = code.has_value();
    }
    if (!shown) {
      // In strict mode the character stays, so that the notation reports it; control characters
      // below 0x20 still become "?".
      if (strict_ && c >= 0x20) {
        out += bytes;  // the notation says it is no character of the page
      } else {
        out += kUnshown;
        Seen& seen = seen_[c];
        // Only the first sighting fills in the name and place; later ones just raise the count, so
        // a character used a hundred times gives one warning.
        if (seen.count++ == 0) {
          seen.shown = c < 0x20 || c == 0x7F ? "the control character" : CharacterShown(c, bytes);
          seen.coded = coded;
          char code[16];
          std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(c));
          // A control character has nothing to show in a message, so its number is added, as in
          // U+0007.
          if (c < 0x20 || c == 0x7F) seen.shown += code;
          seen.first = here;
        }
      }
    }
    if (exact) ++here.column;
  }
  return out;
}

// To be called once, after all text has been filtered: the counts are not cleared, so a second
// call would repeat each warning.
void CharacterFilter::Report() const {
  for (const auto& [c, seen] : seen_) {
    std::string message =
        seen.shown +
        (seen.coded ? " is a code the page's lines give a meaning to (a link's mark, "
                      "a colour change, a tab)"
                    : " has no form a page can show in CP437") +
        ", and is written \"?\"";
    if (seen.count > 1) message += " (" + std::to_string(seen.count) + " times, the first here)";
    diagnostics_.Warning(seen.first, message);
  }
}

std::string Escaped(std::string_view utf8, bool inLink) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const char next = i + 1 < utf8.size() ? utf8[i + 1] : '\0';
    const bool last = i + 1 == utf8.size();
    // Doubled brackets open and close links, so the first of a pair is escaped: "[[a" becomes
    // "@[[a". A bracket at the end is escaped too, since what is written after it may complete the
    // pair. Inside a link "->" would begin the target, so "a->b" becomes "a@->b".
    if (c == '@' || ((c == '[' || c == ']') && (next == c || last)) ||
        (inLink && c == '-' && (next == '>' || last))) {
      out += '@';
    }
    out += c;
  }
  return out;
}

// Measures the text before escaping, because the added @ signs take no room on the page.
std::uint32_t TextWidth(std::string_view utf8) {
  std::uint32_t width = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    if ((static_cast<unsigned char>(utf8[at]) & 0x80) == 0) {
      ++width;
      ++at;
      continue;
    }
    const std::size_t length = platform::DecodeUtf8Step(utf8, at).length;
    width += CharacterWidth(utf8.substr(at, length));
    at += length;
  }
  return width;
}

// Colours take no cells, and neither do breaks, so pieces with breaks in them give the sum of all
// their lines.
std::uint32_t Width(const std::vector<Piece>& pieces) {
  std::uint32_t width = 0;
  for (const Piece& p : pieces) {
    if (p.kind == PieceKind::kText) width += TextWidth(p.text);
    if (p.kind == PieceKind::kLink) width += TextWidth(p.text) + 2;  // and its two marks
  }
  return width;
}

NotationLine Written(const std::vector<Piece>& pieces) {
  NotationLine line;
  for (const Piece& p : pieces) {
    switch (p.kind) {
      case PieceKind::kText: {
        Location at = p.at;
        // The length tells Slice whether to move the place along with the column or to leave it.
        at.length = p.exact ? 1 : 0;  // 0: the whole piece stands at its place
        line.anchors.push_back({line.columns + 1, at});
        // Byte by byte: a character's first byte is what an escape is decided on.
        const std::string_view text = p.text;
        std::size_t from = 0;  // what is not yet written, up to the next escape
        // Copies the text up to `to` and moves the Markdown column with it for an exact piece, so
        // `at` is the place of the next character to be written.
        auto flush = [&](std::size_t to) {
          const std::string_view part = text.substr(from, to - from);
          const std::uint32_t characters = Characters(part);
          line.text += part;
          line.columns += characters;
          if (p.exact) at.column += characters;
          from = to;
        };
        // Jumps between the characters that may need an escape; a search that finds none gives
        // npos, which ends the loop.
        for (std::size_t k = text.find_first_of("@[]"); k < text.size();
             k = text.find_first_of("@[]", k + 1)) {
          const char c = text[k];
          const char next = k + 1 < text.size() ? text[k + 1] : '\0';
          // A bracket at the piece's end may meet one of a link.
          if (c != '@' && !((c == '[' || c == ']') && (next == c || next == '\0'))) continue;
          flush(k);
          line.Raw("@");
          flush(k + 1);
          // The @ just added has no counterpart in the Markdown, so the columns need a new anchor
          // after it. Exact text "a@b" from Markdown column 5 is written "a@@b", and the anchor
          // ties column 4 to Markdown column 7, where the b stands.
          if (p.exact) line.anchors.push_back({line.columns + 1, at});
        }
        flush(text.size());
        break;
      }
      case PieceKind::kColour:
        // The column recorded is that of the code's own @, so it has to be taken before Raw moves
        // the columns on.
        line.colours.emplace_back(line.columns + 1, p.text);
        line.Raw("@{" + p.text + "}");
        break;
      case PieceKind::kLink: {
        Location at = p.at;
        // A link's marks, escapes and target do not match its source column for column, so all of
        // it points to the link's start.
        at.length = 0;
        line.anchors.push_back({line.columns + 1, at});
        // A link that shows its chapter's name is written by that name alone.
        const std::string target =
            p.text == p.target ? std::string() : "->" + Escaped(p.target, true);
        // Text "Guide" with target "Intro" gives [[Guide->Intro]]; with target "Guide" it gives
        // [[Guide]].
        line.Raw("[[" + Escaped(p.text, true) + target + "]]");
        break;
      }
      case PieceKind::kBreak:
        // A break writes nothing, so pieces that hold some are to be divided by BrokenLines first.
        break;
    }
  }
  return line;
}

// Removes from the front of pieces what fits into width cells and returns it; the rest stays for
// the next call. The width must be at least 1, since at 0 nothing is taken and a loop over the
// rest would not end.
std::vector<Piece> Take(std::vector<Piece>& pieces, std::uint32_t width) {
  std::vector<Piece> taken;
  std::size_t i = 0;
  for (; i < pieces.size(); ++i) {
    Piece& p = pieces[i];
    if (p.kind == PieceKind::kColour || p.kind == PieceKind::kBreak) {
      // Once the line is full, a colour is left to start the next line, with the text it belongs
      // to.
      if (width == 0) break;
      taken.push_back(p);
      continue;
    }
    const std::uint32_t marks = p.kind == PieceKind::kLink ? 2 : 0;
    const std::uint32_t w = TextWidth(p.text) + marks;
    if (w <= width) {
      taken.push_back(p);
      width -= w;
      continue;
    }
    // Cut inside: the characters that fit go, the rest stays as text (a
    // link too narrow for its marks is only its text). Something is always
    // taken, so that a caller taking line after line comes to the end.
    if (width == 0) break;
    if (width <= marks) {
      p.kind = PieceKind::kText;
      // Looks at the same piece again, now as text without marks. At index 0 the unsigned value
      // wraps and the loop's ++i brings it back to 0.
      --i;
      continue;
    }
    std::uint32_t room = width - marks;
    std::size_t cut = 0;
    for (const std::string_view character : CharactersOf(p.text)) {
      const std::uint32_t cw = CharacterWidth(character);
      // A character too wide for the whole line is still taken when it would be the first thing on
      // it; min keeps room from wrapping below 0 then.
      if (cw > room && !(cut == 0 && taken.empty())) break;
      room -= std::min(cw, room);
      cut += character.size();
    }
    // The head is copied while the piece still has its kind, so it stays a link and only the
    // remainder becomes text. "Introduction" as a link in 7 cells has 5 left beside its marks:
    // "Intro" is the link and "duction" the text.
    Piece head = p;
    head.text = p.text.substr(0, cut);
    p.text.erase(0, cut);
    if (p.exact) p.at.column += Characters(head.text);
    p.kind = PieceKind::kText;
    if (!head.text.empty()) taken.push_back(std::move(head));
    break;
  }
  // Index i is the first piece not wholly taken; a piece that was cut stays, with its remainder.
  pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i));
  return taken;
}

// Gives one line more than there are breaks, so there is at least one; breaks side by side or at
// the end give empty lines.
std::vector<std::vector<Piece>> BrokenLines(const std::vector<Piece>& pieces) {
  std::vector<std::vector<Piece>> lines(1);
  for (const Piece& p : pieces) {
    if (p.kind == PieceKind::kBreak) {
      lines.emplace_back();
    } else {
      lines.back().push_back(p);
    }
  }
  return lines;
}

// Runs the line through the notation's own compiler and filler and only asks where the filled
// lines start; the text itself is cut from the notation, so codes and anchors survive. What the
// two report goes to scratch and is dropped.
std::vector<NotationLine> Wrapped(const NotationLine& line, const PageLook& look) {
  Diagnostics scratch;
  LineCompiler compiler(scratch);
  LineContext context{LineMode::kText, look.open, look.close, look.textAttr, nullptr};
  context.filling = true;
  // Starting at column 1 makes the column of a filled line a column of line.text as well.
  const Location start{0, 1, 1, 1};
  const CompiledLine& compiled = compiler.Compile(line.text, start, context);
  ParagraphFiller filler(scratch);
  const FillWindow window{look.width, look.width, look.open, look.close, look.textAttr};
  filler.Add(compiled, start, window);
  std::vector<FilledLine> filled;
  filler.Finish(filled);
  std::vector<NotationLine> out;
  std::uint32_t from = 1;
  for (std::size_t i = 1; i <= filled.size(); ++i) {
    // Each line runs up to the start of the next, and the last to the line's end. With 20 columns
    // and a second line from 12, the slices are 1 to 11 and 12 to 20.
    const std::uint32_t to = i < filled.size() ? filled[i].where.column : line.columns + 1;
    if (to <= from) continue;
    out.push_back(Slice(line, from, to));
    from = to;
  }
  // An empty line gives no slice, so it is returned as it is and the caller has at least one line.
  if (out.empty()) out.push_back(line);
  return out;
}

}  // namespace texopal
