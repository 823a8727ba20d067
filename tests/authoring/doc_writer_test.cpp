// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The document writer: the header, the sorted directory, every entry field at its offset, bodies
// with tags, codes and the end line, images' ends, and what it refuses.
#include "authoring/doc_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/format.h"
#include "test_images.h"

namespace authoring {
namespace {

// Builds documents from Chapter objects and compares the resulting bytes with literal offsets and
// values. Named supplies minimal finished chapters; Name, BodyAt and Body read a built document
// back through its directory, so a test can look at an entry without knowing where its body lies.
// BodyAt and Body assume a document built for kStart, which is not zero, so that a file position
// cannot pass for an index into the buffer. Tests of Chapter alone compare body(), which is not
// scrambled yet.
constexpr std::uint32_t kStart = 1000;

// Reads four bytes, lowest first. The top byte is widened before its shift, because a value of 80h
// or more shifted by 24 as an int would reach the sign bit.
std::uint32_t Long(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
         static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string Name(const std::vector<std::uint8_t>& doc, std::size_t entry) {
  const std::size_t at = DocFormat::kHeaderSize + entry * DocFormat::kEntrySize;
  return std::string(doc.begin() + static_cast<std::ptrdiff_t>(at),
                     doc.begin() + static_cast<std::ptrdiff_t>(at + DocFormat::kNameSize));
}

// The directory stores positions in the whole file, so kStart is taken off to index the buffer:
// with one entry, 1125 - 1000 gives 125, just past the header (59) and the entry (66).
std::size_t BodyAt(const std::vector<std::uint8_t>& doc, std::size_t entry) {
  const std::size_t at = DocFormat::kHeaderSize + entry * DocFormat::kEntrySize;
  return Long(doc, at + DocFormat::kBodyPosition) - kStart;
}

// The body of an entry, unscrambled, up to the next body or the end.
std::string Body(const std::vector<std::uint8_t>& doc, std::size_t entry, std::size_t count) {
  const std::size_t from = BodyAt(doc, entry);
  std::size_t to = doc.size();
  // Bodies lie in source order and entries in name order, so the next entry is not the next body.
  // The end is the nearest body start after this one, or the document's end for the last body;
  // count must therefore be the number of entries in the directory.
  for (std::size_t other = 0; other < count; ++other)
    if (BodyAt(doc, other) > from) to = std::min(to, BodyAt(doc, other));
  std::string body;
  for (std::size_t i = from; i < to; ++i)
    body += static_cast<char>(doc[i] ^ DocFormat::kScrambleKey);
  return body;
}

Chapter Named(const std::string& name) {
  ChapterEntry e;
  e.name = name;
  return Chapter(e).Text(name).End();
}

TEST(DocWriter, TheHeaderIdentifiesTheFormat) {
  const auto doc = BuildDocument({Named("Sommaire"), Named("Aide/Help")}, kStart);
  const std::string ident(doc.begin(), doc.begin() + 35);
  EXPECT_EQ(ident, "TEXOPAL V2.46 - Hypertexte PAGIRANT");
  for (std::size_t i = 35; i < 39; ++i)
    EXPECT_EQ(doc[i], 0) << i;
  // The long at 39 is the file position where the directory ends: 1000 + 59 + 2 * 66 = 1191.
  EXPECT_EQ(Long(doc, 39), kStart + 59 + 2 * 66);
  EXPECT_EQ(std::string(doc.begin() + 43, doc.begin() + 59), std::string(16, '/'));
}

TEST(DocWriter, TheDirectoryIsSortedByUnsignedBytes) {
  const std::vector<std::string> names = {
      "Sommaire", "\x82t\x82", "Introduction", "INFOS LEGALES", "COMMANDES", "Aide/Help", "~"};
  std::vector<Chapter> chapters;
  for (const std::string& n : names)
    chapters.push_back(Named(n));
  const auto doc = BuildDocument(chapters, kStart);
  // The byte 82h comes after '~' (7Eh); compared as signed characters it would come first.
  // Capitals precede small letters, so INFOS stands before Introduction.
  const std::vector<std::string> sorted = {
      "Aide/Help", "COMMANDES", "INFOS LEGALES", "Introduction", "Sommaire", "~", "\x82t\x82"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    std::string padded = sorted[i];
    padded.resize(20, ' ');
    EXPECT_EQ(Name(doc, i), padded);
    // A text line ends with a NUL; the end line is FEh, its text (none here) and a NUL.
    EXPECT_EQ(Body(doc, i, sorted.size()), sorted[i] + '\0' + "\xFE" + '\0');
  }
  // The bodies lie in the order the chapters were given: the source's.
  std::vector<std::pair<std::size_t, std::string>> placed;
  for (std::size_t i = 0; i < sorted.size(); ++i)
    placed.emplace_back(BodyAt(doc, i), sorted[i]);
  // Sorting the pairs by position turns the name order of the directory back into the order on
  // disk.
  std::sort(placed.begin(), placed.end());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(placed[i].second, names[i]) << i;
  // The first body follows the directory without a gap: 59 + 7 * 66 = 521.
  EXPECT_EQ(placed.front().first, DocFormat::kHeaderSize + names.size() * DocFormat::kEntrySize);
}

TEST(DocWriter, BodiesHoldTagsTextCodesAndTheEndLine) {
  ChapterEntry e;
  e.name = "Sommaire";
  Chapter c(e);
  c.Tag("TIT", "Le titre").Tag("BRF");
  c.Text("A" + Colour(0) + "B" + Tab() + authoring::Run(5, '-') + Link("Prix", '[', ']') +
         Link("ici", '<', '>', "Tarifs"));
  c.End("fin");
  // The literals are split after a hex escape when the next letter is itself a hex digit, as the B
  // of BRF or the f of fin, which the escape would swallow. Colour(0) puts a NUL inside the line
  // that does not end it, and only the link with a separate target carries F0h and that target.
  const std::string expected = std::string("\xF0TIT Le titre") + '\0' +
                               "\xF0"
                               "BRF" +
                               '\0' + "A\x0D" + '\0' + "B\x09\xFF\x05-[Prix]<ici\xF0Tarifs>" +
                               '\0' +
                               "\xFE"
                               "fin" +
                               '\0';
  EXPECT_EQ(c.body(), expected);
}

TEST(DocWriter, RefusesWhatTheReaderWouldReadDifferently) {
  ChapterEntry e;
  e.name = "Sommaire";
  // Each write gets a fresh chapter, so one refusal cannot cause the next.
  const auto refused = [&](auto write) {
    Chapter c(e);
    EXPECT_THROW(write(c), WriteError);
  };
  refused([](Chapter& c) { c.Text(std::string("a\0b", 3)); });
  refused([](Chapter& c) { c.Text("a\x0D"); });
  refused([](Chapter& c) { c.Text("\xF0TIT titre"); });
  refused([](Chapter& c) { c.Text("\xFEz"); });
  refused([](Chapter& c) { c.Text(std::string(220, 'x')); });
  refused([](Chapter& c) { c.Tag("TI", "x"); });
  Chapter fits(e);
  EXPECT_NO_THROW(fits.Text(std::string(219, 'x')));

  ChapterEntry longName;
  longName.name = std::string(21, 'n');
  EXPECT_THROW(BuildDocument({Chapter(longName)}, kStart), WriteError);
  // Padded with spaces to 20 bytes, both names are the same, so they count as duplicates.
  EXPECT_THROW(BuildDocument({Named("Sommaire"), Named("Sommaire  ")}, kStart), WriteError);
}

TEST(DocWriter, EveryEntryFieldIsWrittenAtItsOffset) {
  ChapterEntry e;
  e.name = "X";
  e.kind = 'E';
  e.reserved = 1;
  e.backgroundNo = 2;
  e.frameStyle = 3;
  e.frameShadow = 4;
  // Each field gets its own value, and the low bytes run from 05h to 16h while the high byte stays
  // 01h, so swapped fields or swapped bytes both show up.
  std::uint16_t v = 0x0105;
  for (std::uint16_t* f :
       {&e.frameTop, &e.frameLeft, &e.frameBottom, &e.frameRight, &e.frameAttrTopLeft,
        &e.frameAttrBottomRight, &e.textAttr, &e.selectedLinkAttr, &e.linkAttr, &e.printable,
        &e.counterRow, &e.counterCol, &e.counterAttr, &e.titleRow, &e.titleCol, &e.titleAttr,
        &e.linkOpen, &e.linkClose}) {
    *f = v++;
  }
  e.showMarks = 9;
  const auto doc = BuildDocument({Chapter(e)}, kStart);
  const std::size_t at = DocFormat::kHeaderSize;
  // An entry holds the name at 0, the body position at 20, five single bytes from 24, eighteen
  // two-byte fields from 29 to 64 and a last byte at 65, 66 in all.
  EXPECT_EQ(Long(doc, at + 20), kStart + 59 + 66);
  const std::uint8_t bytes[] = {'E', 1, 2, 3, 4};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(doc[at + 24 + i], bytes[i]) << i;
  for (std::size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(doc[at + 29 + 2 * i], 0x05 + i) << i;
    EXPECT_EQ(doc[at + 30 + 2 * i], 0x01) << i;
  }
  EXPECT_EQ(doc[at + 65], 9);
}

TEST(DocWriter, ImagesEndWhereTheirHeadersSay) {
  EXPECT_EQ(ImageLength(MzImage(1000)), 1000u);
  // An MZ header counts pages of 512 bytes. 1024 fills two exactly, and a zero remainder means
  // that the last page is full, not empty.
  EXPECT_EQ(ImageLength(MzImage(1024)), 1024u);  // lastPageBytes 0
  EXPECT_EQ(ImageLength(MzImage(32)), 32u);
  EXPECT_EQ(ImageLength(testimages::Elf64Image(0x400, 2, {{0, 0x300}}, 0x480)), 0x480u);
  EXPECT_THROW(ImageLength(std::vector<std::uint8_t>(100, 'x')), WriteError);
}

TEST(DocWriter, AppendingReplacesTheDocumentBehindTheImage) {
  const auto image = MzImage(1000);
  const auto once = AppendDocument(image, {Named("Sommaire")});
  EXPECT_TRUE(std::equal(image.begin(), image.end(), once.begin()));
  // The old document is cut off at the image's end before the new one is written, so a second
  // append gives the same bytes instead of two documents in a row.
  EXPECT_EQ(AppendDocument(once, {Named("Sommaire")}), once);
}

// Streamed a few kilobytes at a time, a document is the one built whole,
// bodies larger than a piece among them.
TEST(DocWriter, AStreamedDocumentIsTheOneBuiltWhole) {
  std::vector<Chapter> chapters = {Named("Zeta"), Named("alpha")};
  ChapterEntry big;
  big.name = "Grand";
  Chapter large(big);
  // About 145,000 bytes of text, far more than one piece can hold.
  for (int i = 0; i < 3000; ++i)
    large.Text("Ligne " + std::to_string(i) + " d'un chapitre plus long qu'un morceau");
  chapters.push_back(std::move(large.End()));
  const DocumentLayout layout = LayOut(chapters, kStart);
  std::vector<std::uint8_t> streamed;
  std::size_t pieces = 0;
  // An empty optional lets the stream go on; a string would stop it and come back as its result.
  const auto problem = StreamDocument(chapters, layout, [&](std::span<const std::uint8_t> piece) {
    streamed.insert(streamed.end(), piece.begin(), piece.end());
    ++pieces;
    return std::optional<std::string>();
  });
  EXPECT_FALSE(problem);
  EXPECT_EQ(streamed, BuildDocument(chapters, kStart));
  EXPECT_EQ(layout.size, streamed.size());
  EXPECT_GT(pieces, 3u);
  // The sink's problem ends the stream.
  EXPECT_EQ(StreamDocument(chapters, layout,
                           [](std::span<const std::uint8_t>) {
                             return std::optional<std::string>("disque plein");
                           }),
            std::optional<std::string>("disque plein"));
  // What cannot be written is refused before a byte is.
  EXPECT_THROW(LayOut({Named("Deux"), Named("Deux")}, kStart), WriteError);
}

// Lines taken over as stored go after the tags, each checked as Line checks it.
TEST(DocWriter, StoredLinesAreTakenOverAfterTheTags) {
  ChapterEntry e;
  e.name = "A";
  Chapter chapter(e);
  chapter.Tag("TIT", "Titre");
  // The lengths are given because the text holds NULs, at which a plain literal would be cut
  // short.
  const std::string stored =
      std::string("un\0deux \x0D\x00couleur\0", 18) + std::string("\xFE\0", 2);
  chapter.Lines(stored);
  // The tag line takes 11 bytes with its NUL, and the stored lines follow unchanged.
  EXPECT_EQ(chapter.body(), std::string("\xF0TIT Titre\0", 11) + stored);
  EXPECT_THROW(Chapter(e).Lines("sans fin"), WriteError);
  EXPECT_THROW(Chapter(e).Lines(std::string(220, 'x') + '\0'), WriteError);
  // The 0Dh takes the byte after it as its colour, here the NUL, which leaves the line without an
  // end.
  EXPECT_THROW(Chapter(e).Lines(std::string("fin \x0D", 5) + '\0'), WriteError);
}

TEST(DocWriter, RawModeWritesDamage) {
  Damage d;
  d.version = "2.47";
  d.byte35 = 'Z';
  d.bytes36to38 = {1, 2, 3};
  d.directoryEndShift = -100;
  // The cut counts from the start of the file, image included. It leaves 40 bytes of document, too
  // few for the whole directory end at 39 to 42, so the shift is checked on a second document
  // below.
  d.cutTo = 1000 + 40;
  const auto file = AppendDocument(MzImage(1000), {Named("B"), Named("A")}, d);
  ASSERT_EQ(file.size(), 1040u);
  EXPECT_EQ(std::string(file.begin() + 1000, file.begin() + 1035),
            "TEXOPAL V2.47 - Hypertexte PAGIRANT");
  EXPECT_EQ(file[1035], 'Z');
  EXPECT_EQ(file[1038], 3);

  Damage unsorted;
  unsorted.sortDirectory = false;
  unsorted.directoryEndShift = -100;
  const auto doc = BuildDocument({Named("B"), Named("A")}, kStart, unsorted);
  EXPECT_EQ(Name(doc, 0)[0], 'B');
  // The shift changes the stored number: 1191 - 100 = 1091.
  EXPECT_EQ(Long(doc, 39), kStart + 59 + 2 * 66 - 100);

  Chapter raw(ChapterEntry{.name = "R"});
  // The false leaves out the closing NUL, so the first call adds one byte. The second adds its own
  // NUL and the closing one, three bytes in all.
  raw.Raw("\x0D", false).Raw(std::string("\0", 1));
  EXPECT_EQ(raw.body(), std::string("\x0D\0\0", 3));
}

}  // namespace
}  // namespace authoring
