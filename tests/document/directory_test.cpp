// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The directory lookup: every name found within the read bound, keys cut and padded, aliases first,
// entries field by field, damaged directories, the missing chapter's box.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "reader_fixture.h"
#include "test_images.h"

namespace {

using authoring::Chapter;
using authoring::ChapterEntry;
using testimages::ReaderTest;

// Length of the image before every document here. WithDocument and ExpectedRef must share it,
// because body positions depend on where the document starts in the file.
constexpr std::size_t kImage = 700;

// Makes one chapter for each name, in the order given. Names need not be sorted: the writer sorts
// the directory unless Damage::sortDirectory is turned off.
std::vector<Chapter> Named(const std::vector<std::string>& names) {
  std::vector<Chapter> chapters;
  for (const std::string& name : names) {
    ChapterEntry entry;
    entry.name = name;
    Chapter c(entry);
    c.Text("Chapitre " + name).End();
    chapters.push_back(c);
  }
  return chapters;
}

// Two pairs stand out of byte order, F2 before F10 and 82h before '~' (7Eh), so a directory
// written without sorting really is unsorted. No name here begins another one, which ExpectedRef
// relies on.
std::vector<std::string> Sixteen() {
  return {"Aide/Help",
          "COMMANDES",
          "Chapitre 1",
          "Chapitre 2",
          "F2",
          "F10",
          "Fond001",
          "INFOS LEGALES",
          "Introduction",
          "Prix",
          "Sommaire",
          "Tarifs",
          "Z",
          "a",
          "\x82t\x82",
          "~"};
}

// Largest number of entries a lookup may read in a directory of n.
std::uint64_t MaxReads(std::size_t n) {
  // A bisection leaves at most half of the entries after each read. For 16 entries that is 16, 8,
  // 4, 2, 1, so 5 reads, and bit_width(16) is 5; for 15 entries it is 4.
  return static_cast<std::uint64_t>(std::bit_width(n));
}

// A box glyph takes several bytes in UTF-8, so the string constructor that repeats a single char
// can't be used.
std::string Repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += glyph;
  return s;
}

class Directory : public ReaderTest {
 protected:
  // Opens a document with these chapters, then runs body.
  platform::ScriptedHost& WithDocument(const std::vector<Chapter>& chapters,
                                       const std::function<void()>& body,
                                       const authoring::Damage& damage = {}) {
    const auto file = authoring::AppendDocument(authoring::MzImage(kImage), chapters, damage);
    path_ = testimages::WriteFile("directory.exe", file);
    // The body is captured by value: a run that stops to wait for a key goes on in a later
    // host.Run(), after this method has returned and its reference parameter is gone.
    return Run(WithProgram(path_), [this, body] {
      Document::OpenDocument(path_);
      body();
    });
  }

  // The body position of each chapter, as the writer placed it.
  std::uint32_t ExpectedRef(const std::vector<Chapter>& chapters, const std::string& name) {
    // Builds the same document again, without the image in front, and reads the position straight
    // from the directory bytes, so the expected value does not pass through the lookup under test.
    const auto doc = authoring::BuildDocument(chapters, kImage);
    const std::size_t count = chapters.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = DocFormat::kHeaderSize + i * DocFormat::kEntrySize;
      std::string entryName(doc.begin() + static_cast<std::ptrdiff_t>(at),
                            doc.begin() + static_cast<std::ptrdiff_t>(at + 20));
      // Compares the beginning of the padded name, so the first entry that starts with the wanted
      // name wins. A name that begins another one could give the wrong position.
      if (entryName.substr(0, name.size()) == name) {
        // The position follows the 20 name bytes, lowest byte first. Bytes 34h 12h 00h 00h would
        // give 0x1234.
        return static_cast<std::uint32_t>(doc[at + 20] | doc[at + 21] << 8 | doc[at + 22] << 16 |
                                          doc[at + 23] << 24);
      }
    }
    return 0;
  }

  std::string path_;
};

TEST_F(Directory, EveryNameIsFoundWithinTheReadBound) {
  const std::vector<std::string> all = Sixteen();
  // Growing the directory from 1 to 16 entries covers odd and even counts and the sizes on both
  // sides of each power of two, where a bisection most easily misses the first or last entry.
  for (std::size_t n = 1; n <= all.size(); ++n) {
    const std::vector<std::string> names(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    const auto chapters = Named(names);
    std::vector<std::uint32_t> refs;
    std::vector<std::uint64_t> reads;
    auto& host = WithDocument(chapters, [&] {
      for (const std::string& name : names) {
        std::uint32_t ref = 99;
        // The counter adds up over lookups, so it is cleared before each one; otherwise the bound
        // would be compared with a running total.
        Document::entriesRead = 0;
        EXPECT_TRUE(Document::FindChapter(name, false, ref)) << n << " " << name;
        EXPECT_EQ(MemvVars::foundEntry.name.str().substr(0, name.size()), name);
        refs.push_back(ref);
        reads.push_back(Document::entriesRead);
      }
      // These fall before the first name, between names and behind the last. The empty name
      // becomes 20 blanks and sorts in front, while FFh sorts behind everything. "sommaire" and "
      // Sommaire" show that case and a leading blank count.
      for (const char* missing : {"", "0", "Zz", "zzz", "sommaire", " Sommaire", "\xFF"}) {
        std::uint32_t ref = 99;
        Document::entriesRead = 0;
        EXPECT_FALSE(Document::FindChapter(missing, false, ref)) << n << " " << missing;
        // A failed lookup must write 0 over the preset 99, so a caller can't go on with an old
        // position.
        EXPECT_EQ(ref, 0u);
        EXPECT_LE(Document::entriesRead, MaxReads(n)) << n << " " << missing;
      }
    });
    ASSERT_EQ(host.ExitCode(), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(refs[i], ExpectedRef(chapters, names[i])) << names[i];
      EXPECT_LE(reads[i], MaxReads(n)) << n << " " << names[i];
    }
    TearDown();
  }
}

TEST_F(Directory, KeysAreCutAndPaddedToTwentyCharacters) {
  const auto chapters = Named({"Sommaire", "Un nom de vingt car.", "Introduction"});
  struct Case {
    const char* name;
    bool found;
  };
  // The key is cut or padded with blanks to 20 characters and then compared whole. "Un nom de
  // vingt car." has exactly 20, so what follows it is dropped. Without the full stop it has 19,
  // and its padding blank differs from the stop.
  const Case cases[] = {
      {"Sommaire", true},
      {"Sommaire    ", true},
      {" Sommaire", false},
      {"sommaire", false},
      {"Un nom de vingt car.", true},
      {"Un nom de vingt car.et la suite", true},
      {"Un nom de vingt car", false},
      {"Introductio", false},
  };
  WithDocument(chapters, [&] {
    for (const Case& c : cases) {
      std::uint32_t ref = 0;
      EXPECT_EQ(Document::FindChapter(c.name, false, ref), c.found) << c.name;
    }
  });
}

TEST_F(Directory, AliasesOfTheChapterShownComeFirst) {
  const auto chapters = Named({"Sommaire", "Tarifs", "Autre"});
  WithDocument(chapters, [&] {
    std::uint32_t ref = 0;
    EXPECT_FALSE(Document::FindChapter("Prix", false, ref));  // no alias yet

    // Element k of aliasFrom belongs to element k of aliasTo. Both are written at the full 20
    // characters, the form in which keys are compared.
    MemvVars::chapter.aliasFrom[2].assign("Prix                ");
    MemvVars::chapter.aliasTo[2].assign("Tarifs              ");
    MemvVars::chapter.aliasFrom[9].assign(
        "Tarifs              ");  // not applied to a replaced name
    MemvVars::chapter.aliasTo[9].assign("Autre               ");
    // Prix becomes Tarifs through alias 2 and the search stops replacing there. Were alias 9
    // applied to the result as well, the entry found would be Autre.
    EXPECT_TRUE(Document::FindChapter("Prix", false, ref));
    EXPECT_EQ(MemvVars::foundEntry.name, "Tarifs              ");
    // The alias wins even over a chapter that exists: Tarifs is in the directory, yet alias 9
    // leads to Autre.
    EXPECT_TRUE(Document::FindChapter("Tarifs", false, ref));
    EXPECT_EQ(MemvVars::foundEntry.name, "Autre               ");

    MemvVars::chapter = MemvVars::ChapterRecord{};  // another chapter shown
    EXPECT_FALSE(Document::FindChapter("Prix", false, ref));
  });
}

// Values set next to each other differ, so a field read from its neighbour's place shows up as a
// wrong value.
TEST_F(Directory, TheEntryArrivesFieldByField) {
  ChapterEntry e;
  e.name = "Sommaire";
  e.kind = 'N';
  e.reserved = 0x55;
  e.backgroundNo = 7;
  e.frameStyle = 3;
  e.frameShadow = 1;
  e.frameTop = 4;
  e.frameLeft = 5;
  e.frameBottom = 20;
  e.frameRight = 70;
  e.frameAttrTopLeft = 0x1F;
  e.frameAttrBottomRight = 0x17;
  e.textAttr = 0x1E;
  e.selectedLinkAttr = 0x4F;
  e.linkAttr = 0x1B;
  // The low byte 02h comes first and decides: its bit 0 is clear. The high byte 03h has bit 0 set,
  // so reading the wrong byte would give true.
  e.printable = 0x0302;  // bit 0 of the first byte clear: not printable
  e.counterRow = 1;
  e.counterCol = 60;
  e.counterAttr = 0x30;
  e.titleRow = 2;
  e.titleCol = 3;
  e.titleAttr = 0x71;
  // The check further down compares the low byte, AEh, and leaves the 12h above it out of account.
  e.linkOpen = 0x12AE;
  e.linkClose = 0xAF;
  // Any value but 0 counts as set; 2 would fail a test for exactly 1.
  e.showMarks = 2;
  Chapter c(e);
  c.Text("x").End();
  MemvVars::ChapterRecord got;
  WithDocument({c}, [&] {
    std::uint32_t ref = 0;
    ASSERT_TRUE(Document::FindChapter("Sommaire", false, ref));
    got = MemvVars::foundEntry;
  });
  EXPECT_EQ(got.name, "Sommaire            ");
  EXPECT_EQ(got.kind, 'N');
  EXPECT_EQ(got.backgroundNo, 7);
  EXPECT_EQ(got.frameStyle, 3);
  EXPECT_EQ(got.frameShadow, 1);
  EXPECT_EQ(got.frameTop, 4);
  EXPECT_EQ(got.frameLeft, 5);
  EXPECT_EQ(got.frameBottom, 20);
  EXPECT_EQ(got.frameRight, 70);
  EXPECT_EQ(got.frameAttrTopLeft, 0x1F);
  EXPECT_EQ(got.frameAttrBottomRight, 0x17);
  EXPECT_EQ(got.textAttr, 0x1E);
  EXPECT_EQ(got.selectedLinkAttr, 0x4F);
  EXPECT_EQ(got.linkAttr, 0x1B);
  EXPECT_FALSE(got.printable);
  EXPECT_EQ(got.counterRow, 1);
  EXPECT_EQ(got.counterCol, 60);
  EXPECT_EQ(got.counterAttr, 0x30);
  EXPECT_EQ(got.titleRow, 2);
  EXPECT_EQ(got.titleCol, 3);
  EXPECT_EQ(got.titleAttr, 0x71);
  EXPECT_EQ(got.linkOpen & 0xFF, 0xAE);
  EXPECT_EQ(got.linkClose, 0xAF);
  EXPECT_TRUE(got.showMarks);
}

TEST_F(Directory, DamagedDirectoriesEndEveryLookup) {
  const auto chapters = Named(Sixteen());
  struct Case {
    const char* what;
    authoring::Damage damage;
    std::uint64_t maxReads;
  };
  authoring::Damage below, beyond, unsorted, cut;
  // Sixteen entries and one byte less puts directoryEnd one byte before directoryStart, so there
  // is no entry to read and the bound is 0.
  below.directoryEndShift = -static_cast<std::int64_t>(16 * DocFormat::kEntrySize) - 1;
  // 0x7FFF0000 / 66 + 16 is 32,536,654 claimed entries, which bit_width turns into at most 25
  // reads, although the file holds 16.
  beyond.directoryEndShift = 0x7FFF0000;
  unsorted.sortDirectory = false;
  // The cut leaves five whole entries and 30 bytes of the sixth, so later reads in the bisection
  // get a part of an entry or nothing.
  cut.cutTo = kImage + DocFormat::kHeaderSize + 5 * DocFormat::kEntrySize + 30;
  const Case cases[] = {
      {"directoryEnd below directoryStart", below, 0},
      {"directoryEnd far beyond the file", beyond, MaxReads(0x7FFF0000 / 66 + 16)},
      {"unsorted", unsorted, MaxReads(16)},
      {"cut inside the sixth entry", cut, MaxReads(16)},
  };
  for (const Case& c : cases) {
    auto& host = WithDocument(
        chapters,
        [&] {
          for (const std::string& name : Sixteen()) {
            std::uint32_t ref = 0;
            Document::entriesRead = 0;
            // The result is left unchecked, since a damaged directory may hide a name. What must
            // hold is that each lookup ends within its bound and that the program still exits with
            // 0.
            Document::FindChapter(name, false, ref);
            EXPECT_LE(Document::entriesRead, c.maxReads) << c.what << " " << name;
          }
        },
        c.damage);
    EXPECT_EQ(host.ExitCode(), 0) << c.what;
    TearDown();
  }
}

TEST_F(Directory, AShortReadKeepsThePreviousFields) {
  // The file ends 30 bytes into the second entry: its name arrives, its
  // kind (byte 24) does not.
  const auto chapters = Named({"A", "B"});
  authoring::Damage cut;
  // 22 bytes of the second entry remain: the 20 of the name and two of the four position bytes.
  cut.cutTo = kImage + DocFormat::kHeaderSize + DocFormat::kEntrySize + 22;
  WithDocument(
      chapters,
      [&] {
        std::uint32_t ref = 0;
        // Values that no entry here would bring, so that they can be recognised after the short
        // read as left over from before.
        MemvVars::foundEntry.kind = 'Q';
        MemvVars::foundEntry.frameTop = 77;
        Document::ReadDirectoryEntry(MemvVars::directoryStart + DocFormat::kEntrySize, ref);
        EXPECT_EQ(MemvVars::foundEntry.name, "B                   ");
        EXPECT_EQ(MemvVars::foundEntry.kind, 'Q');
        EXPECT_EQ(MemvVars::foundEntry.frameTop, 77);
        // Here the read starts behind the end of the cut file. The name comes out empty, not as
        // the previous "B", so an old name can't pass for a newly read one.
        Document::ReadDirectoryEntry(MemvVars::directoryEnd, ref);  // nothing delivered
        EXPECT_EQ(MemvVars::foundEntry.name, "");
      },
      cut);
}

// A search reads every entry a block at a time: the same entries as one by
// one, in directory order, across blocks and up to a cut in the file.
TEST_F(Directory, EveryEntryReadInBlocksIsAsReadAlone) {
  struct Case {
    const char* what;
    std::size_t bufferBytes;
    std::size_t cutInto;  // bytes of the last entry left in the file; 0: none cut
  };
  // With 66-byte entries the first buffer is 137 bytes: two whole entries and 5 bytes over, so
  // five entries need three blocks and the spare bytes must not be taken for an entry. In the last
  // case 30 bytes still cover the name, position and kind that are compared.
  const Case cases[] = {
      {"two entries and a part a block", 2 * DocFormat::kEntrySize + 5, 0},
      {"one entry a block", DocFormat::kEntrySize, 0},
      {"all in one block, the file cut in the last", 64 * DocFormat::kEntrySize, 30},
  };
  const auto chapters = Named({"A", "B", "C", "D", "E"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    authoring::Damage cut;
    if (c.cutInto > 0)
      cut.cutTo = kImage + DocFormat::kHeaderSize + 4 * DocFormat::kEntrySize + c.cutInto;
    WithDocument(
        chapters,
        [&] {
          std::vector<std::string> alone, inBlocks;
          // directoryEnd still counts five entries when the file is cut, so this loop also reads
          // the shortened last one.
          for (std::uint32_t at = MemvVars::directoryStart; at < MemvVars::directoryEnd;
               at += DocFormat::kEntrySize) {
            std::uint32_t body = 0;
            Document::ReadDirectoryEntry(at, body);
            alone.push_back(std::to_string(at) + " " + MemvVars::foundEntry.name.str() + " " +
                            std::to_string(body) + " " + MemvVars::foundEntry.kind);
          }
          std::vector<std::uint8_t> buffer(c.bufferBytes);
          Document::ReadEveryEntry(buffer, [&](std::uint32_t at, std::uint32_t body) {
            inBlocks.push_back(std::to_string(at) + " " + MemvVars::foundEntry.name.str() + " " +
                               std::to_string(body) + " " + MemvVars::foundEntry.kind);
          });
          EXPECT_EQ(inBlocks, alone);
          // Two empty lists would be equal too, so the number of entries is checked as well.
          EXPECT_EQ(alone.size(), 5u);
        },
        cut);
    TearDown();
  }
}

TEST_F(Directory, AMissingChapterIsReportedInABox) {
  const auto chapters = Named({"Sommaire"});
  bool result = true;
  auto& host = WithDocument(chapters, [&] {
    // The cursor is put somewhere recognisable because the box must give it back. The checks after
    // FindChapter run once the key has arrived, in the second host.Run().
    Qvideo::SetCursor(Console::Column(5), Console::Row(7));
    std::uint32_t ref = 1;
    result = Document::FindChapter("Absent", true, ref);
    Console::Column column(0);
    Console::Row row(0);
    Qvideo::GetCursor(column, row);
    EXPECT_EQ(column.value(), 5);
    EXPECT_EQ(row.value(), 7);
    EXPECT_EQ(ref, 0u);
  });
  ASSERT_FALSE(host.Ended());  // waiting for a key
  // Key, its padding to 20, the message and the Enter sign: 51 characters
  // in a box 55 wide from column 13.
  EXPECT_EQ(host.Row(11),
            std::string(12, ' ') + "┌" + Repeat("─", 53) + "┐" + std::string(13, ' '));
  EXPECT_EQ(host.Row(12), std::string(12, ' ') +
                              "│ Absent               n'est pas un chapitre défini<┘ │" +
                              std::string(13, ' '));
  EXPECT_EQ(host.Row(13),
            std::string(12, ' ') + "└" + Repeat("─", 53) + "┘" + std::string(13, ' '));
  // Column 15 is the first letter of the name: the frame stands in column 13 and a blank in 14.
  EXPECT_EQ(host.Attribute(12, 15), 0x7C);
  // The BIOS form of Enter: scan code 1Ch in the high byte, character 0Dh in the low byte.
  host.Key(0x1C0D);
  host.Run();
  EXPECT_TRUE(host.Ended());
  EXPECT_FALSE(result);
  EXPECT_EQ(host.Row(12), std::string(80, ' '));  // the screen is back
}

}  // namespace
