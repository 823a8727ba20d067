// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// --help, --version and --licence as GNU programs answer them: the text on
// standard output and status 0 (1 when standard output cannot take it).
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>

// The copyright and licence lines --version adds, and what --licence prints:
// the licence and the notices of what the program carries. The build writes
// them for each program (cmake/programs.cmake).
extern const char kLicenceSummary[];
extern const char kLicenceText[];

namespace platform {

inline constexpr const char* kPackageVersion = PAGIRANT_VERSION;

// The name a program was started under, without its directory.
inline const char* ProgramName(const char* argv0) {
  const char* slash = std::strrchr(argv0, '/');
  return slash != nullptr ? slash + 1 : argv0;
}

// When argument is --help, --version or --licence, prints the answer and
// gives the status to end with; nothing for any other argument. The help's %s is the
// program's name: a copy of the reader with a document has its own.
[[nodiscard]] inline std::optional<int> AnswerStandardOption(const char* argument,
                                                             const char* argv0, const char* help) {
  if (argument == nullptr) return std::nullopt;
  if (std::strcmp(argument, "--help") == 0) {
    std::printf(help, ProgramName(argv0));
  } else if (std::strcmp(argument, "--version") == 0) {
    std::printf("%s (PAGIRANT) %s\n%s", ProgramName(argv0), kPackageVersion, kLicenceSummary);
  } else if (std::strcmp(argument, "--licence") == 0) {
    std::printf("%s (PAGIRANT) %s\n\n%s", ProgramName(argv0), kPackageVersion, kLicenceText);
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace platform
