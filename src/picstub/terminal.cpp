#include "picstub/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "picstub/device_attributes.h"
#include "picstub/half_blocks.h"
#include "picstub/sixel_view.h"

namespace picstub {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;
constexpr std::string_view kEnterScreen = "\x1B[?1049h\x1B[?25l\x1B[2J\x1B[H";
constexpr std::string_view kQueryAttributes = "\x1B[c";
constexpr std::string_view kMouseOn = "\x1B[?1000h\x1B[?1006h";  // buttons, SGR coordinates
constexpr std::string_view kRestore = "\x1B[?1006l\x1B[?1000l\x1B[0m\x1B[?25h\x1B[?1049l";
constexpr int kAnswerWaitMs = 500;
constexpr std::size_t kLongestAnswer = 256;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr CellArea kDefaultArea = {80, 25};

// The mode to restore; the signal handler reads it too.
termios savedMode;
volatile sig_atomic_t terminalTaken = 0;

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

void EndOnSignal(int) {
  RestoreTerminal();
  _exit(0);
}

void HandleEndingSignals() {
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals)
    sigaction(signal, &action, nullptr);
}

bool TakeTerminal() {
  if (tcgetattr(kIn, &savedMode) != 0) return false;
  HandleEndingSignals();
  termios raw = savedMode;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminalTaken = 1;
  if (tcsetattr(kIn, TCSANOW, &raw) != 0) {
    terminalTaken = 0;
    return false;
  }
  WriteAll(kEnterScreen);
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

// The largest whole scale that fits the window's pixels; 1 when they are not known.
int SixelScale(const winsize& size) {
  const int across = size.ws_xpixel / kScreenWidth;
  const int down = size.ws_ypixel / kScreenHeight;
  const int scale = across < down ? across : down;
  return scale > 1 ? scale : 1;
}

std::string CursorTo(int row, int column) {
  return "\x1B[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

// Centres the sixel picture in whole cells when the cell size is known.
std::string SixelPlace(const winsize& size, int scale) {
  if (size.ws_xpixel == 0 || size.ws_ypixel == 0) return CursorTo(0, 0);
  const int cellWidth = size.ws_xpixel / size.ws_col;
  const int cellHeight = size.ws_ypixel / size.ws_row;
  const int left = (size.ws_xpixel - kScreenWidth * scale) / 2 / cellWidth;
  const int top = (size.ws_ypixel - kScreenHeight * scale) / 2 / cellHeight;
  return CursorTo(top > 0 ? top : 0, left > 0 ? left : 0);
}

void Draw(const Screen& screen, bool sixel) {
  const winsize size = TerminalSize();
  if (sixel) {
    const int scale = SixelScale(size);
    const std::string text = SixelText(screen, scale);
    if (!text.empty()) {
      WriteAll(SixelPlace(size, scale) + text);
      return;
    }
  }
  WriteAll(HalfBlockText(VisibleRgb(screen), {size.ws_col, size.ws_row}));
}

void WaitForKeyOrButton() {
  // Keys pressed before the picture was drawn do not end the wait.
  tcflush(kIn, TCIFLUSH);
  WriteAll(kMouseOn);
  char byte = 0;
  ReadByte(byte);
}

}  // namespace

void ShowAndWait(const Screen& screen) {
  char byte = 0;
  if (!isatty(kIn) || !isatty(kOut) || !TakeTerminal()) {
    ReadByte(byte);
    return;
  }
  Draw(screen, SupportsSixel(ParseDeviceAttributes(QueryAttributes())));
  WaitForKeyOrButton();
  RestoreTerminal();
}

}  // namespace picstub
