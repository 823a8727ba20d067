// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// An executable image that leaves a mark: run, it creates the file named by
// PAGIRANT_MARKER. A document appended to it tells whether a reader ran it.
#include <cstdlib>
#include <fstream>

int main() {
  const char* marker = std::getenv("PAGIRANT_MARKER");
  if (marker == nullptr) return 2;
  std::ofstream(marker) << "ran\n";
  return 0;
}
