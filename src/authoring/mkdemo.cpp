// mkdemo READER OUTPUT: writes a copy of the reader with the demo document.
#include <cstdio>
#include <optional>
#include <vector>

#include "authoring/demo_document.h"
#include "authoring/executable_file.h"

// Appends the built-in demo document to the bytes of the reader executable, read whole into
// memory, and writes the result as a new executable. Bad usage exits with 2; a failed read or
// write, or a WriteError while the bytes are put together, exits with 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s READER OUTPUT\n", argv[0]);
    return 2;
  }
  const std::optional<std::vector<std::uint8_t>> reader = authoring::ReadWholeFile(argv[1]);
  if (!reader) {
    std::fprintf(stderr, "%s: %s: cannot read the reader\n", argv[0], argv[1]);
    return 1;
  }
  try {
    const std::vector<std::uint8_t> out =
        authoring::AppendDocument(*reader, authoring::DemoDocument());
    // A false return becomes a WriteError, so that a failed write ends in the one handler below.
    if (!authoring::WriteExecutable(argv[2], out))
      throw authoring::WriteError("cannot write the output");
  } catch (const authoring::WriteError& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
