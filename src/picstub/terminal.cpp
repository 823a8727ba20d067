// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "picstub/device_attributes.h"
#include "picstub/half_blocks.h"
#include "picstub/sixel_view.h"

namespace picstub {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;
constexpr char kProcessTerminal[] = "/dev/tty";
constexpr std::string_view kEnterScreen = "\x1B[?1049h\x1B[?25l";
constexpr std::string_view kQueryAttributes = "\x1B[c";
constexpr std::string_view kMouseOn = "\x1B[?1000h\x1B[?1006h";  // buttons, SGR coordinates
constexpr std::string_view kRestore = "\x1B[?1006l\x1B[?1000l\x1B[0m\x1B[?25h\x1B[?1049l";
// The PC's black, whatever the terminal's own background or palette.
constexpr std::string_view kBlack = "\x1B[48;2;0;0;0m";
constexpr std::string_view kResetColours = "\x1B[0m";
constexpr int kAnswerWaitMs = 500;
constexpr std::size_t kLongestAnswer = 256;
constexpr CellArea kDefaultArea = {80, 25};
constexpr long kLargestSize = 10000;  // columns or rows, beyond any window
// Signals that end the wait as a key does (exit code 0).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Every other signal whose default action ends the process: the terminal is given
// back, then the signal ends it.
constexpr std::array kFatalSignals = {SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1,
                                      SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU,
                                      SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Shared with the signal handlers.
termios savedMode;
termios rawMode;
volatile sig_atomic_t terminalTaken = 0;
std::array<int, 2> wakePipe = {-1, -1};  // written when the stub is continued

void WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(kOut, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Safe in a signal handler: only write and tcsetattr.
void RestoreTerminal() {
  if (!terminalTaken) return;
  terminalTaken = 0;
  WriteAll(kRestore);
  // Flushing drops the rest of the key or mouse report that ended the wait.
  tcsetattr(kIn, TCSAFLUSH, &savedMode);
}

// Raw mode and the alternate screen; also safe in a signal handler.
void TakeTerminal() {
  tcsetattr(kIn, TCSANOW, &rawMode);
  terminalTaken = 1;
  WriteAll(kEnterScreen);
}

void EndOnSignal(int) {
  RestoreTerminal();
  _exit(0);
}

// The handler was reset to the default on entry, so raising ends the process.
void DieOnSignal(int signal) {
  RestoreTerminal();
  raise(signal);
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The shell gets its screen and line mode back while the stub is stopped.
void OnStop(int signal) {
  const int saveErrno = errno;
  RestoreTerminal();
  Handle(signal, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(signal);  // stops here until SIGCONT
  Handle(signal, OnStop, 0);
  errno = saveErrno;
}

void OnContinue(int) {
  const int saveErrno = errno;
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], "c", 1);
  errno = saveErrno;
}

void HandleSignals() {
  for (int signal : kEndingSignals)
    Handle(signal, EndOnSignal, 0);
  for (int signal : kFatalSignals)
    Handle(signal, DieOnSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  Handle(SIGTSTP, OnStop, 0);
  Handle(SIGCONT, OnContinue, SA_RESTART);
}

// Standard input and output become the process's terminal when either is redirected.
bool AttachTerminal() {
  const bool input = isatty(kIn) == 1;
  const bool output = isatty(kOut) == 1;
  if (input && output) return true;
  const int terminal = open(kProcessTerminal, O_RDWR | O_NOCTTY);
  if (terminal < 0) return false;
  if (!input) dup2(terminal, kIn);
  if (!output) dup2(terminal, kOut);
  if (terminal > STDERR_FILENO) close(terminal);
  return true;
}

bool PrepareTerminal() {
  if (!AttachTerminal() || tcgetattr(kIn, &savedMode) != 0) return false;
  if (pipe2(wakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) return false;
  rawMode = savedMode;
  cfmakeraw(&rawMode);
  rawMode.c_cc[VMIN] = 1;
  rawMode.c_cc[VTIME] = 0;
  HandleSignals();
  TakeTerminal();
  return true;
}

bool ReadByte(char& byte) {
  for (;;) {
    const ssize_t got = read(kIn, &byte, 1);
    if (got == 1) return true;
    if (got == 0 || errno != EINTR) return false;
  }
}

bool ByteWithin(int milliseconds) {
  pollfd input{kIn, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&input, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A terminal that does not answer in time gets half-block characters.
std::string QueryAttributes() {
  WriteAll(kQueryAttributes);
  std::string answer;
  char byte = 0;
  while (!AnswerComplete(answer) && answer.size() < kLongestAnswer) {
    if (!ByteWithin(kAnswerWaitMs) || !ReadByte(byte)) break;
    answer += byte;
  }
  return answer;
}

winsize TerminalSize() {
  winsize size{};
  if (ioctl(kOut, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = static_cast<unsigned short>(kDefaultArea.columns);
    size.ws_row = static_cast<unsigned short>(kDefaultArea.rows);
    size.ws_xpixel = size.ws_ypixel = 0;
  }
  return size;
}

// A screen size from the environment (COLUMNS, LINES); nothing when unset or
// not a positive number.
std::optional<int> SizeVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  if (*end != '\0' || n <= 0 || n > kLargestSize) return std::nullopt;
  return static_cast<int>(n);
}

struct View {
  CellArea area;
  PixelSize pixels;  // of the area; 0 x 0 when the terminal does not say
};

// The cells the picture may take, from the top left: the window, or the
// screen COLUMNS and LINES give the program when that is smaller (a reader
// gives its programs its 80 x 25 screen, in a larger window too).
View ScreenView() {
  const winsize size = TerminalSize();
  const CellArea window = {size.ws_col, size.ws_row};
  const CellArea area = {std::min(window.columns, SizeVariable("COLUMNS").value_or(window.columns)),
                         std::min(window.rows, SizeVariable("LINES").value_or(window.rows))};
  const PixelSize pixels = {size.ws_xpixel * area.columns / window.columns,
                            size.ws_ypixel * area.rows / window.rows};
  return {area, pixels};
}

std::string CursorTo(int row, int column) {
  return "\x1B[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

// Every cell blank on black: the picture stands on black, as on the PC's screen.
std::string BlackScreen(CellArea area) {
  std::string text(kBlack);
  for (int row = 0; row < area.rows; ++row)
    text += CursorTo(row, 0) + std::string(static_cast<std::size_t>(area.columns), ' ');
  return text + std::string(kResetColours);
}

// The terminal output that shows the screen: sixel graphics or half-block characters.
std::string Drawing(const Screen& screen, bool sixel) {
  const View view = ScreenView();
  const CellArea area = view.area;
  const std::string black = BlackScreen(area);
  if (sixel) {
    const SixelPlacement place = PlaceSixel(area, view.pixels);
    const std::string text = SixelText(screen, place.scale);
    if (!text.empty()) return black + CursorTo(place.row, place.column) + text;
  }
  return black + HalfBlockText(VisibleRgb(screen), area);
}

// Keys pressed before the picture was drawn do not end the wait.
void AwaitInputFromNow() {
  tcflush(kIn, TCIFLUSH);
  WriteAll(kMouseOn);
}

// Waits for a key or a mouse button; after a stop, the picture is shown again.
void WaitForKeyOrButton(const std::string& drawing) {
  AwaitInputFromNow();
  for (;;) {
    std::array<pollfd, 2> ready = {{{kIn, POLLIN, 0}, {wakePipe[0], POLLIN, 0}}};
    if (poll(ready.data(), ready.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready[1].revents != 0) {
      std::array<char, 16> wakes{};
      while (read(wakePipe[0], wakes.data(), wakes.size()) > 0) {
      }
      TakeTerminal();
      WriteAll(drawing);
      AwaitInputFromNow();
      continue;
    }
    char byte = 0;
    ReadByte(byte);  // the end of input ends the wait too
    return;
  }
}

}  // namespace

bool ShowAndWait(const Screen& screen) {
  if (!PrepareTerminal()) return false;
  const std::string drawing =
      Drawing(screen, SupportsSixel(ParseDeviceAttributes(QueryAttributes())));
  WriteAll(drawing);
  WaitForKeyOrButton(drawing);
  RestoreTerminal();
  return true;
}

}  // namespace picstub
