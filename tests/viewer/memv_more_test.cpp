// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The key bar, message boxes, chapter frames and the cursor stack.
#include "viewer/memv_more.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/memv_vars.h"
#include "platform/keys.h"
#include "platform/scripted_host.h"

namespace MemvMore {
namespace {

// Takes a string because a box glyph is several bytes in UTF-8, which std::string's fill
// constructor cannot repeat.
std::string Repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += glyph;
  return s;
}

// Each test gives Run a body that draws, then reads the characters and attributes on the host,
// whether the body has ended or is waiting for a key.
class Furniture : public testing::Test {
 protected:
  // Each call destroys the host of the one before, so a reference returned earlier is dead after
  // the next call.
  platform::ScriptedHost& Run(const std::function<void()>& body) {
    host_ = std::make_unique<platform::ScriptedHost>();
    // body is copied because a box waiting for a key outlives this call, while the caller's
    // std::function may be a temporary. It runs after the Init calls, so they cannot undo what it
    // sets.
    host_->Start([body] {
      SOURIS::Init();
      Ticker::Init();
      Qvideo::Init();
      MemvVars::Init();
      MemvVars::view.statusBar = true;
      body();
      return 0;
    });
    return *host_;
  }

  std::unique_ptr<platform::ScriptedHost> host_;
};

const std::string kBar =
    " Home│Fin│▲│▼│↑│↓│←│→█ Boutons│Tab+│Tab-│<─┘│Esc│^PgDn█ Sommaire│^Home█ Aide F1 ";

TEST_F(Furniture, TheBarReadsBlackOnGreyWithBrightLabels) {
  auto& host = Run([] { DrawStatusBar(); });
  EXPECT_EQ(host.Row(25), kBar);
  for (int column = 1; column <= 80; ++column) {
    // The bright cells are the words Boutons, Sommaire and Aide: 0x7F is white on grey, 0x70 black
    // on grey.
    const bool label = (column >= 24 && column <= 30) || (column >= 57 && column <= 64) ||
                       (column >= 73 && column <= 76);
    EXPECT_EQ(host.Attribute(25, column), label ? 0x7F : 0x70) << column;
  }
}

TEST_F(Furniture, TheBarIsDrawnOnlyWhenShownAndAllowed) {
  struct Case {
    const char* what;
    bool statusBar, returnAfterLoad, printAfterLoad, screenOn, drawn;
  };
  // These cases fit one rule: statusBar must be set, and a chapter entered to come back or to
  // print hides the bar unless screenOn is set.
  const Case cases[] = {
      {"shown", true, false, false, false, true},
      {"cleared by the chapter", false, false, false, false, false},
      {"entered to come back", true, true, false, false, false},
      {"entered to print", true, false, true, false, false},
      {"entered with the screen on", true, true, false, true, true},
  };
  for (const Case& c : cases) {
    auto& host = Run([&c] {
      MemvVars::view.statusBar = c.statusBar;
      MemvVars::returnAfterLoad = c.returnAfterLoad;
      MemvVars::printAfterLoad = c.printAfterLoad;
      MemvVars::screenOn = c.screenOn;
      DrawStatusBar();
    });
    EXPECT_EQ(host.Row(25), c.drawn ? kBar : std::string(80, ' ')) << c.what;
  }
}

TEST_F(Furniture, EveryColumnOfTheBarGivesItsKey) {
  struct Span {
    int first, last;
    bool extended;
    std::uint8_t code;
    AfterBarClick after;
  };
  using enum AfterBarClick;
  // Extended entries are scan codes, the others characters (9 Tab, 13 Enter, 27 Esc). Only the
  // four arrows repeat. Columns in no span give no key: separators such as 6 and 10, and the
  // labels Boutons and Sommaire, whereas Aide F1 answers over its full width, 72 to 80.
  const Span spans[] = {
      {1, 5, true, 0x47, kRelease},   {7, 9, true, 0x4F, kRelease},
      {11, 11, true, 0x49, kRelease}, {13, 13, true, 0x51, kRelease},
      {15, 15, true, 0x48, kRepeat},  {17, 17, true, 0x50, kRepeat},
      {19, 19, true, 0x4B, kRepeat},  {21, 21, true, 0x4D, kRepeat},
      {32, 35, false, 9, kRelease},   {37, 40, true, 0x0F, kRelease},
      {42, 44, false, 13, kRelease},  {46, 48, false, 27, kRelease},
      {50, 54, true, 0x76, kRelease}, {66, 70, true, 0x77, kRelease},
      {72, 80, true, 0x3B, kRelease},
  };
  // 0 and 81 lie just outside the 80 columns and must give no key.
  for (int column = 0; column <= 81; ++column) {
    const Span* expected = nullptr;
    for (const Span& s : spans) {
      if (column >= s.first && column <= s.last) expected = &s;
    }
    const std::optional<BarKey> key = StatusBarKey(column);
    // This must be fatal: past it, a key implies a non-null expected, which the lines below
    // dereference.
    ASSERT_EQ(key.has_value(), expected != nullptr) << column;
    if (!key) continue;
    EXPECT_EQ(key->extended, expected->extended) << column;
    EXPECT_EQ(key->code, expected->code) << column;
    EXPECT_EQ(key->after, expected->after) << column;
  }
}

TEST_F(Furniture, AnErrorBoxIsCentredAndWaitsForAKey) {
  auto& host = Run([] { MessageBox('E', "abc"); });
  ASSERT_FALSE(host.Ended());
  // The text abc and the two-cell Enter sign make 5 cells, 9 with frame and blanks; the box starts
  // at 40 - 9 / 2 = 36 and ends at 44.
  EXPECT_EQ(host.Row(11), std::string(35, ' ') + "┌" + Repeat("─", 7) + "┐" + std::string(36, ' '));
  EXPECT_EQ(host.Row(12), std::string(35, ' ') + "│ abc<┘ │" + std::string(36, ' '));
  EXPECT_EQ(host.Row(13), std::string(35, ' ') + "└" + Repeat("─", 7) + "┘" + std::string(36, ' '));
  EXPECT_EQ(host.Attribute(12, 38), 0x7C);
  EXPECT_EQ(host.Attribute(11, 36), 0x7F);
  EXPECT_EQ(host.Attribute(13, 44), 0x70);
  EXPECT_EQ(host.Attribute(14, 45), 0x07);  // shadow
  host.Key(platform::KeyWordForCharacter(' '));
  host.Run();
  EXPECT_TRUE(host.Ended());
}

TEST_F(Furniture, OtherBoxKindsAndLongTexts) {
  struct Case {
    char kind;
    std::string text;
    std::string row12;
  };
  const std::string long80(80, 'x');
  // Kinds h and H draw without the Enter sign and do not wait; X draws nothing. A text is cut at
  // 75 characters, which makes a box of 79 columns and leaves the last one blank.
  const Case cases[] = {
      {'h', "Bonjour", std::string(34, ' ') + "│ Bonjour │" + std::string(35, ' ')},
      {'X', "Bonjour", std::string(80, ' ')},
      {'H', long80, "│ " + std::string(75, 'x') + " │" + std::string(1, ' ')},
  };
  for (const Case& c : cases) {
    auto& host = Run([&c] { MessageBox(c.kind, c.text); });
    EXPECT_TRUE(host.Ended()) << c.kind;  // no wait
    EXPECT_EQ(host.Row(12), c.row12) << c.kind;
  }
}

TEST_F(Furniture, TheCursorStackNestsTenDeep) {
  std::vector<std::pair<int, int>> popped;
  Run([&popped] {
    // Level n is pushed as column n, row n + 1. The depth stops at 10, so the eleventh push
    // overwrites (10, 11), the one position missing from the pops.
    for (int level = 1; level <= 11; ++level) {
      Qvideo::SetCursor(Console::Column(level), Console::Row(level + 1));
      PushCursor();
    }
    EXPECT_EQ(MemvVars::view.cursorDepth, 10);
    for (int level = 1; level <= 11; ++level) {
      // This cell is never pushed, so a pop that does nothing shows as (70, 20).
      Qvideo::SetCursor(Console::Column(70), Console::Row(20));
      PopCursor();
      Console::Column column(0);
      Console::Row row(0);
      Qvideo::GetCursor(column, row);
      popped.emplace_back(column.value(), row.value());
    }
    EXPECT_EQ(MemvVars::view.cursorDepth, 0);
  });
  // The eleventh push replaced the top; the pop on an empty stack leaves the
  // cursor where it is.
  const std::vector<std::pair<int, int>> expected = {
      {11, 12}, {9, 10}, {8, 9}, {7, 8}, {6, 7}, {5, 6}, {4, 5}, {3, 4}, {2, 3}, {1, 2}, {70, 20}};
  EXPECT_EQ(popped, expected);
}

TEST_F(Furniture, TheFrameTakesTheChaptersOrTheBlackAndWhiteAttributes) {
  for (const bool mono : {false, true}) {
    auto& host = Run([mono] {
      MemvVars::ChapterRecord& c = MemvVars::chapter;
      c.frameTop = 2;
      c.frameLeft = 1;
      c.frameBottom = 24;
      c.frameRight = 80;
      c.frameStyle = 2;
      c.frameAttrTopLeft = 0x1F;
      c.frameAttrBottomRight = 0x13;
      c.textAttr = 0x1E;
      MemvVars::monochrome = mono;
      RedrawFrameAndBar();
    });
    EXPECT_EQ(host.Row(2), "╔" + Repeat("═", 78) + "╗");
    EXPECT_EQ(host.Row(24), "╚" + Repeat("═", 78) + "╝");
    EXPECT_EQ(host.Row(25), kBar);
    // The top left corner, the inside and the bottom right corner each have their own attribute,
    // and monochrome replaces all three. The bar keeps 0x70 in both modes.
    EXPECT_EQ(host.Attribute(2, 1), mono ? 0x0F : 0x1F);
    EXPECT_EQ(host.Attribute(10, 40), mono ? 0x07 : 0x1E);
    EXPECT_EQ(host.Attribute(24, 80), mono ? 0x07 : 0x13);
    EXPECT_EQ(host.Attribute(25, 2), 0x70);
  }
}

TEST_F(Furniture, WithoutAFrameOnlyTheBarIsDrawn) {
  // No frame field is set here, so the values left by MemvVars::Init must stand for no frame.
  auto& host = Run([] { RedrawFrameAndBar(); });
  EXPECT_EQ(host.Row(2), std::string(80, ' '));
  EXPECT_EQ(host.Row(25), kBar);
}

}  // namespace
}  // namespace MemvMore
