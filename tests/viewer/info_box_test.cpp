// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The chapter information box: the values as stored, further information offered, answered by key
// or click.
#include "viewer/info_box.h"

#include <gtest/gtest.h>

#include <string>

#include "document/memv_vars.h"
#include "lists_print_fixture.h"
#include "platform/keys.h"

namespace listsprint {
namespace {

// The same object fills the viewer's globals in Show and draws the expected box in InfoWindow, so
// a test changes a field in one place.
struct Fields {
  std::string title = "Guide du lecteur";
  std::string author = "J. Martin";
  std::string date = "12/05/1993";
  // A text here makes the box ask its question; the tests that need the question set it.
  std::string extraInfo;
  std::uint32_t lines = 1234;
  bool printable = true;
};

// The box of rows 10..14, columns 3..76, over the dots.
ExpectedScreen InfoWindow(const Fields& f, const std::string& count, bool question) {
  ExpectedScreen s;
  // Row, column, height, width: 10 + 5 - 1 gives the last row 14, and 3 + 74 - 1 the last column
  // 76.
  s.Frame(10, 3, 5, 74);
  s.Put(11, 5, "Titre  :");
  s.Put(11, 14, f.title);
  s.Put(12, 5, "Auteur :");
  s.Put(12, 14, f.author);
  s.Put(12, 55, "Date :");
  s.Put(12, 64, f.date);
  s.Put(13, 5, "Nombre de lignes");
  // The count comes as finished text, right-aligned in six places: 1234 is two blanks and four
  // digits, 7 is five blanks and one digit.
  s.Put(13, 22, count);
  s.Put(13, 29, "Imprimable");
  s.Put(13, 40, f.printable ? "Oui" : "Non");
  // The escape \x82 is é in the DOS code page, and it ends before the m, which is no hex digit.
  // The text starts at column 45, which puts the O at column 68 and the N at column 72; the click
  // test relies on these columns.
  if (question) s.Put(13, 45, "Infos suppl\x82mentaires [O]/[N]");
  return s;
}

class InfoWindowTest : public BoxTest {
 protected:
  platform::ScriptedHost& Show(const Fields& f, bool mouse = false) {
    return Open(
        [f] {
          MemvVars::chapter.title = f.title;
          MemvVars::chapter.author = f.author;
          MemvVars::chapter.date = f.date;
          MemvVars::chapter.extraInfo = f.extraInfo;
          MemvVars::chapter.printable = f.printable;
          MemvVars::lineStore.totalLines = f.lines;
          // Starting from true matters: a later check for false can then pass only if the box
          // itself cleared the flag.
          MemvVars::chapterFound = true;  // the box sets it in every case
          return MEMV::InfoBox();
        },
        mouse);
  }

  void ExpectBox(const Fields& f, const std::string& count, bool question) {
    // Rows 9, 15 and 16 lie outside the frame, so the comparison also catches text written above
    // or below the box.
    ExpectRows(InfoWindow(f, count, question), 9, 16);
  }
};

TEST_F(InfoWindowTest, WithoutFurtherInformationAnyKeyClosesTheBox) {
  const Fields f;
  auto& host = Show(f);
  ASSERT_FALSE(host.Ended());
  ExpectBox(f, "  1234", false);
  EXPECT_EQ(host.Attribute(11, 5), 0x70);   // labels
  EXPECT_EQ(host.Attribute(11, 14), 0x7F);  // values
  EXPECT_EQ(host.Attribute(13, 22), 0x7F);
  EXPECT_EQ(host.Attribute(13, 40), 0x7F);
  EXPECT_EQ(host.Attribute(12, 77), 0x07);  // the shadow
  // The letter that would accept the offer is used on purpose: without the question it just closes
  // the box, and the result stays false.
  host.Char('o');
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(result_);
  EXPECT_FALSE(MemvVars::chapterFound);
  ExpectRows(ExpectedScreen(), 1, 25);
  ExpectCursorBack();
}

TEST_F(InfoWindowTest, ValuesAreWrittenAsStored) {
  Fields f;
  // These lengths nearly fill their places: 60 letters from column 14 end at 73, 40 letters end at
  // 53, just before the label at 55, and the 12 characters of the date end at 75, next to the
  // frame at 76.
  f.title = std::string(60, 'T');
  f.author = std::string(40, 'A');
  f.date = "1er mai 1993";
  f.lines = 7;
  f.printable = false;
  auto& host = Show(f);
  ExpectBox(f, "     7", false);
  host.Char(' ');
  host.Run();
  EXPECT_TRUE(host.Ended());
}

TEST_F(InfoWindowTest, FurtherInformationIsOfferedAndOnlyOAccepts) {
  struct Case {
    std::uint16_t key;
    bool accepted;
  };
  const Case cases[] = {
      {platform::KeyWordForCharacter('o'), true},
      {platform::KeyWordForCharacter('O'), true},
      {platform::KeyWordForCharacter('n'), false},
      {platform::KeyWordForCharacter('N'), false},
      {platform::KeyWordForCharacter('\x1B'), false},
      {platform::KeyWordForCharacter('x'), false},
      {platform::ExtendedKeyWord(platform::kScanF1), false},
  };
  Fields f;
  f.extraInfo = "Annexe";
  for (const Case& c : cases) {
    // Any of these keys closes the box, so each case opens a new one.
    auto& host = Show(f);
    ExpectBox(f, "  1234", true);
    host.Key(c.key);
    host.Run();
    ASSERT_TRUE(host.Ended()) << c.key;
    EXPECT_EQ(result_, c.accepted) << c.key;
    // The flag must follow the answer, not just the returned value.
    EXPECT_EQ(MemvVars::chapterFound, c.accepted) << c.key;
    ExpectRows(ExpectedScreen(), 1, 25);
  }
}

TEST_F(InfoWindowTest, TheAnswerCanBeClicked) {
  struct Case {
    int column, row;
    std::uint16_t buttons;
    bool accepted;
  };
  const Case cases[] = {
      {68, 13, 1, true},   // the O of [O]
      {72, 13, 1, false},  // the N of [N]
      {10, 3, 2, false},   // the right button anywhere
  };
  Fields f;
  f.extraInfo = "Annexe";
  for (const Case& c : cases) {
    auto& host = Show(f, true);
    // The third case clicks on row 3, outside the box, with the right button: that one refuses
    // wherever the pointer is.
    host.Click(c.column, c.row, c.buttons);
    host.Run();
    ASSERT_TRUE(host.Ended()) << c.column;
    EXPECT_EQ(result_, c.accepted) << c.column;
  }
}

}  // namespace
}  // namespace listsprint
