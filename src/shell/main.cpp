// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The reader on the terminal it is started from. --help, --version and
// --licence are answered only as the first argument, which /NB and /CGA are
// read from. Before the terminal is taken: --list is answered, and a FILE
// that cannot be read, an unknown --chapter or, for the bare reader, the
// absence of any book is said on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/page_report.h"
#include "platform/standard_options.h"
#include "platform/terminal_host.h"
#include "shell/library.h"
#include "shell/start_plan.h"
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

std::string Variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr ? value : "";
}

// The running program's own file, as the reader finds it on the machine.
std::string OwnFile(const char* argv0) {
  std::error_code error;
  const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : own.string();
}

constexpr const char kHelp[] =
    "Usage : %1$s [/NB | /CGA] [--trust] [--chapter NOM] [FICHIER]\n"
    "        %1$s --list [FICHIER]\n"
    "Montre dans le terminal (80 x 25) le document joint à ce programme ;\n"
    "une copie du lecteur avec un document se lance de même. Avec FICHIER,\n"
    "montre le document de FICHIER : une copie du lecteur (jamais lancée) ou\n"
    "un document seul (texopal build --bare). Le lecteur seul, sans FICHIER,\n"
    "montre la Bibliothèque : les livres installés, cherchés dans lib/pagirant\n"
    "et share/pagirant de son préfixe et de /usr/local, dans\n"
    "$XDG_DATA_HOME/pagirant (~/.local/share/pagirant), puis dans les\n"
    "répertoires de PAGIRANT_PATH (séparés par « : ») ; le premier d'un nom\n"
    "l'emporte.\n"
    "\n"
    "  /NB            noir et blanc\n"
    "  /CGA           copie la page cellule par cellule, comme sur un adaptateur CGA\n"
    "  --trust        le document de FICHIER lance des programmes et écrit dans des\n"
    "                 fichiers sans le demander\n"
    "  --chapter NOM  commence la lecture au chapitre NOM\n"
    "  --list         écrit les livres de la Bibliothèque (FICHIER, tabulation,\n"
    "                 titre), ou avec FICHIER les noms de ses chapitres\n"
    "  --help         affiche cette aide et quitte\n"
    "  --version      affiche la version et quitte\n"
    "  --licence      affiche la licence, avec les avis de ce que ce programme contient\n"
    "\n"
    "Les commutateurs ne sont lus qu'en premier argument. Sans --trust, le\n"
    "lecteur demande avant qu'un script de FICHIER lance un programme ou\n"
    "imprime dans un fichier ; un livre de la Bibliothèque que seul root peut\n"
    "changer ne le demande pas.\n"
    "Couleurs : TERM et NO_COLOR (noir et blanc sans couleurs), COLORTERM=truecolor\n"
    "ou 24bit (la palette VGA exacte), PAGIRANT_COLOURS=16 ou vga les impose.\n"
    "Codes de sortie : 0 fin de la lecture, 1 aucun terminal, FICHIER illisible ou\n"
    "chapitre inconnu, 2 mauvais usage ou aucun livre installé, 100 système trop\n"
    "ancien, 101 fichier du programme introuvable, 102 document altéré, 130 Ctrl-C\n"
    "sur un terminal trop petit pour l'écran.\n"
    "Touches, souris et impression : man pagirant. Écrire un livre : man texopal.\n";

}  // namespace

int main(int argc, char** argv) {
  platform::StartPageReport();  // before anything can start a program
  if (const auto status =
          platform::AnswerStandardOption(argc > 1 ? argv[1] : nullptr, argv[0], kHelp))
    return *status;
  const char* program = platform::ProgramName(argv[0]);
  const TXPSHOW::CommandLine line =
      TXPSHOW::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  const Library::Places places = Library::PlacesOf(OwnFile(argv[0]), Variable);
  if (!line.file.empty() && line.problem.empty()) {
    if (const auto problem = ReadProblem(line.file)) {
      std::fprintf(stderr, "%s : %s : %s.\n", program, line.file.c_str(), problem->c_str());
      return kUnreadableFile;
    }
  }
  if (line.list && line.problem.empty())
    return TXPSHOW::List(line, places, program, stdout, stderr);
  const TXPSHOW::StartPlan plan = TXPSHOW::PlanStart(line, places, program);
  if (plan.refusal) {
    std::fprintf(stderr, "%s\n", plan.refusal->message.c_str());
    return plan.refusal->status;
  }
  platform::RunOnTerminal(argc, argv, TXPSHOW::Main);
}
