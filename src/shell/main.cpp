// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The reader on the terminal it is started from. --help, --version and
// --licence are answered only as the first argument, which /NB and /CGA are read from; a
// FILE that cannot be read is said on standard error before the terminal is
// taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/standard_options.h"
#include "platform/terminal_host.h"
#include "shell/txpshow.h"

namespace {

constexpr int kUnreadableFile = 1;

// Why path cannot be read as a document, or nothing when one byte of it (or
// its end) can be: an empty or damaged file is the damaged-file box's affair.
std::optional<std::string> ReadProblem(const std::string& path) {
  // Opened without waiting, so a FIFO with no writer is refused, not waited on.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int error = descriptor < 0 ? errno : 0;
  if (descriptor >= 0) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
      error = errno;
    } else if (S_ISDIR(status.st_mode)) {
      error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
      ::close(descriptor);
      // A document is read by seeking in it: a pipe or a device holds none.
      return "pas un fichier ordinaire";
    } else {
      char byte = 0;
      if (::read(descriptor, &byte, 1) < 0) error = errno;
    }
    ::close(descriptor);
  }
  switch (error) {
    case 0:
      return std::nullopt;
    case ENOENT:
    case ENOTDIR:
      return "fichier introuvable";
    case EACCES:
      return "lecture non permise";
    case EISDIR:
      return "c'est un répertoire, pas un document";
    default:
      return std::strerror(error);
  }
}

constexpr const char kHelp[] =
    "Usage : %s [/NB | /CGA] [--trust] [FICHIER]\n"
    "Montre dans le terminal (80 x 25) le document joint à ce programme ;\n"
    "une copie du lecteur avec un document se lance de même. Avec FICHIER,\n"
    "montre le document de FICHIER : une copie du lecteur (jamais lancée) ou\n"
    "un document seul (texopal build --bare).\n"
    "\n"
    "  /NB        noir et blanc\n"
    "  /CGA       copie la page cellule par cellule, comme sur un adaptateur CGA\n"
    "  --trust    le document de FICHIER lance des programmes et écrit dans des\n"
    "             fichiers sans le demander\n"
    "  --help     affiche cette aide et quitte\n"
    "  --version  affiche la version et quitte\n"
    "  --licence  affiche la licence, avec les avis de ce que ce programme contient\n"
    "\n"
    "Les commutateurs ne sont lus qu'en premier argument. Sans --trust, le\n"
    "lecteur demande avant qu'un script de FICHIER lance un programme ou\n"
    "imprime dans un fichier.\n"
    "Couleurs : TERM et NO_COLOR (noir et blanc sans couleurs), COLORTERM=truecolor\n"
    "ou 24bit (la palette VGA exacte), PAGIRANT_COLOURS=16 ou vga les impose.\n"
    "Codes de sortie : 0 fin de la lecture, 1 aucun terminal ou FICHIER illisible,\n"
    "100 système trop ancien, 101 fichier du programme introuvable, 102 document\n"
    "altéré ou absent, 130 Ctrl-C sur un terminal trop petit pour l'écran.\n"
    "Touches, souris et impression : voir pagirant(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          platform::AnswerStandardOption(argc > 1 ? argv[1] : nullptr, argv[0], kHelp))
    return *status;
  const std::string file =
      TXPSHOW::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc)).file;
  if (!file.empty()) {
    if (const auto problem = ReadProblem(file)) {
      std::fprintf(stderr, "%s : %s : %s.\n", platform::ProgramName(argv[0]), file.c_str(),
                   problem->c_str());
      return kUnreadableFile;
    }
  }
  platform::RunOnTerminal(argc, argv, TXPSHOW::Main);
}
