// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/typography.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace texopal {
namespace {

// Finds the plain CP437 text for a character by bisecting a constant table, and tallies the
// replacements made so that they become warnings. The replacing itself happens in the caller,
// which hands the text it wrote to Count. Count keeps one record per character, filled on the
// first occurrence and only counted after that. Report then walks those records in ascending
// character order and looks each form up again to choose the wording.
struct Entry {
  char32_t c;
  TypographicForm form;
};

// The name stays empty, which tells CharacterShown to quote the character itself.
constexpr Entry As(char32_t c, std::string_view text, FormKind kind = FormKind::kText) {
  return {c, {text, kind, {}}};
}
constexpr Entry Named(char32_t c, std::string_view text, FormKind kind, std::string_view name) {
  return {c, {text, kind, name}};
}

constexpr std::string_view kNoBreak = "the no-break space";
constexpr std::string_view kNarrowNoBreak = "the narrow no-break space";
constexpr std::string_view kFigureSpace = "the figure space";
constexpr std::string_view kSpace = "a typographic space";
constexpr std::string_view kSoftHyphen = "the soft hyphen";
constexpr std::string_view kZeroWidth = "the zero-width space";

// Sorted by character, so bisected.
constexpr std::array kForms = {
    Named(U'\u00A0', " ", FormKind::kNoBreakBlank, kNoBreak),
    As(U'\u00A9', "(c)"),
    Named(U'\u00AD', "", FormKind::kText, kSoftHyphen),
    As(U'\u00AE', "(R)"),
    As(U'\u00C0', "A"),
    As(U'\u00C2', "A"),
    As(U'\u00C8', "E"),
    As(U'\u00CA', "E"),
    As(U'\u00CB', "E"),
    As(U'\u00CE', "I"),
    As(U'\u00CF', "I"),
    As(U'\u00D4', "O"),
    As(U'\u00D7', "x"),
    As(U'\u00D9', "U"),
    As(U'\u00DB', "U"),
    As(U'\u0152', "OE"),
    As(U'\u0153', "oe"),
    As(U'\u0178', "Y"),
    As(U'\u02BC', "'"),
    Named(U'\u2002', " ", FormKind::kText, kSpace),
    Named(U'\u2003', " ", FormKind::kText, kSpace),
    Named(U'\u2004', " ", FormKind::kText, kSpace),
    Named(U'\u2005', " ", FormKind::kText, kSpace),
    Named(U'\u2006', " ", FormKind::kText, kSpace),
    Named(U'\u2007', " ", FormKind::kNoBreakBlank, kFigureSpace),
    Named(U'\u2008', " ", FormKind::kText, kSpace),
    Named(U'\u2009', " ", FormKind::kText, kSpace),
    Named(U'\u200A', " ", FormKind::kText, kSpace),
    Named(U'\u200B', "", FormKind::kText, kZeroWidth),
    As(U'\u2010', "-"),
    As(U'\u2011', "-"),
    As(U'\u2012', "-"),
    As(U'\u2013', "-"),
    As(U'\u2014', "--"),
    As(U'\u2015', "--"),
    As(U'\u2018', "'"),
    As(U'\u2019', "'"),
    As(U'\u201A', "'"),
    As(U'\u201C', "\"", FormKind::kOpeningQuote),
    As(U'\u201D', "\"", FormKind::kClosingQuote),
    As(U'\u201E', "\"", FormKind::kOpeningQuote),
    As(U'\u2026', "..."),
    Named(U'\u202F', " ", FormKind::kNoBreakBlank, kNarrowNoBreak),
    As(U'\u2032', "'"),
    As(U'\u2033', "\""),
    As(U'\u2039', "<"),
    As(U'\u203A', ">"),
    As(U'\u20AC', "EUR"),
    As(U'\u2122', "TM"),
    As(U'\u2212', "-"),
};

// Equal neighbours fail as well as descending ones, since a bisection would only ever reach the
// first of two duplicates.
constexpr bool Sorted() {
  for (std::size_t i = 1; i < kForms.size(); ++i)
    if (kForms[i - 1].c >= kForms[i].c) return false;
  return true;
}
// An entry inserted out of order stops the build here instead of making some lookups miss.
static_assert(Sorted());

std::string CodePoint(char32_t c) {
  // Room for "U+", up to eight hex digits and the terminating null, 11 bytes at most.
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string Times(std::uint32_t n) {
  return n == 1 ? "once" : std::to_string(n) + " times";
}

}  // namespace

std::optional<TypographicForm> TypographicFormOf(char32_t c) {
  const auto found = std::lower_bound(kForms.begin(), kForms.end(), c,
                                      [](const Entry& e, char32_t key) { return e.c < key; });
  // The bisection gives the first entry not below c, which may be another character: U+00AA lands
  // on U+00AD and must be refused.
  if (found == kForms.end() || found->c != c) return std::nullopt;
  // The copy holds views of string literals, so it stays valid for the whole run.
  return found->form;
}

bool WritesFrenchQuotes(std::string_view utf8) {
  // These are the UTF-8 bytes of « and ». C2h only leads a sequence in valid UTF-8, so a match
  // cannot straddle two characters.
  return utf8.find("\xC2\xAB") != std::string_view::npos ||
         utf8.find("\xC2\xBB") != std::string_view::npos;
}

std::string CharacterShown(char32_t c, std::string_view utf8) {
  const auto form = TypographicFormOf(c);
  if (form && !form->name.empty()) return std::string(form->name) + " (" + CodePoint(c) + ")";
  return "\"" + std::string(utf8) + "\" (" + CodePoint(c) + ")";
}

void Replacements::Count(char32_t c, std::string_view utf8, std::string_view written, Location at) {
  // A character not met before gets a new record with a count of zero.
  Seen& seen = seen_[c];
  // Later calls only add to the count, so the first place and the first written text stand even if
  // the caller writes another form afterwards.
  if (seen.count++ == 0) {
    seen.shown = CharacterShown(c, utf8);
    seen.written = std::string(written);
    seen.first = at;
  }
}

void Replacements::Report(Diagnostics& diagnostics) const {
  for (const auto& [c, seen] : seen_) {
    const auto form = TypographicFormOf(c);
    std::string how;
    // Tested first because the written text, a plain blank, would not tell the reader that lines
    // are kept together there.
    if (form && form->kind == FormKind::kNoBreakBlank) {
      how = "is written as a blank that filling never breaks at";
    } else if (seen.written.empty()) {
      how = "is left out";
    } else {
      // A double quote shown between double quotes would read as three.
      const std::string shown = seen.written == "\"" ? "'\"'" : Quoted(seen.written);
      how = "is written " + shown + ", its nearest form in CP437";
    }
    // A soft hyphen dropped once reads "the soft hyphen (U+00AD) is left out (once, the first
    // here)", followed by the option hint.
    diagnostics.Warning(seen.first, seen.shown + " " + how + " (" + Times(seen.count) +
                                        ", the first here); --strict-charset makes it an error");
  }
}

}  // namespace texopal
