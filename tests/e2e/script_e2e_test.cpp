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
#include <string_view>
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

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++n;
  return n;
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
  // Alt keys as an Esc prefix while the reader had the terminal, and as the
  // terminal had them for each of the two programs and at the end: the
  // user's setting saved once, before any program could change it, and put
  // back three times, last.
  const std::string& out = s.Output();
  EXPECT_EQ(Count(out, "\x1b[?1036s"), 1u);
  EXPECT_EQ(Count(out, "\x1b[?1036s\x1b[?1036h"), 1u);
  EXPECT_EQ(Count(out, "\x1b[?1036h"), 3u);
  EXPECT_EQ(Count(out, "\x1b[?1036r"), 3u);
  EXPECT_LT(out.find("\x1b[?1036s"), out.find("LIGNE DU PROGRAMME"));
  EXPECT_GT(out.rfind("\x1b[?1036r"), out.rfind("\x1b[?1036h"));
  std::filesystem::remove(picture);
}

// What lies beside and below the 80 x 25 screen in a larger window: blanks
// in the terminal's own colours.
bool NothingBeyondTheScreen(const VtermSession& s, int rows, int columns) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = r <= 25 ? 81 : 1; c <= columns; ++c) {
      const Cell cell = s.CellAt(r, c);
      if (cell.text != " " || cell.background != kDefaultColour) return false;
    }
  }
  return true;
}

// In a window of 100 x 30: the script page's drawing scrolls none of the
// page below row 25; two programs write one after the other, as on DOS,
// each seeing an 80 x 25 screen; what one writes beside the screen goes when
// it ends; the picture stays in the screen's cells, and nothing is left
// beside the page it comes back to.
TEST(ScriptE2eTest, InALargerWindowEverythingStaysInTheScreensCells) {
  constexpr int kRowsShown = 30, kColumnsShown = 100;
  const std::string picture = PictureCopy();
  const std::vector<authoring::Chapter> chapters = {
      CountedPage("Introduction", {"Voir [Script]"}),
      CountedPage(
          "Script",
          {"CLS 7", "* echo premier programme", "* echo \"second programme, $COLUMNS x $LINES\"",
           "* printf '\\033[5;85Hdehors\\033[28;1Hdessous'", "PAUSE", picture,
           "ECRIT 22 2 30 apres l'image", "PAUSE"},
          'E'),
      CountedPage("Sommaire", {"S"})};
  SessionOptions options;
  options.rows = kRowsShown;
  options.columns = kColumnsShown;
  VtermSession s({ReaderCopy(PAGIRANT_PATH, chapters)}, options);
  ASSERT_TRUE(s.WaitForRow(3, "Voir  Script")) << s.ScreenDump();
  EXPECT_TRUE(NothingBeyondTheScreen(s, kRowsShown, kColumnsShown)) << s.ScreenDump();
  s.Send(Key(KeyName::kEnter));

  ASSERT_TRUE(s.WaitForRow(2, "second programme")) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  EXPECT_EQ(s.Row(1), "premier programme" + std::string(83, ' ')) << s.ScreenDump();
  EXPECT_EQ(s.Row(2), "second programme, 80 x 25" + std::string(75, ' ')) << s.ScreenDump();
  EXPECT_TRUE(NothingBeyondTheScreen(s, kRowsShown, kColumnsShown)) << s.ScreenDump();

  // The picture: half-blocks in rows 1 to 25, columns 1 to 80 only.
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitUntil([&] { return s.CellAt(1, 1).text == "▀"; })) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  EXPECT_EQ(s.CellAt(25, 80).text, "▀");
  EXPECT_TRUE(NothingBeyondTheScreen(s, kRowsShown, kColumnsShown)) << s.ScreenDump();
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitForRow(22, "apres l'image")) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  EXPECT_TRUE(NothingBeyondTheScreen(s, kRowsShown, kColumnsShown)) << s.ScreenDump();

  // The page it was entered from, whole, and nothing beside it.
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitForRow(3, "Voir  Script")) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Framed("Voir  Script") + std::string(20, ' '));
  EXPECT_TRUE(NothingBeyondTheScreen(s, kRowsShown, kColumnsShown)) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
  std::filesystem::remove(picture);
}

}  // namespace
}  // namespace e2e
