// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Reading a whole file, and writing one whole or not at all: into a
// temporary of its own beside the target, renamed over it once complete, so
// a copy that is running can be replaced, concurrent writes never meet and
// a failed or interrupted write leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace authoring {

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// How a write ended: what went wrong, or nothing.
struct [[nodiscard]] WriteResult {
  std::string problem;
  explicit operator bool() const { return problem.empty(); }
};

// Writes bytes to path with mode (less the umask). A regular file or a new
// name is replaced whole: the bytes go to a unique temporary in the same
// directory, which is removed on every failure and when SIGINT, SIGTERM or
// SIGHUP ends the process meanwhile, and renamed over path when complete.
// A device or a pipe (/dev/null, /dev/stdout) is written to directly.
// One write at a time: the signal handlers are the process's own.
WriteResult WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       mode_t mode);
// Writes one piece of a file; what went wrong, or nothing.
using PieceWriter = std::function<std::optional<std::string>(std::span<const std::uint8_t>)>;
// Hands a file's bytes to the writer piece by piece; the writer's problem,
// or nothing.
using Pieces = std::function<std::optional<std::string>(const PieceWriter& write)>;
// The same, the bytes given in pieces, so that a large file is never held whole.
WriteResult WriteWhole(const std::string& path, const Pieces& pieces, mode_t mode);
// An executable copy (mode 0755).
WriteResult WriteExecutable(const std::string& path, const std::vector<std::uint8_t>& bytes);
WriteResult WriteExecutable(const std::string& path, const Pieces& pieces);
// A file that is read, never run (mode 0644): a bare document, a source.
WriteResult WriteDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace authoring
