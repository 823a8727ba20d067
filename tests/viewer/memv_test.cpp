// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The viewer's start: the home chapter found, the mouse prepared or absent, no home chapter.
#include "viewer/memv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "console/souris.h"
#include "document/memv_vars.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "reader_fixture.h"
#include "test_images.h"

namespace {

constexpr std::size_t kImage = 2048;

// Writes a program file with the document appended to an MZ image, runs the viewer on it and
// returns while the viewer waits for a key. The tests read its global state both then and after it
// has ended.
class ViewerStart : public testimages::ReaderTest {
 protected:
  platform::ScriptedHost& Start(const std::vector<std::string>& names, bool mouse = true) {
    const auto file =
        authoring::AppendDocument(authoring::MzImage(kImage), testimages::NamedChapters(names));
    auto options = WithProgram(testimages::WriteFile("viewer.exe", file));
    options.mouse = mouse;
    return Run(options, [] { MEMV::RunViewer(); });
  }
  // The reader waits on its first page: Alt-X, then O.
  static void Quit(platform::ScriptedHost& host) {
    host.Key(platform::AltKeyWord('x'));
    host.Char('o');
    host.Run();
  }
};

TEST_F(ViewerStart, FindsTheHomeChapterAndEnds) {
  auto& host = Start({"Aide/Help", "Introduction", "Sommaire"});
  EXPECT_EQ(MemvVars::foundEntry.name, "Introduction        ");  // the first page
  Quit(host);
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 0);
  EXPECT_NE(MemvVars::homeRef, 0u);
  // Entry 0 is the home chapter, though the first page shown is Introduction, and historyCount
  // does not count it.
  EXPECT_EQ(MemvVars::history[0].chapterName, "Sommaire");
  EXPECT_EQ(MemvVars::history[0].topLine, 1u);
  EXPECT_EQ(MemvVars::historyCount, 0);
  EXPECT_TRUE(MemvVars::view.statusBar);
  EXPECT_EQ(MemvVars::view.top, 3);
  EXPECT_EQ(MemvVars::view.bottom, 23);
  EXPECT_EQ(MemvVars::view.left, 2);
  EXPECT_EQ(MemvVars::view.right, 79);
  // Rows 3 to 23 inclusive: 23 - 3 + 1 = 21.
  EXPECT_EQ(MemvVars::view.height, 21);
  EXPECT_TRUE(MemvVars::documentFile.has_value());
}

TEST_F(ViewerStart, PreparesTheMouse) {
  auto& host = Start({"Sommaire"});
  const platform::MouseState& mouse = platform::pc().mouse;
  EXPECT_TRUE(SOURIS::MousePresent);
  EXPECT_EQ(mouse.minX, 0);
  // 80 columns and 25 rows of 8 by 8 pixels give 639 and 199 as the last positions.
  EXPECT_EQ(mouse.maxX, 639);
  EXPECT_EQ(mouse.minY, 0);
  EXPECT_EQ(mouse.maxY, 199);
  EXPECT_EQ(mouse.screenMask, 0xFFFF);
  EXPECT_EQ(mouse.pointerMask, 0x7000);
  // Placed at the right end of row 24, and hidden again at the end.
  EXPECT_EQ(mouse.x, 632);
  // Counted from 0, 184 / 8 = 23 is row 24, as 632 / 8 = 79 is column 80.
  EXPECT_EQ(mouse.y, 184);
  Quit(host);
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(SOURIS::PointerShown);
}

TEST_F(ViewerStart, WorksWithoutAMouse) {
  auto& host = Start({"Sommaire"}, false);
  Quit(host);
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(SOURIS::MousePresent);
  EXPECT_NE(MemvVars::homeRef, 0u);
}

TEST_F(ViewerStart, WithoutAHomeChapterTheBoxIsShownAndTheViewerEnds) {
  auto& host = Start({"Aide/Help", "Introduction"});
  ASSERT_FALSE(host.Ended());
  // The name is padded to 20 characters, so the text has 51 cells and the box 55, in columns 13 to
  // 67.
  EXPECT_EQ(host.Row(12), std::string(12, ' ') +
                              "│ Sommaire             n'est pas un chapitre défini<┘ │" +
                              std::string(13, ' '));
  EXPECT_TRUE(SOURIS::PointerShown);
  host.Key(platform::KeyWordForCharacter('\r'));
  // One key closes the box and ends the viewer, so Quit is not needed here; homeRef is still 0
  // because no chapter was found.
  host.Run();
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(MemvVars::homeRef, 0u);
  EXPECT_FALSE(SOURIS::PointerShown);
}

}  // namespace
