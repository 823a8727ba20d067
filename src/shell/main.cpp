// The reader on the terminal it is started from. --help and --version are
// answered only as the first argument, which /NB and /CGA are read from.
#include "platform/standard_options.h"
#include "platform/terminal_host.h"
#include "shell/txpshow.h"

namespace {

constexpr const char kHelp[] =
    "Usage : %s [/NB | /CGA]\n"
    "Montre dans le terminal (80 x 25) le document joint à ce programme ;\n"
    "une copie du lecteur avec un document se lance de même.\n"
    "\n"
    "  /NB        noir et blanc\n"
    "  /CGA       copie la page cellule par cellule, comme sur un adaptateur CGA\n"
    "  --help     affiche cette aide et quitte\n"
    "  --version  affiche la version et quitte\n"
    "\n"
    "Seul le premier argument est lu ; les autres sont sans effet.\n"
    "Couleurs : TERM et NO_COLOR (noir et blanc sans couleurs), COLORTERM=truecolor\n"
    "ou 24bit (la palette VGA exacte), PAGIRANT_COLOURS=16 ou vga les impose.\n"
    "Codes de sortie : 0 fin de la lecture, 1 aucun terminal, 100 système trop\n"
    "ancien, 101 fichier du programme introuvable, 102 document altéré ou absent,\n"
    "130 Ctrl-C sur un terminal trop petit pour l'écran.\n"
    "Touches, souris et impression : voir pagirant(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          platform::AnswerStandardOption(argc > 1 ? argv[1] : nullptr, argv[0], kHelp))
    return *status;
  platform::RunOnTerminal(argc, argv, TXPSHOW::Main);
}
