// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// picstub: shows the PCX picture stored behind its own executable image, waits for a
// key or a mouse button and ends with exit code 0. With PICSTUB_PNG set, it writes the
// screen to that PNG file instead and ends at once. It ends with 1 when it has no
// terminal to show the picture on, when the PNG file cannot be written, and when it
// carries no picture (after showing the black screen).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "picstub/elf_image.h"
#include "picstub/own_file.h"
#include "picstub/picture.h"
#include "picstub/png_file.h"
#include "picstub/stub_mark.h"
#include "picstub/terminal.h"

// The build writes them (cmake/programs.cmake): the copyright and licence
// lines of --version, and what --licence prints.
extern const char kLicenceSummary[];
extern const char kLicenceText[];

namespace {

constexpr const char* kPngVariable = "PICSTUB_PNG";
constexpr int kShown = 0;
constexpr int kFailed = 1;
constexpr const char kHelp[] =
    "Usage : %s\n"
    "Montre l'image PCX (320 x 200, 256 couleurs) jointe à ce programme, en sixels\n"
    "quand le terminal les offre, sinon en demi-blocs colorés, et attend une touche\n"
    "ou un clic. mkpicture IMAGE.PCX %s COPIE fait une copie qui montre IMAGE.PCX.\n"
    "\n"
    "  --help     affiche cette aide et quitte\n"
    "  --version  affiche la version et quitte\n"
    "  --licence  affiche la licence, avec les avis de ce que ce programme contient\n"
    "\n"
    "PICSTUB_PNG=FICHIER écrit l'image dans ce fichier PNG au lieu de la montrer.\n"
    "Codes de sortie : 0 image montrée, 1 aucun terminal, aucune image jointe ou\n"
    "fichier PNG impossible à écrire. Voir picstub(1).\n";

// mkpicture takes a file for the stub only when it carries this section
// (retained: the linker drops the sections nothing refers to).
[[gnu::used, gnu::retain, gnu::section(".picstub_mark")]] constexpr auto kStubMark =
    std::to_array(picstub::kMarkText);

bool WriteScreenPng(const char* path, const picstub::Screen& screen) {
  std::string problem;
  if (picstub::WritePng(path, picstub::VisibleRgb(screen), problem)) return true;
  std::fprintf(stderr, "picstub: %s: %s\n", path, problem.c_str());
  return false;
}

// --help, --version and --licence, as GNU programs answer them; nothing for any
// other argument.
std::optional<int> AnswerStandardOption(const char* argument, const char* argv0) {
  if (argument == nullptr) return std::nullopt;
  const char* slash = std::strrchr(argv0, '/');
  const char* name = slash != nullptr ? slash + 1 : argv0;
  if (std::strcmp(argument, "--help") == 0) {
    std::printf(kHelp, name, name);
  } else if (std::strcmp(argument, "--version") == 0) {
    std::printf("%s (PAGIRANT) %s\n%s", name, PAGIRANT_VERSION, kLicenceSummary);
  } else if (std::strcmp(argument, "--licence") == 0) {
    std::printf("%s (PAGIRANT) %s\n\n%s", name, PAGIRANT_VERSION, kLicenceText);
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? kShown : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = AnswerStandardOption(argc > 1 ? argv[1] : nullptr, argv[0]))
    return *status;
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
