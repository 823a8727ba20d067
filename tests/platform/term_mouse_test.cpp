// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The terminal's mouse reports decoded: press, motion and release, a release missed, CSI
// parameters.
#include "platform/term_mouse.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/term_keys.h"

namespace platform::term {
namespace {

InputEvent Mouse(int column, int row, std::uint16_t buttons, std::uint8_t shift = 0) {
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.column = column;
  e.row = row;
  e.buttons = buttons;
  e.shiftFlags = shift;
  return e;
}

InputEvent Wheel(int column, int row, int notches, std::uint16_t buttons = 0) {
  InputEvent e = Mouse(column, row, buttons);
  e.wheel = notches;
  return e;
}

struct Case {
  const char* bytes;
  std::vector<InputEvent> events;
};

// Each case runs through one decoder, so the buttons carry over from case to case.
TEST(MouseReports, PressMotionAndRelease) {
  const std::vector<Case> cases = {
      {"\x1b[<35;10;5M", {Mouse(9, 4, 0)}},   // motion, nothing held
      {"\x1b[<0;10;5M", {Mouse(9, 4, 1)}},    // left press
      {"\x1b[<32;11;5M", {Mouse(10, 4, 1)}},  // drag with left
      {"\x1b[<2;11;5M", {Mouse(10, 4, 3)}},   // right pressed too
      {"\x1b[<0;11;5m", {Mouse(10, 4, 2)}},   // left released
      {"\x1b[<2;11;6m", {Mouse(10, 5, 0)}},   // right released
      {"\x1b[<1;1;1M", {Mouse(0, 0, 4)}},     // middle
      {"\x1b[<1;1;1m", {Mouse(0, 0, 0)}},
      {"\x1b[<64;3;3M\x1b[<65;3;3M", {Wheel(2, 2, -1), Wheel(2, 2, 1)}},
      {"\x1b[<66;3;3M\x1b[<67;3;3M\x1b[<64;3;3m", {}},  // sideways; a wheel's release
      {"\x1b[<4;80;25M", {Mouse(79, 24, 1, kLeftShift)}},
      {"\x1b[<0;80;25m", {Mouse(79, 24, 0)}},
      // Alt stands for Shift: a stock xterm keeps Shift+click to select.
      {"\x1b[<8;2;2M", {Mouse(1, 1, 1, kLeftShift | kAltHeld)}},
      {"\x1b[<16;2;2m", {Mouse(1, 1, 0, kCtrlHeld)}},
      // A larger terminal: no press, move or notch counts on no cell of the
      // PC's screen, but a release there lets go, on the last cell.
      {"\x1b[<0;120;40M\x1b[<0;81;1M\x1b[<0;1;26M", {}},
      {"\x1b[<35;200;2M\x1b[<35;3;2M", {Mouse(2, 1, 0)}},
      {"\x1b[<0;5;5M", {Mouse(4, 4, 1)}},
      {"\x1b[<32;90;28M\x1b[<65;90;28M", {}},
      {"\x1b[<65;5;5M", {Wheel(4, 4, 1, 1)}},  // turned with the button held
      {"\x1b[<0;90;28m", {Mouse(4, 4, 0)}},
      // Pressed beside the screen and dragged onto it: no press there.
      {"\x1b[<0;85;3M\x1b[<32;70;3M", {Mouse(69, 2, 0)}},
      {"\x1b[<0;70;3m", {Mouse(69, 2, 0)}},
      {"\x1b[<0;5M\x1b[<M", {}},  // malformed
  };
  InputDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decoder.Feed(c.bytes, 0), c.events);
  }
}

TEST(MouseReports, MotionWithNothingHeldEndsAMissedRelease) {
  MouseDecoder mouse;
  mouse.Decode("0;4;4", false);
  EXPECT_EQ(mouse.Decode("35;9;9", false)->buttons, 0);
}

TEST(CsiParameters, Fields) {
  EXPECT_EQ(ParseParameters(""), std::vector<int>{0});
  EXPECT_EQ(ParseParameters("1;5"), (std::vector<int>{1, 5}));
  EXPECT_EQ(ParseParameters(";2"), (std::vector<int>{0, 2}));
  EXPECT_EQ(ParseParameters("99999999999"), std::vector<int>{100000});
}

}  // namespace
}  // namespace platform::term
