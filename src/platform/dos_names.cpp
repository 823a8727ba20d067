// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/dos_names.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace platform::dos {
namespace {

constexpr char kSeparator = '/';

char Folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of the directory whose name folds to the component's.
std::optional<std::string> FoldedEntry(const std::string& directory, std::string_view component) {
  std::error_code error;
  std::filesystem::directory_iterator entries(directory.empty() ? "." : directory, error);
  std::optional<std::string> best;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (SameName(name, component) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

std::string HostName(std::string_view path) {
  std::string resolved(path);
  if (path.empty() || Exists(resolved)) return resolved;
  resolved.clear();   // grows by what is written, separators included
  bool found = true;  // every component so far exists
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(kSeparator, start), path.size());
    const std::string_view component = path.substr(start, end - start);
    const std::string directory = resolved;
    resolved += component;
    if (found && !component.empty() && !Exists(resolved)) {
      const auto entry = FoldedEntry(directory, component);
      found = entry.has_value();
      if (found) resolved = directory + *entry;
    }
    if (end < path.size()) resolved += kSeparator;
    start = end + 1;
  }
  return resolved;
}

std::string FullHostName(std::string_view path) {
  std::error_code error;
  const std::filesystem::path host = HostName(path);
  const std::filesystem::path full = std::filesystem::absolute(host, error);
  return (error ? host : full).lexically_normal().string();
}

}  // namespace platform::dos
