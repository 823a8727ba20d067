#include "platform/bios_video.h"

#include <gtest/gtest.h>

#include "platform/scripted_host.h"

namespace platform {
namespace {

TEST(BiosVideo, WriteWithCountContinuesAcrossRowEnd) {
  ScriptedHost host;
  bios::SetCursorPosition(0, 9, 77);
  bios::WriteCharacterAndAttribute(0, 'x', 0x1F, 6);
  EXPECT_EQ(host.Row(10).substr(77), "xxx");
  EXPECT_EQ(host.Row(11).substr(0, 4), "xxx ");
  EXPECT_EQ(host.Attribute(11, 3), 0x1F);
  EXPECT_EQ(bios::GetCursorPosition(0).column, 77);
}

}  // namespace
}  // namespace platform
