// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A real terminal emulator (libvterm) for tests to feed terminal output to
// and read the cells back.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::term {

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns);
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

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

}  // namespace platform::term
