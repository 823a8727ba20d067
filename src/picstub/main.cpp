// picstub: shows the PCX picture stored behind its own executable image, waits for a
// key or a mouse button and ends with exit code 0. With PICSTUB_PNG set, it writes the
// screen to that PNG file instead and ends at once. It ends with 1 when it has no
// terminal to show the picture on, when the PNG file cannot be written, and when it
// carries no picture (after showing the black screen).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picstub/elf_image.h"
#include "picstub/own_file.h"
#include "picstub/picture.h"
#include "picstub/png_file.h"
#include "picstub/stub_mark.h"
#include "picstub/terminal.h"

namespace {

constexpr const char* kPngVariable = "PICSTUB_PNG";
constexpr int kShown = 0;
constexpr int kFailed = 1;

// mkpicture takes a file for the stub only when it carries this section.
[[gnu::used, gnu::section(".picstub_mark")]] constexpr auto kStubMark =
    std::to_array(picstub::kMarkText);

bool WriteScreenPng(const char* path, const picstub::Screen& screen) {
  std::string problem;
  if (picstub::WritePng(path, picstub::VisibleRgb(screen), problem)) return true;
  std::fprintf(stderr, "picstub: %s: %s\n", path, problem.c_str());
  return false;
}

}  // namespace

int main(int, char** argv) {
  const std::vector<std::uint8_t> file = picstub::ReadOwnFile();
  const auto data = picstub::DataBehindImage(file);
  const picstub::Screen screen = picstub::ComposeScreen(data);
  const char* png = std::getenv(kPngVariable);
  if (png != nullptr && *png != '\0') {
    if (!WriteScreenPng(png, screen)) return kFailed;
  } else if (!picstub::ShowAndWait(screen)) {
    std::fprintf(stderr, "%s : aucun terminal pour l'affichage.\n", argv[0]);
    return kFailed;
  }
  if (!picstub::FindRecord(data)) {
    std::fprintf(stderr,
                 "%s : aucune image n'est jointe ; mkpicture IMAGE.PCX %s COPIE en fait une "
                 "copie qui montre IMAGE.PCX.\n",
                 argv[0], argv[0]);
    return kFailed;
  }
  return kShown;
}
