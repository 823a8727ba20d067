// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/term_tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform::term::tty {
namespace {

// One mode a sequence: libvterm (and the terminals built on it) takes only
// the first of several.
// Line feeds that only move down (new line mode off): the presenter moves
// down a column with them.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[20l";
// Button presses and releases (1000), with motion (1003), in SGR form (1006).
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
// The modes as a shell leaves them, at the end and for a child: no
// scrolling region, side margins' mode (DECLRMM) off, which puts the margins
// back too, plain colours, no mouse reports, the cursor on and autowrap. A
// child keeps the alternate screen, so what it writes shows over the
// reader's screen.
constexpr char kLeaveModes[] =
    "\x1b[r\x1b[?69l\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[0 q\x1b[?25h\x1b[?7h";
constexpr char kLeaveAlternateScreen[] = "\x1b[?1049l";
// The keyboard reports a program may have asked for and the shell would not
// read: xterm's modified keys at their defaults (modifyOtherKeys among
// them), the kitty protocol's stack of flags emptied.
constexpr char kPlainKeyboard[] = "\x1b[>0m\x1b[>1m\x1b[>2m\x1b[>4m\x1b[<99u";

// After a child, the alternate screen again by mode 47, which never clears it
// (1049 does, and so does 1047 on some terminals): nothing changes when the
// child stayed on it; one that left it may leave it blank, or shown as the
// child left it.
constexpr char kTakeBackScreen[] = "\x1b[?47h\x1b[r\x1b[0m\x1b[?7l";
// The end of the process while a child has the terminal.
constexpr char kLeaveLentScreen[] = "\x1b[0m";
// Any string a program left open (DCS, OSC, APC...) ended first, or tmux,
// which ends one only at ST, would swallow every reset after it; CAN ends a
// sequence broken off.
constexpr char kEndStrings[] = "\x18\x1b\\";
// UTF-8 again (ESC % G), which a program may have switched off with ESC % @:
// the reader writes UTF-8, and its locale says the terminal reads it.
constexpr char kUtf8On[] = "\x1b%G";
// What a program may leave set that would make the reader's screen show
// other than what it draws, undone before the reader draws again. First a
// soft reset (DECSTR: character sets, insert and origin modes, margins,
// colours; the Linux console does not know it and would show its "p"),
// then each of those explicitly and what the soft reset leaves: left and
// right margins (DECLRMM), the terminal's own echo of keys (SRM), line
// feeds that return the carriage (LNM), national
// character sets, the reverse screen,
// the cursor and keypad keys' application modes, the mouse's other
// reports and encodings, focus reports, the palette and the default
// colours (the Linux console's own reset for its palette).
constexpr char kSoftReset[] = "\x1b[!p";
constexpr char kModesReset[] =
    "\x1b[?69l\x1b[4l\x1b[12h\x1b[20l\x1b[?6l\x1b[?5l\x1b[?42l\x1b[?1l\x1b>"
    "\x1b(B\x1b)B\x1b*B\x1b+B\x0f\x1b[0m"
    "\x1b[?1001l\x1b[?1002l\x1b[?1004l\x1b[?1005l\x1b[?1015l";
constexpr char kColoursReset[] = "\x1b]104\x1b\\\x1b]110\x1b\\\x1b]111\x1b\\\x1b]112\x1b\\";
constexpr char kConsolePaletteReset[] = "\x1b]R";
// Every row back to single width and height (DECSWL).
constexpr char kSingleWidth[] = "\x1b#5";
// Bracketed paste, so that a paste is told from typing: on while the reader
// has the terminal, off whenever it gives it to anyone else.
constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";

// Alt keys as Esc and the key (xterm's metaSendsEscape) while the reader has
// the terminal: the user's own setting is saved once, when the reader first
// takes the terminal (after a program it would be the program's), and put
// back for every program and at the end.
constexpr char kAltAsEscSave[] = "\x1b[?1036s";
constexpr char kAltAsEscOn[] = "\x1b[?1036h";
constexpr char kAltAsEscOff[] = "\x1b[?1036r";
// The user's own settings of what a program may change and the reader
// leaves as it finds them, saved before the first program (the reader does
// not change them) and put back after every program and once the screen is
// left: switching to the alternate screen (1046: a
// program that forbids it would leave the reader drawing over the user's
// screen), the wheel as arrow keys (1007), the
// Meta and Alt keys' other forms (1034, 1035, 1037, 1039) and the function
// keys' forms (1050 to 1053, 1060, 1061).
#define PAGIRANT_USER_MODES "1007;1034;1035;1037;1039;1046;1050;1051;1052;1053;1060;1061"
constexpr char kUserModesSave[] = "\x1b[?" PAGIRANT_USER_MODES "s";
constexpr char kUserModesRestore[] = "\x1b[?" PAGIRANT_USER_MODES "r";
#undef PAGIRANT_USER_MODES
// What Backspace sends (DECBKM), which xterm does not save with the others:
// set back as the terminal said it was.
constexpr char kBackspaceSendsBs[] = "\x1b[?67h";
constexpr char kBackspaceSendsDel[] = "\x1b[?67l";
// A child's output scrolls rows 1 to 25, the screen a DOS program has, in a
// taller window too; at the end while a child has the terminal, none stays.
constexpr char kChildRegion[] = "\x1b[1;25r";
constexpr char kNoRegion[] = "\x1b[r";
constexpr char kCursorOff[] = "\x1b[?25l";

constexpr char kProcessTerminal[] = "/dev/tty";
constexpr int kChildRows = 25;

constexpr char kWakeResized = 'w';
constexpr char kWakeContinued = 'c';

// Every signal whose default action ends the process, but SIGKILL, which
// cannot be caught, SIGINT (a key), and SIGPIPE and SIGXFSZ (failed writes);
// the real-time signals too, from SIGRTMIN on.
constexpr std::array kFatalSignals = {
    SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS};

// Shared with the signal handlers, so plain and async-signal-safe to read.
termios saved{};
bool haveSaved = false;
enum Holding : int { kReleased, kTaken, kLent };
volatile std::sig_atomic_t holding = kReleased;
// Lent, the terminal is still in raw mode: the child has a terminal of the
// reader's own, whose bytes the reader relays.
volatile std::sig_atomic_t lentRaw = 0;
bool linuxConsole = false;
enum Backspace : int { kBackspaceUnknown, kBackspaceBs, kBackspaceDel };
volatile std::sig_atomic_t backspace = kBackspaceUnknown;
bool altSaved = false;
volatile std::sig_atomic_t userModesSaved = 0;
// ESC 7 at the cell the cursor was in when the screen was taken, written
// before the alternate screen is left; empty while that is not known.
std::array<char, 32> cursorToRestore{};
std::size_t cursorToRestoreSize = 0;
std::array<int, 2> wakePipe = {-1, -1};

// Only async-signal-safe calls from here to RestoreNow.
void WriteRaw(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

template <std::size_t N>
void WriteLiteral(const char (&text)[N]) {
  WriteRaw(text, N - 1);
}

// What sets Backspace back as the user had it; nothing while not known.
std::string_view BackspaceAsFound() {
  if (backspace == kBackspaceBs) return kBackspaceSendsBs;
  if (backspace == kBackspaceDel) return kBackspaceSendsDel;
  return {};
}

termios RawMode() {
  termios raw = saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No ISIG: Ctrl-C, Ctrl-Z and Ctrl-\ are keys for the program.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void SetRawMode() {
  if (!haveSaved) return;
  const termios raw = RawMode();
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

void SetSavedMode() {
  if (haveSaved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
}

void TakeNow() {
  SetRawMode();
  WriteLiteral(kEnterScreen);
  if (!altSaved) WriteLiteral(kAltAsEscSave);
  altSaved = true;
  WriteLiteral(kAltAsEscOn);
  WriteLiteral(kMouseOn);
  WriteLiteral(kPasteOn);
  holding = kTaken;
}

void RestoreNow() {
  const int was = holding;
  holding = kReleased;
  if (was == kTaken) {
    WriteLiteral(kPasteOff);
    WriteLiteral(kAltAsEscOff);
    WriteLiteral(kLeaveModes);
  } else if (was == kLent) {
    WriteLiteral(kNoRegion);
    if (!linuxConsole) WriteLiteral(kPlainKeyboard);
    WriteLiteral(kLeaveLentScreen);
  }
  if (was != kReleased) {
    WriteRaw(cursorToRestore.data(), cursorToRestoreSize);
    WriteLiteral(kLeaveAlternateScreen);
    if (userModesSaved) WriteLiteral(kUserModesRestore);
    const std::string_view asFound = BackspaceAsFound();
    WriteRaw(asFound.data(), asFound.size());
  }
  if (was == kTaken || (was == kLent && lentRaw)) SetSavedMode();
}

void Wake(char reason) {
  const int saveErrno = errno;
  [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &reason, 1);
  errno = saveErrno;
}

// Restores the terminal, then dies of the signal as if we had not caught it
// (the handler was reset to the default on entry).
void OnFatalSignal(int signal) {
  RestoreNow();
  ::raise(signal);
}

// While the terminal is given back, the other stop signals wait: from the
// background, the reader's own terminal calls go through instead of
// stopping it halfway.
void StopSignalsBlocked(sigset_t& set) {
  sigemptyset(&set);
  for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU})
    sigaddset(&set, stop);
}

void OnStop(int signal) {
  // Stopped with a child (Ctrl-Z reaches both), the terminal goes back
  // to the shell on its own screen; fg continues both, and the reader's
  // screen is drawn whole once it has the terminal again.
  const bool wasTaken = holding == kTaken;
  const bool wasLent = holding == kLent;
  const bool wasRaw = lentRaw != 0;
  if (wasTaken) RestoreNow();
  if (wasLent) {
    WriteLiteral(kNoRegion);
    WriteLiteral(kLeaveLentScreen);
    WriteRaw(cursorToRestore.data(), cursorToRestoreSize);
    WriteLiteral(kLeaveAlternateScreen);
    if (wasRaw) SetSavedMode();
  }
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);  // stops here until SIGCONT
  struct sigaction action {};
  action.sa_handler = OnStop;
  StopSignalsBlocked(action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  if (wasTaken) TakeNow();
  if (wasLent && wasRaw) {
    SetRawMode();  // the program's terminal is the reader's again, shown on its own screen
    WriteLiteral(kEnterScreen);
    WriteLiteral(kChildRegion);
    WriteLiteral("\x1b[?25h");
  }
  if (wasTaken || wasLent) Wake(kWakeContinued);
}

void OnResize(int) {
  Wake(kWakeResized);
}
// Ctrl-C reaches the program as a key; an outside SIGINT is ignored. A
// handler rather than SIG_IGN, so that child programs get the default back.
void OnInterrupt(int) {}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void OpenWakePipe() {
  if (::pipe2(wakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) std::abort();
}

}  // namespace

bool HasColours(std::string_view term, bool noColour) {
  if (noColour || term.empty()) return false;  // no TERM says nothing of colours
  constexpr std::array<std::string_view, 6> kMonoTerminals = {"dumb",  "vt52",  "vt100",
                                                              "vt102", "vt220", "vt320"};
  for (std::string_view mono : kMonoTerminals) {
    if (term == mono) return false;
  }
  return !term.ends_with("-m") && !term.ends_with("-mono");
}

bool Attach() {
  const bool input = ::isatty(STDIN_FILENO) == 1;
  const bool output = ::isatty(STDOUT_FILENO) == 1;
  if (input && output) return true;
  const int terminal = ::open(kProcessTerminal, O_RDWR | O_NOCTTY);
  if (terminal < 0) return false;
  if (!input) ::dup2(terminal, STDIN_FILENO);
  if (!output) ::dup2(terminal, STDOUT_FILENO);
  if (terminal > STDERR_FILENO) ::close(terminal);
  return true;
}

void Install() {
  haveSaved = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  OpenWakePipe();
  constexpr int kOnce = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  for (int signal : kFatalSignals)
    Handle(signal, OnFatalSignal, kOnce);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    Handle(signal, OnFatalSignal, kOnce);
  // Ctrl-Z, and a read or a change of modes from the background (a reader
  // put there by its shell): stopped, it gives the terminal back first.
  for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    struct sigaction action {};
    action.sa_handler = OnStop;
    StopSignalsBlocked(action.sa_mask);
    ::sigaction(stop, &action, nullptr);
  }
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGINT, OnInterrupt, SA_RESTART);
  std::atexit(RestoreNow);
}

void Take() {
  TakeNow();
}
void Release() {
  RestoreNow();
}

void Lend(int row, int column) {
  if (holding != kTaken) return;
  if (!userModesSaved) WriteLiteral(kUserModesSave);
  userModesSaved = 1;
  WriteLiteral(kPasteOff);
  WriteLiteral(kLeaveModes);
  WriteLiteral(kAltAsEscOff);
  WriteLiteral(kChildRegion);
  Write("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
  lentRaw = 1;
  holding = kLent;
}

const termios* LentLineMode() {
  return holding == kLent && haveSaved ? &saved : nullptr;
}

void GiveLineMode() {
  if (holding != kLent) return;
  SetSavedMode();
  lentRaw = 0;
}

void SetLinuxConsole(bool on) {
  linuxConsole = on;
}

void KeepBackspaceMode(std::optional<bool> sendsBs) {
  backspace = !sendsBs ? kBackspaceUnknown : (*sendsBs ? kBackspaceBs : kBackspaceDel);
}

std::string ResetsAfterChild(bool console, int rows) {
  std::string out = kEndStrings;
  out += kUtf8On;
  if (!console) out += kSoftReset;
  out += kModesReset;
  out += console ? kConsolePaletteReset : kColoursReset;
  if (!console) out += kPlainKeyboard;
  if (!console) out += kUserModesRestore;
  out += BackspaceAsFound();
  for (int row = 1; row <= rows; ++row)
    out += "\x1b[" + std::to_string(row) + "H" + kSingleWidth;
  return out;
}

void AnswerMode() {
  if (holding == kLent) SetRawMode();
}

void TakeBack(int row, int column) {
  if (holding != kLent) return;
  SetRawMode();
  lentRaw = 0;
  const std::optional<Size> size = CurrentSize();
  Write(ResetsAfterChild(linuxConsole, size ? size->rows : kChildRows));
  WriteLiteral(kTakeBackScreen);
  Write("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
  WriteLiteral(kCursorOff);
  WriteLiteral(kAltAsEscOn);
  WriteLiteral(kMouseOn);
  WriteLiteral(kPasteOn);
  holding = kTaken;
}

void KeepCursorToRestore(int row, int column) {
  cursorToRestoreSize = 0;  // a signal meanwhile writes none of it
  const int n = std::snprintf(cursorToRestore.data(), cursorToRestore.size(),
                              "\x1b[%d;%dH\x1b"
                              "7",
                              row + 1, column + 1);
  cursorToRestoreSize = n > 0 && static_cast<std::size_t>(n) < cursorToRestore.size()
                            ? static_cast<std::size_t>(n)
                            : 0;
}

std::optional<Size> CurrentSize() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 && ::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) {
    return std::nullopt;
  }
  if (ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  return Size{ws.ws_col, ws.ws_row};
}

int WakeDescriptor() {
  return wakePipe[0];
}

unsigned TakeWakeReasons() {
  unsigned reasons = 0;
  std::array<char, 64> buffer{};
  ssize_t n = 0;
  while ((n = ::read(wakePipe[0], buffer.data(), buffer.size())) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      reasons |= c == kWakeResized ? kResized : c == kWakeContinued ? kContinued : 0u;
    }
  }
  return reasons;
}

void Write(std::string_view bytes) {
  WriteRaw(bytes.data(), bytes.size());
}

}  // namespace platform::term::tty
