// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/notation.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "document/format.h"
#include "platform/cp437.h"

namespace texopal {
namespace {

// Turns the words of the source into numbers, colour attributes, frame styles and yes or no, and
// turns such values back into words that read the same. Both directions share the tables below, in
// which an entry's index is its value, so reading and writing agree as long as the order stands.
// Names are compared after folding, which drops case and separators. A parser answers nullopt for
// what it cannot read and leaves the message to its caller.
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kLightBit = 0x08;

// The PC's 16 colours: the name written back first, then the other names
// the source may use (compared without case, blanks, hyphens or accents).
struct Colour {
  std::string_view written;
  // These are compared as they stand with folded input, so each must already be folded:
  // "lightgray", not "light-gray". Unused places are empty and skipped.
  std::array<std::string_view, 4> other;
};
// The index is the colour's number in an attribute's nibble: yellow is 14, so it must stay the
// fifteenth entry.
constexpr std::array<Colour, 16> kColours = {{
    {"black", {"noir"}},
    {"blue", {"bleu"}},
    {"green", {"vert"}},
    {"cyan", {}},
    {"red", {"rouge"}},
    {"magenta", {}},
    {"brown", {"marron", "brun"}},
    {"light-grey", {"lightgray", "grey", "gray", "grisclair"}},
    {"dark-grey", {"darkgray", "grisfonce"}},
    {"light-blue", {"bleuclair"}},
    {"light-green", {"vertclair"}},
    {"light-cyan", {"cyanclair"}},
    {"light-red", {"rougeclair"}},
    {"light-magenta", {"magentaclair"}},
    {"yellow", {"jaune"}},
    {"white", {"blanc"}},
}};
constexpr std::array<std::string_view, 2> kOn = {"on", "sur"};

// Frame styles by their look; other numbers draw a frame of blanks.
constexpr std::array<std::string_view, 10> kFrameStyles = {
    "none",         "single",       "double", "single-double", "double-single",
    "double-sides", "double-rules", "block",  "half-block",    "blank"};

// Lower case, without blanks, hyphens and underscores; é and è become e.
std::string Folded(std::string_view text) {
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '-' || c == '_') continue;
    // In UTF-8, é, è, É and È are 0xC3 and a second byte. Both bytes give one "e", so "gris foncé"
    // folds to "grisfonce". The size test keeps a lone 0xC3 at the end from being read past.
    if (c == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next == 0xA9 || next == 0xA8 || next == 0x89 || next == 0x88) {
        folded += 'e';
        ++i;
        continue;
      }
    }
    folded += static_cast<char>(std::tolower(c));
  }
  return folded;
}

// Names are tried first, then a number from 0 to 15, so "light grey" and "7" both give 7. Empty
// words are refused here, which is what makes ParseAttribute refuse "on blue" and "yellow on".
std::optional<std::uint8_t> ColourNumber(std::string_view words) {
  const std::string folded = Folded(words);
  if (folded.empty()) return std::nullopt;
  for (std::size_t i = 0; i < kColours.size(); ++i) {
    if (Folded(kColours[i].written) == folded) return static_cast<std::uint8_t>(i);
    for (std::string_view name : kColours[i].other)
      if (!name.empty() && name == folded) return static_cast<std::uint8_t>(i);
  }
  if (const auto n = ParseNumber(Trimmed(words)); n && *n < kColours.size())
    return static_cast<std::uint8_t>(*n);
  return std::nullopt;
}

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::optional<std::uint32_t> Digits(std::string_view digits, unsigned base) {
  constexpr std::uint32_t kMost = 0xFFFFFF;
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const bool ok = base == 16 ? IsHexDigit(c) : (c >= '0' && c <= '9');
    if (!ok) return std::nullopt;
    const auto digit =
        static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                       ? c - '0'
                                       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    value = value * base + digit;
    // Checked after each digit, so the value never overflows: at most 0xFFFFFF goes into the next
    // step, and 0xFFFFFF * 16 + 15 still fits in 32 bits.
    if (value > kMost) return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

// The first character must be a digit, so that a word such as "Bh" is no number; it is written
// "0Bh". The 0x form is tried before the h form, and "0x1Fh" fails because h is no hexadecimal
// digit.
std::optional<std::uint32_t> ParseNumber(std::string_view word) {
  if (word.empty() || !std::isdigit(static_cast<unsigned char>(word.front()))) return std::nullopt;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    return Digits(word.substr(2), 16);
  if (word.size() > 1 && (word.back() == 'h' || word.back() == 'H'))
    return Digits(word.substr(0, word.size() - 1), 16);
  return Digits(word, 10);
}

std::optional<std::uint8_t> ParseAttribute(std::string_view words, std::uint8_t base) {
  words = Trimmed(words);
  if (words.empty()) return base;
  const std::vector<std::string_view> list = Words(words);
  // A number alone is the whole attribute, not a foreground: "7" is 0x07, light grey on black,
  // whatever the base. With "on" the numbers are colours: "7 on 1" is 0x17.
  if (list.size() == 1) {
    if (const auto n = ParseNumber(list[0])) {
      if (*n > 0xFF) return std::nullopt;
      return static_cast<std::uint8_t>(*n);
    }
  }
  // The foreground words, "on", the background words.
  std::size_t on = list.size();
  // The last "on" or "sur" found is the one that splits the words; an index equal to the list's
  // size means there is none.
  for (std::size_t i = 0; i < list.size(); ++i)
    for (std::string_view word : kOn)
      if (Folded(list[i]) == word) on = i;
  // The words are views into one text, so the span from the first one's start to the last one's
  // end is valid and keeps the blanks between them, which the folding drops.
  auto join = [&](std::size_t from, std::size_t to) {
    if (from >= to) return std::string_view{};
    const char* start = list[from].data();
    const char* end = list[to - 1].data() + list[to - 1].size();
    return std::string_view(start, static_cast<std::size_t>(end - start));
  };
  const auto foreground = ColourNumber(join(0, on));
  if (!foreground) return std::nullopt;
  // Without a background the base's upper four bits stay, blink bit included: "yellow" on a base
  // of 0x17 gives 0x1E.
  if (on == list.size()) return static_cast<std::uint8_t>((base & 0xF0) | *foreground);
  const auto background = ColourNumber(join(on + 1, list.size()));
  if (!background) return std::nullopt;
  // The background has three bits, so the light bit of its colour moves to the blink bit. "yellow
  // on light-blue" is 14 on 9: 0x80, 1 << 4 and 0x0E make 0x9E.
  const std::uint8_t blink = (*background & kLightBit) ? kBlinkBit : 0;
  return static_cast<std::uint8_t>(blink | (*background & 0x07) << 4 | *foreground);
}

std::string AttributeName(std::uint8_t attr, std::optional<std::uint8_t> base) {
  const std::string foreground(kColours[attr & 0x0F].written);
  if (base && (*base & 0xF0) == (attr & 0xF0)) return foreground;
  // The reverse of ParseAttribute's packing: 0x9E has background bits 1 and the blink bit, which
  // give colour 9, "light-blue".
  const std::size_t background = (attr >> 4 & 0x07) | ((attr & kBlinkBit) ? kLightBit : 0);
  return foreground + " on " + std::string(kColours[background].written);
}

std::optional<std::uint8_t> ParseFrameStyle(std::string_view word) {
  const std::string folded = Folded(word);
  for (std::size_t i = 0; i < kFrameStyles.size(); ++i)
    if (Folded(kFrameStyles[i]) == folded) return static_cast<std::uint8_t>(i);
  // Numbers past the named styles are kept, up to 255, so that what FrameStyleName writes as a
  // number is read back.
  if (const auto n = ParseNumber(word); n && *n <= 0xFF) return static_cast<std::uint8_t>(*n);
  return std::nullopt;
}

std::string FrameStyleName(std::uint8_t style) {
  if (style < kFrameStyles.size()) return std::string(kFrameStyles[style]);
  return std::to_string(style);
}

std::optional<bool> ParseYesNo(std::string_view word) {
  const std::string folded = Folded(word);
  if (folded == "yes" || folded == "on" || folded == "oui") return true;
  if (folded == "no" || folded == "off" || folded == "non") return false;
  return std::nullopt;
}

std::string HexEscape(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "@x{%02X}", b);
  return text;
}

std::string Plain(std::uint8_t b) {
  if (b == '@') return "@@";
  // These bytes would not be taken as characters in a line, so they are written as codes.
  if (b == 0 || b == DocFormat::kRunCode) return HexEscape(b);
  if (b == DocFormat::kTabCode) return "@tab{}";
  std::string out;
  platform::AppendGlyphUtf8(out, b);
  return out;
}

std::string ArgumentText(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // A text of one blank is both first and last, and is escaped once. Blanks inside stay as they
    // are.
    if (b == ' ' && (i == 0 || i + 1 == bytes.size())) {
      out += HexEscape(b);
    } else if (b == '>' && i > 0 && bytes[i - 1] == '-') {
      out += "@>";
    } else {
      out += Plain(b);
    }
  }
  return out;
}

std::string YesNoName(std::uint32_t value) {
  if (value == 0) return "no";
  if (value == 1) return "yes";
  return std::to_string(value);
}

std::string AttributeText(std::uint16_t value) {
  if (value > 0xFF) return std::to_string(value);
  // No base is given, so the background is always written and the text means the same wherever it
  // is read.
  return AttributeName(static_cast<std::uint8_t>(value));
}

std::string MarkText(std::uint16_t value) {
  // Zero is written as a number too, "0x0000", in a form ParseNumber reads.
  if (value > 0xFF || value == 0) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
  }
  const auto b = static_cast<std::uint8_t>(value);
  if (b == ' ') return HexEscape(b);
  return ArgumentText(std::string(1, static_cast<char>(b)));
}

}  // namespace texopal
