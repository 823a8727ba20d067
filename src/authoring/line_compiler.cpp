// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/line_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "authoring/doc_writer.h"
#include "authoring/notation.h"
#include "document/format.h"
#include "platform/cp437.h"

namespace texopal {
namespace {

// A run is shorter than the characters it stands for from this many on.
constexpr std::uint32_t kRunSaves = DocFormat::kRunBytes + 1;
// A run's count is stored in a single byte, so Flush splits a longer repetition into several runs
// and Command refuses a larger N for @run.
constexpr std::uint32_t kLongestRun = DocFormat::kLongestRun;
// Cells past this column bring one warning for the line; their bytes are stored all the same.
constexpr std::uint32_t kPageColumns = 132;
constexpr auto kTabCells = static_cast<std::uint32_t>(DocFormat::kTabCells);
constexpr char kBlank = ' ';

std::string HexByte(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", b);
  return text;
}

// %04X pads to four digits and lets longer values grow: 41h gives U+0041, 1F600h gives U+1F600.
std::string CodePoint(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// ASCII letters alone, whatever the locale. Escape ends a command's name at the first byte that
// fails this test, so @x{41} gives the name x.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The range test comes first and shuts out the bytes of multi-byte UTF-8; the cast keeps the
// argument of ispunct from being negative.
bool IsAsciiPunctuation(char c) {
  return c > ' ' && c < 0x7F && std::ispunct(static_cast<unsigned char>(c)) != 0;
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so "é", two bytes, is one
// character. Columns in messages are counted this way.
std::uint32_t Characters(std::string_view text) {
  return static_cast<std::uint32_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

// Only the first problem found is told: length, then a NUL, then a cut colour code. Finish looks
// for the column of the problem in the same order, so a change here has to be made there too.
std::string StorageProblem(std::string_view bytes, bool toBeFilled) {
  using namespace DocFormat;
  if (bytes.size() > authoring::kMaxWrittenLine && !toBeFilled) {
    return "this line takes " + std::to_string(bytes.size()) +
           " bytes in the document; the reader cuts a line at 220 (keep it to 219)";
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A NUL right after 0Dh is the attribute of that colour change and passes: 0D 00 is accepted,
    // 41 00 is not.
    if (bytes[i] == '\0' && (i == 0 || static_cast<std::uint8_t>(bytes[i - 1]) != kColourCode))
      return "a NUL byte here would end the stored line";
  }
  if (!bytes.empty() && static_cast<std::uint8_t>(bytes.back()) == kColourCode)
    return "the line ends with 0Dh, a colour code without its attribute: the reader would join it "
           "to the next line";
  return {};
}

std::string IllFormed(std::string_view bytes, const platform::Utf8Step& step) {
  std::string text = bytes.size() == 1 ? "the byte" : "the bytes";
  for (char b : bytes) {
    // Room for a blank, two digits and the end. The cast to unsigned char keeps it at two digits:
    // a negative char would be widened and print as eight.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(b));
    text += hex;
  }
  return text + (bytes.size() == 1 ? " is" : " are") +
         " not UTF-8: " + platform::Utf8FaultText(step);
}

// The line is copied only from the first fault on, so a caller that gets nothing back goes on
// using its own text without a copy.
std::optional<std::string> WellFormed(std::string_view line, Location start,
                                      Diagnostics& diagnostics) {
  std::optional<std::string> mended;
  std::uint32_t column = start.column;
  // The offset moves by the bytes of a sequence and the column by one: past "é" the offset is 2
  // further, the column 1.
  for (std::size_t at = 0; at < line.size(); ++column) {
    const platform::Utf8Step step = platform::DecodeUtf8Step(line, at);
    if (step.fault == platform::Utf8Fault::kNone) {
      if (mended) mended->append(line.substr(at, step.length));
    } else {
      diagnostics.Error(Location{start.file, start.line, column, 1},
                        IllFormed(line.substr(at, step.length), step));
      // All before the first fault was well-formed and is taken over in one piece; later sequences
      // are appended one by one.
      if (!mended) mended = std::string(line.substr(0, at));
      *mended += kIllFormedStandIn;
    }
    at += step.length;
  }
  return mended;
}

// The line is read once from left to right, each turn taking one piece: an escape, a link sign, a
// tab or a character. The result lives in out_ and the next call overwrites it, so what is needed
// longer must be copied or moved out first.
const CompiledLine& LineCompiler::Compile(std::string_view source, Location start,
                                          const LineContext& context) {
  // Cleared rather than replaced, so that the vectors keep their storage from line to line.
  out_.bytes.clear();
  out_.columns.clear();
  out_.links.clear();
  out_.noBreaks.clear();
  out_.guard = 0;
  source_ = source;
  at_ = 0;
  start_ = start;
  column_ = start.column;
  // The context is copied, but what its pointers lead to must last until this call returns.
  context_ = context;
  groupCount_ = 0;
  groupNoBreak_ = false;
  state_ = State::kOutside;
  pendingBlanks_ = 0;
  cells_ = 0;
  wideWarned_ = false;
  const bool text = context_.mode == LineMode::kText;
  while (at_ < source_.size()) {
    // Emit and Here take this column, so each byte and message points to the start of the piece
    // even though column_ has already moved past it.
    pieceColumn_ = column_;
    const char c = source_[at_];
    // Tested before the link signs, so that an escaped bracket cannot open a link: "@[[" shows two
    // brackets.
    if (c == '@') {
      Escape();
    } else if (text && Starts("[[")) {
      Advance(2, 2);
      OpenLink();
    } else if (text && Linking() && Starts("]]")) {
      // Outside a link the test above fails, and "]]" is plain text.
      Advance(2, 2);
      CloseLink();
    } else if (text && state_ == State::kVisible && Starts("->")) {
      // An arrow counts in the visible part alone: in [[a->b->c]] the second one belongs to the
      // target, which is "b->c".
      Advance(2, 2);
      Arrow();
    } else if (c == '\t') {
      Advance(1, 1);
      Tab();
    } else {
      const platform::Utf8Step step = platform::DecodeUtf8Step(source_, at_);
      const std::string_view bytes = source_.substr(at_, step.length);
      Advance(step.length, 1);
      if (step.fault == platform::Utf8Fault::kNone) {
        Character(step.code, bytes);
      } else {
        // Nothing is written for the faulty bytes. Advance has already passed them, so the rest of
        // the line is still compiled.
        diagnostics_.Error(Here(), IllFormed(bytes, step));
      }
    }
  }
  Finish();
  return out_;
}

// Bytes and characters are given apart, as they differ outside ASCII. The clamp keeps at_ within
// the line, which the substr in Starts needs.
void LineCompiler::Advance(std::size_t bytes, std::uint32_t characters) {
  at_ = std::min(at_ + bytes, source_.size());
  column_ += characters;
}

Location LineCompiler::At(std::uint32_t column, std::uint32_t length) const {
  return Location{start_.file, start_.line, column, std::max<std::uint32_t>(length, 1)};
}

// Built on the start of the piece, since the callers have mostly advanced beyond it when they find
// the error.
Location LineCompiler::Here(std::uint32_t length) const {
  return At(pieceColumn_, length);
}

void LineCompiler::Character(char32_t c, std::string_view utf8) {
  // Before the code page: the no-break space has a code there, FFh, which
  // starts a run.
  constexpr char32_t kFirstTypographic = 0xA0;  // ASCII and its controls have none
  const auto form = c >= kFirstTypographic ? TypographicFormOf(c) : std::nullopt;
  // With a strict charset or in raw mode the replacement is skipped; the form is then only
  // proposed in the message, if the code page has no code for the character either.
  if (form && !context_.strictCharset && context_.mode != LineMode::kRaw) {
    Replace(c, utf8, *form);
    return;
  }
  if (const auto code = platform::Cp437FromUnicode(c)) {
    Literal(*code);
    return;
  }
  std::string text = c < 0x20 ? "the control character " + CodePoint(c) : CharacterShown(c, utf8);
  text += " has no code in CP437";
  if (form) text += "; write \"" + std::string(form->text) + "\"";
  diagnostics_.Error(Here(), text);
}

// A form can be several characters long. Each goes through Literal, so the checks for marks and
// the making of runs hold for replaced text as well.
void LineCompiler::Replace(char32_t c, std::string_view utf8, const TypographicForm& form) {
  constexpr std::uint8_t kOpeningGuillemet = 0xAE, kClosingGuillemet = 0xAF;
  std::string written(form.text);
  if (form.kind == FormKind::kOpeningQuote || form.kind == FormKind::kClosingQuote) {
    const std::uint8_t guillemet =
        form.kind == FormKind::kOpeningQuote ? kOpeningGuillemet : kClosingGuillemet;
    // Not where the chapter's link marks are guillemets: they would start a link.
    if (context_.frenchQuotes && guillemet != context_.open && guillemet != context_.close)
      written = std::string(1, static_cast<char>(guillemet));
  }
  // Counted after the choice of the guillemet, so that the report shows what was really written.
  if (context_.replacements) context_.replacements->Count(c, utf8, written, Here());
  // Inside a link a no-break blank is treated like any other blank, as filling's list covers the
  // blanks outside links.
  const bool noBreak = form.kind == FormKind::kNoBreakBlank && context_.mode == LineMode::kText &&
                       state_ == State::kOutside;
  for (const char b : written)
    Literal(static_cast<std::uint8_t>(b), noBreak);
}

// Every character meant as text comes through here. Codes the reader would take for something else
// are refused first; what remains is emitted at once (outside text mode), gathered for a hidden
// target, or put into the group of repeated characters that Flush writes.
void LineCompiler::Literal(std::uint8_t code, bool noBreak) {
  using namespace DocFormat;
  // The character as messages show it; made only for a message.
  const auto shown = [code] { return Quoted(std::string(1, static_cast<char>(code))); };
  if (code == kRunCode && context_.mode != LineMode::kRaw) {
    diagnostics_.Error(Here(), "the no-break space is code FFh, which starts a run; write a blank");
    return;
  }
  // No runs are made in these modes, so nothing is held back, and the checks below concern text
  // lines alone.
  if (context_.mode != LineMode::kText) {
    Emit(code);
    return;
  }
  // OpenLink and CloseLink write these same bytes, so the stored line could not tell such a
  // character from a real link.
  if (code == context_.open || code == context_.close) {
    const bool opens = code == context_.open;
    diagnostics_.Error(Here(), shown() + " is this chapter's link " +
                                   (opens ? "opening" : "closing") + " mark: as text it would " +
                                   (opens ? "start" : "end") +
                                   " a link; write links as [[...]], and choose other marks with "
                                   "@link-marks to show this character");
    return;
  }
  if (code == kColourCode) {
    diagnostics_.Error(Here(),
                       shown() + " is code 0Dh, which starts a colour change in a text line");
    return;
  }
  if (code == kTabCode) {
    diagnostics_.Error(Here(), shown() + " is code 09h, which the reader takes as a tab");
    return;
  }
  if (Linking() && code == kTagMark) {
    diagnostics_.Error(Here(),
                       shown() + " (F0h) cannot stand in a link: it starts the hidden target");
    return;
  }
  // Held back until CloseLink, which trims the name before it is written. It is never made into a
  // run.
  if (state_ == State::kTarget) {
    target_ += static_cast<char>(code);
    return;
  }
  if (state_ == State::kVisible) {
    // Whether this blank is shown depends on what follows: another character writes it, an arrow
    // drops it.
    if (code == kBlank) {
      ++pendingBlanks_;
      return;
    }
    FlushBlanks();
    visible_ += static_cast<char>(code);
  }
  // A no-break blank does not join a group of ordinary ones, since noBreaks must mark its bytes
  // alone.
  if (groupCount_ > 0 && (groupCode_ != code || groupNoBreak_ != noBreak)) Flush();
  if (groupCount_ == 0) {
    groupColumn_ = pieceColumn_;
    groupNoBreak_ = noBreak;
  }
  groupCode_ = code;
  ++groupCount_;
  Cells(1);
}

// Bytes and columns grow together: columns[i] is the source of bytes[i]. Finish relies on this to
// place its message.
void LineCompiler::Emit(std::uint8_t byte) {
  out_.bytes += static_cast<char>(byte);
  out_.columns.push_back(pieceColumn_);
}

// The repeated character as runs of up to 255 where they save bytes, the
// rest as it is.
void LineCompiler::Flush() {
  std::uint32_t left = groupCount_;
  groupCount_ = 0;
  // Emit records pieceColumn_, so it is lent to the group for the time of the loop and given back
  // for the piece the caller is working on.
  const std::uint32_t column = pieceColumn_;
  pieceColumn_ = groupColumn_;
  while (left > 0) {
    // Taken before the bytes are written: the offset is that of the blank itself, or of the FFh
    // that starts its run.
    if (groupNoBreak_) out_.noBreaks.push_back(static_cast<std::uint32_t>(out_.bytes.size()));
    if (left >= kRunSaves) {
      // For 300 equal characters the first turn stores a run of 255 and the second one of 45: six
      // bytes in all.
      const std::uint32_t n = std::min(left, kLongestRun);
      Emit(DocFormat::kRunCode);
      Emit(static_cast<std::uint8_t>(n));
      Emit(groupCode_);
      left -= n;
    } else {
      Emit(groupCode_);
      --left;
    }
  }
  groupNoBreak_ = false;
  pieceColumn_ = column;
}

// Blanks of a link's text are written once something follows them in the
// text: before "->" they are dropped.
void LineCompiler::FlushBlanks() {
  // The blanks join the group like other text, so a wide gap in a link's text can still become a
  // run. Their own columns were not kept: they take that of the piece now being read.
  const std::uint32_t blanks = pendingBlanks_;
  pendingBlanks_ = 0;
  for (std::uint32_t i = 0; i < blanks; ++i) {
    visible_ += kBlank;
    if (groupCount_ > 0 && (groupCode_ != kBlank || groupNoBreak_)) Flush();
    if (groupCount_ == 0) groupColumn_ = pieceColumn_;
    groupCode_ = kBlank;
    ++groupCount_;
    Cells(1);
  }
}

// Counts what the page shows, not bytes: a run of 40 adds 40 cells with three bytes, a colour
// change adds none. A line still to be filled is not warned about, as it will be broken up.
void LineCompiler::Cells(std::uint32_t n) {
  if (context_.mode != LineMode::kText) return;
  cells_ += n;
  if (cells_ > kPageColumns && !wideWarned_ && !context_.filling) {
    wideWarned_ = true;
    diagnostics_.Warning(Here(), "text beyond column 132 of the page is never shown");
  }
}

// Before a code or a raw byte: what waits is written first.
void LineCompiler::BeforeCode() {
  // The blanks go first, because FlushBlanks adds them to the group that Flush then writes.
  if (state_ == State::kVisible) FlushBlanks();
  Flush();
}

// The character after "@" decides: letters name a command, "{" starts a colour, "&" only
// separates, other ASCII punctuation stands for itself.
void LineCompiler::Escape() {
  if (at_ + 1 >= source_.size()) {
    Advance(1, 1);
    diagnostics_.Error(Here(), "'@' ends the line; write @@ for the character @");
    return;
  }
  const char next = source_[at_ + 1];
  if (IsLetter(next)) {
    std::size_t end = at_ + 1;
    while (end < source_.size() && IsLetter(source_[end]))
      ++end;
    const std::string_view name = source_.substr(at_ + 1, end - at_ - 1);
    Advance(end - at_, static_cast<std::uint32_t>(end - at_));
    Command(name);
  } else if (next == '{') {
    const std::size_t close = source_.find('}', at_ + 2);
    if (close == std::string_view::npos) {
      Advance(2, 2);
      diagnostics_.Error(Here(2), "'@{' starts a colour and needs its '}'");
      return;
    }
    const std::string_view words = source_.substr(at_ + 2, close - at_ - 2);
    // Colour names may hold accented letters, so the columns are counted in characters and not
    // taken from the byte length.
    Advance(close + 1 - at_, Characters(source_.substr(at_, close + 1 - at_)));
    Colour(words);
  } else if (next == '&') {
    // Writes nothing, but ends the group: "===@&===" is stored as two groups of three, where six
    // signs in a row would make one run.
    Advance(2, 2);
    BeforeCode();
  } else if (IsAsciiPunctuation(next)) {
    Advance(2, 2);
    Literal(static_cast<std::uint8_t>(next));
  } else {
    // Only the "@" is passed over; the character after it is read as usual in the next turn.
    Advance(1, 1);
    diagnostics_.Error(Here(),
                       "'@' starts a command or escapes a sign; write @@ for the "
                       "character @");
  }
}

// Reads the first "}" as the end, so braces do not nest. The view returned points into the source
// line. Where the brace is never closed, the rest of the line is dropped, so that it does not
// bring further errors.
std::optional<std::string_view> LineCompiler::BracedArgument(std::string_view command) {
  if (at_ >= source_.size() || source_[at_] != '{') {
    diagnostics_.Error(Here(), "@" + std::string(command) + " needs its argument in braces: @" +
                                   std::string(command) + "{...}");
    return std::nullopt;
  }
  const std::size_t close = source_.find('}', at_);
  if (close == std::string_view::npos) {
    diagnostics_.Error(Here(), "@" + std::string(command) + "{ needs its '}'");
    Advance(source_.size() - at_, 0);
    return std::nullopt;
  }
  const std::string_view argument = source_.substr(at_ + 1, close - at_ - 1);
  Advance(close + 1 - at_, Characters(source_.substr(at_, close + 1 - at_)));
  return argument;
}

void LineCompiler::Command(std::string_view name) {
  if (name == "c" || name == "comment") {
    Advance(source_.size() - at_, 0);
    return;
  }
  if (name == "tab") {
    if (const auto argument = BracedArgument(name)) {
      if (!argument->empty()) diagnostics_.Error(Here(), "@tab{} takes nothing in its braces");
      Tab();
    }
    return;
  }
  if (name == "x") {
    const auto argument = BracedArgument(name);
    if (!argument) return;
    // The prefix makes ParseNumber read hexadecimal, and the limit of two digits keeps the value
    // within a byte: @x{1E} gives 1Eh.
    const auto value = ParseNumber("0x" + std::string(*argument));
    if (argument->empty() || argument->size() > 2 || !value) {
      diagnostics_.Error(Here(), "@x{...} takes a byte in hexadecimal, 00 to FF");
      return;
    }
    Raw(static_cast<std::uint8_t>(*value));
    return;
  }
  if (name == "run") {
    const auto argument = BracedArgument(name);
    if (!argument) return;
    const auto count = ParseNumber(*argument);
    if (!count || *count == 0 || *count > kLongestRun) {
      diagnostics_.Error(Here(), "@run{N} takes a count from 1 to 255");
      return;
    }
    RunOf(*count);
    return;
  }
  if (name == "value") {
    const auto argument = BracedArgument(name);
    if (!argument) return;
    // Without a table of values this iterator belongs to none; the test below looks at the pointer
    // first and so never compares it.
    const auto found =
        context_.values ? context_.values->find(*argument) : Values::const_iterator{};
    if (!context_.values || found == context_.values->end()) {
      diagnostics_.Error(
          Here(), "no value is named \"" + std::string(*argument) + "\" (give it with @set or -D)");
      return;
    }
    const std::string_view value = found->second;
    // The value is taken as characters, not as notation: "@" or "[[" in it is shown as it stands.
    // Errors point at the command, since the value has no column in this line.
    for (std::size_t at = 0; at < value.size();) {
      const platform::Utf8Step step = platform::DecodeUtf8Step(value, at);
      const std::string_view bytes = value.substr(at, step.length);
      at += step.length;
      if (step.fault != platform::Utf8Fault::kNone) {
        diagnostics_.Error(Here(), "in the value of \"" + std::string(*argument) + "\", " +
                                       IllFormed(bytes, step));
      } else if (step.code == '\t') {
        Tab();
      } else {
        Character(step.code, bytes);
      }
    }
    return;
  }
  diagnostics_.Error(
      Here(static_cast<std::uint32_t>(name.size() + 1)),
      "unknown command @" + std::string(name) + "; commands of a line of their own start the line");
}

void LineCompiler::Colour(std::string_view words) {
  if (context_.mode == LineMode::kScript || context_.mode == LineMode::kArgument ||
      state_ == State::kTarget) {
    diagnostics_.Error(Here(), "no colour change can stand here");
    return;
  }
  const auto attr = ParseAttribute(words, context_.textAttr);
  if (!attr) {
    diagnostics_.Error(Here(), "unknown colour \"" + std::string(words) +
                                   "\": write a colour by name (yellow, light blue on red, "
                                   "jaune sur bleu...) or an attribute byte (1Eh)");
    return;
  }
  // The text waiting in the group must be stored before the colour code, or the change would come
  // too early.
  BeforeCode();
  Emit(DocFormat::kColourCode);
  Emit(*attr);
}

void LineCompiler::Tab() {
  if (state_ == State::kTarget) {
    diagnostics_.Error(Here(), "a link's target is a chapter name: no tab can stand in it");
    return;
  }
  BeforeCode();
  Emit(DocFormat::kTabCode);
  Cells(kTabCells);
  // The link's text is kept as the page shows it, since without an arrow it is also the chapter
  // name looked up.
  if (state_ == State::kVisible) visible_ += std::string(kTabCells, kBlank);
}

// @run{N} and the character after it.
void LineCompiler::RunOf(std::uint32_t count) {
  // The character may come in three ways: as @x{..}, as an escaped sign (@run{10}@@) or as itself
  // (@run{40}-). No typographic form is applied here: what CP437 lacks is an error.
  std::optional<std::uint8_t> code;
  if (at_ + 1 < source_.size() && source_[at_] == '@' && source_[at_ + 1] == 'x') {
    Advance(2, 2);
    const auto argument = BracedArgument("x");
    if (!argument) return;
    if (const auto value = ParseNumber("0x" + std::string(*argument));
        value && !argument->empty() && argument->size() <= 2) {
      code = static_cast<std::uint8_t>(*value);
    }
  } else if (at_ + 1 < source_.size() && source_[at_] == '@' &&
             IsAsciiPunctuation(source_[at_ + 1])) {
    code = static_cast<std::uint8_t>(source_[at_ + 1]);
    Advance(2, 2);
  } else if (at_ < source_.size() && source_[at_] != '@') {
    const platform::Utf8Step step = platform::DecodeUtf8Step(source_, at_);
    const std::string_view bytes = source_.substr(at_, step.length);
    const std::uint32_t column = column_;
    Advance(step.length, 1);
    if (step.fault != platform::Utf8Fault::kNone) {
      diagnostics_.Error(At(column), IllFormed(bytes, step));
      return;
    }
    code = platform::Cp437FromUnicode(step.code);
  }
  if (!code) {
    diagnostics_.Error(Here(), "@run{N} is followed by the one character to repeat");
    return;
  }
  if (*code == 0 || *code == DocFormat::kRunCode) {
    diagnostics_.Error(Here(), "a run of " + HexByte(*code) + " cannot be stored");
    return;
  }
  if (context_.mode == LineMode::kText &&
      (*code == context_.open || *code == context_.close || state_ == State::kTarget)) {
    diagnostics_.Error(Here(), "this run would be read as a link mark or stand in a link's target");
    return;
  }
  // Written as a run whatever the count, unlike Flush: @run{2}- takes three bytes for two
  // characters.
  BeforeCode();
  Emit(DocFormat::kRunCode);
  Emit(static_cast<std::uint8_t>(count));
  Emit(*code);
  Cells(count);
  if (state_ == State::kVisible) visible_ += std::string(count, static_cast<char>(*code));
}

// No check for marks or codes is made here, as @x is the way to write any byte on purpose; Finish
// still tests the whole line.
void LineCompiler::Raw(std::uint8_t byte) {
  if (state_ == State::kTarget) {
    target_ += static_cast<char>(byte);
    return;
  }
  BeforeCode();
  Emit(byte);
  Cells(1);
  if (state_ == State::kVisible) visible_ += static_cast<char>(byte);
}

void LineCompiler::OpenLink() {
  if (Linking()) {
    diagnostics_.Error(Here(2), "a link cannot hold another link");
    return;
  }
  // Flush is enough, as blanks are only held back inside a link.
  Flush();
  Emit(context_.open);
  Cells(1);
  state_ = State::kVisible;
  linkColumn_ = pieceColumn_;
  visible_.clear();
  target_.clear();
  pendingBlanks_ = 0;
}

void LineCompiler::Arrow() {
  // Drops the blanks before the arrow: [[Next -> Chapter 2]] shows "Next" and leads to "Chapter
  // 2".
  pendingBlanks_ = 0;
  Flush();
  Emit(DocFormat::kTagMark);
  state_ = State::kTarget;
  targetColumn_ = column_;
}

void LineCompiler::CloseLink() {
  const bool hidden = state_ == State::kTarget;
  std::string target;
  if (hidden) {
    target = std::string(Trimmed(target_));
    for (char c : target)
      Emit(static_cast<std::uint8_t>(c));
  } else {
    // Must come before visible_ is read: without an arrow the blanks at the end belong to both the
    // text and the target.
    FlushBlanks();
    Flush();
    target = visible_;
  }
  Emit(context_.close);
  Cells(1);
  state_ = State::kOutside;
  const Location where = At(linkColumn_, column_ - linkColumn_);
  // The closing mark is already stored, so the line stays balanced even when the link is refused
  // and not recorded.
  if (visible_.empty()) {
    diagnostics_.Error(where, "this link has no text to show");
  } else if (hidden && target.empty()) {
    diagnostics_.Error(where, "this link has no chapter name after \"->\"");
  } else {
    out_.links.push_back({std::move(target), where});
  }
}

void LineCompiler::Finish() {
  using namespace DocFormat;
  // What is still waiting has no piece of its own any more, so messages from here on point to the
  // line's end.
  pieceColumn_ = column_;
  if (Linking()) {
    diagnostics_.Error(At(linkColumn_, 2), "this link is not closed: \"]]\" is missing");
    state_ = State::kOutside;
  }
  FlushBlanks();
  Flush();
  const std::string& bytes = out_.bytes;
  if (!bytes.empty()) {
    const auto first = static_cast<std::uint8_t>(bytes.front());
    if (context_.mode == LineMode::kText && (first == kTagMark || first == kEndMark)) {
      // The reader would take the line for a tag or end line: a colour
      // change to the text's own colour comes first, and shows nothing.
      out_.bytes.insert(0, {static_cast<char>(kColourCode), static_cast<char>(context_.textAttr)});
      // Two columns for the two bytes put in front, and the offsets below moved by two: F0 20
      // becomes 0D 1E F0 20 when the text's attribute is 1Eh.
      out_.columns.insert(out_.columns.begin(), 2, start_.column);
      out_.guard = 2;
      for (std::uint32_t& at : out_.noBreaks)
        at += out_.guard;
    } else if (context_.mode == LineMode::kScript && (first == kTagMark || first == kEndMark)) {
      // Script lines take no colour change, so the guard used for text is not possible here.
      diagnostics_.Error(At(start_.column),
                         "a script line cannot begin with \"≡\" or \"■\": the reader would take "
                         "it for a tag or end line");
    }
  }
  // An argument is not stored as a line of its own, so the rules for lines do not apply.
  if (context_.mode == LineMode::kArgument) return;
  const std::string problem = StorageProblem(out_.bytes, context_.filling);
  if (problem.empty()) return;
  // The case left when neither branch below finds a place is the cut colour code, which is the
  // last byte. A problem implies at least one byte, so the index is valid.
  std::size_t at = out_.bytes.size() - 1;
  if (out_.bytes.size() > authoring::kMaxWrittenLine && !context_.filling) {
    // The first byte beyond the limit, since that is where the line has to be shortened.
    at = authoring::kMaxWrittenLine;
  } else {
    for (std::size_t i = 0; i < out_.bytes.size(); ++i) {
      if (out_.bytes[i] == '\0' && (i == 0 || out_.bytes[i - 1] != kColourCode)) {
        at = i;
        break;
      }
    }
  }
  diagnostics_.Error(At(out_.columns[at]), problem);
}

}  // namespace texopal
