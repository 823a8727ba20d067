// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "vterm_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace e2e {

// ---- Key and mouse encodings -----------------------------------------------

namespace {

constexpr char kEsc = '\x1b';

// How a key is sent: a final byte after CSI (or SS3), a number before "~",
// or fixed bytes that take no modifier parameter.
struct KeyCode {
  KeyName key;
  char final;         // CSI/SS3 final byte, 0 for "~" keys and plain keys
  int number;         // CSI n~, 0 otherwise
  bool ss3;           // without modifiers, xterm sends SS3 instead of CSI
  const char* plain;  // keys sent as fixed bytes
};

// Row i must describe the KeyName of value i, since Lookup indexes without searching. A new name
// needs its row at the same position and a larger array size.
constexpr std::array<KeyCode, 26> kKeyCodes{{
    {KeyName::kF1, 'P', 0, true, nullptr},     {KeyName::kF2, 'Q', 0, true, nullptr},
    {KeyName::kF3, 'R', 0, true, nullptr},     {KeyName::kF4, 'S', 0, true, nullptr},
    {KeyName::kF5, 0, 15, false, nullptr},     {KeyName::kF6, 0, 17, false, nullptr},
    {KeyName::kF7, 0, 18, false, nullptr},     {KeyName::kF8, 0, 19, false, nullptr},
    {KeyName::kF9, 0, 20, false, nullptr},     {KeyName::kF10, 0, 21, false, nullptr},
    {KeyName::kF11, 0, 23, false, nullptr},    {KeyName::kF12, 0, 24, false, nullptr},
    {KeyName::kUp, 'A', 0, false, nullptr},    {KeyName::kDown, 'B', 0, false, nullptr},
    {KeyName::kRight, 'C', 0, false, nullptr}, {KeyName::kLeft, 'D', 0, false, nullptr},
    {KeyName::kHome, 'H', 0, false, nullptr},  {KeyName::kEnd, 'F', 0, false, nullptr},
    {KeyName::kPgUp, 0, 5, false, nullptr},    {KeyName::kPgDn, 0, 6, false, nullptr},
    {KeyName::kIns, 0, 2, false, nullptr},     {KeyName::kDel, 0, 3, false, nullptr},
    {KeyName::kEnter, 0, 0, false, "\r"},      {KeyName::kEsc, 0, 0, false, "\x1b"},
    {KeyName::kTab, 0, 0, false, "\t"},        {KeyName::kBackspace, 0, 0, false, "\x7f"},
}};

// Runs at compile time. A row left out shifts the rows after it, and a missing last row is
// zero-filled and so reads as the first key; either way the comparison fails and the build stops.
constexpr bool TableFollowsEnum() {
  for (std::size_t i = 0; i < kKeyCodes.size(); ++i)
    if (static_cast<std::size_t>(kKeyCodes[i].key) != i) return false;
  return true;
}
static_assert(TableFollowsEnum(), "Lookup indexes the table by KeyName");

// The VT220 forms where they differ from xterm's.
KeyCode VtForm(KeyCode code) {
  if (code.key == KeyName::kHome) return {code.key, 0, 1, false, nullptr};
  if (code.key == KeyName::kEnd) return {code.key, 0, 4, false, nullptr};
  // The arrows are the keys with finals A to D. The flag counts only without modifiers: Up becomes
  // ESC O A, but Ctrl-Up stays ESC [1;5A, because CsiKey tests the modifiers first.
  if (code.final >= 'A' && code.final <= 'D') code.ss3 = true;
  return code;
}

// Counts letters from F1, so F3 gives 'A' + 2 = 'C' and the bytes ESC [ [ C. Key calls it for F1
// to F5 alone, and it relies on those names being consecutive in KeyName.
std::string LinuxConsoleFunctionKey(KeyName key) {
  return std::string{kEsc, '[', '['} +
         static_cast<char>('A' + static_cast<int>(key) - static_cast<int>(KeyName::kF1));
}

const KeyCode& Lookup(KeyName key) {
  return kKeyCodes[static_cast<std::size_t>(key)];
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
int ModifierParameter(unsigned modifiers) {
  // The mask drops any bit beyond the three modifiers. Ctrl with Shift is 4 + 1, so the parameter
  // is 6.
  return 1 + static_cast<int>(modifiers & 7u);
}

// Needs a code whose plain bytes are set; Key checks that. Apart from Shift-Tab, Shift and Ctrl
// change nothing here, and Alt puts an ESC in front.
std::string PlainKey(const KeyCode& code, unsigned modifiers) {
  // Tested before Alt, so Alt-Shift-Tab gives the same bytes as Shift-Tab.
  if (code.key == KeyName::kTab && (modifiers & kShift)) return "\x1b[Z";
  std::string bytes = code.plain;
  return (modifiers & kAlt) ? kEsc + bytes : bytes;
}

// Numbered keys end in "~" and the others in their final byte. With Ctrl (parameter 5), PgUp is
// ESC [5;5~ and Right is ESC [1;5C; the 1 is a filler that keeps the modifier in second place.
std::string CsiKey(const KeyCode& code, unsigned modifiers) {
  const std::string mod = modifiers ? ";" + std::to_string(ModifierParameter(modifiers)) : "";
  if (code.number) return "\x1b[" + std::to_string(code.number) + mod + "~";
  if (modifiers) return "\x1b[1" + mod + code.final;
  return std::string{kEsc, code.ss3 ? 'O' : '[', code.final};
}

}  // namespace

std::string Key(KeyName key, unsigned modifiers, KeyForm form) {
  // The comparison works because F1 to F5 come first in KeyName. With a modifier, the console form
  // falls through to the VtForm encoding below.
  const bool consoleF = form == KeyForm::kLinuxConsole && key <= KeyName::kF5 && !modifiers;
  if (consoleF) return LinuxConsoleFunctionKey(key);
  KeyCode code = Lookup(key);
  if (form != KeyForm::kXterm) code = VtForm(code);
  return code.plain ? PlainKey(code, modifiers) : CsiKey(code, modifiers);
}

std::string Text(std::string_view utf8) {
  return std::string(utf8);
}

std::string Alt(std::string_view utf8) {
  return kEsc + std::string(utf8);
}

std::string Ctrl(char letter) {
  // Keeping the low five bits maps both cases of a letter to one code: 'c' is 0x63 and 'C' is
  // 0x43, and both give 0x03.
  return std::string(1, static_cast<char>(letter & 0x1F));
}

// The button number and the flag bits add up without overlapping: a left drag with Ctrl is 0 + 16
// + 32 = 48, and motion with no button is 3 + 32 = 35. A release keeps its button number, so only
// the final "m" tells it from a press.
std::string Mouse(MouseButton button, MouseAction action, int column, int row, unsigned modifiers) {
  constexpr int kShiftBit = 4, kMetaBit = 8, kCtrlBit = 16, kMotionBit = 32;
  int code = static_cast<int>(button);
  if (modifiers & kShift) code += kShiftBit;
  if (modifiers & kAlt) code += kMetaBit;
  if (modifiers & kCtrl) code += kCtrlBit;
  if (action == MouseAction::kMove) code += kMotionBit;
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + (action == MouseAction::kRelease ? "m" : "M");
}

std::string Click(int column, int row, MouseButton button) {
  return Mouse(button, MouseAction::kPress, column, row) +
         Mouse(button, MouseAction::kRelease, column, row);
}

// ---- The emulator's callbacks ----------------------------------------------

struct EmulatorCallbacks {
  // libvterm calls this from inside vterm_input_write, so a reply goes out while Feed is still
  // handling the query. It is written to the master side, where the program reads it as typed
  // input. The "!" before write uses the result, which a cast to void alone does not do for GCC's
  // unused-result warning.
  static void WriteReply(const char* bytes, std::size_t length, void* user) {
    auto* session = static_cast<VtermSession*>(user);
    if (session->answers_ && session->master_ >= 0 && !session->outputClosed_)
      (void)!write(session->master_, bytes, length);
  }

  // VTermValue is a union, so each property must read its own member: boolean for the two flags,
  // number for the mouse mode. Returning 1 tells libvterm that the property was handled.
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<VtermSession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) session->altScreen_ = value->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) session->mouseMode_ = value->number;
    return 1;
  }

  static const VTermScreenCallbacks& Table() {
    // libvterm keeps the pointer it is given, so the table must outlive the sessions, hence the
    // static. The callbacks left null are simply not called.
    static const VTermScreenCallbacks table = [] {
      VTermScreenCallbacks callbacks{};
      callbacks.settermprop = &SetTermProp;
      return callbacks;
    }();
    return table;
  }
};

// ---- The session -----------------------------------------------------------

namespace {

// Writes one code point as one to four bytes: U+00E9 becomes C3 A9, and U+2502 becomes E2 94 82.
// It does not check that the value is a valid code point.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int ColourIndex(const VTermColor& colour, bool isForeground) {
  // The default flag is tested first because libvterm keeps it beside the indexed or RGB type; a
  // default colour would otherwise be reported as one of those.
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return kRgbColour;
}

std::uint32_t Rgb(const VTermColor& colour) {
  if (!VTERM_COLOR_IS_RGB(&colour)) return 0;
  // Red 0x12, green 0x34 and blue 0x56 give 0x123456. The default flag is not looked at here, so
  // use the index from ColourIndex to tell whether the value matters.
  return static_cast<std::uint32_t>(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

// Runs in the forked child and must not return, or the child would go on as a second copy of the
// test process.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const SessionOptions& options) {
  setenv("TERM", options.term.c_str(), 1);
  // The emulator shows UTF-8, and the program's locale says so.
  setenv("LANG", "C.UTF-8", 1);
  // LC_ALL and LC_CTYPE take precedence over LANG, so inherited values would hide the one just
  // set.
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  // Names are removed before pairs are added, so a name present in both lists ends up set.
  for (const std::string& name : options.unset)
    unsetenv(name.c_str());
  // putenv keeps the pointer instead of copying the text. The strings belong to options, which
  // stays alive until exec replaces the process.
  for (const std::string& pair : options.environment)
    putenv(const_cast<char*>(pair.c_str()));
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when exec failed. _exit skips the atexit handlers and stream flushes inherited
  // from the test process; WaitExit then gives 127, the shell's code for a command not found.
  _exit(127);
}

}  // namespace

VtermSession::VtermSession(std::vector<std::string> argv, SessionOptions options) {
  // Checked before anything is allocated or forked, since ExecChild takes the program's name from
  // the first argument.
  if (argv.empty()) throw std::invalid_argument("no program to run");
  answers_ = options.answers;
  SetUpEmulator(options.rows, options.columns);
  Start(argv, options);
}

VtermSession::~VtermSession() {
  // The program is stopped first because Stop still reads from master_ and feeds vt_; both have to
  // exist until it returns. vterm_free also releases the state and the screen, which belong to
  // vt_.
  Stop();
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

void VtermSession::SetUpEmulator(int rows, int columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &EmulatorCallbacks::WriteReply, this);
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &EmulatorCallbacks::Table(), this);
  // Without this, libvterm's screen layer has no second buffer and turns the alternate screen
  // down, so altScreen_ would stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

void VtermSession::Start(const std::vector<std::string>& argv, const SessionOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The size is given at creation, so the program's first query already sees it. The child returns
  // from forkpty with the slave side as its standard input, output and error, and as its
  // controlling terminal.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) ExecChild(argv, options);
}

void VtermSession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program is gone
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The emulator and the kernel each hold a size, and they must agree, or the program would lay out
// its screen for a width the emulator does not have.
void VtermSession::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  vterm_set_size(vt_, rows, columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

// False means silence or the end of the output; callers that need to know which look at
// outputClosed_. One call reads at most 4096 bytes, so a large redraw can take several.
bool VtermSession::ReadOnce(std::chrono::milliseconds timeout) {
  if (outputClosed_) return false;
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  std::array<char, 4096> buffer;
  const ssize_t n = read(master_, buffer.data(), buffer.size());
  // An interrupted read is not silence: returning true makes the caller try again.
  if (n < 0 && errno == EINTR) return true;
  // EIO: the last slave descriptor closed, so the program has ended.
  if (n <= 0) {
    outputClosed_ = true;
    return false;
  }
  Feed(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

// The raw bytes are kept as well as interpreted, because a test may look for an escape sequence
// that leaves no trace in the cells.
void VtermSession::Feed(const char* bytes, std::size_t length) {
  output_.append(bytes, length);
  vterm_input_write(vt_, bytes, length);
  vterm_screen_flush_damage(screen_);
}

bool VtermSession::WaitStable(std::chrono::milliseconds quiet) {
  const auto end = Clock::now() + kBound;
  while (Clock::now() < end) {
    // Each read that brings output starts a new quiet period. Closed output counts as stable too,
    // so true does not mean the program is still running.
    if (!ReadOnce(quiet)) return true;
  }
  return false;
}

bool VtermSession::WaitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds bound) {
  constexpr std::chrono::milliseconds kSlice{50};
  const auto end = Clock::now() + bound;
  // The condition is checked before any reading, so one that already holds returns at once. The 50
  // ms slices have it checked again even when no output comes, which lets it depend on something
  // else, such as a file.
  while (!condition()) {
    if (Clock::now() >= end) return false;
    if (!ReadOnce(kSlice) && outputClosed_) return condition();
  }
  return true;
}

bool VtermSession::WaitForRow(int row, std::string_view part) {
  return WaitUntil([&] { return Row(row).find(part) != std::string::npos; });
}

bool VtermSession::WaitForText(std::string_view part) {
  return WaitUntil([&] {
    for (const std::string& line : Screen())
      if (line.find(part) != std::string::npos) return true;
    return false;
  });
}

std::optional<int> VtermSession::WaitExit(std::chrono::milliseconds bound) {
  constexpr std::chrono::milliseconds kSlice{50};
  const auto end = Clock::now() + bound;
  // Output is drained before the exit is awaited: a program blocked on a full terminal buffer
  // could not end. Both loops share one deadline, so time spent here is taken from the second.
  while (!outputClosed_ && Clock::now() < end)
    ReadOnce(kSlice);
  while (!exitCode_ && Clock::now() < end) {
    Reap(false);
    if (!exitCode_) usleep(10'000);
  }
  return exitCode_;
}

void VtermSession::Reap(bool block) {
  // Once reaped, the process id may be given to another process, so it must not be waited for
  // again.
  if (exitCode_ || pid_ <= 0) return;
  int status = 0;
  if (waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return;
  // A program that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Asks with SIGTERM, allows up to kBound, then forces the end with SIGKILL. The last Reap can
// block because the process has by then either been reaped or been sent a signal it cannot ignore.
void VtermSession::Stop() {
  Reap(false);
  if (exitCode_ || pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto end = Clock::now() + kBound;
  while (!exitCode_ && Clock::now() < end) {
    ReadOnce(std::chrono::milliseconds{10});  // keeps a program that writes on its way out going
    Reap(false);
  }
  if (!exitCode_) kill(pid_, SIGKILL);
  Reap(true);
}

Cell VtermSession::CellAt(int row, int column) const {
  VTermScreenCell cell{};
  // Positions are 1-based here and 0-based in libvterm, so row 1, column 1 is its cell 0, 0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  Cell out;
  if (cell.chars[0] == 0) {
    out.text = " ";
  } else {
    // A cell holds a base character and any combining marks after it, so its text can be several
    // code points.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
      AppendUtf8(out.text, cell.chars[i]);
  }
  out.foreground = ColourIndex(cell.fg, true);
  out.background = ColourIndex(cell.bg, false);
  out.foregroundRgb = Rgb(cell.fg);
  out.backgroundRgb = Rgb(cell.bg);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.reverse = cell.attrs.reverse;
  return out;
}

// The result is UTF-8, so a byte offset in it is not a column: a box-drawing character takes three
// bytes for one cell, and a wide glyph fills two cells but appears once.
std::string VtermSession::Row(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // libvterm marks that half with -1. It has to be skipped before CellAt, which would encode the
    // marker as if it were a character.
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
    text += CellAt(row, column).text;
  }
  return text;
}

std::vector<std::string> VtermSession::Screen() const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  std::vector<std::string> screen;
  for (int row = 1; row <= rows; ++row)
    screen.push_back(Row(row));
  return screen;
}

std::string VtermSession::ScreenDump() const {
  std::string dump;
  int row = 1;
  for (const std::string& line : Screen()) {
    // Numbers below 10 get a leading space, so the rows line up under each other.
    dump += (row < 10 ? " " : "") + std::to_string(row) + "|" + line + "|\n";
    ++row;
  }
  return dump;
}

CursorPosition VtermSession::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.row + 1, pos.col + 1};
}

bool VtermSession::CanonicalAndEcho() const {
  termios modes{};
  // On Linux, the master side reports the settings that the program made on its own side. A failed
  // call also gives false, so false alone does not prove raw mode.
  if (tcgetattr(master_, &modes) != 0) return false;
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
}

}  // namespace e2e
