// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Nested dialogs each give back the screen they were drawn over.
#include "viewer/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/memv_vars.h"
#include "platform/scripted_host.h"

namespace Dialog {
namespace {

// Saved screens nest: each one gives back the screen it found, the outer one
// too, though the inner one was made while the shared buffer held the outer's.
TEST(SavedScreen, NestedSavesEachGiveBackTheirScreen) {
  platform::ScriptedHost host;
  std::vector<std::string> seen;
  host.Start([&] {
    SOURIS::Init();
    Ticker::Init();
    Qvideo::Init();
    MemvVars::Init();
    Grafik::WriteString("page", Console::Row(1), Console::Column(1), 0x07);
    {
      const SavedScreen outer;
      Grafik::WriteString("list", Console::Row(1), Console::Column(1), 0x07);
      {
        const SavedScreen inner;
        Grafik::WriteString("box!", Console::Row(1), Console::Column(1), 0x07);
      }
      seen.push_back(host.Row(1).substr(0, 4));
    }
    seen.push_back(host.Row(1).substr(0, 4));
    return 0;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"list", "page"}));
}

}  // namespace
}  // namespace Dialog
