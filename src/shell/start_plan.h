// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What the reader settles before it takes the screen: whether the bare
// reader, given no FILE, shows the catalogue of the books installed, its
// usage when there is none, an unknown --chapter, and what --list prints.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/library.h"
#include "shell/txpshow.h"

namespace TXPSHOW {

enum StartStatus : int {
  kNoSuchChapter = 1,  // --chapter names no chapter of the document
  kListFailed = 1,     // --list of a file that holds no document, or not written
  kUsage = 2,          // a usage error, or no book to show
};

// Why the reader does not start: the status it ends with and what it says
// on standard error (lines, without the last line end).
struct Refusal {
  int status;
  std::string message;
};

struct StartPlan {
  std::optional<Refusal> refusal;
  bool catalogue = false;  // the bare reader, given no FILE, shows the books
  std::vector<Library::Book> books;
  std::string chapter;  // CP437: the chapter to start at, or empty
};

// program is the name the reader was started under.
StartPlan PlanStart(const CommandLine& line, const Library::Places& places,
                    std::string_view program);

// --list: every book of the catalogue, one a line ("FILE<Tab>TITLE", the
// file's controls escaped), or with FILE the names of its chapters in
// directory order; UTF-8. The status.
int List(const CommandLine& line, const Library::Places& places, std::string_view program,
         std::FILE* out, std::FILE* err);

}  // namespace TXPSHOW
