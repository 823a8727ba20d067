// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// End-to-end harness: a built program runs in a pseudo-terminal whose output
// feeds a libvterm emulator; tests send the bytes a terminal would send for
// keys and mouse reports, and read the emulator's cells back.
//
// Rows and columns are 1-based, as on the product's screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

// ---- What a terminal sends -------------------------------------------------

enum class KeyName : std::uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kEnter,
  kEsc,
  kTab,
  kBackspace,
};

// Modifier bits, combined with |.
enum Modifier : unsigned {
  kNoModifier = 0,
  kShift = 1,
  kAlt = 2,
  kCtrl = 4,
};

// Which terminal's encoding: xterm's; the VT220 forms tmux and screen send
// (CSI 1~ and CSI 4~ for Home and End, SS3 cursor keys); or the Linux
// console's (CSI [A to CSI [E for F1 to F5).
enum class KeyForm : std::uint8_t { kXterm, kVt, kLinuxConsole };

// The bytes for a named key with modifiers: F1 is ESC O P, Shift-F1 ESC [1;2P,
// Ctrl-PgUp ESC [5;5~, Alt with a plain key an ESC prefix.
std::string Key(KeyName key, unsigned modifiers = kNoModifier, KeyForm form = KeyForm::kXterm);
// Typed text, UTF-8 as a terminal in a UTF-8 locale sends it.
std::string Text(std::string_view utf8);
// Alt with typed text: the ESC prefix of metaSendsEscape.
std::string Alt(std::string_view utf8);
// Ctrl with a letter: its control code.
std::string Ctrl(char letter);

enum class MouseButton : std::uint8_t {
  kLeft = 0,
  kMiddle = 1,
  kRight = 2,
  kNone = 3,
  kWheelUp = 64,  // the wheel reports a press alone
  kWheelDown = 65,
};
enum class MouseAction : std::uint8_t { kPress, kRelease, kMove };

// An SGR (1006) mouse report at a 1-based cell: ESC [<b;x;yM, or m on release.
std::string Mouse(MouseButton button, MouseAction action, int column, int row,
                  unsigned modifiers = kNoModifier);
// A quick click: the press and its release, as a terminal sends them in one
// write.
std::string Click(int column, int row, MouseButton button = MouseButton::kLeft);

// ---- The session -----------------------------------------------------------

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  // NAME=value pairs set in the program's environment (after TERM and LANG=C.UTF-8).
  std::vector<std::string> environment;
  // Names removed from the program's environment.
  std::vector<std::string> unset;
  // The emulator answers the program's queries as libvterm does (device
  // attributes, the cursor's position, status strings: a 24-bit colour kept;
  // no version, mode 1036 unknown); false: a terminal that answers nothing.
  bool answers = true;
};

inline constexpr int kDefaultColour = -1;
inline constexpr int kRgbColour = -2;

struct Cell {
  std::string text;                 // UTF-8; a blank for an empty cell
  int foreground = kDefaultColour;  // palette index, or one of the constants above
  int background = kDefaultColour;
  std::uint32_t foregroundRgb = 0;  // 0xRRGGBB of a kRgbColour
  std::uint32_t backgroundRgb = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

struct CursorPosition {
  int row = 1;
  int column = 1;
  bool operator==(const CursorPosition&) const = default;
};

class VtermSession {
 public:
  using Clock = std::chrono::steady_clock;
  // Only a hung program runs into this; it is no measure of speed.
  static constexpr std::chrono::milliseconds kBound{5000};
  static constexpr std::chrono::milliseconds kQuiet{200};

  explicit VtermSession(std::vector<std::string> argv, SessionOptions options = {});
  ~VtermSession();
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Writes bytes to the program as typed input.
  void Send(std::string_view bytes);
  // Changes the terminal's size; the program gets SIGWINCH.
  void Resize(int rows, int columns);

  // Reads output until the program has written nothing for `quiet`; false
  // when it kept writing past the bound.
  bool WaitStable(std::chrono::milliseconds quiet = kQuiet);
  // Reads output until the condition holds; false at the bound, or when the
  // program has ended without it.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kBound);
  bool WaitForRow(int row, std::string_view part);
  bool WaitForText(std::string_view part);
  // Reads output until the program ends; its exit code (128 + signal when a
  // signal ended it), or nothing at the bound.
  std::optional<int> WaitExit(std::chrono::milliseconds bound = kBound);

  // The screen as the emulator shows it.
  std::string Row(int row) const;
  std::vector<std::string> Screen() const;
  std::string ScreenDump() const;  // numbered rows, for failure messages
  Cell CellAt(int row, int column) const;
  int Foreground(int row, int column) const { return CellAt(row, column).foreground; }
  int Background(int row, int column) const { return CellAt(row, column).background; }
  CursorPosition Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  // 0 none, 1 clicks, 2 drags, 3 all motion (libvterm's VTERM_PROP_MOUSE_*).
  int MouseMode() const { return mouseMode_; }
  // The terminal line discipline's mode as the program left it.
  bool CanonicalAndEcho() const;
  // Every byte the program wrote.
  const std::string& Output() const { return output_; }
  bool Ended() const { return exitCode_.has_value(); }
  pid_t Pid() const { return pid_; }

 private:
  void Start(const std::vector<std::string>& argv, const SessionOptions& options);
  void SetUpEmulator(int rows, int columns);
  // Waits up to timeout for output and feeds what came; false on a timeout.
  bool ReadOnce(std::chrono::milliseconds timeout);
  void Feed(const char* bytes, std::size_t length);
  void Reap(bool block);
  void Stop();
  // libvterm's callbacks: replies to the program's queries, and the modes it
  // sets.
  friend struct EmulatorCallbacks;

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool outputClosed_ = false;
  std::optional<int> exitCode_;
  std::string output_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int mouseMode_ = 0;
  bool answers_ = true;
};

}  // namespace e2e
