// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/dos_names.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/dos_devices.h"

namespace platform::dos {
namespace {

// Maps names typed without regard to case to files that exist on the host, and decides which
// directories a program search may try. HostName rebuilds a path component by component, asking
// the disk at each step and scanning a directory only when the spelling as written is absent.
// FindRegularFile builds on it, after ruling out device names, and returns absolute paths. The
// path rule is separate, process-wide state that SearchesDirectory reads on every call.
constexpr char kSeparator = '/';

PathRule pathRule = PathRule::kEveryDirectory;

// Independent of the locale: bytes outside a..z, those of UTF-8 sequences included, must match
// exactly.
char Folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Exists(const std::string& path) {
  // lstat, so a symbolic link counts as existing even when its target is gone.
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
    // Directory order is unspecified, so the smallest name in byte order wins: README before
    // Readme. A directory that cannot be read gives no match.
    if (SameName(name, component) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

std::optional<std::string> RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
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
    // With sub/a.txt on disk, SUB/A.TXT becomes sub, then sub/, then sub/a.txt. After a miss,
    // found stays false and the rest is copied unchanged.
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

std::optional<FoundFile> FindRegularFile(std::string_view name) {
  if (name.empty() || FindDevice(name)) return std::nullopt;
  const std::string host = HostName(name);
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const std::size_t slash = host.rfind(kSeparator);
  // Keeping the slash makes the directory of /lp "/" rather than an empty string, which realpath
  // rejects.
  const std::string directory = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  const std::optional<std::string> place = RealPath(directory);
  const std::optional<std::string> file = RealPath(host);
  if (!place || !file) return std::nullopt;
  const std::string own = host.substr(slash == std::string::npos ? 0 : slash + 1);
  return FoundFile{*place + (place->ends_with(kSeparator) ? "" : "/") + own, *file};
}

void SetPathRule(PathRule rule) {
  pathRule = rule;
}

PathRule CurrentPathRule() {
  return pathRule;
}

bool SearchesDirectory(std::string_view directory) {
  if (directory.empty()) return false;  // an empty element names no directory
  // front() needs the empty case gone. Under kAbsoluteDirectories /usr/bin passes, while bin and .
  // do not.
  return pathRule == PathRule::kEveryDirectory || directory.front() == kSeparator;
}

}  // namespace platform::dos
