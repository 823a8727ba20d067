// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/structure.h"

#include <algorithm>

#include "authoring/filling.h"
#include "document/format.h"

namespace texopal {
namespace {

// Links the reading pages together once all chapters have been read. One pass over the document
// fills missing previous and next tags from the source order; a second replaces each recorded
// contents place with a line per other page, written as the body stores it, and records each link
// in the chapter's link uses. Both rest on the same test of what a reading page is, and neither
// adds or removes a chapter, so pointers into the chapter list hold throughout.
constexpr std::string_view kFondPrefix = DocFormat::kBackgroundPrefix;
constexpr std::size_t kFondDigits = DocFormat::kBackgroundDigits;
constexpr std::size_t kTitleKept = DocFormat::kTitleKept;
constexpr std::string_view kListMark = "- ";
constexpr std::uint8_t kLowByte = 0xFF;

// The tags take the location of @sequence, as no line of their own set them. With pages A, B, C, A
// gets only a next, C only a previous and B both.
void MakeSequence(DocumentSource& document) {
  if (document.sequence != Sequence::kSource) return;
  std::vector<ChapterSource*> pages;
  for (ChapterSource& chapter : document.chapters)
    if (IsReadingPage(chapter)) pages.push_back(&chapter);
  const auto previous = static_cast<std::size_t>(TagKind::kPrevious);
  const auto next = static_cast<std::size_t>(TagKind::kNext);
  const auto& preamble = document.defaultProperties.tags;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    auto& tags = pages[i]->properties.tags;
    // Where the source sets one, even to nothing, it stays.
    if (i > 0 && !tags[previous] && !preamble[previous])
      tags[previous] = Located{pages[i - 1]->name.text, document.sequenceAt};
    if (i + 1 < pages.size() && !tags[next] && !preamble[next])
      tags[next] = Located{pages[i + 1]->name.text, document.sequenceAt};
  }
}

// Bytes that can stand in a link: nothing the reader reads as a code or a
// mark, nor the hidden target's start.
bool FitsInLink(std::string_view text, std::uint8_t open, std::uint8_t close) {
  using namespace DocFormat;
  // The cast matters where char is signed: bytes above 7Fh would be negative and never equal the
  // unsigned codes.
  return !text.empty() && std::none_of(text.begin(), text.end(), [&](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b == kLineEnd || b == kColourCode || b == kTabCode || b == kRunCode || b == kTagMark ||
           b == open || b == close;
  });
}

// The list's line for one chapter: a list mark and a link showing its title.
std::optional<std::string> Entry(const DocumentSource& document, const ChapterSource& listed,
                                 std::uint8_t open, std::uint8_t close, std::uint32_t indent) {
  const std::string& name = listed.name.text;
  if (!FitsInLink(name, open, close)) return std::nullopt;
  const Located* title = EffectiveTag(document, listed, TagKind::kTitle);
  std::string shown = title ? title->text.substr(0, kTitleKept) : name;
  // An empty title, or one with a mark within the part kept, gives way to the name, which has
  // already passed the same test.
  if (!FitsInLink(shown, open, close)) shown = name;
  std::string line = Blanks(indent);
  line += kListMark;
  line += static_cast<char>(open);
  line += shown;
  // The target follows the shown text only where they differ: title "Start" of chapter "Intro"
  // gives "Start", the tag mark, then "Intro", between the link marks.
  if (shown != name) line += static_cast<char>(DocFormat::kTagMark) + name;
  line += static_cast<char>(close);
  return line;
}

void ExpandContents(DocumentSource& document, ChapterSource& chapter, Diagnostics& diagnostics) {
  // The marks are those of the chapter holding the list, not of the chapters listed, so entries
  // are built anew for each list.
  const auto open = static_cast<std::uint8_t>(chapter.entry.linkOpen & kLowByte);
  const auto close = static_cast<std::uint8_t>(chapter.entry.linkClose & kLowByte);
  // The frame's two edges are not part of the window: left 1 and right 80 leave 78 columns. Signed
  // arithmetic keeps a frame with no room from wrapping to a huge width.
  const int window =
      static_cast<int>(chapter.entry.frameRight) - static_cast<int>(chapter.entry.frameLeft) - 1;
  // From the last, so the places of the others hold.
  for (auto at = chapter.contents.rbegin(); at != chapter.contents.rend(); ++at) {
    std::vector<BodyLine> lines;
    for (const ChapterSource& listed : document.chapters) {
      if (&listed == &chapter || !IsReadingPage(listed)) continue;
      const std::optional<std::string> line = Entry(document, listed, open, close, at->indent);
      if (!line) {
        diagnostics.Warning(at->where, "@contents leaves out " + Quoted(listed.name.text) +
                                           ": its name holds a link mark or a code, which "
                                           "cannot stand in a link");
        continue;
      }
      const std::uint32_t wide = RenderedColumns(*line, open, close);
      // Too wide an entry is only warned of; it still goes into the list.
      if (static_cast<int>(wide) > window)
        diagnostics.Warning(at->where, "the entry of " + Quoted(listed.name.text) + " is " +
                                           std::to_string(wide) +
                                           " columns wide, wider than this chapter's " +
                                           std::to_string(window) + "-column window");
      lines.push_back(BodyLine{*line, at->where, {}});
      chapter.links.push_back(LinkUse{listed.name.text, at->where});
    }
    if (lines.empty())
      diagnostics.Warning(at->where, "@contents lists nothing: no other text chapter is there");
    chapter.body.Insert(at->line, std::move(lines));
  }
}

}  // namespace

bool IsBackgroundName(std::string_view name) {
  // The exact length comes first, so the digit test stays in range: "Fond012" passes, "Fond12" and
  // "Fond0123" do not.
  if (name.size() != kFondPrefix.size() + kFondDigits || !name.starts_with(kFondPrefix))
    return false;
  return std::all_of(name.begin() + kFondPrefix.size(), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// A chapter without a name is left out too, since links and sequence tags go by name.
bool IsReadingPage(const ChapterSource& chapter) {
  return chapter.entry.kind == DocFormat::kTextChapter && !chapter.name.text.empty() &&
         !IsBackgroundName(chapter.name.text);
}

// To be run once per document: the contents places stay recorded after their lists go in, so a
// second run would insert every list again.
void MakeStructure(DocumentSource& document, Diagnostics& diagnostics) {
  MakeSequence(document);
  for (ChapterSource& chapter : document.chapters)
    ExpandContents(document, chapter, diagnostics);
}

}  // namespace texopal
