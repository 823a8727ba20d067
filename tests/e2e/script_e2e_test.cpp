// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A script page of the built reader on a real terminal emulator: it draws,
// waits, runs a program whose line stays on the screen during the pause
// after it, and shows a picture through a copy of the picture stub; the
// terminal is the reader's again after each child, and its page comes back
// whole when the script ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../picstub/pcx_builder.h"
#include "authoring/pcx_copy.h"
#include "reader_copy.h"
#include "vterm_session.h"

namespace e2e {
namespace {

// A copy of the picture stub with a 2 x 2 red picture.
std::string PictureCopy() {
  picstub_test::PcxFile pcx;
  pcx.xmax = 1;
  pcx.ymax = 1;
  pcx.image = {1, 1, 1, 1};
  pcx.palette[3] = 255;  // colour 1: red
  std::ifstream in(PICSTUB_PATH, std::ios::binary);
  const std::vector<std::uint8_t> stub((std::istreambuf_iterator<char>(in)), {});
  const std::vector<std::uint8_t> copy = pcx_copy::MakeCopy(stub, pcx.Contents());
  const std::string path = testing::TempDir() + "/image" + std::to_string(::getpid());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
  out.close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::vector<std::string> IntroductionRows() {
  std::vector<std::string> rows = {Framed("Voir  Script")};
  rows.resize(21, Framed(""));
  return rows;
}

std::vector<std::string> WindowRows(const VtermSession& s) {
  std::vector<std::string> rows;
  for (int r = 3; r <= 23; ++r)
    rows.push_back(s.Row(r));
  return rows;
}

TEST(ScriptE2eTest, AScriptDrawsWaitsRunsProgramsAndTheReaderTakesTheTerminalBack) {
  const std::string picture = PictureCopy();
  const std::vector<authoring::Chapter> chapters = {
      CountedPage("Introduction", {"Voir [Script]"}),
      CountedPage("Script",
                  {"CADRE 5 10 4 30 31 30 29 1 0", "ECRIT 6 12 31 Bonjour du script",
                   "ECRIT 20 2 7 >", "TEMPO 9", "* echo LIGNE DU PROGRAMME", "PAUSE", picture,
                   "ECRIT 22 2 30 apres l'image", "PAUSE"},
                  'E'),
      CountedPage("Sommaire", {"S"})};
  VtermSession s({ReaderCopy(PAGIRANT_PATH, chapters)});
  ASSERT_TRUE(s.WaitForRow(3, "Voir  Script")) << s.ScreenDump();
  s.Send(Key(KeyName::kEnter));

  // The program's line, written where the reader's cursor was, stays during
  // the pause with what the script drew before it.
  ASSERT_TRUE(s.WaitForRow(20, "LIGNE DU PROGRAMME")) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  EXPECT_EQ(s.Row(20), "│LIGNE DU PROGRAMME" + std::string(60, ' ') + "│") << s.ScreenDump();
  EXPECT_EQ(s.Row(5), "│        ┌────────────────────────────┐" + std::string(40, ' ') + "│");
  EXPECT_EQ(s.Row(6), "│        │ Bonjour du script          │" + std::string(40, ' ') + "│");
  EXPECT_EQ(s.Row(3), Framed("Voir  Script"));
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CanonicalAndEcho());
  EXPECT_NE(s.MouseMode(), 0);
  EXPECT_FALSE(s.CursorVisible());

  // The picture: the stub has the terminal until a key.
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitUntil([&] { return s.CellAt(1, 1).text == "▀"; })) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitForRow(22, "apres l'image")) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  // The stub left the alternate screen, which this emulator cannot be given
  // back without clearing it; the reader goes on on the screen it is on.
  EXPECT_FALSE(s.CanonicalAndEcho());
  EXPECT_NE(s.MouseMode(), 0);
  EXPECT_FALSE(s.CursorVisible());

  // The script ends: the page it was entered from, whole.
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitUntil([&] { return WindowRows(s) == IntroductionRows(); })) << s.ScreenDump();
  EXPECT_EQ(
      s.Row(2), "┌" + [] {
        std::string line;
        for (int i = 0; i < 78; ++i)
          line += "─";
        return line;
      }() + "┐");
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
  std::filesystem::remove(picture);
}

}  // namespace
}  // namespace e2e
