// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/filling.h"

#include <algorithm>

#include "authoring/doc_writer.h"
#include "document/format.h"

namespace texopal {
namespace {

using namespace DocFormat;

constexpr auto kTabCells = static_cast<std::uint32_t>(DocFormat::kTabCells);
constexpr std::uint8_t kBlank = ' ';
constexpr std::size_t kMostMarkDigits = 3;  // "1." to "999."
constexpr std::uint32_t kShortWord = 8;     // bytes, colour changes included
constexpr std::uint32_t kLongestRun = DocFormat::kLongestRun;
constexpr std::uint32_t kRunSaves = 4;

enum class Unit : std::uint8_t {
  kCode,   // a colour change: no cell
  kBreak,  // a blank filling may break at: a blank, a tab or a run of blanks outside links
  kText,   // anything else the line holds, links whole
};

struct Step {
  std::size_t length = 1;
  std::uint32_t cells = 0;
  Unit unit = Unit::kText;
  int attr = -1;  // a colour change's attribute
};

// Walks stored bytes as the reader's line renderer does: colour changes,
// tabs, runs, links with their marks and hidden targets.
class Scanner {
 public:
  Scanner(std::string_view bytes, std::uint8_t open, std::uint8_t close,
          const std::vector<std::uint32_t>* noBreaks, std::size_t from)
      : bytes_(bytes), open_(open), close_(close), noBreaks_(noBreaks), at_(from) {}

  bool done() const { return at_ >= bytes_.size(); }
  std::size_t at() const { return at_; }

  Step Next() {
    Step s;
    const std::uint8_t b = Byte(at_);
    const std::size_t left = bytes_.size() - at_;
    const bool shown = state_ != State::kHidden;
    const bool outside = state_ == State::kOutside;
    if (b == kColourCode) {
      s.unit = Unit::kCode;
      s.length = std::min<std::size_t>(2, left);
      if (left >= 2) s.attr = Byte(at_ + 1);
    } else if (b == kTabCode) {
      s.cells = shown ? kTabCells : 0;
      s.unit = outside ? Unit::kBreak : Unit::kText;
    } else if (b == kRunCode) {
      s.length = std::min<std::size_t>(3, left);
      if (left >= 3) {
        s.cells = shown ? Byte(at_ + 1) : 0;
        if (outside && Byte(at_ + 2) == kBlank && Breakable()) s.unit = Unit::kBreak;
      }
    } else if (b == open_) {
      state_ = State::kLink;
      s.cells = 1;
    } else if (b == close_) {
      state_ = State::kOutside;
      s.cells = 1;
    } else if (b == kTagMark && state_ == State::kLink) {
      state_ = State::kHidden;
    } else {
      s.cells = shown ? 1 : 0;
      if (outside && b == kBlank && Breakable()) s.unit = Unit::kBreak;
    }
    at_ += s.length;
    return s;
  }

 private:
  enum class State : std::uint8_t { kOutside, kLink, kHidden };

  std::uint8_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
  // Not a no-break blank: the offsets rise, as the walk does.
  bool Breakable() {
    if (noBreaks_ == nullptr) return true;
    while (next_ < noBreaks_->size() && (*noBreaks_)[next_] < at_)
      ++next_;
    return next_ >= noBreaks_->size() || (*noBreaks_)[next_] != at_;
  }

  std::string_view bytes_;
  std::uint8_t open_, close_;
  const std::vector<std::uint32_t>* noBreaks_;
  std::size_t at_;
  std::size_t next_ = 0;
  State state_ = State::kOutside;
};

// The characters of a word, without its colour changes.
std::string Shown(std::string_view bytes, std::uint32_t begin, std::uint32_t end) {
  std::string shown;
  for (std::size_t i = begin; i < end; ++i) {
    if (static_cast<std::uint8_t>(bytes[i]) == kColourCode) {
      ++i;
      continue;
    }
    shown += bytes[i];
  }
  return shown;
}

// Punctuation French sets apart by a blank, and closing marks: a word made of
// them alone stays on the line of the word before.
constexpr std::string_view kClosing = "\xAF:;!?.,)";  // » in CP437 first
// A word of opening marks alone stays with the word after.
constexpr std::string_view kOpening = "\xAE(";  // «

bool MadeOf(const std::string& shown, std::string_view set) {
  return !shown.empty() && shown.find_first_not_of(set) == std::string::npos;
}

// "-", "*", a bullet or a number and a full stop: what starts a list item.
bool IsListMark(std::string_view bytes, std::uint32_t begin, std::uint32_t end) {
  const std::string shown = Shown(bytes, begin, end);
  if (shown == "-" || shown == "*") return true;
  if (shown.size() == 1 && kBullets.find(shown.front()) != std::string_view::npos) return true;
  if (shown.size() < 2 || shown.size() > kMostMarkDigits + 1 || shown.back() != '.') return false;
  return std::all_of(shown.begin(), shown.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

// The colour changes among blanks.
void AppendCodes(std::string& out, std::string_view bytes, int& lastAttr) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == kColourCode && i + 1 < bytes.size()) {
      out += bytes.substr(i, 2);
      lastAttr = static_cast<std::uint8_t>(bytes[i + 1]);
      i += 2;
    } else {
      i += b == kRunCode ? 3 : 1;
    }
  }
}

}  // namespace

std::string Blanks(std::uint32_t n) {
  std::string out;
  while (n >= kRunSaves) {
    const std::uint32_t run = std::min(n, kLongestRun);
    out += static_cast<char>(kRunCode);
    out += static_cast<char>(run);
    out += static_cast<char>(kBlank);
    n -= run;
  }
  out.append(n, static_cast<char>(kBlank));
  return out;
}

std::uint32_t RenderedColumns(std::string_view stored, std::uint8_t open, std::uint8_t close) {
  Scanner scan(stored, open, close, nullptr, 0);
  std::uint32_t cells = 0;
  while (!scan.done())
    cells += scan.Next().cells;
  return cells;
}

ParagraphFiller::Piece ParagraphFiller::Copy(std::string_view bytes, std::uint32_t cells,
                                             int lastAttr) {
  Piece piece;
  piece.begin = static_cast<std::uint32_t>(buffer_.size());
  buffer_ += bytes;
  piece.end = static_cast<std::uint32_t>(buffer_.size());
  piece.cells = cells;
  piece.lastAttr = lastAttr;
  return piece;
}

void ParagraphFiller::Add(const CompiledLine& line, Location where, const FillWindow& window) {
  window_ = window;
  const std::string_view bytes = line.bytes;
  // The line cut into the blanks before each word and the word.
  std::vector<std::pair<Span, Span>>& pieces = pieces_;
  pieces.clear();
  Scanner scan(bytes, window.open, window.close, &line.noBreaks, line.guard);
  Span gap{line.guard, line.guard, 0, -1}, word;
  bool inWord = false;
  while (!scan.done()) {
    const auto at = static_cast<std::uint32_t>(scan.at());
    const Step step = scan.Next();
    const auto end = static_cast<std::uint32_t>(scan.at());
    if (step.unit == Unit::kBreak) {
      if (inWord) {
        pieces.emplace_back(gap, word);
        gap = Span{at, at, 0, -1};
        inWord = false;
      }
      gap.end = end;
      gap.cells += step.cells;
    } else if (step.unit == Unit::kCode) {
      Span& into = inWord ? word : gap;
      into.end = end;
      if (step.attr >= 0) into.attr = step.attr;
    } else {
      if (!inWord) word = Span{at, at, 0, -1};
      inWord = true;
      word.end = end;
      word.cells += step.cells;
    }
  }
  if (inWord) {
    pieces.emplace_back(gap, word);
    gap = Span{static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(bytes.size()),
               0, -1};
  }
  const Span trail = gap;
  auto text = [&](const Span& s) { return bytes.substr(s.begin, s.end - s.begin); };
  int codesAttr = -1;
  if (pieces.empty()) {
    // Only colour changes: they come before the next word.
    AppendCodes(pendingCodes_, text(trail), codesAttr);
    return;
  }

  const Span& lead = pieces.front().first;
  const bool mark = pieces.size() > 1 &&
                    IsListMark(bytes, pieces.front().second.begin, pieces.front().second.end);
  const bool set = lead.cells > 0 || mark;
  const bool underItem = inList_ && !mark && lead.cells == itemHang_;
  const bool startsLine = words_.empty() || (set && !underItem);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& [before, w] = pieces[i];
    Word out;
    if (i > 0) {
      out.gap = Copy(text(before), before.cells, before.attr);
    } else if (startsLine) {
      out.gap = Copy(text(before), before.cells, before.attr);
      out.startsLine = true;
      out.hang = lead.cells + (mark ? w.cells + pieces[1].first.cells : 0);
      itemHang_ = out.hang;
      inList_ = mark;
      pendingCodes_.clear();  // a new line starts in the text's colour
    } else {
      // Joined to the line before: one blank, and the colour changes
      // written at the end of that line and at the start of this one.
      std::string join(1, static_cast<char>(kBlank));
      join += pendingCodes_;
      int joinAttr = -1;
      for (std::size_t k = 0; k + 1 < pendingCodes_.size(); k += 2)
        joinAttr = static_cast<std::uint8_t>(pendingCodes_[k + 1]);
      AppendCodes(join, text(before), joinAttr);
      out.gap = Copy(join, 1, joinAttr);
      pendingCodes_.clear();
    }
    out.text = Copy(text(w), w.cells, w.attr);
    // Punctuation alone is a short word: longer ones are not looked at.
    const std::string shown = w.end - w.begin <= kShortWord ? Shown(bytes, w.begin, w.end) : "";
    out.bindsBack = !out.startsLine && (bindNext_ || MadeOf(shown, kClosing));
    bindNext_ = MadeOf(shown, kOpening);
    const std::uint32_t first = line.columns.empty() ? where.column : line.columns[w.begin];
    const std::uint32_t last = line.columns.empty() ? first : line.columns[w.end - 1];
    out.where = Location{where.file, where.line, first, last >= first ? last - first + 1 : 1};
    words_.push_back(out);
  }
  AppendCodes(pendingCodes_, text(trail), codesAttr);
}

void ParagraphFiller::Append(const Piece& piece) {
  line_.append(buffer_, piece.begin, piece.end - piece.begin);
  cells_ += piece.cells;
  if (piece.lastAttr >= 0) attr_ = static_cast<std::uint8_t>(piece.lastAttr);
}

void ParagraphFiller::StartLine(std::uint32_t indent) {
  line_.clear();
  line_ += Blanks(indent);
  cells_ = indent;
  // The colour in effect goes on where the line was cut.
  if (attr_ != window_.textAttr) {
    line_ += static_cast<char>(kColourCode);
    line_ += static_cast<char>(attr_);
  }
  lineHasWord_ = false;
}

void ParagraphFiller::Emit(std::vector<FilledLine>& out) {
  if (!line_.empty()) {
    const auto first = static_cast<std::uint8_t>(line_.front());
    // Not to be taken for a tag or end line: a colour change that shows nothing.
    if (first == kTagMark || first == kEndMark)
      line_.insert(0, {static_cast<char>(kColourCode), static_cast<char>(window_.textAttr)});
  }
  if (overflows_ && cells_ > window_.window) {
    diagnostics_.Warning(overflowAt_, "this line is " + std::to_string(cells_) +
                                          " columns wide, wider than the chapter's " +
                                          std::to_string(window_.window) +
                                          "-column window: a word is never split, and the "
                                          "reader shows the rest with Right");
  }
  if (const std::string problem = StorageProblem(line_); !problem.empty())
    diagnostics_.Error(lineAt_, problem);
  out.push_back({line_, lineAt_});
  overflows_ = false;
}

bool ParagraphFiller::Fits(std::size_t from, std::size_t to) const {
  std::uint32_t cells = cells_;
  std::size_t bytes = line_.size();
  for (std::size_t i = from; i < to; ++i) {
    const Word& w = words_[i];
    cells += w.gap.cells + w.text.cells;
    bytes += (w.gap.end - w.gap.begin) + (w.text.end - w.text.begin);
  }
  return cells <= window_.width && bytes <= authoring::kMaxWrittenLine;
}

void ParagraphFiller::Finish(std::vector<FilledLine>& out) {
  std::uint32_t hang = 0;
  lineHasWord_ = false;
  std::size_t bound = 0;  // the end of the words that go together
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const Word& w = words_[i];
    const std::uint32_t gapBytes = w.gap.end - w.gap.begin;
    if (i >= bound) {
      bound = i + 1;
      while (bound < words_.size() && words_[bound].bindsBack)
        ++bound;
    }
    const bool together = i > 0 && w.bindsBack;
    if (w.startsLine) {
      if (lineHasWord_) Emit(out);
      line_.clear();
      cells_ = 0;
      attr_ = window_.textAttr;
      hang = w.hang;
      lineAt_ = w.where;
      Append(w.gap);  // the indentation as written
    } else if (lineHasWord_ && !together && !Fits(i, bound)) {
      Emit(out);
      StartLine(hang);
      lineAt_ = w.where;
      int attr = -1;
      AppendCodes(line_, std::string_view(buffer_).substr(w.gap.begin, gapBytes), attr);
      if (attr >= 0) attr_ = static_cast<std::uint8_t>(attr);
    } else {
      Append(w.gap);
    }
    Append(w.text);
    lineHasWord_ = true;
    if (cells_ > window_.width && !overflows_) {
      overflows_ = true;
      overflowAt_ = w.where;
    }
  }
  if (lineHasWord_) Emit(out);
  words_.clear();
  buffer_.clear();
  pendingCodes_.clear();
  bindNext_ = false;
  inList_ = false;
  itemHang_ = 0;
  lineHasWord_ = false;
}

}  // namespace texopal
