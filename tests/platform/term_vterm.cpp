// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "term_vterm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace platform::term {
namespace {

// Cuts fed terminal output into units, each one control, escape sequence or character, and hands
// them to libvterm, whose cells and cursor tests then read back. Every complete unit goes from
// Feed through FeedUnit, which can drop it or wrap it in colour changes to imitate a lesser
// terminal. On the way it is checked against margin state kept here beside libvterm's own. That
// check reads the cursor as the unit finds it, so it has to run before the unit is passed on.
constexpr char kEsc = '\x1b';

// The length of the unit at the start of bytes: a CSI sequence, a string
// (DCS, OSC) up to its end, an escape with one character, a control, or a
// character in UTF-8; 0 when it is cut short.
std::size_t UnitLength(std::string_view bytes) {
  // Reads the first byte unchecked, so bytes must not be empty; Feed's loop condition sees to
  // that.
  const auto c = static_cast<unsigned char>(bytes[0]);
  if (c == kEsc) {
    if (bytes.size() < 2) return 0;
    if (bytes[1] == '[') {
      // The search starts after the bracket, which itself lies in the range of final bytes and
      // would otherwise end the sequence at once.
      for (std::size_t i = 2; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x40 && b <= 0x7E) return i + 1;
      }
      return 0;
    }
    if (bytes[1] == 'P' || bytes[1] == ']') {
      const std::size_t end = bytes.find("\x1b\\", 2);
      // BEL ends an OSC but not a DCS, and whichever terminator comes first wins. ST counts two
      // bytes, BEL one.
      const std::size_t bell = bytes[1] == ']' ? bytes.find('\a', 2) : std::string_view::npos;
      if (bell != std::string_view::npos && (end == std::string_view::npos || bell < end))
        return bell + 1;
      return end == std::string_view::npos ? 0 : end + 2;
    }
    return 2;
  }
  // The lead byte alone gives the length: 0xE2 asks for three bytes, so with only two at hand the
  // result is 0 and Feed waits for the rest.
  std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return length <= bytes.size() ? length : 0;
}

bool IsCsi(std::string_view unit, char final) {
  return unit.size() >= 3 && unit[0] == kEsc && unit[1] == '[' && unit.back() == final;
}

// The numbers of a CSI sequence with no private marker; missing ones are 0.
bool Numbers(std::string_view unit, int& first, int& second) {
  first = second = 0;
  // Needs a unit that IsCsi accepted, or the subtraction could wrap. "\x1b[1;20s" leaves "1;20",
  // giving 1 and 20.
  const std::string_view body = unit.substr(2, unit.size() - 3);
  if (!body.empty() && (body[0] < '0' || body[0] > ';')) return false;
  const std::size_t semicolon = body.find(';');
  first = std::atoi(std::string(body.substr(0, semicolon)).c_str());
  if (semicolon != std::string_view::npos)
    second = std::atoi(std::string(body.substr(semicolon + 1)).c_str());
  return true;
}

// Erasing and scrolling: what a terminal without bce does in its own background.
bool Erases(std::string_view unit) {
  if (unit == "\n" || unit == "\v" || unit == "\f") return true;
  if (unit == "\x1bM" ||
      unit ==
          "\x1b"
          "D" ||
      unit ==
          "\x1b"
          "E")
    return true;
  // A question mark after the bracket makes J and K the selective erases, which are not counted
  // here.
  for (const char final : {'X', 'J', 'K', 'L', 'M', 'P', '@', 'S', 'T'})
    if (IsCsi(unit, final) && unit[2] != '?') return true;
  return false;
}

// Builds the sequence that puts a pen background back after an erase. The default is tested first
// because libvterm marks it with a flag on a colour that also carries an ordinary value.
std::string BackgroundSgr(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "\x1b[49m";
  char sgr[32];
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    std::snprintf(sgr, sizeof sgr, "\x1b[48;5;%dm", colour.indexed.idx);
  } else {
    std::snprintf(sgr, sizeof sgr, "\x1b[48;2;%d;%d;%dm", colour.rgb.red, colour.rgb.green,
                  colour.rgb.blue);
  }
  return sgr;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns, Lacking lacking)
    : vt_(vterm_new(rows, columns)), lacking_(lacking), columns_(columns) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to callbacks_, so the table has to live as long as the terminal. It
  // is set before the reset so that the cursor properties the reset announces reach OnProperty.
  callbacks_.settermprop = OnProperty;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  right_ = columns - 1;
}

VirtualTerminal::~VirtualTerminal() {
  vterm_free(vt_);
}

int VirtualTerminal::OnProperty(VTermProp prop, VTermValue* value, void* self) {
  auto* terminal = static_cast<VirtualTerminal*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible_ = value->boolean;
  if (prop == VTERM_PROP_CURSORSHAPE) terminal->cursorShape_ = value->number;
  // A nonzero result accepts the change; on 0 libvterm would not store the property.
  return 1;
}

void VirtualTerminal::Feed(std::string_view bytes) {
  pending_ += bytes;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const std::size_t length = UnitLength(rest);
    if (length == 0) break;
    FeedUnit(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  // rest points into pending_, so the tail is copied to a string of its own before pending_ is
  // replaced. After "\x1b[5", a later ";1H" completes the sequence.
  pending_ = std::string(rest);
  vterm_screen_flush_damage(screen_);
}

void VirtualTerminal::FeedUnit(std::string_view unit) {
  if (unit == "\x1b[?69h" || unit == "\x1b[?69l") {
    if (lacking_.sideMargins) return;
    // Switching the mode either way puts the margins back to the full width, and the unit still
    // goes on to libvterm.
    marginMode_ = unit.back() == 'h';
    left_ = 0;
    right_ = columns_ - 1;
  }
  if (lacking_.repeat && IsCsi(unit, 'b')) return;
  CheckBesideMargins(unit);
  if (lacking_.backgroundErase && Erases(unit)) {
    // The erase runs with the default background, then the pen's own is restored, so text that
    // follows keeps its colour.
    VTermValue background{};
    vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &background);
    Pass("\x1b[49m");
    Pass(unit);
    Pass(BackgroundSgr(background.color));
    return;
  }
  Pass(unit);
}

void VirtualTerminal::Pass(std::string_view unit) {
  vterm_input_write(vt_, unit.data(), unit.size());
}

void VirtualTerminal::CheckBesideMargins(std::string_view unit) {
  int first = 0, second = 0;
  if (marginMode_ && IsCsi(unit, 's') && Numbers(unit, first, second)) {
    // Parameters count from 1 and a missing one means the screen's edge: "\x1b[1;20s" gives
    // columns 0 to 19.
    left_ = first > 0 ? first - 1 : 0;
    right_ = second > 0 ? second - 1 : columns_ - 1;
  }
  if (IsCsi(unit, 'r') && Numbers(unit, first, second)) bottom_ = second > 0 ? second - 1 : -1;
  const bool margins = marginMode_ && (left_ > 0 || right_ < columns_ - 1);
  const VTermPos at = Cursor();
  const bool inside = at.col >= left_ && at.col <= right_;
  const bool writes = (static_cast<unsigned char>(unit[0]) >= 0x20 && unit[0] != 0x7F) ||
                      IsCsi(unit, 'b') || IsCsi(unit, 'X');
  if (!margins) {
    held_ = false;
    return;
  }
  // held_ lasts for one unit: a write straight after one that reached the right margin fails,
  // while anything else in between, such as a cursor move, clears it.
  if (writes && held_) ADD_FAILURE() << "written on at the right margin, where the cursor stops";
  held_ = false;
  if (unit == "\r" && left_ > 0 && at.col >= left_)
    ADD_FAILURE() << "a carriage return from beside the left margin, column " << at.col;
  if ((IsCsi(unit, 'C') || IsCsi(unit, 'D')) && Numbers(unit, first, second)) {
    // A count of 0 or none moves by one. With margins 0 to 19, "\x1b[3C" from column 18 would
    // reach 21 and fails.
    const int to = at.col + (unit.back() == 'C' ? 1 : -1) * std::max(first, 1);
    if (!inside || to < left_ || to > right_)
      ADD_FAILURE() << "a relative move across a side margin, " << at.col << " to " << to;
  }
  // A repeat or an erase reaches the cells from the cursor's on.
  const bool counted = (IsCsi(unit, 'b') || IsCsi(unit, 'X')) && Numbers(unit, first, second);
  // The cursor's own cell is the first one counted: from column 16 with the right margin at 19,
  // "\x1b[4X" ends on 19 and passes, "\x1b[5X" ends on 20 and fails.
  const int last = counted ? at.col + std::max(first, 1) - 1 : at.col;
  if (counted && inside && last > right_)
    ADD_FAILURE() << "a repeat or erase across the right margin from column " << at.col;
  const bool character = unit[0] != kEsc && static_cast<unsigned char>(unit[0]) >= 0x20;
  // An erase does not set held_, since it leaves the cursor where it was.
  if ((character || IsCsi(unit, 'b')) && inside && last == right_) held_ = true;
  if (unit == "\n" && !inside && at.row == bottom_)
    ADD_FAILURE() << "a line feed at the bottom margin, beside the side margins";
}

std::string VirtualTerminal::Row(int row, int columns) const {
  std::string text;
  for (int c = 0; c < columns; ++c) {
    const std::uint32_t ch = Cell(row, c).chars[0];
    // A cell never written holds 0 and reads as a space, so a row compares equal to text padded
    // with blanks.
    const char32_t u = ch == 0 ? U' ' : static_cast<char32_t>(ch);
    if (u < 0x80) {
      text.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (u >> 6)));
      text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      // U+2500 becomes E2 94 80: the top four bits, then two groups of six.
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
