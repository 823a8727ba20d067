// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace platform {
namespace {

// The glyph of every code, control codes included (as the text screen shows them).
constexpr std::array<char16_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The glyph table turned round, as pairs of glyph and code in ascending order, so that
// Cp437FromUnicode can find a glyph by binary search.
struct Reverse {
  std::array<std::pair<char16_t, std::uint8_t>, 256> pairs{};
  constexpr Reverse() {
    // The counter is wider than the code it stands for: an 8-bit one would wrap from 255 to 0 and
    // the loop would not end.
    for (int i = 0; i < 256; ++i)
      pairs[static_cast<std::size_t>(i)] = {kGlyphs[static_cast<std::size_t>(i)],
                                            static_cast<std::uint8_t>(i)};
    // Pairs compare by glyph first, then by code. The blank, U+0020, is the one glyph with two
    // codes, 00h and 20h, and 00h sorts first.
    std::sort(pairs.begin(), pairs.end());
  }
};

const Reverse& ReverseTable() {
  // Set up once and shared by all later calls; nothing changes it afterwards, so references to it
  // stay good.
  static const Reverse table;
  return table;
}

}  // namespace

// Picks the shortest form by range, then cuts c into groups of six bits from the top down. U+2302
// gives E2 8C 82. The value is not checked: a surrogate or a number past U+10FFFF is written out
// all the same, so the caller must pass a real code point.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char16_t Cp437Glyph(std::uint8_t code) {
  return kGlyphs[code];
}

void AppendGlyphUtf8(std::string& out, std::uint8_t code) {
  AppendUtf8(out, kGlyphs[code]);
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t c) {
  // Besides being quick, this makes a space 20h; the table search would find 00h first, which has
  // the same glyph. 7Fh is left out because its glyph is U+2302, so U+007F has no code.
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  // Must come before the cast to 16 bits, which would otherwise turn U+10041 into U+0041 and
  // answer "A".
  if (c > 0xFFFF) return std::nullopt;
  const auto& pairs = ReverseTable().pairs;
  const auto key = static_cast<char16_t>(c);
  // With code 0 the key sorts no later than any entry for the same glyph, so the search lands on
  // the first of them.
  const auto it =
      std::lower_bound(pairs.begin(), pairs.end(), std::pair<char16_t, std::uint8_t>{key, 0});
  // For a glyph not in the table the search stops at the next greater one, or at the end.
  if (it == pairs.end() || it->first != key) return std::nullopt;
  return it->second;
}

Utf8Step DecodeUtf8Step(std::string_view text, std::size_t at) {
  // Through unsigned char, since a plain char may be signed and bytes from 80h up would then
  // compare as negative.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, Utf8Fault::kNone, 1};
  if (lead < 0xC0) {
    // The whole run of stray bytes is one step, however long, so it is reported once.
    std::size_t end = at + 1;
    while (continuation(end))
      ++end;
    return {0, end - at, Utf8Fault::kContinuation, 0};
  }
  if (lead >= 0xF8) return {0, 1, Utf8Fault::kNeverUtf8, 0};
  // The lead's extra bytes, the payload bits it carries and the least code
  // that needs that many bytes.
  const std::size_t extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // The mask leaves 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes.
  char32_t c = lead & (0x3F >> extra);
  std::size_t length = 1;
  // Stops at the first byte that is no continuation and leaves it for the next step: E2 8C 41 is
  // cut short after 2 of 3 bytes, and the 41 is then read as "A".
  for (; length <= extra && continuation(at + length); ++length)
    c = (c << 6) | (byte(at + length) & 0x3F);
  if (length <= extra) return {0, length, Utf8Fault::kTruncated, extra + 1};
  Utf8Fault fault = Utf8Fault::kNone;
  // C0 AF spells 2Fh, below the 80h that two bytes are for. This test comes first, so F0 8D A0 80,
  // which spells U+D800 in four bytes, counts as overlong and not as a surrogate.
  if (c < kLeast[extra]) {
    fault = Utf8Fault::kOverlong;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    fault = Utf8Fault::kSurrogate;
  } else if (c > 0x10FFFF) {
    fault = Utf8Fault::kPastUnicode;
  }
  // The code goes out even with a fault, because Utf8FaultText names it; callers must look at the
  // fault before using it as a character.
  return {c, length, fault, length};
}

std::string Utf8FaultText(const Utf8Step& step) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(step.code));
  const auto bytes = [](std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
  };
  switch (step.fault) {
    case Utf8Fault::kNone:
      return {};
    case Utf8Fault::kOverlong: {
      // Three is the most needed here: an overlong form has at most four bytes, and its code is
      // then below 10000h. C0 AF reads "U+002F in 2 bytes where UTF-8 writes it in 1".
      const std::size_t shortest = step.code < 0x80 ? 1 : step.code < 0x800 ? 2 : 3;
      return std::string(code) + " in " + bytes(step.length) + " where UTF-8 writes it in " +
             std::to_string(shortest) + " (an overlong form)";
    }
    case Utf8Fault::kSurrogate:
      return std::string(code) + " is a surrogate, which stands only in UTF-16";
    case Utf8Fault::kPastUnicode:
      return std::string(code) + " lies past U+10FFFF, the last code point";
    case Utf8Fault::kTruncated:
      return "a " + std::to_string(step.announced) + "-byte sequence cut short after " +
             bytes(step.length);
    case Utf8Fault::kContinuation:
      return step.length == 1 ? "a continuation byte with no lead byte before it"
                              : "continuation bytes with no lead byte before them";
    case Utf8Fault::kNeverUtf8:
      return "a byte that never stands in UTF-8";
  }
  return {};
}

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  const Utf8Step step = DecodeUtf8Step(text, at);
  // Moves on before the fault is looked at; each step takes at least one byte, so loops over a
  // text always come to an end.
  at += step.length;
  if (step.fault != Utf8Fault::kNone) return std::nullopt;
  return step.code;
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto c = DecodeUtf8(utf8, at);
    // An ill-formed sequence gives a single '?', not one for each byte. Control characters become
    // '?' too, line feeds included, since Cp437FromUnicode finds no code for them.
    const auto code = c ? Cp437FromUnicode(*c) : std::nullopt;
    out.push_back(static_cast<char>(code ? *code : '?'));
  }
  return out;
}

std::string Cp437ShowingUtf8(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = DecodeUtf8Step(utf8, at);
    // ASCII skips the table so that controls and 7Fh keep their own byte; Cp437FromUnicode would
    // give nothing for them.
    const bool ascii = step.fault == Utf8Fault::kNone && step.code < 0x80;
    const auto code = ascii ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(step.code))
                      : step.fault == Utf8Fault::kNone ? Cp437FromUnicode(step.code)
                                                       : std::nullopt;
    std::array<char, 16> escape{};
    if (code) {
      out.push_back(static_cast<char>(*code));
    } else if (step.fault == Utf8Fault::kNone) {
      // U+20AC, which has no glyph here, comes out as <U+20AC>. Six digits are the most a
      // faultless code needs, so the text fits the buffer.
      std::snprintf(escape.data(), escape.size(), "<U+%04X>", static_cast<unsigned>(step.code));
      out += escape.data();
    } else {
      // Bytes are shown one by one, as the code of a faulty step may be 0 or misleading: C0 AF
      // gives <C0><AF>.
      for (const char c : utf8.substr(at, step.length)) {
        std::snprintf(escape.data(), escape.size(), "<%02X>", static_cast<unsigned char>(c));
        out += escape.data();
      }
    }
    at += step.length;
  }
  return out;
}

std::string HostTextFromCp437(std::string_view cp437) {
  std::string out;
  for (const char ch : cp437) {
    // Unlike Utf8FromCp437, this keeps 0Ah a line feed instead of turning it into the glyph
    // U+25D9.
    if (static_cast<unsigned char>(ch) < 0x80) {
      out.push_back(ch);
    } else {
      AppendGlyphUtf8(out, static_cast<std::uint8_t>(ch));
    }
  }
  return out;
}

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  // Control codes become their glyphs as well, and 00h becomes a space, so the way back does not
  // restore every byte.
  for (char ch : cp437)
    AppendGlyphUtf8(out, static_cast<std::uint8_t>(ch));
  return out;
}

}  // namespace platform
