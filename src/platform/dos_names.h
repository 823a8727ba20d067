// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// DOS file names ignore the case of letters; the host's names do not.
#pragma once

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

// HostName made absolute from the current directory, with "." and ".."
// taken out: the file a write to path reaches.
std::string FullHostName(std::string_view path);

}  // namespace platform::dos
