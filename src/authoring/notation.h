// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// How values are written in the source: numbers (decimal, 0x1F or 1Fh),
// colours by their names in English or French or by number, frame styles,
// and yes and no.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texopal {

// 42, 0x2A or 2Ah.
std::optional<std::uint32_t> ParseNumber(std::string_view word);

// "yellow on blue", "jaune sur bleu", "light grey" (on the background of
// base), "30", "1Eh"; empty is base itself. A light background sets the
// blink bit, as on the PC.
std::optional<std::uint8_t> ParseAttribute(std::string_view words, std::uint8_t base);
// The attribute as ParseAttribute reads it back: "yellow on blue", or the
// foreground alone when the background is base's.
std::string AttributeName(std::uint8_t attr, std::optional<std::uint8_t> base = std::nullopt);

// "single", "double", ... or a number 0..255.
std::optional<std::uint8_t> ParseFrameStyle(std::string_view word);
std::string FrameStyleName(std::uint8_t style);

// yes, no, on, off, oui, non.
std::optional<bool> ParseYesNo(std::string_view word);

// Writing values back as the source reads them.
// A byte as an escape: @x{1F}.
std::string HexEscape(std::uint8_t b);
// A byte where a character stands for itself: its glyph, or @@, @tab{} or an
// escape.
std::string Plain(std::uint8_t b);
// A name, a tag's argument or a mark: blanks at either end, which would be
// trimmed, escaped, and "->" kept apart.
std::string ArgumentText(std::string_view bytes);
// yes for 1, no for 0, any other number as it is.
std::string YesNoName(std::uint32_t value);
// An attribute by its colours' names, or as a number past 255.
std::string AttributeText(std::uint16_t value);
// A link mark: its character, or its number when it is no single character.
std::string MarkText(std::uint16_t value);

// Words split at blanks and tabs.
std::vector<std::string_view> Words(std::string_view text);
std::string_view Trimmed(std::string_view text);

}  // namespace texopal
