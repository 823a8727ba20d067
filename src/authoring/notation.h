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

// Words split at blanks and tabs.
std::vector<std::string_view> Words(std::string_view text);
std::string_view Trimmed(std::string_view text);

}  // namespace texopal
