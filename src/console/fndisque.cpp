// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/fndisque.h"

#include <algorithm>
#include <optional>
#include <span>

#include "platform/dos.h"

namespace FNDISQUE {
namespace {

namespace dos = platform::dos;

constexpr std::string_view kElementSeparators = ";:";
constexpr char kDosSeparator = '\\';
constexpr char kHostSeparator = '/';

// The candidate for one directory: the directory, the host's own separator
// unless it ends with one (a DOS one would be part of a file name here), and
// the name. Any length the host takes is tried.
std::string Candidate(std::string_view directory, std::string_view name) {
  std::string candidate(directory);
  if (candidate.back() != kDosSeparator && candidate.back() != kHostSeparator) {
    candidate.push_back(kHostSeparator);
  }
  candidate.append(name);
  return candidate;
}

}  // namespace

bool FileExists(std::string_view name) {
  return dos::FindRegularFile(name).has_value();
}

std::string EnvironmentValue(std::string_view variable) {
  const std::span<const std::uint8_t> block = dos::EnvironmentBlock();
  const std::string_view text(reinterpret_cast<const char*>(block.data()), block.size());
  std::size_t at = 0;
  // The variables end at an empty string.
  while (at < text.size() && text[at] != '\0') {
    const std::size_t end = std::min(text.find('\0', at), text.size());
    const std::string_view entry = text.substr(at, end - at);
    if (entry.size() > variable.size() && entry.starts_with(variable) &&
        entry[variable.size()] == '=') {
      return std::string(entry.substr(variable.size() + 1));
    }
    at = end + 1;
  }
  return {};
}

bool SearchPath(std::string_view name, std::string_view variable, dos::FoundFile& result) {
  const std::string list = EnvironmentValue(variable);
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find_first_of(kElementSeparators, start), list.size());
    const std::string_view directory = std::string_view(list).substr(start, end - start);
    if (dos::SearchesDirectory(directory)) {
      if (const std::optional<dos::FoundFile> found =
              dos::FindRegularFile(Candidate(directory, name))) {
        result = *found;
        return true;
      }
    }
    start = end + 1;
  }
  result = {};
  return false;
}

}  // namespace FNDISQUE
