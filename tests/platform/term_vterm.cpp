// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "term_vterm.h"

namespace platform::term {

VirtualTerminal::VirtualTerminal(int rows, int columns) : vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = OnProperty;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
  vterm_free(vt_);
}

int VirtualTerminal::OnProperty(VTermProp prop, VTermValue* value, void* self) {
  auto* terminal = static_cast<VirtualTerminal*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible_ = value->boolean;
  if (prop == VTERM_PROP_CURSORSHAPE) terminal->cursorShape_ = value->number;
  return 1;
}

void VirtualTerminal::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

std::string VirtualTerminal::Row(int row, int columns) const {
  std::string text;
  for (int c = 0; c < columns; ++c) {
    const std::uint32_t ch = Cell(row, c).chars[0];
    const char32_t u = ch == 0 ? U' ' : static_cast<char32_t>(ch);
    if (u < 0x80) {
      text.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (u >> 6)));
      text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xE0 | (u >> 12)));
      text.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return text;
}

VTermScreenCell VirtualTerminal::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  return cell;
}

VTermPos VirtualTerminal::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos;
}

}  // namespace platform::term
