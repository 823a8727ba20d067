// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The typographic characters word processors write and CP437 lacks, with the
// nearest form a document stores instead (’ as ', “ ” as " or as « », … as
// ..., the no-break spaces as blanks filling never breaks at), and each kind
// replaced counted, to be said once with its first place.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "authoring/diagnostics.h"

namespace texopal {

enum class FormKind : std::uint8_t {
  kText,          // the characters of the form's text
  kNoBreakBlank,  // a blank that filling never breaks at
  kOpeningQuote,  // ", or « in a file that writes « or » itself
  kClosingQuote,  // ", or »
};

struct TypographicForm {
  std::string_view text;  // CP437; for the quotes, the plain form
  FormKind kind = FormKind::kText;
  std::string_view name;  // for characters that do not show: what they are
};

// The form of a character, when it has a reasonable one: a character CP437
// lacks, or the no-break space, whose CP437 code (FFh) starts a run.
std::optional<TypographicForm> TypographicFormOf(char32_t c);

// A file that writes « or » itself gets them for the curly double quotes.
bool WritesFrenchQuotes(std::string_view utf8);

// "\"’\" (U+2019)", or the name of a character that does not show.
std::string CharacterShown(char32_t c, std::string_view utf8);

// Each kind of character replaced: how often, the form it got and where it
// was first written.
class Replacements {
 public:
  void Count(char32_t c, std::string_view utf8, std::string_view written, Location at);
  // One warning per kind, at its first place.
  void Report(Diagnostics& diagnostics) const;

 private:
  struct Seen {
    std::string shown;
    std::string written;  // CP437
    std::uint32_t count = 0;
    Location first;
  };
  std::map<char32_t, Seen> seen_;
};

}  // namespace texopal
