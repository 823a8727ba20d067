// Showing the screen in the terminal and waiting for a key or a mouse button.
#pragma once

#include "picstub/picture.h"

namespace picstub {

// With a terminal on standard input and output: shows the screen (sixel graphics when
// the terminal says it has them, else half-block characters), waits for a key or a mouse
// button and restores the terminal, also when a signal ends the wait. Without one: shows
// nothing and waits for one byte or the end of standard input.
void ShowAndWait(const Screen& screen);

}  // namespace picstub
