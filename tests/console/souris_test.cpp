// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// SOURIS over the emulated driver, with and without one: reset, the pointer around screen writes,
// buttons, cells, ranges.
#include "console/souris.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "console_test_support.h"
#include "platform/mouse_driver.h"

namespace SOURIS {
namespace {

using platform::ScriptedHost;

constexpr std::uint64_t kMs = 1'000'000;

class SourisTest : public ::testing::Test {
 protected:
  // MousePresent, MouseButtons and PointerShown belong to SOURIS and outlive a test. SetUp runs
  // once the console member exists, so the reset looks at this test's driver and clears what the
  // last test left.
  void SetUp() override { ResetMouse(); }
  console_test::Console console;
  ScriptedHost& host = console.host;
};

class NoDriverTest : public ::testing::Test {
 protected:
  // The same reset on a console without the driver, so the shared state says that no mouse is
  // there before the test begins.
  void SetUp() override { ResetMouse(); }
  console_test::Console console{console_test::WithoutMouseDriver()};
  ScriptedHost& host = console.host;
};

TEST_F(NoDriverTest, NothingReachesTheDriver) {
  EXPECT_FALSE(MousePresent);
  EXPECT_EQ(MouseButtons, 0);
  SetPointerVisible(true);
  EXPECT_FALSE(PointerShown);
  HidePointerForOutput();
  RestorePointerAfterOutput();
  EXPECT_FALSE(PointerShown);
  // The driver shows the pointer when this counter reaches 0. Still at -1, it proves that neither
  // the show request nor the hide and restore pair got through.
  EXPECT_EQ(platform::pc().mouse.showCounter, -1);
}

TEST_F(NoDriverTest, WaitMouseReleaseReturnsAtOnce) {
  // Both buttons are held and no event will release them, so the wait can end only because it sees
  // that no driver is present.
  platform::mouse::SetButtons(3);
  host.Start([] {
    WaitMouseRelease();
    return 0;
  });
  EXPECT_TRUE(host.Ended());
}

TEST_F(SourisTest, ResetFindsTheDriver) {
  EXPECT_TRUE(MousePresent);
  EXPECT_EQ(MouseButtons, 2);
  EXPECT_FALSE(PointerShown);
}

struct Output {
  const char* name;
  std::function<void()> run;
};

// Every screen write leaves the pointer as it found it, shown or hidden.
TEST_F(SourisTest, ScreenWritesPutThePointerBack) {
  // The buffer is shared by two of the calls below. SaveScreen comes first in the list, so
  // RestoreScreen writes back cells that were really on the screen.
  Qvideo::ScreenImage buffer{};
  const Output outputs[] = {
      {"ClearScreen", [] { Qvideo::ClearScreen(0x1F); }},
      {"SetCellAttribute",
       [] { Qvideo::SetCellAttribute(0x1F, Console::Column(3), Console::Row(3)); }},
      {"ScrollUp",
       [] {
         Qvideo::ScrollUp(1, Console::Width(10), Console::Height(5), Console::Column(1),
                          Console::Row(1));
       }},
      {"ScrollDown",
       [] {
         Qvideo::ScrollDown(1, Console::Width(10), Console::Height(5), Console::Column(1),
                            Console::Row(1));
       }},
      {"SaveScreen", [&] { Qvideo::SaveScreen(buffer); }},
      {"RestoreScreen", [&] { Qvideo::RestoreScreen(buffer); }},
      {"WriteString",
       [] { Grafik::WriteString("abc", Console::Row(2), Console::Column(2), 0x07); }},
      {"WriteCharRepeat",
       [] { Grafik::WriteCharRepeat('x', Console::Row(2), Console::Column(2), 0x07, 3); }},
      {"DrawFrame",
       [] {
         Grafik::DrawFrame(Console::Row(2), Console::Column(2), Console::Height(5),
                           Console::Width(10), 0x7F, 0x70, 0x70, 1, 1);
       }},
      {"SetVideoMode", [] { Grafik::SetVideoMode(3); }},
  };
  // A call is run once with the pointer shown and once with it hidden. PointerShown is what SOURIS
  // believes and PointerVisible what the driver does, and the two must agree.
  for (const Output& output : outputs) {
    SetPointerVisible(true);
    output.run();
    EXPECT_TRUE(PointerShown) << output.name;
    EXPECT_TRUE(platform::mouse::PointerVisible()) << output.name;

    SetPointerVisible(false);
    output.run();
    EXPECT_FALSE(PointerShown) << output.name;
    EXPECT_FALSE(platform::mouse::PointerVisible()) << output.name;
    // One show must be enough here. If the write had hidden the pointer once more than it restored
    // it, the driver's counter would still be below 0 and the pointer would stay off.
    SetPointerVisible(true);
    EXPECT_TRUE(platform::mouse::PointerVisible()) << output.name;
  }
}

// The driver counts: a show brings -1 to 0 and a hide brings it back to -1. If the second hide
// were passed on, the count would be -2, and one show would leave the pointer hidden.
TEST_F(SourisTest, HidingTwiceNeedsOneShow) {
  SetPointerVisible(true);
  SetPointerVisible(false);
  SetPointerVisible(false);
  SetPointerVisible(true);
  EXPECT_TRUE(PointerShown);
  EXPECT_TRUE(platform::mouse::PointerVisible());
}

struct MaskCase {
  std::uint16_t mask;
  bool left, right;
};

TEST_F(SourisTest, ReadMouseKnowsOnlyLeftRightAndBoth) {
  // Bit 0 is the left button and bit 1 the right. From 4 upwards a third button is down and both
  // flags come out false, even for 5, where the left one is held too.
  const MaskCase cases[] = {
      {0, false, false}, {1, true, false},  {2, false, true},  {3, true, true},
      {4, false, false}, {5, false, false}, {6, false, false}, {7, false, false},
  };
  // These cells count from 0 and are 8 units wide and high, so 9 and 4 read back as x = 72 and y =
  // 32.
  platform::mouse::MoveToCell(9, 4);
  for (const MaskCase& c : cases) {
    platform::mouse::SetButtons(c.mask);
    // The flags start at the opposite of the expected values, so ReadMouse must write both in each
    // case.
    bool left = !c.left, right = !c.right;
    std::int16_t x = 0, y = 0;
    ReadMouse(left, right, x, y);
    EXPECT_EQ(left, c.left) << c.mask;
    EXPECT_EQ(right, c.right) << c.mask;
    EXPECT_EQ(x, 72) << c.mask;
    EXPECT_EQ(y, 32) << c.mask;
  }
}

struct CellCase {
  std::int16_t x, y;
  std::uint16_t column, row;
};

TEST_F(SourisTest, UpdateMouseCell) {
  // Multiples of 8 give the quotient plus one: 320 is column 41 and 96 is row 13. At the far
  // corner, 639 gives column 81, past the 80 on the screen, while 199 stays in row 25.
  const CellCase cases[] = {
      {0, 0, 1, 1}, {8, 8, 2, 2}, {320, 96, 41, 13}, {632, 192, 80, 25}, {639, 199, 81, 25},
  };
  for (const CellCase& c : cases) {
    MouseX = c.x;
    MouseY = c.y;
    UpdateMouseCell();
    EXPECT_EQ(MouseColumn, c.column) << c.x;
    EXPECT_EQ(MouseRow, c.row) << c.y;
  }
}

TEST_F(SourisTest, WaitMouseReleaseEndsWhenBothButtonsAreUp) {
  platform::mouse::MoveToCell(2, 2);
  platform::mouse::SetButtons(1);
  // The first event only changes left for right, so a wait that watched one button would end at 10
  // ms. Positions here count from 1: column 15 and row 8 become x = 112 and y = 56.
  host.Mouse(13, 7, 2, 0, 10 * kMs);
  host.Mouse(15, 8, 0, 0, 10 * kMs);
  host.Start([] {
    WaitMouseRelease();
    return 0;
  });
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(LeftButton);
  EXPECT_FALSE(RightButton);
  EXPECT_EQ(MouseX, 14 * 8);
  EXPECT_EQ(MouseY, 7 * 8);
  EXPECT_EQ(host.NowNs(), 20 * kMs);  // it waited for the second event
}

TEST_F(SourisTest, SetMousePositionAndRanges) {
  // The full range is set first so that the position asked for is not limited. It is brought down
  // to a multiple of 8: 100 becomes 96 and 50 becomes 48.
  SetMouseXRange(0, 639);
  SetMouseYRange(0, 199);
  SetMousePosition(100, 50);
  bool left = false, right = false;
  std::int16_t x = 0, y = 0;
  ReadMouse(left, right, x, y);
  EXPECT_EQ(x, 96);  // the driver keeps the pointer on a cell
  EXPECT_EQ(y, 48);
  // Narrowing the range moves a pointer that is now outside it: x goes from 96 to the new limit of
  // 80 without any mouse movement.
  SetMouseXRange(0, 80);
  ReadMouse(left, right, x, y);
  EXPECT_EQ(x, 80);
}

}  // namespace
}  // namespace SOURIS
