// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Finding text in the built reader on a real terminal emulator: Ctrl-F typed
// as the terminal sends it (the byte 06h), the text in the box, and the
// match shown on the first row with the counter on its line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "reader_copy.h"
#include "vterm_session.h"

namespace e2e {
namespace {

TEST(FindE2eTest, CtrlFFindsAWordFarDownTheChapter) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i)
    lines.push_back("Ligne " + std::to_string(i));
  lines[49] = "Le mot cach\x82 est ici";
  VtermSession s({ReaderCopy(
      PAGIRANT_PATH, {CountedPage("Introduction", lines), CountedPage("Sommaire", {"s"})})});
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(1).substr(59, 13) == "     1/    60"; }))
      << s.ScreenDump();
  s.Send("\x06");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(11).find("Rechercher :") != std::string::npos; }))
      << s.ScreenDump();
  s.Send("CACHE\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(3).starts_with("│Le mot caché est ici  "); }))
      << s.ScreenDump();
  EXPECT_EQ(s.Row(1).substr(59, 13), "    50/    60");
  // The match is marked in reverse of the page's yellow on blue.
  const auto background = [&](int column) {
    const Cell cell = s.CellAt(3, column);
    return std::pair(cell.background, cell.backgroundRgb);
  };
  EXPECT_NE(background(9), background(8));
  EXPECT_EQ(background(9), background(13));
  EXPECT_EQ(background(14), background(8));
}

}  // namespace
}  // namespace e2e
