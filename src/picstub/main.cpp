// picstub: shows the PCX picture stored behind its own executable image, waits for a
// key or a mouse button and ends with exit code 0. With PICSTUB_PNG set, it writes the
// screen to that PNG file instead and ends at once.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picstub/elf_image.h"
#include "picstub/own_file.h"
#include "picstub/picture.h"
#include "picstub/png_file.h"
#include "picstub/terminal.h"

namespace {

constexpr const char* kPngVariable = "PICSTUB_PNG";

void WriteScreenPng(const char* path, const picstub::Screen& screen) {
  std::string problem;
  if (!picstub::WritePng(path, picstub::VisibleRgb(screen), problem)) {
    std::fprintf(stderr, "picstub: %s: %s\n", path, problem.c_str());
  }
}

}  // namespace

int main() {
  const std::vector<std::uint8_t> file = picstub::ReadOwnFile();
  const picstub::Screen screen = picstub::ComposeScreen(picstub::DataBehindImage(file));
  const char* png = std::getenv(kPngVariable);
  if (png != nullptr && *png != '\0') {
    WriteScreenPng(png, screen);
  } else {
    picstub::ShowAndWait(screen);
  }
  return 0;
}
