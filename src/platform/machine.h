// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The emulated PC: one plain struct per device, and the host seam behind them.
//
// Everything above this layer reaches the machine through the typed service
// functions of bios_*.h, mouse_driver.h, dos.h and timer.h; only hosts touch
// these structs directly.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mouse_driver.h"

namespace platform {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCells = kRows * kColumns;
inline constexpr int kVideoBytes = kCells * 2;

inline constexpr std::uint16_t kMonoSegment = 0xB000;
inline constexpr std::uint16_t kColourSegment = 0xB800;
inline constexpr std::uint16_t kMonoStatusPort = 0x3BA;
inline constexpr std::uint16_t kColourStatusPort = 0x3DA;
inline constexpr std::uint8_t kMonoMode = 7;
inline constexpr std::uint8_t kColourMode = 3;

// Cursor shape start line with this bit set switches the cursor off.
inline constexpr std::uint8_t kCursorOffBit = 0x20;

using VideoMemory = std::array<std::uint8_t, kVideoBytes>;

struct VideoState {
  std::uint8_t mode = kColourMode;
  VideoMemory mono{};          // segment B000h
  VideoMemory colour{};        // segment B800h
  std::uint8_t cursorRow = 0;  // 0-based, page 0
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorStart = 6;  // scan lines; kCursorOffBit in start hides it
  std::uint8_t cursorEnd = 7;
  std::uint8_t statusToggle = 0;  // CRT status port bits 0 and 3 flip on every read
  std::uint32_t writes = 0;       // bumped on every change, so hosts can skip idle frames
  // Cells written since the host last cleared this, whether or not their
  // words changed: a host whose terminal shows what a child program left
  // draws these over it, and only these.
  std::bitset<kCells> written;
  // The whole screen was blanked since the host last cleared this: nothing
  // a child program left shows any more.
  bool wiped = false;
};

// The segment the adapter shows in the current mode.
VideoMemory& DisplayedMemory(VideoState& video);
const VideoMemory& DisplayedMemory(const VideoState& video);

// Shift-flag bits of the byte at 0040:0017.
enum ShiftBits : std::uint8_t {
  kRightShift = 0x01,
  kLeftShift = 0x02,
  kCtrlHeld = 0x04,
  kAltHeld = 0x08,
};

// How a key came from the terminal: a character, a sequence (cursor and
// function keys), or Alt with a character as Esc and the character or as the
// character + 80h (xterm's eightBitInput), which is also a typed letter.
enum class KeyForm : std::uint8_t { kCharacter, kSequence, kEscPrefix, kEightBit };

// A key in the type-ahead buffer: its BIOS word (scan code << 8 | ASCII),
// and the word of what its bytes are as typed text, where that differs.
struct TypedKey {
  std::uint16_t word = 0;
  std::optional<std::uint16_t> asText;
  KeyForm form = KeyForm::kCharacter;
};

struct KeyboardState {
  // The BIOS type-ahead buffer. It holds 15 keys, as the PC's 16-word ring
  // does; further keys are dropped.
  static constexpr std::size_t kCapacity = 15;
  std::deque<TypedKey> buffer;
  std::uint8_t shiftFlags = 0;
  // A text field is being edited: keys are read as typed text.
  bool textEntry = false;
  // A field that takes text (no yes-or-no field) is being edited: pasted
  // characters are typed into it. At any other time a paste reaches nothing
  // (no answer, no command key).
  bool pasteTyped = false;
};

struct MouseState {
  bool installed = false;  // a driver answers function 0
  std::uint16_t buttonCount = 2;
  int showCounter = -1;  // the pointer is drawn while this is 0
  std::int16_t x = 0, y = 0;
  std::int16_t minX = 0, maxX = mouse::kMaxX, minY = 0, maxY = mouse::kMaxY;
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  // The buttons changed since the last read of the position (function 3): a
  // host holds the next change back until a read has seen this one.
  bool changeUnread = false;
  // Wheel notches since the last read, negative away from the user (up), as
  // wheel drivers report them beside the position.
  std::int16_t wheel = 0;
  std::uint16_t screenMask = mouse::kResetScreenMask;
  std::uint16_t pointerMask = mouse::kResetPointerMask;
};

struct DosState {
  std::uint8_t versionMajor = 6;
  std::uint8_t versionMinor = 22;
  bool breakChecking = true;
  // Laid out as DOS 3+ does: NAME=value NULs, a second NUL, a word count (1)
  // and the program's full path.
  std::vector<std::uint8_t> environment;
  std::string programPath;  // host path of the running program
  std::vector<std::string> arguments;
  // The host files the serial ports COM1..COM4 are.
  std::array<std::string, 4> serialPorts = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
};

struct Machine {
  VideoState video;
  KeyboardState keyboard;
  MouseState mouse;
  DosState dos;
};

// The devices input reaches the machine through.
enum class InputDevice : std::uint8_t { kKeyboard, kMouse };

// Thrown through the program's stack by Host::Exit, to the place that runs
// the program: both hosts end it by unwinding, and give the screen back there.
struct ProgramEnd {
  int code;
  bool keepScreen;
};

// What presents the machine: a terminal for users, a script for tests.
class Host {
 public:
  virtual ~Host() = default;
  // Monotonic nanoseconds since the host started.
  virtual std::uint64_t NowNs() = 0;
  // Moves input for this device that has already arrived into the machine
  // (the device being read); never blocks.
  virtual void Pump(InputDevice device) = 0;
  // The type-ahead is being emptied: keys that have reached the host but not
  // the machine yet go too, and the mouse's changes held back take effect at
  // once, unseen.
  virtual void DropTypeAhead() = 0;
  // Presents the screen, then blocks until input reaches the machine or the
  // deadline (on NowNs's clock) passes; with no deadline it waits for input
  // alone, and then takes even input held back for an earlier one's read.
  virtual void Wait(std::optional<std::uint64_t> deadlineNs) = 0;
  // Hands the terminal to a child program in its normal mode, and takes it
  // back afterwards without wiping what the child left on it: from then on
  // only what the machine changes is drawn over it...
  virtual void LeaveScreen() = 0;
  virtual void RetakeScreen() = 0;
  // ... until this: the next frame draws the whole screen again.
  virtual void RepaintScreen() = 0;
  // Ends the program with this exit code (throws ProgramEnd); keepScreen
  // leaves the last screen visible to the user after the end.
  [[noreturn]] void Exit(int code, bool keepScreen) { throw ProgramEnd{code, keepScreen}; }

  // A line for the user once the program has ended and the terminal is given
  // back (on standard error); none when empty.
  void SetExitNote(std::string line) { exitNote_ = std::move(line); }
  const std::string& ExitNote() const { return exitNote_; }

  // When input of the user's last reached the host (a key, a paste, a button
  // pressed or let go, the wheel; not the pointer moving), on NowNs's clock:
  // a question tells from it whether the user is still typing or pasting.
  std::uint64_t LastInputNs() const { return lastInputNs_; }

 protected:
  void NoteInput(std::uint64_t ns) { lastInputNs_ = ns; }

 private:
  std::string exitNote_;
  std::uint64_t lastInputNs_ = 0;
};

// The one machine and the host that presents it.
Machine& pc();
Host& host();
// Installs a host and gives it a freshly powered-on machine; from then on a
// failed write is reported, never the end of the process.
void InstallHost(Host& newHost, std::uint8_t startMode);
void UninstallHost(Host& oldHost);

}  // namespace platform
