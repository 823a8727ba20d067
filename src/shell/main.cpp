// The reader on the terminal it is started from.
#include "platform/terminal_host.h"
#include "shell/txpshow.h"

int main(int argc, char** argv) {
  platform::RunOnTerminal(argc, argv, TXPSHOW::Main);
}
