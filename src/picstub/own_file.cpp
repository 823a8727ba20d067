// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/own_file.h"

#include <fstream>
#include <iterator>

namespace picstub {

std::vector<std::uint8_t> ReadOwnFile() {
  // The link names the file this process was started from, whatever it is called.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  if (!in) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

}  // namespace picstub
