// mkdemo READER OUTPUT: writes a copy of the reader with the demo document.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "authoring/demo_document.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s READER OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> reader((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  try {
    const std::vector<std::uint8_t> out =
        authoring::AppendDocument(reader, authoring::DemoDocument());
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) throw authoring::WriteError("cannot write the output");
  } catch (const authoring::WriteError& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  namespace fs = std::filesystem;
  fs::permissions(argv[2], fs::status(argv[1]).permissions());
  return 0;
}
