// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The keyword index: scrolling through the names, the last page, Esc, an empty directory, a name an
// alias sends nowhere.
#include "viewer/keyword_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "lists_print_fixture.h"
#include "platform/keys.h"
#include "test_images.h"

namespace listsprint {
namespace {

using platform::kScanDown;
using platform::kScanEnd;
using platform::kScanHome;
using platform::kScanPgDn;
using platform::kScanUp;

constexpr char kEnter = '\r', kEsc = '\x1B';
// Placed in the reference before the index opens, so that a 0 found afterwards must have been
// written by KeywordIndex.
constexpr std::uint32_t kUntouched = 12345;

// They sort in number order, as the directory must.
std::string ChapterName(int k) {
  return NumberedName("Chapitre", k);
}

std::vector<authoring::Chapter> Chapters(int count) {
  std::vector<authoring::Chapter> chapters;
  for (int k = 1; k <= count; ++k) {
    authoring::ChapterEntry entry;
    // The stored name is the first 11 characters, while the lookups and the expected list use the
    // whole of ChapterName.
    entry.name = ChapterName(k).substr(0, 11);
    chapters.push_back(authoring::Chapter(entry).Text("texte").End());
  }
  return chapters;
}

constexpr std::string_view kIndexTitle = " Mots-Cl\x82s r\x82pertori\x82s ";

class KeywordWindow : public BoxTest {
 protected:
  // Opens the index over a document of count chapters; before runs first.
  platform::ScriptedHost& Show(int count, const std::function<void()>& before = {}) {
    // The index reads a real file: a document of count chapters appended to a 1024-byte program
    // image.
    const std::string path = testimages::WriteFile(
        "index.exe", authoring::AppendDocument(authoring::MzImage(1024), Chapters(count)));
    return Open(
        [this, path, before] {
          Document::OpenDocument(path);
          // This has to come after OpenDocument, since the tests use it to change the directory
          // bounds and aliases of the opened document.
          if (before) before();
          ref_ = kUntouched;
          const bool chosen = MEMV::KeywordIndex(ref_);
          // Saved before the lookups below, so that it tells what the index left and not what they
          // did.
          found_ = MemvVars::chapterFound;
          for (int k = 1; k <= 40; ++k) {
            std::uint32_t ref = 0;
            // A name that is not found leaves no gap, so refs_[k - 1] belongs to entry k as long
            // as every name before it is found. Names beyond count simply add nothing.
            if (Document::FindChapter(ChapterName(k), false, ref)) refs_.push_back(ref);
          }
          return chosen;
        },
        false, path);
  }

  void ExpectIndex(const std::vector<int>& shown, int markRow, const std::string& what) {
    // Same layout as the other list windows: shown runs from row 6, and the marker on row 19 over
    // 2 to 16 selects entry 15.
    const ExpectedScreen expected = ListWindow(kIndexTitle, shown, markRow, ChapterName);
    for (int row = 4; row <= 22; ++row)
      EXPECT_EQ(host_->Row(row), expected.Row(row)) << what << ", row " << row;
  }

  void Press(std::uint8_t scan) {
    host_->Extended(scan);
    host_->Run();
  }

  std::uint32_t ref_ = 0;
  bool found_ = false;
  // Show adds to this without clearing it, so a test that reads it should open the index once.
  std::vector<std::uint32_t> refs_;  // the body positions of entries 1, 2, ...
};

TEST_F(KeywordWindow, SixteenNamesScrollOneByOneAndEnterLooksTheNameUp) {
  auto& host = Show(16);
  ExpectIndex(Entries(1, 15), 6, "opened");
  // Fourteen steps take the marker from row 6 to row 20; the fifteenth Down has to scroll, and the
  // sixteenth finds nothing below entry 16.
  for (int i = 0; i < 14; ++i)
    Press(kScanDown);
  ExpectIndex(Entries(1, 15), 20, "14 Down");
  Press(kScanDown);
  ExpectIndex(Entries(2, 16), 20, "15 Down");
  Press(kScanDown);
  ExpectIndex(Entries(2, 16), 20, "16 Down");
  Press(kScanUp);
  ExpectIndex(Entries(2, 16), 19, "Up");
  host.Char(kEnter);
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_TRUE(result_);
  ASSERT_EQ(refs_.size(), 16u);
  // The marker is on entry 15, whose position is at index 14.
  EXPECT_EQ(ref_, refs_[14]);
  EXPECT_TRUE(found_);
  ExpectRows(ExpectedScreen(), 1, 25);
  ExpectCursorBack();
}

TEST_F(KeywordWindow, PgDnStopsOnTheLastEntry) {
  auto& host = Show(16);
  Press(kScanPgDn);
  ExpectIndex(Entries(2, 16), 20, "PgDn");
  Press(kScanHome);
  ExpectIndex(Entries(1, 15), 6, "Home");
  host.Char(kEnter);
  host.Run();
  ASSERT_TRUE(host.Ended());
  ASSERT_FALSE(refs_.empty());
  // Home went back to entry 1 after the page move, so its position is the one returned.
  EXPECT_EQ(ref_, refs_[0]);
}

TEST_F(KeywordWindow, ThreeNamesLeaveTheRowsBelowBlankAndEndShowsTheLastAlone) {
  auto& host = Show(3);
  ExpectIndex({1, 2, 3}, 6, "opened");
  Press(kScanEnd);
  ExpectIndex({3}, 6, "End");
  Press(kScanUp);
  ExpectIndex({2, 3}, 6, "Up");
  // Up brought entry 2 in above entry 3 and left the marker on row 6; Down now moves the marker to
  // entry 3 without scrolling.
  Press(kScanDown);
  ExpectIndex({2, 3}, 7, "Down");
  host.Char(kEnter);
  host.Run();
  ASSERT_TRUE(host.Ended());
  ASSERT_EQ(refs_.size(), 3u);
  EXPECT_EQ(ref_, refs_[2]);
}

TEST_F(KeywordWindow, EscGivesReferenceZero) {
  auto& host = Show(3);
  // The selection is moved first, to show that Esc gives 0 whatever entry is marked.
  Press(kScanDown);
  host.Char(kEsc);
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(result_);
  EXPECT_EQ(ref_, 0u);
  ExpectRows(ExpectedScreen(), 1, 25);
}

TEST_F(KeywordWindow, AnEmptyDirectoryShowsAnEmptyListOnWhichEnterDoesNothing) {
  struct Case {
    const char* what;
    // Added to the directory's start to give its end: 0 makes both equal, and a negative value
    // puts the end before the start.
    std::int64_t endShift;
  };
  for (const Case c : {Case{"empty", 0}, Case{"inverted", -66}}) {
    auto& host = Show(3, [&c] {
      MemvVars::directoryEnd = static_cast<std::uint32_t>(MemvVars::directoryStart + c.endShift);
    });
    ExpectIndex({}, 6, c.what);
    host.Char(kEnter);
    // Enter is still queued when this runs, so both keys are played here; the check that the
    // window has not ended covers them together.
    Press(kScanEnd);
    ExpectIndex({}, 6, c.what);
    Press(kScanPgDn);
    ExpectIndex({}, 6, c.what);
    ASSERT_FALSE(host.Ended()) << c.what;
    host.Char(kEsc);
    host.Run();
    ASSERT_TRUE(host.Ended()) << c.what;
    EXPECT_FALSE(result_) << c.what;
    EXPECT_EQ(ref_, 0u) << c.what;
  }
}

TEST_F(KeywordWindow, ANameAnAliasSendsNowhereGivesZeroWithoutAMessage) {
  auto& host = Show(3, [] {
    // The alias sends the name of entry 2 to one that no chapter has, so the lookup after Enter
    // must fail.
    MemvVars::chapter.aliasFrom[0] = ChapterName(2);
    MemvVars::chapter.aliasTo[0] = "Nulle part          ";
  });
  Press(kScanDown);
  host.Char(kEnter);
  host.Run();
  ASSERT_TRUE(host.Ended());
  // Enter counts as a choice even when the lookup fails, so a true result alone does not mean
  // there is a chapter to open: the reference is 0.
  EXPECT_TRUE(result_);
  EXPECT_EQ(ref_, 0u);
  EXPECT_FALSE(found_);
  ExpectRows(ExpectedScreen(), 1, 25);
}

}  // namespace
}  // namespace listsprint
