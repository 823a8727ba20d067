// Where an executable file's ELF image ends; the bytes stored behind it are a copy's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace picstub {

// The furthest of the section header table's end and every program segment's end in
// the file, for a 64-bit little-endian ELF file; nothing when the header does not hold
// or the image would run past the file.
std::optional<std::size_t> ElfImageEnd(std::span<const std::uint8_t> file);

// The bytes behind the ELF image (empty when there is no image end).
std::span<const std::uint8_t> DataBehindImage(std::span<const std::uint8_t> file);

}  // namespace picstub
