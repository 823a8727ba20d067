// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/dump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "authoring/compiler.h"
#include "authoring/notation.h"
#include "authoring/settings.h"
#include "authoring/source_parser.h"
#include "document/format.h"
#include "platform/cp437.h"

namespace texopal {
namespace {

using authoring::ChapterEntry;
using DocFormat::kColourCode;
using DocFormat::kRunCode;
using DocFormat::kTabCode;
using DocFormat::kTagMark;

// Writes a Book back as source text and tests that text by compiling it. Each chapter's lines are
// split into leading properties, body and end line; common settings and tags move into a preamble,
// and a chapter states only what differs from it. A chapter that does not build into its stored
// bytes is written again with raw byte lines, and a second compile decides which ones only get a
// warning. Chapters are indexed as in the Book but written by body position, so order_ translates
// between the two.
constexpr std::uint32_t kRunSaves = DocFormat::kRunBytes + 1;
constexpr std::uint32_t kLongestRun = DocFormat::kLongestRun;
// With one more equal character in a row, the compiler would turn them into a run.
constexpr std::uint32_t kMostLiterals = kRunSaves - 1;
constexpr std::string_view kSourceName = "dump.txo";

// Serves the @bytes lines, where codes and marks are not interpreted but written one byte at a
// time.
std::string RawText(std::string_view bytes) {
  std::string out;
  for (char c : bytes)
    out += Plain(static_cast<std::uint8_t>(c));
  return out;
}

// Script lines have only runs spelled out: the run code, a count of 5 and an x become "@run{5}x".
// A run code without both of its following bytes is written as a single byte, so this has a result
// for every input, unlike TextRenderer.
std::string ScriptText(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == kRunCode && i + 2 < bytes.size()) {
      out += "@run{" + std::to_string(static_cast<std::uint8_t>(bytes[i + 1])) + "}" +
             Plain(static_cast<std::uint8_t>(bytes[i + 2]));
      i += 2;
    } else {
      out += Plain(b);
    }
  }
  return out;
}

// A text line in the source's notation; nothing when it has codes the
// notation cannot place (the line is then written byte for byte).
class TextRenderer {
 public:
  // The entry's fields are reduced to their low byte, because they are compared with single bytes
  // of the line.
  TextRenderer(std::string_view bytes, const ChapterEntry& entry)
      : bytes_(bytes),
        open_(static_cast<std::uint8_t>(entry.linkOpen & 0xFF)),
        close_(static_cast<std::uint8_t>(entry.linkClose & 0xFF)),
        textAttr_(static_cast<std::uint8_t>(entry.textAttr & 0xFF)) {}

  std::optional<std::string> Run();

 private:
  // An opening mark leads from kOutside to kVisible, the tag mark on to kTarget, and a closing
  // mark from either back to kOutside. The state decides which characters need an escape.
  enum class State : std::uint8_t { kOutside, kVisible, kTarget };
  struct Unit {
    std::uint32_t count;  // a run, or 1 for a character as it is
    bool run;
    std::size_t at;
    // The position is left out so that stored units can be compared with the ones Group makes up,
    // which have no position in the line.
    bool operator==(const Unit& o) const { return count == o.count && run == o.run; }
  };

  // Gives 0 past the end, which lets callers look ahead without a bounds test. Where a real zero
  // byte matters, the size has to be checked as well.
  std::uint8_t At(std::size_t i) const {
    return i < bytes_.size() ? static_cast<std::uint8_t>(bytes_[i]) : 0;
  }
  bool CloseFollows(std::size_t from) const;
  bool IsCharacter(std::size_t i) const;
  void Group();
  std::string Character(std::size_t i) const;

  std::string_view bytes_;
  std::uint8_t open_, close_, textAttr_;
  std::size_t i_ = 0;
  State state_ = State::kOutside;
  std::string out_;
};

// Looks for the mark that closes a link opened just before from. Colour codes are skipped with
// their one parameter and runs with their two, so a parameter that happens to equal a mark is not
// mistaken for it. Another opening mark first means no link, and Run then writes the opening mark
// as a hex escape.
bool TextRenderer::CloseFollows(std::size_t from) const {
  for (std::size_t j = from; j < bytes_.size();) {
    const std::uint8_t b = At(j);
    if (b == kColourCode) {
      j += 2;
    } else if (b == kRunCode) {
      j += 3;
    } else if (b == close_) {
      return true;
    } else if (b == open_) {
      return false;
    } else {
      ++j;
    }
  }
  return false;
}

// Bytes the group of one repeated character takes: characters, and runs
// whose three bytes are all there.
bool TextRenderer::IsCharacter(std::size_t i) const {
  const std::uint8_t b = At(i);
  if (i >= bytes_.size()) return false;
  // A run with count 0 or with missing bytes is refused; its code then falls through to the hex
  // escape in Run.
  if (b == kRunCode) return i + 2 < bytes_.size() && At(i + 1) > 0;
  return b != kColourCode && b != kTabCode && b != open_ && b != close_ &&
         !(state_ != State::kOutside && b == kTagMark) && b != 0;
}

std::string TextRenderer::Character(std::size_t i) const {
  const std::uint8_t b = At(i), next = At(i + 1);
  const bool linking = state_ != State::kOutside;
  // Escapes are given only where the neighbours would form notation. The opening mark counts as a
  // neighbour because it is itself written as "[[", so a bracket before it would otherwise give
  // "[[[".
  if (b == '[' && (next == '[' || next == open_)) return "@[";
  if (linking && b == ']' && (next == ']' || next == close_)) return "@]";
  if (linking && b == '>' && i > 0 && At(i - 1) == '-') return "@>";
  if (b == ':' && i == 0 && next == ':') return "@:";
  return Plain(b);
}

// One character repeated, as characters and runs: written as characters
// when the compiler would make the same runs of them, else run by run.
void TextRenderer::Group() {
  // A run counts by the character it repeats, so runs and single characters of the same kind are
  // collected together.
  const std::uint8_t c = At(i_) == kRunCode ? At(i_ + 2) : At(i_);
  std::vector<Unit> units;
  std::uint32_t total = 0;
  while (IsCharacter(i_)) {
    const bool run = At(i_) == kRunCode;
    if ((run ? At(i_ + 2) : At(i_)) != c) break;
    const std::uint32_t n = run ? At(i_ + 1) : 1;
    units.push_back({n, run, i_});
    total += n;
    i_ += run ? 3 : 1;
  }
  std::vector<Unit> made;
  // Repeats the compiler's own division: runs of up to kLongestRun while at least kRunSaves
  // characters are left, then single ones. With runs of three bytes, 5 equal characters become one
  // run of 5, while 3 stay as they are.
  for (std::uint32_t left = total; left > 0;) {
    if (left >= kRunSaves) {
      const std::uint32_t n = std::min(left, kLongestRun);
      made.push_back({n, true, 0});
      left -= n;
    } else {
      made.push_back({1, false, 0});
      --left;
    }
  }
  // Too few characters for a run. Each goes through Character with its own position, since escapes
  // depend on what stands next to it.
  if (units == made &&
      std::none_of(units.begin(), units.end(), [](const Unit& u) { return u.run; })) {
    for (const Unit& u : units)
      out_ += Character(u.at);
  } else if (units == made) {
    // Runs the compiler makes itself: the characters, written out.
    const std::string one = Plain(c);
    for (std::uint32_t k = 0; k < total; ++k)
      out_ += one;
  } else {
    // The stored division is not the compiler's, so it is spelled out. Five single x, with runs of
    // three bytes, are written as xxx@&xx: the "@&" keeps the compiler from joining them into a
    // run. A run written out starts the count of literals again.
    std::uint32_t literals = 0;
    for (const Unit& u : units) {
      if (u.run) {
        out_ += "@run{" + std::to_string(u.count) + "}" + Plain(c);
        literals = 0;
        continue;
      }
      if (literals == kMostLiterals) {
        out_ += "@&";
        literals = 0;
      }
      out_ += Character(u.at);
      ++literals;
    }
  }
  // Blanks of a link's text just before "->" would be dropped.
  if (state_ == State::kVisible && c == ' ' && At(i_) == kTagMark) out_ += "@&";
}

// Walks the line once and gives nothing when a code cannot be expressed, which makes BodyText
// write the whole line as bytes. That happens for a colour code at the very end without its
// attribute and for a code or mark inside a link's target.
std::optional<std::string> TextRenderer::Run() {
  while (i_ < bytes_.size()) {
    const std::uint8_t b = At(i_);
    if (state_ == State::kTarget) {
      if (b == close_) {
        out_ += "]]";
        state_ = State::kOutside;
      } else if (b == kColourCode || b == kTabCode || b == kRunCode || b == open_ ||
                 b == kTagMark) {
        // Between "->" and "]]" only a plain name can be written, so there is no notation for a
        // run, a colour, a tab or a further mark.
        return std::nullopt;
      } else {
        out_ += Character(i_);
      }
      ++i_;
      continue;
    }
    if (b == kColourCode) {
      if (i_ + 1 >= bytes_.size()) return std::nullopt;
      const std::uint8_t attr = At(i_ + 1);
      // The chapter's own text colour is written as "@{}", without a name, so it follows the
      // chapter's setting.
      out_ += "@{" + (attr == textAttr_ ? std::string() : AttributeName(attr, textAttr_)) + "}";
      i_ += 2;
    } else if (b == kTabCode) {
      out_ += "@tab{}";
      // A link is opened only when its closing mark lies ahead, so a line does not end with an
      // unfinished "[[".
      ++i_;
    } else if (b == open_ && state_ == State::kOutside && CloseFollows(i_ + 1)) {
      out_ += "[[";
      state_ = State::kVisible;
      ++i_;
    } else if (b == kTagMark && state_ == State::kVisible) {
      out_ += "->";
      state_ = State::kTarget;
      ++i_;
    } else if (b == close_ && state_ == State::kVisible) {
      out_ += "]]";
      state_ = State::kOutside;
      ++i_;
    } else if (IsCharacter(i_)) {
      Group();
    } else {
      // What is left has no meaning where it stands, such as a closing mark outside a link, a zero
      // byte or an incomplete run, and is kept by its value.
      out_ += HexEscape(b);
      ++i_;
    }
  }
  return out_;
}

bool Blankish(std::string_view source) {
  return Trimmed(source).empty();
}

// ---- Settings -------------------------------------------------------------

// The settings the document keeps: a chapter writes the lines that differ
// from the preamble's.
std::vector<const SettingForm*> EntrySettings() {
  std::vector<const SettingForm*> settings;
  for (const SettingForm& form : SettingForms()) {
    // A form without a print function has no line that could be written from a chapter entry, so
    // it is left out.
    if (form.print != nullptr) settings.push_back(&form);
  }
  return settings;
}

// ---- Properties -----------------------------------------------------------

struct TagValues {
  // Indexed by tag kind, in the order of DocFormat::kTags. An empty optional means the tag is not
  // there; a tag without an argument holds "1" when it is.
  std::array<std::optional<std::string>, kTagKinds> tags;
  std::vector<std::pair<std::string, std::string>> aliases;
};

// A property's line: its directive and the tag's argument, or nothing after
// the directive where the chapter writes no tag the preamble does. A tag with
// no argument (the key bar hidden) is its directive's no.
std::string TagLine(TagKind kind, const std::optional<std::string>& value) {
  const std::string directive = "@" + std::string(PropertyOf(kind).directive);
  // Only the presence of a value counts for such a tag; its text is not written.
  if (DocFormat::FormOf(kind).argument == DocFormat::TagArgument::kNone)
    return directive + (value ? " no\n" : " yes\n");
  return directive + (value ? ' ' + ArgumentText(*value) : std::string()) + '\n';
}

bool PageLength(std::string_view text) {
  // The tests run from left to right, so stoul sees a short, non-empty string of digits and does
  // not throw. A value such as 70000 is refused, being above 65535.
  return !text.empty() && text.size() <= DocFormat::kPageLengthDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos &&
         std::stoul(std::string(text)) <= 0xFFFF;
}

bool Untrimmed(std::string_view text) {
  // An empty text counts as well, since it could not be written as an argument and read back.
  return text.empty() || text.front() == ' ' || text.back() == ' ';
}

// The tag lines at the start of a body, as far as they are in the order and
// the form properties write them; how many lines that is.
std::size_t ReadProperties(const std::vector<std::string>& lines, TagValues& values) {
  // Accepts tags in the order of kTags, each kind once at most, followed by the aliases. The first
  // line that does not fit ends the reading, and it stays in the body with all that follow, so
  // their order and form are kept as bytes.
  std::size_t n = 0;
  std::size_t next = 0;  // the first tag kind that may still come
  for (; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (IsTextLine(line) || static_cast<std::uint8_t>(line[0]) != kTagMark) break;
    const std::string_view code = std::string_view(line).substr(1, 3);
    // Byte 0 is the mark, bytes 1 to 3 the name, byte 4 a blank, and the argument starts at byte
    // 5. A line in any other form gives an empty argument.
    const std::string_view argument =
        line.size() > 5 && line[4] == ' ' ? std::string_view(line).substr(5) : std::string_view{};
    bool taken = false;
    for (std::size_t k = next; k < kTagKinds && !taken; ++k) {
      const DocFormat::TagForm& form = DocFormat::kTags[k];
      // Once an alias has been read, no further tag is taken, because properties are written with
      // the aliases last.
      if (form.name != code || !values.aliases.empty()) continue;
      if (form.argument == DocFormat::TagArgument::kNone) {
        if (line.size() != 1 + DocFormat::kTagNameSize) break;
        values.tags[k] = "1";
      } else {
        // Leaving the inner loop here keeps taken false. The line then stops the reading, unless
        // it passes as an alias.
        if (argument.empty() || Untrimmed(argument)) break;
        if (form.argument == DocFormat::TagArgument::kNumber && !PageLength(argument)) break;
        values.tags[k] = std::string(argument);
      }
      next = k + 1;
      taken = true;
    }
    const std::string_view alias = DocFormat::FormOf(TagKind::kAlias).name;
    if (!taken && code.starts_with(alias) && values.aliases.size() < kAliasPairs &&
        code[alias.size()] == DocFormat::AliasDigit(values.aliases.size())) {
      const std::size_t sign = argument.find(DocFormat::kAliasSign);
      if (sign != std::string_view::npos) {
        const std::string_view from = argument.substr(0, sign),
                               to = argument.substr(sign + DocFormat::kAliasSign.size());
        // A "->" inside the first name would be confused with the arrow of the "@alias" line and
        // split the pair in the wrong place.
        if (!Untrimmed(from) && !Untrimmed(to) && from.find("->") == std::string_view::npos) {
          values.aliases.emplace_back(from, to);
          next = kTagKinds;
          taken = true;
        }
      }
    }
    if (!taken) break;
  }
  return n;
}

// ---- The dump ------------------------------------------------------------

struct ChapterParts {
  TagValues properties;
  // How many of the chapter's stored lines were read as properties; BodyText uses it to write
  // those same lines as bytes.
  std::size_t propertyLines = 0;
  std::vector<std::string> body;  // lines after the properties, the end line left out
  std::optional<std::string> endLine;
};

// Made for a single Run, which fills the members in turn and moves the result out at the end. The
// book is held by reference and has to outlive it.
class Dumper {
 public:
  Dumper(const Book& book, const std::string& bookName) : book_(book), bookName_(bookName) {}

  DumpResult Run();

 private:
  void Layout();
  void Defaults();
  std::string Preamble() const;
  std::string ChapterText(std::size_t i, bool bytewise) const;
  std::string BodyText(std::size_t i, bool bytewise) const;
  // The chapters whose source does not build into their bytes.
  std::vector<std::size_t> Differences(const std::vector<std::string>& texts,
                                       const std::string& preamble) const;
  void Warn(std::string text) { result_.warnings.push_back(std::move(text)); }
  std::string Name(std::size_t i) const { return Quoted(book_.chapters[i].entry.name); }

  const Book& book_;
  std::string bookName_;
  std::vector<std::size_t> order_;  // the chapters in the order of their bodies
  std::vector<ChapterParts> parts_;
  ChapterEntry defaults_;
  TagValues defaultTags_;
  DumpResult result_;
};

DumpResult Dumper::Run() {
  // The source's order, as texopal placed the bodies.
  for (std::size_t i = 0; i < book_.chapters.size(); ++i)
    order_.push_back(i);
  // The sort is stable, so bodies at the same position keep the order of the directory.
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    return book_.chapters[a].bodyPosition < book_.chapters[b].bodyPosition;
  });
  // Needs order_, which is why it comes after the sort; the later steps build on one another too,
  // from parts_ to the defaults to the preamble.
  Layout();
  for (const BookChapter& chapter : book_.chapters) {
    ChapterParts parts;
    std::vector<std::string> lines = chapter.lines;
    // An ended chapter must have at least one line, the last being its end line. It is taken off
    // so that it is not rendered with the body.
    if (chapter.ended) {
      parts.endLine = lines.back();
      lines.pop_back();
    }
    parts.propertyLines = ReadProperties(lines, parts.properties);
    parts.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(parts.propertyLines),
                      lines.end());
    parts_.push_back(std::move(parts));
  }
  Defaults();
  const std::string preamble = Preamble();
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < parts_.size(); ++i)
    texts.push_back(ChapterText(i, false));
  // First attempt in readable notation; just the chapters that fail are replaced by their bytewise
  // form.
  for (std::size_t i : Differences(texts, preamble))
    texts[i] = ChapterText(i, true);
  // The second compile tests the repaired texts. A chapter that still differs stays in the source
  // and gets a warning.
  for (std::size_t i : Differences(texts, preamble))
    Warn("chapter " + Name(i) + " cannot be written so that it builds back byte for byte");
  result_.source = preamble;
  for (const std::size_t i : order_)
    result_.source += texts[i];
  return std::move(result_);
}

// Where the bodies lie and how the directory is ordered, against the way
// texopal writes them.
void Dumper::Layout() {
  // The first body has to start where the directory ends, each next one where the last stopped,
  // and the final one has to end at the file size. With a directory ending at 100, bodies at 100
  // to 250 and 250 to 400 fit a file of 400 bytes.
  std::uint64_t expected = book_.directoryEnd;
  bool placed = true;
  for (const std::size_t i : order_) {
    placed = placed && book_.chapters[i].bodyPosition == expected;
    expected = book_.chapters[i].bodyEnd;
  }
  std::string previous;
  bool sorted = true;
  for (std::size_t i = 0; i < book_.chapters.size(); ++i) {
    const BookChapter& chapter = book_.chapters[i];
    std::string padded = chapter.entry.name;
    padded.resize(DocFormat::kNameSize, ' ');
    // Names are compared padded and as unsigned bytes, so accented letters above 127 sort after
    // the ASCII ones whatever the sign of char. The comparison is strict, so equal names count as
    // unsorted.
    if (i > 0 && !std::lexicographical_compare(previous.begin(), previous.end(), padded.begin(),
                                               padded.end(), [](char a, char b) {
                                                 return static_cast<std::uint8_t>(a) <
                                                        static_cast<std::uint8_t>(b);
                                               })) {
      sorted = false;
    }
    previous = padded;
    if (!chapter.ended) {
      Warn("chapter " + Name(i) + " has no end line; the rebuilt chapter gets one");
    } else if (std::none_of(chapter.lines.begin(), chapter.lines.end() - 1,
                            [](const std::string& l) { return IsTextLine(l); })) {
      Warn("chapter " + Name(i) +
           " has no text line before its end line: the reader reads on "
           "into the next chapter, and the rebuilt chapter gets an empty "
           "line");
    }
  }
  if (!sorted)
    Warn("the directory is not sorted (or names a chapter twice): texopal writes it sorted");
  if (!placed || expected != book_.fileSize)
    Warn(
        "the chapters' bodies do not follow one another behind the directory: texopal places "
        "them so, and the rebuilt document's positions differ");
}

void Dumper::Defaults() {
  defaults_ = BuiltInDefaults();
  // The value most chapters have becomes the preamble's.
  for (const SettingForm* setting : EntrySettings()) {
    std::map<std::string, std::size_t> counts;
    const BookChapter* best = nullptr;
    std::size_t bestCount = 0;
    for (const BookChapter& chapter : book_.chapters) {
      const std::size_t n = ++counts[setting->print(chapter.entry)];
      // On a tie the value that reached the count first stays: for A, B, B, A the winner is B.
      if (n > bestCount) {
        best = &chapter;
        bestCount = n;
      }
    }
    // With no chapters there is no best, and the built-in value stays.
    if (best) setting->copy(defaults_, best->entry);
  }
  // So does a tag most chapters carry with one value.
  for (std::size_t k = 0; k < kTagKinds; ++k) {
    std::map<std::string, std::size_t> counts;
    for (const ChapterParts& parts : parts_)
      if (parts.properties.tags[k]) ++counts[*parts.properties.tags[k]];
    // More than half of all chapters must share the value, 6 of 10 for instance, so no two values
    // can both qualify. A chapter without the tag needs a line to cancel it, so a smaller share
    // would not pay.
    for (const auto& [value, n] : counts)
      if (2 * n > parts_.size()) defaultTags_.tags[k] = value;
  }
}

std::string Dumper::Preamble() const {
  std::string out = "@c The document of " + bookName_ + ", written back by texopal dump.\n";
  const ChapterEntry builtIn = BuiltInDefaults();
  for (const SettingForm* setting : EntrySettings()) {
    const std::string written = setting->print(defaults_);
    // A setting that equals the built-in default needs no line, as the compiler starts from the
    // same value.
    if (written != setting->print(builtIn)) out += written + '\n';
  }
  for (std::size_t k = 0; k < kTagKinds; ++k) {
    if (!defaultTags_.tags[k]) continue;
    out += TagLine(static_cast<TagKind>(k), defaultTags_.tags[k]);
  }
  return out;
}

std::string Dumper::ChapterText(std::size_t i, bool bytewise) const {
  const BookChapter& chapter = book_.chapters[i];
  const ChapterParts& parts = parts_[i];
  std::string out = "\n:: " + ArgumentText(chapter.entry.name) + '\n';
  for (const SettingForm* setting : EntrySettings()) {
    const std::string written = setting->print(chapter.entry);
    if (written != setting->print(defaults_)) out += written + '\n';
  }
  for (std::size_t k = 0; k < kTagKinds; ++k) {
    // In the bytewise form the chapter's own tags come as raw lines from BodyText, so here it is
    // treated as having none. Where the preamble sets a tag, the two then differ and a line is
    // written that cancels it.
    const std::optional<std::string>& own = bytewise ? std::nullopt : parts.properties.tags[k];
    if (own != defaultTags_.tags[k]) out += TagLine(static_cast<TagKind>(k), own);
  }
  // Aliases are not moved to the preamble, so each chapter writes all of its own. In the bytewise
  // form they are among the raw property lines.
  if (!bytewise) {
    for (const auto& [from, to] : parts.properties.aliases)
      out += "@alias " + ArgumentText(from) + " -> " + ArgumentText(to) + '\n';
  }
  return out + BodyText(i, bytewise);
}

std::string Dumper::BodyText(std::size_t i, bool bytewise) const {
  const BookChapter& chapter = book_.chapters[i];
  const ChapterParts& parts = parts_[i];
  std::string out;
  if (bytewise) {
    for (std::size_t n = 0; n < parts.propertyLines; ++n)
      out += "@bytes " + RawText(chapter.lines[n]) + '\n';
  }
  const bool script = chapter.entry.kind == DocFormat::kScriptChapter;
  std::vector<std::string> lines;
  std::vector<bool> blankish;
  for (const std::string& line : parts.body) {
    std::optional<std::string> written;
    if (!bytewise && IsTextLine(line)) {
      // An empty result, like a line that is not text, leads to an "@bytes" line below.
      written = script ? std::optional(ScriptText(line)) : TextRenderer(line, chapter.entry).Run();
      // A line starting with "::" would open a new chapter, so "::x" becomes "@::x". This also
      // covers script lines and runs written out as characters, which do not go through the escape
      // in Character.
      if (written && written->starts_with("::")) written->replace(0, 1, "@:");
    }
    blankish.push_back(written && Blankish(*written));
    lines.push_back(written ? *written : "@bytes " + RawText(line));
  }
  // Blank lines at either end of a chapter's text are dropped unless marked.
  std::size_t lead = 0;
  // For the lines "", "", "text", "" this marks the first two and the loop below marks the last.
  // The second loop stops at lead, so a body of nothing but blank lines is not marked twice.
  for (; lead < lines.size() && blankish[lead]; ++lead)
    lines[lead].insert(0, "@&");
  for (std::size_t k = lines.size(); k > lead && blankish[k - 1]; --k)
    lines[k - 1].insert(0, "@&");
  for (const std::string& line : lines)
    out += line + '\n';
  // An end line that is only the mark is left out, because the compiler adds it; one with further
  // bytes has to be written.
  if (parts.endLine && *parts.endLine != std::string(1, static_cast<char>(DocFormat::kEndMark)))
    out += "@bytes " + RawText(*parts.endLine) + '\n';
  return out;
}

// Compiles the source again and compares every chapter with its bytes.
std::vector<std::size_t> Dumper::Differences(const std::vector<std::string>& texts,
                                             const std::string& preamble) const {
  std::string source = preamble;
  std::vector<std::uint32_t> firstLines;
  const auto lines = [](const std::string& s) {
    return static_cast<std::uint32_t>(std::count(s.begin(), s.end(), '\n'));
  };
  std::uint32_t line = lines(preamble) + 1;
  for (const std::size_t i : order_) {
    firstLines.push_back(line + 1);  // the "::" line after the blank one
    line += lines(texts[i]);
    source += texts[i];
  }
  CompileOptions options;
  // A link to nowhere or a missing home chapter in the book says nothing about whether the bytes
  // can be rebuilt, so those checks stay off.
  options.checkAcrossChapters = false;
  // Hands over the text in memory whatever name is asked for, so no file is needed.
  options.read = [&source](const std::string&, std::string&) {
    return std::optional<std::string>(source);
  };
  const Compilation c = Compile(std::string(kSourceName), options);
  // Indexed as the source is: the k-th chapter written is order_[k].
  std::vector<bool> wrong(texts.size(), c.document.chapters.size() != texts.size());
  for (const Diagnostic& d : c.diagnostics.all()) {
    if (d.severity != Severity::kError) continue;
    const auto after = std::upper_bound(firstLines.begin(), firstLines.end(), d.where.line);
    if (after == firstLines.begin()) {
      std::fill(wrong.begin(), wrong.end(), true);
    } else {
      wrong[static_cast<std::size_t>(after - firstLines.begin() - 1)] = true;
    }
  }
  for (std::size_t k = 0; k < texts.size() && k < c.document.chapters.size(); ++k) {
    if (wrong[k]) continue;
    const std::size_t i = order_[k];
    std::string expected;
    // In the compiled body each line is closed by a zero byte, which the stored lines lack.
    for (const std::string& stored : book_.chapters[i].lines)
      expected += stored + '\0';
    // The rebuilt chapter gets an end line even where the book has none. Layout has already warned
    // of it, so it is not counted as a difference here.
    if (!book_.chapters[i].ended)
      expected += std::string{static_cast<char>(DocFormat::kEndMark), '\0'};
    try {
      const authoring::Chapter built = EmitChapter(c.document, c.document.chapters[k]);
      ChapterEntry entry = built.entry();
      ChapterEntry original = book_.chapters[i].entry;
      // Only the fields listed here are compared, so a field added to ChapterEntry must be added
      // here too, or a difference in it goes unnoticed.
      const auto fields = [](const ChapterEntry& e) {
        return std::tuple(e.name, e.kind, e.reserved, e.backgroundNo, e.frameStyle, e.frameShadow,
                          e.frameTop, e.frameLeft, e.frameBottom, e.frameRight, e.frameAttrTopLeft,
                          e.frameAttrBottomRight, e.textAttr, e.selectedLinkAttr, e.linkAttr,
                          e.printable, e.counterRow, e.counterCol, e.counterAttr, e.titleRow,
                          e.titleCol, e.titleAttr, e.linkOpen, e.linkClose, e.showMarks);
      };
      wrong[k] = built.body() != expected || fields(entry) != fields(original);
    } catch (const authoring::WriteError&) {
      // A chapter the writer refuses counts as different, which gives it the bytewise attempt or,
      // the second time, the warning.
      wrong[k] = true;
    }
  }
  std::vector<std::size_t> differ;
  // Translates the position in the source back to the index in the book, which is what Run uses
  // for its texts and warnings.
  for (std::size_t k = 0; k < wrong.size(); ++k)
    if (wrong[k]) differ.push_back(order_[k]);
  std::sort(differ.begin(), differ.end());
  return differ;
}

}  // namespace

DumpResult Dump(const Book& book, const std::string& bookName) {
  return Dumper(book, bookName).Run();
}

}  // namespace texopal
