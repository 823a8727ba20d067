// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/fndisque.h"

#include <algorithm>
#include <span>

#include "platform/dos.h"

namespace FNDISQUE {
namespace {

constexpr std::string_view kElementSeparators = ";:";
constexpr char kDosSeparator = '\\';
constexpr char kHostSeparator = '/';

bool EndsWithSeparator(std::string_view directory) {
  return directory.back() == kDosSeparator || directory.back() == kHostSeparator;
}

// The candidate for one element, unless it is empty or too long.
bool Candidate(std::string_view directory, std::string_view name, FoundPath& candidate) {
  if (directory.empty()) return false;
  const bool separated = EndsWithSeparator(directory);
  if (directory.size() + (separated ? 0 : 1) + name.size() > kCandidateRoom) return false;
  candidate.assign(directory);
  // The host's own separator: a DOS one would be part of a file name here.
  if (!separated) candidate.push_back(kHostSeparator);
  candidate.append(name);
  return true;
}

}  // namespace

bool FileExists(std::string_view name) {
  const auto opened = platform::dos::Open(name, platform::dos::OpenMode::kRead);
  if (!opened.ok()) return false;
  // Opened for reading only: closing it loses nothing.
  static_cast<void>(platform::dos::Close(opened.value));
  return true;
}

VariableValue EnvironmentValue(std::string_view variable) {
  return VariableValue(HostVariable(variable));
}

std::string HostVariable(std::string_view variable) {
  const std::span<const std::uint8_t> block = platform::dos::EnvironmentBlock();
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

bool SearchPath(std::string_view name, std::string_view variable, FoundPath& result) {
  const VariableValue value = EnvironmentValue(variable);
  const std::string_view list = value.view();
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find_first_of(kElementSeparators, start), list.size());
    FoundPath candidate;
    if (Candidate(list.substr(start, end - start), name, candidate) && FileExists(candidate)) {
      result = candidate;
      return true;
    }
    start = end + 1;
  }
  result.clear();
  return false;
}

}  // namespace FNDISQUE
