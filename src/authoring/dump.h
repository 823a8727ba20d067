// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A document written back as source, its chapters in the order of their
// bodies (the order of the source texopal built it from): the most common
// settings and tags as the preamble's defaults, each chapter's own
// differences, its lines in the source's notation; every chapter compiled
// again and compared with the document, and written byte for byte (@bytes)
// where the notation would not give the same bytes.
#pragma once

#include <string>
#include <vector>

#include "authoring/book_file.h"

namespace texopal {

struct DumpResult {
  std::string source;                 // UTF-8
  std::vector<std::string> warnings;  // what a build of the source will not give back
};

DumpResult Dump(const Book& book, const std::string& bookName);

}  // namespace texopal
