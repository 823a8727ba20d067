// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The chapter loader: the body is read in large blocks, unscrambled and cut
// into lines; tag lines fill the chapter record, text lines become line
// nodes.
#include "document/lectmr3.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/analexi.h"
#include "console/qvideo.h"
#include "document/format.h"
#include "document/loader_hooks.h"
#include "document/memv_vars.h"
#include "document/virtual.h"

namespace LECTMR3 {
namespace {

using MemvVars::chapter;
using MemvVars::LineNode;
using MemvVars::lineStore;

constexpr std::uint32_t kProgressStep = 100;

using DocFormat::Tag;

constexpr std::size_t kTagBytes = 1 + DocFormat::kTagNameSize;  // the mark and the name
constexpr char kBlank = ' ';

// The line buffer holds 220 characters and the NUL.
constexpr std::size_t kLineRoom = DocFormat::kMaxLineBytes;

struct LineSpan {
  std::size_t length;    // stored bytes, without the end
  std::size_t consumed;  // bytes of the body it takes
};

// The NULs of the window, a bit a byte, so that a line's end is found in a
// few words rather than by a scan of its bytes.
constexpr std::size_t kGroup = 64;

// Unscrambles 64 bytes in place; their NULs, the first byte's the lowest bit.
std::uint64_t UnscrambleGroup(std::uint8_t* bytes) {
  static_assert(DocFormat::kLineEnd == 0);
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  constexpr std::size_t kLane = 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i key = _mm_set1_epi8(static_cast<char>(DocFormat::kScrambleKey));
  for (std::size_t k = 0; k < kGroup / kLane; ++k) {
    auto* at = reinterpret_cast<__m128i*>(bytes + k * kLane);
    const __m128i lane = _mm_xor_si128(_mm_loadu_si128(at), key);
    _mm_storeu_si128(at, lane);
    const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lane, zero)));
    bits |= std::uint64_t{mask} << (k * kLane);
  }
#else
  constexpr std::uint64_t kKeyWord = 0x0101010101010101ULL * DocFormat::kScrambleKey;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kGather = 0x0102040810204080ULL;  // byte i's low bit to bit 56 + i
  for (std::size_t k = 0; k < kGroup / 8; ++k) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + k * 8, sizeof word);
    word ^= kKeyWord;
    std::memcpy(bytes + k * 8, &word, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t tops = ~(((word & kLow7) + kLow7) | word | kLow7);
    bits |= ((tops >> 7) * kGather >> 56) << (k * 8);
  }
#endif
  return bits;
}

// Unscrambles the window's bytes in place and marks their NULs.
void UnscrambleAndMark(std::uint8_t* bytes, std::size_t count, std::vector<std::uint64_t>& nuls) {
  const std::size_t groups = count / kGroup;
  for (std::size_t g = 0; g < groups; ++g)
    nuls[g] = UnscrambleGroup(bytes + g * kGroup);
  if (count % kGroup == 0) return;
  std::uint64_t last = 0;
  for (std::size_t i = groups * kGroup; i < count; ++i) {
    bytes[i] ^= DocFormat::kScrambleKey;
    last |= std::uint64_t{bytes[i] == DocFormat::kLineEnd} << (i % kGroup);
  }
  nuls[groups] = last;
}

// The first NUL from `at` up to `limit`, or `limit`.
std::size_t NextNul(const std::vector<std::uint64_t>& nuls, std::size_t at, std::size_t limit) {
  while (at < limit) {
    const std::uint64_t bits = nuls[at / kGroup] >> (at % kGroup);
    if (bits != 0) return std::min(limit, at + static_cast<std::size_t>(std::countr_zero(bits)));
    at = (at / kGroup + 1) * kGroup;
  }
  return limit;
}

// The line that starts at `from` in the unscrambled bytes before `end`: it
// ends at a NUL that is not a colour code's attribute, or after 220 bytes.
// Nothing when it needs bytes beyond `end`.
std::optional<LineSpan> NextLine(const std::uint8_t* bytes, const std::vector<std::uint64_t>& nuls,
                                 std::size_t from, std::size_t end) {
  const std::size_t limit = std::min(end, from + kLineRoom);
  std::size_t at = from;
  while (at < limit) {
    const std::size_t nul = NextNul(nuls, at, limit);
    if (nul == limit) break;
    if (nul == from || bytes[nul - 1] != DocFormat::kColourCode) {
      return LineSpan{nul - from, nul - from + 1};
    }
    at = nul + 1;
  }
  if (from + kLineRoom <= end) return LineSpan{kLineRoom, kLineRoom};
  return std::nullopt;
}

std::string Padded(std::string_view text) {
  std::string padded(text.substr(0, MemvVars::kNameLength));
  padded.resize(MemvVars::kNameLength, kBlank);
  return padded;
}

std::string UpToNul(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

void ApplyNumberTag(std::string argument) {
  if (ANALLEXI::ParseNumbers(argument, 1) != ANALLEXI::kBadList) {
    chapter.pageLength = ANALLEXI::Numbers[1];
  }
}

// What each tag does to the chapter being loaded, given the digit that ends
// its name and its argument.
struct TagEffect {
  Tag tag;
  void (*apply)(char digit, const std::string& argument);
};

constexpr std::array<TagEffect, DocFormat::kTags.size()> kTagEffects = {{
    {Tag::kTitle, [](char, const std::string& a) { chapter.title = a; }},
    {Tag::kAuthor, [](char, const std::string& a) { chapter.author = a; }},
    {Tag::kDate,
     [](char, const std::string& a) {
       chapter.date = std::string_view(a).substr(0, DocFormat::kDateKept);
     }},
    {Tag::kPrevious, [](char, const std::string& a) { chapter.previous = Padded(a); }},
    {Tag::kNext, [](char, const std::string& a) { chapter.next = Padded(a); }},
    {Tag::kSeeAlso, [](char, const std::string& a) { chapter.extraInfo = a; }},
    {Tag::kPageLength, [](char, const std::string& a) { ApplyNumberTag(a); }},
    {Tag::kNoBar, [](char, const std::string&) { MemvVars::view.statusBar = false; }},
    {Tag::kAlias, [](char digit, const std::string& a) { ParseAlias(digit, a); }},
}};

constexpr bool EveryTagHasItsEffect() {
  for (std::size_t k = 0; k < kTagEffects.size(); ++k) {
    if (kTagEffects[k].tag != static_cast<Tag>(k)) return false;
  }
  return true;
}
static_assert(EveryTagHasItsEffect());

// A tag line: runs expanded, the tag and one blank after it removed, the
// rest is the argument. Tags the reader does not know are ignored.
void TakeTagLine(std::string_view line) {
  std::string text = UpToNul(line);
  ANALLEXI::ExpandRuns(text, kLineRoom);
  text = UpToNul(text);
  if (text.size() < kTagBytes || static_cast<std::uint8_t>(text[0]) != DocFormat::kTagMark) return;
  const DocFormat::TagForm* form =
      DocFormat::TagNamed(std::string_view(text).substr(1, kTagBytes - 1));
  if (form == nullptr) return;
  const char digit = text[kTagBytes - 1];
  text.erase(0, kTagBytes);
  if (!text.empty() && text.front() == kBlank) text.erase(0, 1);
  kTagEffects[static_cast<std::size_t>(form->tag)].apply(digit, text);
}

// The text at the list's end, or the memory report and an empty chapter.
LineNode* Store(std::string_view text, std::uint16_t size) {
  LineNode* node = Virtual::AppendLine(text, size);
  if (node == nullptr) {
    LoaderHooks::OutOfMemory();
    Virtual::FreeLines();
    Virtual::ResetLineStore();
  }
  return node;
}

enum class [[nodiscard]] Next{kGoOn, kStop};

Next TakeTextLine(std::string_view line) {
  LineNode* node = Store(line, Virtual::NodeSize(line.size() + 1));
  if (node == nullptr) return Next::kStop;
  const std::uint32_t number = ++lineStore.totalLines;
  if (number % kProgressStep == 0) LoaderHooks::LinesCounted(number);
  if (number == lineStore.topLine) {
    lineStore.current = lineStore.topNode = node;
    lineStore.currentLineNo = number;
  }
  return Next::kGoOn;
}

// The end line takes the room of a line as wide as the frame.
Next TakeEndLine(std::string_view line) {
  if (lineStore.totalLines == 0) return Next::kGoOn;
  const auto most = static_cast<std::uint16_t>(MemvVars::textWidth - 1);
  Store(line.substr(0, most), Virtual::NodeSize(MemvVars::textWidth));
  return Next::kStop;
}

Next TakeLine(std::string_view line) {
  const auto first = line.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(line.front());
  if (first == DocFormat::kTagMark && line.size() >= kTagBytes) {
    TakeTagLine(line);
    return Next::kGoOn;
  }
  if (first == DocFormat::kEndMark) return TakeEndLine(line);
  return TakeTextLine(line);
}

// Takes the complete lines of the unscrambled bytes from `at` up to `end`;
// the bytes they take, and whether reading is to stop.
std::pair<std::size_t, Next> TakeLines(const std::uint8_t* bytes,
                                       const std::vector<std::uint64_t>& nuls, std::size_t at,
                                       std::size_t end, BodyLines& sink) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  std::size_t from = at;
  while (const auto span = NextLine(bytes, nuls, from, end)) {
    const bool goOn = sink.Take(std::string_view(text + from, span->length));
    from += span->consumed;
    if (!goOn) return {from - at, Next::kStop};
  }
  return {from - at, Next::kGoOn};
}

// The loader's own lines: tags into the chapter record, text into the store.
class StoredLines final : public BodyLines {
 public:
  bool Take(std::string_view line) override { return TakeLine(line) == Next::kGoOn; }
};

// Tag lines only, up to the end line.
class TagLines final : public BodyLines {
 public:
  bool Take(std::string_view line) override {
    const auto first = line.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(line.front());
    if (first == DocFormat::kTagMark && line.size() >= kTagBytes) TakeTagLine(line);
    return first != DocFormat::kEndMark;
  }
};

// The loader's buffer: a block of the file.
std::array<std::uint8_t, kReadBlock> readBuffer;

void TakeEntry() {
  chapter = MemvVars::foundEntry;
  chapter.previous.clear();
  chapter.next.clear();
  chapter.title.clear();
  chapter.author.clear();
  chapter.date.clear();
  chapter.extraInfo.clear();
  for (std::size_t k = 0; k < MemvVars::kAliasPairs; ++k) {
    chapter.aliasFrom[k].clear();
    chapter.aliasTo[k].clear();
  }
  chapter.pageLength = 0;
}

// The window becomes the inside of the chapter's frame.
void SetWindow() {
  MemvVars::ViewState& view = MemvVars::view;
  view.top = static_cast<MemvVars::Cardinal>(chapter.frameTop + 1);
  view.bottom = static_cast<MemvVars::Cardinal>(chapter.frameBottom - 1);
  view.left = static_cast<MemvVars::Cardinal>(chapter.frameLeft + 1);
  view.right = static_cast<MemvVars::Cardinal>(chapter.frameRight - 1);
  view.width = static_cast<MemvVars::Cardinal>(view.right - view.left + 1);
  view.height = static_cast<MemvVars::Cardinal>(view.bottom - view.top + 1);
  lineStore.cursorCol = view.left;
  lineStore.cursorRow = view.top;
  Qvideo::SetCursor(Console::Column(view.left), Console::Row(view.top));
}

// The start line asked for is past the end: the first line is on top. A
// script page's start line is where its script resumes, which can be past
// its last line (the script then has nothing left to run).
void SettleTopLine() {
  if (chapter.kind == DocFormat::kScriptChapter) return;
  if (lineStore.topNode == lineStore.first && lineStore.first != nullptr) {
    lineStore.topLine = lineStore.currentLineNo;
  }
}

}  // namespace

void LoadChapter(std::uint32_t ref) {
  // A position the file cannot reach reads as an empty body.
  const bool positioned =
      MemvVars::documentFile &&
      platform::dos::Seek(*MemvVars::documentFile, static_cast<std::int32_t>(ref),
                          platform::dos::SeekFrom::kStart)
          .ok();
  LoaderHooks::ReadingStarted();
  TakeEntry();
  MemvVars::view.statusBar = true;
  MemvVars::textWidth = static_cast<MemvVars::Cardinal>(chapter.frameRight - chapter.frameLeft - 1);
  if (positioned) ReadChapterLines(*MemvVars::documentFile, ref, readBuffer);
  Virtual::TrimHeap();
  SettleTopLine();
  SetWindow();
  Virtual::ClearPage(chapter.textAttr);
}

void ReadChapterRecord(std::uint32_t ref) {
  TakeEntry();
  if (!MemvVars::documentFile) return;
  // A position the file cannot reach reads as an empty body.
  TagLines sink;
  BodyWindow(*MemvVars::documentFile, readBuffer).Read(ref, sink);
}

void ReadChapterLines(platform::dos::Handle file, std::uint32_t position,
                      std::span<std::uint8_t> buffer) {
  StoredLines sink;
  BodyWindow(file, buffer, position).Read(position, sink);
}

BodyWindow::BodyWindow(platform::dos::Handle file, std::span<std::uint8_t> buffer,
                       std::optional<std::uint32_t> fileAt)
    : file_(file), buffer_(buffer), fileAt_(fileAt), nuls_(buffer.size() / kGroup + 1) {}

void BodyWindow::ReadOn() {
  namespace dos = platform::dos;
  while (held_ < buffer_.size()) {
    const dos::Result<std::uint16_t> read = dos::Read(file_, buffer_.subspan(held_));
    if (!read.ok() || read.value == 0) {
      ended_ = true;
      fileAt_.reset();
      return;
    }
    held_ += read.value;
    *fileAt_ += read.value;
  }
}

bool BodyWindow::Fill(std::uint32_t position) {
  namespace dos = platform::dos;
  std::size_t kept = 0;
  if (Holds(position)) {
    const std::size_t from = position - start_;
    kept = held_ - from;
    std::memmove(buffer_.data(), buffer_.data() + from, kept);
    // Scrambled again, as the file holds them, to be unscrambled with the rest.
    for (std::size_t i = 0; i < kept; ++i)
      buffer_[i] ^= DocFormat::kScrambleKey;
  }
  start_ = position;
  held_ = kept;
  ended_ = false;
  const std::uint32_t next = position + static_cast<std::uint32_t>(kept);
  if (fileAt_ != next) {
    fileAt_.reset();
    if (dos::Seek(file_, static_cast<std::int32_t>(next), dos::SeekFrom::kStart).ok()) {
      fileAt_ = next;
    } else {
      ended_ = true;
    }
  }
  if (fileAt_) ReadOn();
  UnscrambleAndMark(buffer_.data(), held_, nuls_);
  return held_ > 0;
}

void BodyWindow::Read(std::uint32_t position, BodyLines& sink) {
  if (Holds(position) || Fill(position)) {
    for (;;) {
      const std::size_t at = position - start_;
      const auto [taken, next] = TakeLines(buffer_.data(), nuls_, at, held_, sink);
      position += static_cast<std::uint32_t>(taken);
      // What is left is part of a line: the end of the file cuts it, and a
      // full window without a whole line cannot go on either.
      if (next == Next::kStop || ended_ || (taken == 0 && at == 0)) break;
      if (!Fill(position)) break;
    }
  }
  fileAt_.reset();
}

void ParseAlias(char digit, std::string_view argument) {
  constexpr std::size_t kPairOfZero = 10;
  const std::size_t pair = digit == '0' ? kPairOfZero : static_cast<std::size_t>(digit - '0');
  if (pair < 1 || pair > MemvVars::kAliasPairs) return;
  const std::size_t sign = argument.find(DocFormat::kAliasSign);
  if (sign == std::string_view::npos) return;
  chapter.aliasFrom[pair - 1] = Padded(argument.substr(0, sign));
  chapter.aliasTo[pair - 1] = Padded(argument.substr(sign + DocFormat::kAliasSign.size()));
}

}  // namespace LECTMR3
