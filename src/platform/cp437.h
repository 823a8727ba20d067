// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Code page 437: the text screen's character set, to and from Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph the screen shows for a code (0 shows as a blank).
char16_t Cp437Glyph(std::uint8_t code);
void AppendGlyphUtf8(std::string& out, std::uint8_t code);
// The code whose glyph is c, if any; printable ASCII maps to itself.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t c);
// Decodes one UTF-8 character at text[at] and moves at past it; a broken
// sequence gives nothing and moves at past the bad bytes.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at);
// Whole strings; characters without a CP437 glyph become '?'.
std::string Cp437FromUtf8(std::string_view utf8);
std::string Utf8FromCp437(std::string_view cp437);

}  // namespace platform
