// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Reading a whole file, and writing an executable copy (or a data file) beside
// the old one and then renaming it over it, so a copy that is running can be
// replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace authoring {

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// Writes path + ".new" (mode 0755) and renames it to path; false when any
// step fails, and the old file stays as it was.
bool WriteExecutable(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The same with mode 0644: a file that is read, never run (a bare document).
bool WriteDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace authoring
