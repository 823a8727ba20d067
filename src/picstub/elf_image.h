// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Where an executable file's ELF image ends; the bytes stored behind it are a copy's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace picstub {

// The furthest of the section header table's end and every program segment's end in
// the file, for a 64-bit little-endian ELF file; nothing when the header does not hold
// or the image would run past the file.
std::optional<std::size_t> ElfImageEnd(std::span<const std::uint8_t> file);

// The bytes behind the ELF image (empty when there is no image end).
std::span<const std::uint8_t> DataBehindImage(std::span<const std::uint8_t> file);

// The contents of the section of that name, found through the section header table
// and its name table; nothing when the file has no such section inside it.
std::optional<std::span<const std::uint8_t>> ElfSection(std::span<const std::uint8_t> file,
                                                        std::string_view name);

}  // namespace picstub
