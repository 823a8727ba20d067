// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The source read into a document: the defaults of the preamble, then the
// chapters, each with its directory entry, its properties (the tags it
// writes) and its body lines compiled; includes and values followed, and
// every check a chapter needs on its own made on the way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/diagnostics.h"
#include "authoring/doc_writer.h"
#include "authoring/line_compiler.h"
#include "document/format.h"

namespace texopal {

// The tags a chapter's properties write, in the order they are written:
// every tag of DocFormat but the alias pairs, which are kept apart.
using TagKind = DocFormat::Tag;
static_assert(DocFormat::kTags.back().tag == TagKind::kAlias);
inline constexpr std::size_t kTagKinds = DocFormat::kTags.size() - 1;

inline constexpr std::size_t kAliasPairs = DocFormat::kAliasPairs;

// A text of the source, in CP437, and where it was written.
struct Located {
  std::string text;
  Location where;
};

struct Alias {
  Located from, to;
};

struct Properties {
  // Set by the source; an empty text writes no tag, even where the
  // preamble gives one.
  std::array<std::optional<Located>, kTagKinds> tags;
  std::vector<Alias> aliases;
};

// What the source says about writing that no directory entry holds.
struct SourceSettings {
  bool fill = false;            // paragraphs filled to the chapter's text window
  std::uint32_t fillWidth = 0;  // or to this many columns, where narrower
};

// Where @previous and @next come from where the source sets none.
enum class Sequence : std::uint8_t {
  kNone,
  kSource,  // the text chapters in the order of the source
};

// A line of its own that stands for lines made once every chapter is known.
struct ContentsAt {
  std::size_t line = 0;  // the body line the list goes before
  Location where;
  std::uint32_t indent = 0;  // blanks before each entry, as before @contents
};

struct BodyLine {
  std::string bytes;  // as stored
  Location where;
  std::vector<std::uint32_t> columns;  // of script lines: the source column of each byte
};

// Walks a packed list by its index: what it gives are views into the list.
template <typename List>
class IndexIterator {
 public:
  using value_type = decltype(std::declval<const List&>()[0]);
  using difference_type = std::ptrdiff_t;
  IndexIterator() = default;
  IndexIterator(const List* list, std::size_t at) : list_(list), at_(at) {}
  value_type operator*() const { return (*list_)[at_]; }
  IndexIterator& operator++() {
    ++at_;
    return *this;
  }
  IndexIterator operator++(int) {
    IndexIterator before = *this;
    ++at_;
    return before;
  }
  bool operator==(const IndexIterator& other) const { return at_ == other.at_; }

 private:
  const List* list_ = nullptr;
  std::size_t at_ = 0;
};

// A body line as the chapter holds it.
struct BodyLineView {
  std::string_view bytes;
  Location where;
  std::span<const std::uint32_t> columns;
};

// A chapter's body lines packed: their bytes one after the other, so that a
// large source's lines cost what the chapter stores and where each is from.
class BodyLines {
 public:
  using Iterator = IndexIterator<BodyLines>;

  void push_back(BodyLine line);
  // The lines, before the line at.
  void Insert(std::size_t at, std::vector<BodyLine> lines);
  // Gives back what the lines' growth left over, but room for this many
  // bytes more in front of them (the chapter's tag lines).
  void Shrink(std::size_t room);
  // The lines as the chapter stores them, each followed by its end; the
  // lines are gone after.
  std::string TakeStored();
  std::size_t size() const { return where_.size(); }
  bool empty() const { return where_.empty(); }
  BodyLineView operator[](std::size_t i) const;
  BodyLineView back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  std::string bytes_;                // each line followed by its end
  std::vector<std::uint32_t> ends_;  // where each line's end is in bytes_
  std::vector<Location> where_;
  // Each line's columns, kept once a line has some (script lines).
  std::vector<std::vector<std::uint32_t>> columns_;
};

// The links of a chapter's lines, packed as its lines are.
class LinkUses {
 public:
  struct View {
    std::string_view target;
    Location where;
  };
  using Iterator = IndexIterator<LinkUses>;

  void push_back(const LinkUse& link);
  std::size_t size() const { return where_.size(); }
  View operator[](std::size_t i) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }
  void Shrink();

 private:
  std::string targets_;
  std::vector<std::uint32_t> ends_;
  std::vector<Location> where_;
};

struct ChapterSource {
  Located name;
  authoring::ChapterEntry entry;
  Location frameAt, backgroundAt;  // where the frame's box and the background were set
  Properties properties;
  SourceSettings settings;
  BodyLines body;  // the lines after the properties' tags
  LinkUses links;
  std::vector<ContentsAt> contents;  // each @contents, in body order
  bool endWritten = false;           // the body's last line is an end line written with @bytes
};

struct DocumentSource {
  authoring::ChapterEntry defaults;
  Location defaultFrameAt, defaultBackgroundAt;
  Properties defaultProperties;
  SourceSettings defaultSettings;
  Sequence sequence = Sequence::kNone;
  Location sequenceAt;
  std::vector<ChapterSource> chapters;
};

// A command of a line of its own the preamble takes: a setting, a property
// or @sequence (named without its @).
bool IsPreambleCommand(std::string_view name);

// A stored line the reader keeps as a text line: not a tag line (F0h and
// three more bytes at least), not the end line (FEh).
bool IsTextLine(std::string_view stored);

// The compiler's own defaults, before the preamble changes any.
authoring::ChapterEntry BuiltInDefaults();

// The tags a chapter writes: its own properties, else the preamble's.
const Located* EffectiveTag(const DocumentSource& document, const ChapterSource& chapter,
                            TagKind kind);
// The preamble's aliases, then the chapter's: pairs 1, 2, ... in order.
std::vector<const Alias*> EffectiveAliases(const DocumentSource& document,
                                           const ChapterSource& chapter);

// Reads a file: its text, or nothing with the reason in `why`.
using FileReader =
    std::function<std::optional<SourceText>(const std::string& path, std::string& why)>;
// The most a source file may hold.
inline constexpr std::uint64_t kMostSourceBytes = std::uint64_t{256} << 20;
// A file a source includes: a regular file only (never a pipe or a device,
// which could block or never end), of kMostSourceBytes at most.
std::optional<std::string> ReadFromDisk(const std::string& path, std::string& why);
// The source named on the command line: also a pipe or a device the writer
// chose (texopal check /dev/stdin), read up to the same bound.
std::optional<std::string> ReadNamedSource(const std::string& path, std::string& why);
// The same, a regular file mapped rather than read, for a build that reads
// it once. Should the file be cut short while it is read, the process says so
// and ends with cutShortStatus, leaving nothing it made behind.
std::optional<SourceText> MapNamedSource(const std::string& path, std::string& why,
                                         int cutShortStatus);

// Reads path and what it includes into files; problems go to diagnostics.
// Typographic characters are written in their nearest forms, or are errors
// where strictCharset.
DocumentSource ParseDocument(const std::string& path, const FileReader& read, const Values& defines,
                             bool strictCharset, SourceFiles& files, Diagnostics& diagnostics);

}  // namespace texopal
