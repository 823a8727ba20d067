// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/executable_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace authoring {
namespace {

constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kDataMode = 0644;
constexpr const char* kNewSuffix = ".new";

bool WriteReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes, mode_t mode) {
  const std::string fresh = path + kNewSuffix;
  std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.good() && ::chmod(fresh.c_str(), mode) == 0 &&
      std::rename(fresh.c_str(), path.c_str()) == 0) {
    return true;
  }
  std::remove(fresh.c_str());
  return false;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteExecutable(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteReplacing(path, bytes, kExecutableMode);
}

bool WriteDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteReplacing(path, bytes, kDataMode);
}

}  // namespace authoring
