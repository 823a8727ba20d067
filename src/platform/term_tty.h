// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The process's terminal: raw mode of our own, the alternate screen and mouse
// reports, given back as it was on every way out (signals included).
#pragma once

#include <optional>
#include <string_view>

namespace platform::term::tty {

struct Size {
  int columns = 0;
  int rows = 0;
};

// Why the wake descriptor became readable.
enum WakeReason : unsigned {
  kResized = 1,    // SIGWINCH
  kContinued = 2,  // SIGCONT: the terminal was taken again and shows nothing of ours
};

// Whether TERM (and NO_COLOR) let the screen be shown in colour.
bool HasColours(std::string_view term, bool noColour);

// Makes standard input and output the terminal: one that is redirected is
// replaced by the process's terminal (/dev/tty). False when there is none.
bool Attach();
// Once per process: signal handlers and the end-of-process restore.
void Install();
// Raw mode, the alternate screen, autowrap and the cursor off, Alt keys as
// an Esc prefix (the terminal's own setting saved), mouse reports on.
void Take();
// Gives the terminal back as it was; harmless when not taken.
void Release();
// Hands the taken terminal to a child in its normal mode (the saved line
// mode, the cursor on at this 0-based cell, no mouse reports nor side
// margins, Alt keys as the terminal had them), keeping the alternate screen and what it shows;
// the child's output scrolls rows 1 to 25.
void Lend(int row, int column);
// Takes a lent terminal back (raw mode, the alternate screen, the cursor off
// where the child left it, Alt keys as an Esc prefix, mouse reports) without
// clearing what the child left.
void TakeBack();

// Where the cursor was when the screen was taken (0-based), as the terminal
// said: before the alternate screen is left, ESC 7 saves it there, for
// terminals that keep one saved cursor for both screens (libvterm) and so
// restore the presenter's or a child's on the way back.
void KeepCursorToRestore(int row, int column);

std::optional<Size> CurrentSize();
// Readable when a signal has something to say; TakeWakeReasons empties it.
int WakeDescriptor();
unsigned TakeWakeReasons();

// Writes everything, however many calls it takes.
void Write(std::string_view bytes);

}  // namespace platform::term::tty
