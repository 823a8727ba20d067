// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// DOS file names ignore the case of letters; the host's names do not. And
// what a name stands for on the host, found by looking, never by opening.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dos {

// Whether two names are the same for DOS: letters a..z match A..Z.
bool SameName(std::string_view a, std::string_view b);

// The host path a DOS program's name stands for, resolved one component at a
// time: a component that exists as written is kept, else the directory's entry
// that matches it with a..z folded (the first in name order when several do).
// From the first component that matches nothing on, the name stays as
// written, so a new file is created under the name it was given.
std::string HostName(std::string_view path);

// The regular file a DOS name stands for: path, the name made absolute with
// its directory resolved (symbolic links, "." and "..") and its own name as
// found; real, the file itself, every link followed (path when it is no
// link). Nothing when there is no such file: a device name, a directory, a
// FIFO or a device node is no file. Only looked at (stat), so finding a name
// opens nothing.
struct FoundFile {
  std::string path;
  std::string real;
  bool operator==(const FoundFile&) const = default;
};
std::optional<FoundFile> FindRegularFile(std::string_view name);

// Which directories of a list such as PATH a search tries: every one (a
// relative one from the current directory), or only those written as
// absolute paths (for a document the user does not trust, whose own
// directory may ship programs of its own).
enum class PathRule : std::uint8_t { kEveryDirectory, kAbsoluteDirectories };
void SetPathRule(PathRule rule);
PathRule CurrentPathRule();
// Whether a directory of such a list is tried under the current rule.
bool SearchesDirectory(std::string_view directory);

}  // namespace platform::dos
