// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The printed form of a chapter: lines without their codes, headers and footers, pages of the page
// length.
#include "viewer/print_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PrintFormat {
namespace {

const std::string kRule(78, '\xC4');

MemvVars::ChapterRecord Record() {
  MemvVars::ChapterRecord chapter;
  chapter.linkOpen = '<';
  chapter.linkClose = '>';
  return chapter;
}

TEST(PrintFormat, ALineLosesItsCodesAndKeepsItsText) {
  struct Case {
    std::string stored, printed;
  };
  const Case cases[] = {
      {"Texte simple", "Texte simple"},
      {std::string("A\x0D\x1E"
                   "B"),
       "AB"},  // a colour code and its attribute
      {std::string("\x0D\x00"
                   "C",
                   3),
       "C"},                                     // attribute 00h included
      {"voir <Suite> ici", "voir {Suite} ici"},  // the chapter's link marks
      {"a\tb\x1b"
       "c",
       "a b c"},                               // control characters
      {std::string("x\xFF\x04-y"), "x----y"},  // a run
      {std::string("\xFF\x03\x01"
                   "Z"),
       std::string("   Z")},  // a run of a control character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BodyUnit(Record(), c.stored), c.printed + "\r\n") << c.stored;
  }
  MemvVars::ChapterRecord noMarks = Record();
  noMarks.linkOpen = noMarks.linkClose = 0;
  EXPECT_EQ(BodyUnit(noMarks, "<a>"), "<a>\r\n");  // no mark, nothing replaced
}

TEST(PrintFormat, HeaderAndFooterFrameEachPage) {
  MemvVars::ChapterRecord chapter = Record();
  chapter.title = "Le titre";
  chapter.author = "Moi";
  chapter.date = "01/02/1993";
  chapter.previous = "Avant";
  EXPECT_EQ(HeaderUnit(chapter), " Titre  : Le titre" + std::string(62, ' ') + "\r\n" +
                                     " Auteur : Moi" + std::string(68, ' ') +
                                     " Date : 01/02/1993\r\n" + kRule + "\r\n\r\n");
  EXPECT_EQ(FooterUnit(chapter, 12), "\r\n" + kRule + "\r\nChp - : Avant" + std::string(15, ' ') +
                                         " Chp + : Non-d\x82"
                                         "fini          " +
                                         "      Page :     12\r\n\x0C\r\n");
}

TEST(PrintFormat, PagesHoldThePageLengthLessTheMargin) {
  struct Case {
    MemvVars::Cardinal pageLength, lines;
  };
  const Case cases[] = {{0, 63}, {10, 63}, {11, 8}, {66, 63}, {254, 251}, {255, 63}};
  for (const Case& c : cases) {
    MemvVars::ChapterRecord chapter = Record();
    chapter.pageLength = c.pageLength;
    EXPECT_EQ(LinesPerPage(chapter), c.lines) << c.pageLength;
  }
}

TEST(PrintFormat, AHeaderOpensEachPageAndAFooterClosesEachFullOne) {
  // Eight lines a page: the header's four, then four of the text.
  Pager pager(8);
  std::string kinds;
  std::vector<std::uint32_t> footers;
  for (int units = 0; units < 15; ++units) {
    switch (pager.Next()) {
      case UnitKind::kHeader:
        kinds += 'H';
        break;
      case UnitKind::kLine:
        kinds += 'L';
        break;
      case UnitKind::kFooter:
        kinds += 'F';
        footers.push_back(pager.PagesClosed());
        break;
    }
  }
  EXPECT_EQ(kinds, "HLLLLFHLLLLFHLL");
  EXPECT_EQ(footers, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace PrintFormat
