// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The process's terminal: raw mode of our own, the alternate screen and mouse
// reports, given back as it was on every way out (signals included).
#pragma once

#include <termios.h>

#include <optional>
#include <string>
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
// Hands the taken terminal to a child (the cursor on at this 0-based cell,
// no mouse reports nor side margins, Alt keys as the terminal had them),
// keeping the alternate screen and what it shows; the child's output
// scrolls rows 1 to 25. The terminal stays in raw mode: the child runs on a terminal of the
// reader's own, in the line mode the user's had (LentLineMode), and the
// reader relays the bytes; GiveLineMode hands the line mode itself over
// where it cannot.
void Lend(int row, int column);
const termios* LentLineMode();
void GiveLineMode();
// Once the child has ended, raw mode again, so that the terminal can be
// asked where the child left the cursor before anything moves it.
void AnswerMode();
// Takes a lent terminal back without clearing what the child left: first
// everything a program may have changed that would make the reader's
// screen show other than what it draws (ResetsAfterChild), then raw mode,
// the alternate screen, the cursor off at this 0-based cell, Alt keys as
// an Esc prefix, mouse reports and bracketed paste.
void TakeBack(int row, int column);
// The Linux console, which knows fewer of the resets and has its own for
// the palette.
void SetLinuxConsole(bool on);
// What Backspace sends as the user has it, when the terminal said: put back
// after every program and at the end.
void KeepBackspaceMode(std::optional<bool> sendsBs);
// The resets, for a window of this many rows (they move the cursor).
std::string ResetsAfterChild(bool linuxConsole, int rows);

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
