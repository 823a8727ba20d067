// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A real terminal emulator (libvterm) for tests to feed terminal output to
// and read the cells back; it can be made to lack what libvterm has (the
// repeat sequence, erasing in colour, side margins), and it fails a test that
// relies on what terminals do differently beside side margins.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::term {

// What the terminal does without, as terminals that lack it do: CSI b and
// the side margins' mode are ignored, and erasing and scrolling bring blanks
// in the terminal's own background.
struct Lacking {
  bool repeat = false;
  bool backgroundErase = false;
  bool sideMargins = false;
};

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns, Lacking lacking = {});
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);
  // 0-based; glyphs as UTF-8.
  std::string Row(int row, int columns) const;
  VTermScreenCell Cell(int row, int column) const;
  VTermPos Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }

 private:
  static int OnProperty(VTermProp prop, VTermValue* value, void* self);
  // One control, sequence or character, as this terminal takes it.
  void FeedUnit(std::string_view unit);
  // Fails where xterm and libvterm would leave the cursor in different places.
  void CheckBesideMargins(std::string_view unit);
  void Pass(std::string_view unit);

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  Lacking lacking_;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  int columns_;
  // The side margins as set (0-based), and whether their mode is on.
  bool marginMode_ = false;
  int left_ = 0, right_ = 0;
  int bottom_ = -1;      // the scrolling region's last row; -1 for the screen's
  bool held_ = false;    // a character was written at the right margin
  std::string pending_;  // a unit cut by the end of what was fed
};

}  // namespace platform::term
