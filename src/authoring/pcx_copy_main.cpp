// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// mkpicture PICTURE.PCX PICSTUB OUTPUT: writes a copy of the picture stub that shows the
// picture. A picture the stub already carries is replaced.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "authoring/executable_file.h"
#include "authoring/pcx_copy.h"
#include "platform/standard_options.h"

namespace {

// Reads the picture and the stub, has pcx_copy check each, and writes the joined copy as an
// executable. The picture is read and checked before the stub, so its problem is the one reported
// when both are unfit. The first problem ends the run with a message that names the file.
constexpr int kArguments = 4;
constexpr int kBadUsage = 2;
constexpr const char kHelp[] =
    "Usage: %s PICTURE.PCX PICSTUB OUTPUT\n"
    "Writes OUTPUT, a copy of the picture stub PICSTUB that shows PICTURE.PCX\n"
    "(320 x 200, 256 colours: version 5, 8 bits, one plane). A picture the stub\n"
    "already carries is replaced.\n"
    "\n"
    "  --help     display this help and exit\n"
    "  --version  output version information and exit\n"
    "  --licence  show the licence, with the notices of what this program carries\n"
    "\n"
    "Exit status: 0 written, 1 a file is unfit or cannot be read or written,\n"
    "2 bad usage. See picstub(1).\n";

// Returns the exit status, so that a caller can report and leave main in one statement.
int Refuse(const char* path, const std::string& problem) {
  std::fprintf(stderr, "mkpicture: %s: %s\n", path, problem.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Asked before the arguments are counted, since "--help" alone would otherwise be bad usage.
  if (const auto status =
          platform::AnswerStandardOption(argc > 1 ? argv[1] : nullptr, argv[0], kHelp))
    return *status;
  // The count includes the program's own name.
  if (argc != kArguments) {
    std::fprintf(stderr, "usage: mkpicture PICTURE.PCX PICSTUB OUTPUT\n");
    return kBadUsage;
  }
  const char* pcxPath = argv[1];
  const char* stubPath = argv[2];
  const char* outputPath = argv[3];
  const std::optional<std::vector<std::uint8_t>> pcx = authoring::ReadWholeFile(pcxPath);
  if (!pcx) return Refuse(pcxPath, "cannot read the file");
  if (std::string problem = pcx_copy::PcxProblem(*pcx); !problem.empty()) {
    return Refuse(pcxPath, problem);
  }
  const std::optional<std::vector<std::uint8_t>> stub = authoring::ReadWholeFile(stubPath);
  if (!stub) return Refuse(stubPath, "cannot read the file");
  if (std::string problem = pcx_copy::StubProblem(*stub); !problem.empty()) {
    return Refuse(stubPath, problem);
  }
  // Reached only when both files have passed, as MakeCopy needs; a refused input leaves OUTPUT
  // unwritten.
  if (!authoring::WriteExecutable(outputPath, pcx_copy::MakeCopy(*stub, *pcx))) {
    return Refuse(outputPath, "cannot write the copy");
  }
  return 0;
}
