// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The chapter loader: bodies cut into lines across block edges, tag lines, the window inside the
// frame, background chapters, the start line, running out of memory, note pages.
#include "viewer/chapter_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/lectmr3.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "reader_fixture.h"
#include "test_images.h"

namespace {

using authoring::Chapter;
using authoring::ChapterEntry;
using MemvVars::chapter;
using MemvVars::lineStore;

constexpr std::size_t kImage = 700;

ChapterEntry Entry(const std::string& name) {
  ChapterEntry entry;
  entry.name = name;
  return entry;
}

Chapter Lines(const std::string& name, int count, const std::string& stem = "ligne ") {
  Chapter c(Entry(name));
  for (int i = 1; i <= count; ++i)
    c.Text(stem + std::to_string(i));
  c.End();
  return c;
}

// Every stored line of the chapter on view, the end line included.
std::vector<std::string> StoredLines() {
  std::vector<std::string> lines;
  for (const MemvVars::LineNode* n = lineStore.first; n != nullptr; n = n->next)
    lines.emplace_back(Virtual::StoredText(*n));
  return lines;
}

// The bytes of a literal, NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the NUL that the compiler adds to the literal; N - 1 drops that one and keeps those
  // written inside.
  return std::string(literal, N - 1);
}

class Loader : public testimages::ReaderTest {
 protected:
  // FreeLines works on lineStore, so each store is swapped in, freed, reset and swapped back; for
  // lineStore itself the swaps change nothing. The saved store must be included because the note
  // tests leave the lower chapter's lines there. The heap limit is put back because some tests
  // shrink it.
  void TearDown() override {
    for (MemvVars::LineStore* store : {&lineStore, &MemvVars::savedLineStore}) {
      std::swap(*store, lineStore);
      Virtual::FreeLines();
      Virtual::ResetLineStore();
      std::swap(*store, lineStore);
    }
    Virtual::SetHeapCapacity(Virtual::kDefaultHeapCapacity);
    ReaderTest::TearDown();
  }

  platform::ScriptedHost& WithDocument(const std::vector<Chapter>& chapters,
                                       const std::function<void()>& body,
                                       const authoring::Damage& damage = {}) {
    const auto file = authoring::AppendDocument(authoring::MzImage(kImage), chapters, damage);
    const std::string path = testimages::WriteFile("loader.exe", file);
    // Path and body are captured by value, since a run stopped at a message box goes on after this
    // method has returned.
    return Run(WithProgram(path), [path, body] {
      Document::OpenDocument(path);
      body();
    });
  }

  // Looks the chapter up and opens it at line topLine, as the viewer does.
  static void Open(const std::string& name, std::uint32_t topLine = 1) {
    std::uint32_t ref = 0;
    // ASSERT_TRUE leaves this function, not the test that called it, so a missing chapter is
    // reported but the caller's body continues.
    ASSERT_TRUE(Document::FindChapter(name, true, ref)) << name;
    // topLine has to be set before OpenChapter, which starts there and sets it back to 1 when the
    // chapter is shorter.
    lineStore.topLine = topLine;
    ChapterScreen::OpenChapter(ref);
  }
};

TEST_F(Loader, CutsTheBodyIntoLines) {
  std::vector<Chapter> chapters;
  auto add = [&chapters](const std::string& name, const std::string& body) {
    Chapter c(Entry(name));
    // With false no NUL is added, so each body below writes out its own line ends.
    c.Raw(body, false);
    chapters.push_back(c);
  };
  // The 00h after 0Dh is a colour code's attribute and stays in the line; the next 00h ends it.
  // That makes a line of four bytes: A, 0Dh, 00h, B.
  add("a colour 00h", Bytes("A\x0D\0B\0\xFE\0"));
  add("b 300 bytes", std::string(300, 'x') + '\0' + "\xFE" + '\0');
  // The cut comes at 220 bytes, before the 00h is looked at. That 00h then closes a line with
  // nothing in it, hence the empty line between the y's and "z".
  add("c 220 bytes", std::string(220, 'y') + '\0' + "z" + '\0' + "\xFE" + '\0');
  // F0h with only two letters behind it is too short for a tag and stays as text, whereas the TIT
  // line is taken out.
  add("d short F0h", Bytes("\xF0"
                           "AB\0\xF0TIT titre\0\xFE\0"));
  // An FEh line before any text neither ends the chapter nor is stored; the one after "texte" does
  // end it.
  add("e end first", Bytes("\xFE"
                           "avant\0texte\0\xFE"
                           "apr\x8As\0"));
  // Without any text line the FEh here does not end the chapter, so reading runs on into the body
  // behind it. The leading letters of the names keep g right after f.
  add("f tags only", Bytes("\xF0TIT seul\0\xFE\0"));
  add("g after it", Bytes("suivant\0\xFE\0"));
  // The 0Dh is byte 220, so the line is cut between the colour code and its attribute, and "v"
  // starts the next line as ordinary text.
  add("h cut 0Dh", std::string(219, 'w') + "\x0D" + "v" + '\0' + "\xFE" + '\0');
  const std::map<std::string, std::vector<std::string>> expected = {
      {"a colour 00h", {std::string("A\x0D\0B", 4), "\xFE"}},
      {"b 300 bytes", {std::string(220, 'x'), std::string(80, 'x'), "\xFE"}},
      {"c 220 bytes", {std::string(220, 'y'), "", "z", "\xFE"}},
      {"d short F0h",
       {"\xF0"
        "AB",
        "\xFE"}},
      {"e end first",
       {"texte",
        "\xFE"
        "apr\x8As"}},
      {"f tags only", {"suivant", "\xFE"}},  // reading went on into the next body
      {"g after it", {"suivant", "\xFE"}},
      {"h cut 0Dh", {std::string(219, 'w') + "\x0D", "v", "\xFE"}},
  };
  std::map<std::string, std::vector<std::string>> seen;
  std::map<std::string, std::uint32_t> counts;
  WithDocument(chapters, [&] {
    for (const auto& [name, lines] : expected) {
      Open(name);
      seen[name] = StoredLines();
      counts[name] = lineStore.totalLines;
    }
  });
  for (const auto& [name, lines] : expected) {
    EXPECT_EQ(seen[name], lines) << name;
    // totalLines leaves out the end line, which StoredLines does return.
    EXPECT_EQ(counts[name], lines.size() - 1) << name;
  }
}

TEST_F(Loader, TakesTagLinesIntoTheChapter) {
  const std::string seventy(70, 't');
  // Arguments are cut to their field: names to 20 characters, the title to 60, the date to 10. ALn
  // fills alias element n - 1, and AL0 the tenth, element 9. AL5 has no "==", so its element stays
  // empty, and the unknown XYZ is ignored.
  const std::vector<std::pair<std::string, std::string>> tags = {
      {"PDT", "Chapitre 2"},      {"SVT", "Un nom de chapitre bien trop long"},
      {"TIT", seventy},           {"AUT", "Jean Dupont"},
      {"DAT", "01/02/1993 midi"}, {"NOT", "Notes"},
      {"AL3", "Prix==Tarifs"},    {"AL0", "Aide==Mode d'emploi"},
      {"AL5", "sans signe"},      {"NBL", "66"},
      {"XYZ", "inconnu"},
  };
  Chapter tagged(Entry("Avec"));
  for (const auto& [tag, argument] : tags)
    tagged.Tag(tag, argument);
  tagged.Text("texte").End();
  Chapter glued(Entry("Colle"));
  // The blank after a tag may be missing, and when present just one is removed: AUT with two
  // blanks keeps the second. An NBL argument that is no number gives 0.
  glued.Raw("\xF0TITsans blanc")
      .Raw(
          "\xF0"
          "AUT  deux blancs")
      .Raw("\xF0NBL x");
  glued
      .Raw(
          "\xF0"
          "DAT " +
          authoring::Run(3, '=') + "3")
      .Text("texte")
      .End();
  Chapter plain = Lines("Sans", 1);
  MemvVars::ChapterRecord withTags, withGlue, without;
  WithDocument({tagged, glued, plain}, [&] {
    // The chapter with every tag is opened first, so anything not cleared between chapters would
    // show up in the two that follow.
    Open("Avec");
    withTags = chapter;
    Open("Colle");
    withGlue = chapter;
    Open("Sans");
    without = chapter;
  });
  EXPECT_EQ(withTags.previous, "Chapitre 2          ");
  EXPECT_EQ(withTags.next, "Un nom de chapitre b");
  EXPECT_EQ(withTags.title, std::string(60, 't'));
  EXPECT_EQ(withTags.author, "Jean Dupont");
  EXPECT_EQ(withTags.date, "01/02/1993");
  EXPECT_EQ(withTags.extraInfo, "Notes");
  EXPECT_EQ(withTags.aliasFrom[2], "Prix                ");
  EXPECT_EQ(withTags.aliasTo[2], "Tarifs              ");
  EXPECT_EQ(withTags.aliasFrom[9], "Aide                ");
  EXPECT_EQ(withTags.aliasTo[9], "Mode d'emploi       ");
  EXPECT_EQ(withTags.aliasFrom[4], "");
  EXPECT_EQ(withTags.aliasTo[4], "");
  EXPECT_EQ(withTags.pageLength, 66);
  EXPECT_EQ(withGlue.title, "sans blanc");
  EXPECT_EQ(withGlue.author, " deux blancs");
  EXPECT_EQ(withGlue.pageLength, 0);
  EXPECT_EQ(withGlue.date, "===3");
  // Neither chapter has these tags, so a value here could only be left over from "Avec".
  for (const MemvVars::ChapterRecord* c : {&withGlue, &without}) {
    EXPECT_EQ(c->previous, "");
    EXPECT_EQ(c->extraInfo, "");
    EXPECT_EQ(c->aliasFrom[2], "");
    EXPECT_EQ(c->aliasTo[9], "");
  }
  EXPECT_EQ(without.title, "");
  EXPECT_EQ(without.name, "Sans                ");
}

TEST_F(Loader, HidesTheBarForOneChapterOnly) {
  Chapter hidden(Entry("Cache"));
  hidden.Tag("BRF").Text("texte").End();
  // Each flag starts at the opposite of what is expected, so a body that did not run can't pass.
  bool first = true, second = false;
  WithDocument({hidden, Lines("Suite", 2)}, [&] {
    Open("Cache");
    first = MemvVars::view.statusBar;
    Open("Suite");
    second = MemvVars::view.statusBar;
  });
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
}

TEST_F(Loader, StartsAtTheLineAskedFor) {
  struct Seen {
    std::string current;
    bool onTop;
    std::uint32_t number, topLine;
  };
  std::vector<Seen> seen;
  WithDocument({Lines("Long", 100)}, [&] {
    for (const std::uint32_t top : {57u, 100u, 101u, 500u}) {
      Open("Long", top);
      // The text is copied into a string because the next Open replaces the stored lines.
      seen.push_back({std::string(Virtual::StoredText(*lineStore.current)),
                      lineStore.topNode == lineStore.current, lineStore.currentLineNo,
                      lineStore.topLine});
    }
  });
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].current, "ligne 57");
  EXPECT_EQ(seen[0].number, 57u);
  EXPECT_EQ(seen[1].current, "ligne 100");
  for (const Seen& beyond : {seen[2], seen[3]}) {
    EXPECT_EQ(beyond.current, "ligne 1");
    EXPECT_EQ(beyond.number, 1u);
    EXPECT_EQ(beyond.topLine, 1u);
  }
  for (const Seen& s : seen)
    EXPECT_TRUE(s.onTop);
}

TEST_F(Loader, SetsTheWindowInsideTheFrame) {
  ChapterEntry narrow = Entry("Etroit");
  narrow.frameTop = 5;
  narrow.frameBottom = 12;
  narrow.frameLeft = 11;
  narrow.frameRight = 30;
  Chapter c(narrow);
  c.Text("texte").End("fin de ce chapitre-ci");
  MemvVars::ViewState view;
  std::vector<std::string> lines;
  std::uint16_t endSize = 0;
  Console::Column cursorColumn(0);
  Console::Row cursorRow(0);
  WithDocument({c}, [&] {
    Open("Etroit");
    view = MemvVars::view;
    lines = StoredLines();
    endSize = lineStore.last->size;
    Qvideo::GetCursor(cursorColumn, cursorRow);
  });
  // The window is the frame less its border: rows 6 to 11 make 11 - 6 + 1 = 6, columns 12 to 29
  // make 18. The cursor starts in its top left corner.
  EXPECT_EQ(view.top, 6);
  EXPECT_EQ(view.bottom, 11);
  EXPECT_EQ(view.left, 12);
  EXPECT_EQ(view.right, 29);
  EXPECT_EQ(view.width, 18);
  EXPECT_EQ(view.height, 6);
  EXPECT_EQ(MemvVars::textWidth, 18);
  // The end line takes the room of a frame-wide line.
  EXPECT_EQ(lines, (std::vector<std::string>{"texte",
                                             "\xFE"
                                             "fin de ce chapit"}));
  // Only 17 bytes of the end line are stored, the FEh and 16 characters, but its node has the size
  // for the full window width of 18.
  EXPECT_EQ(endSize, Virtual::NodeSize(18));
  EXPECT_EQ(lineStore.totalLines, 1u);
  EXPECT_EQ(lineStore.cursorCol, 12);
  EXPECT_EQ(lineStore.cursorRow, 6);
}

TEST_F(Loader, ShowsTheBackgroundChapterFirst) {
  ChapterEntry page = Entry("Page");
  page.backgroundNo = 7;
  page.frameTop = 8;
  page.frameBottom = 14;
  page.frameLeft = 21;
  page.frameRight = 60;
  Chapter front(page);
  front.Text("devant").End();
  std::vector<std::string> lines;
  std::size_t inUse = 0;
  // Background number 7 is looked up as "Fond007", the number filled with zeros to three digits.
  auto& host = WithDocument({front, Lines("Fond007", 2, "fond ")}, [&] {
    Open("Page");
    lines = StoredLines();
    inUse = Virtual::HeapInUse();
  });
  EXPECT_EQ(host.Row(3), " fond 1" + std::string(73, ' '));
  EXPECT_EQ(host.Row(4), " fond 2" + std::string(73, ' '));
  // The frame begins in row 8, so the first text row is 9. Between columns 21 and 60 there is room
  // for 38 characters: "devant" and 32 blanks.
  EXPECT_EQ(host.Row(9), std::string(20, ' ') + "\u2502devant" + std::string(32, ' ') + "\u2502" +
                             std::string(20, ' '));
  EXPECT_EQ(chapter.name, "Page                ");
  EXPECT_EQ(lines, (std::vector<std::string>{"devant", "\xFE"}));
  // What remains on the heap is "devant", counted with one byte more than its 6 characters, and an
  // end line of window width 38. The background's lines have been freed, though its text is still
  // on the screen.
  EXPECT_EQ(inUse, Virtual::NodeSize(7) + Virtual::NodeSize(38));
}

TEST_F(Loader, AMissingBackgroundIsReportedAndThePageShown) {
  ChapterEntry page = Entry("Page");
  page.backgroundNo = 9;
  Chapter front(page);
  front.Text("devant").End();
  std::vector<std::string> lines;
  auto& host = WithDocument({front}, [&] {
    Open("Page");
    lines = StoredLines();
  });
  // The run stops inside Open, so `lines` is filled only after the key below.
  EXPECT_FALSE(host.Ended());  // the box waits for a key
  host.Char('\r');
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(lines, (std::vector<std::string>{"devant", "\xFE"}));
}

TEST_F(Loader, RunningOutOfMemoryLeavesTheChapterEmpty) {
  ChapterEntry first = Entry("Avant");
  first.titleRow = 1;
  first.titleCol = 10;
  first.titleAttr = 0x9E;
  Chapter before(first);
  before.Tag("TIT", "Titre").Text("un").Text("deux").End();
  std::uint32_t total = 1;
  auto& host = WithDocument({before, Lines("Gros", 10)}, [&] {
    Open("Avant");
    MemvVars::view.statusBar = true;
    // A line of 7 characters takes NodeSize(8), so there is room for at most three such lines and
    // loading the ten of "Gros" must fail.
    Virtual::SetHeapCapacity(3 * Virtual::NodeSize(8));
    Open("Gros");
    total = lineStore.totalLines;
  });
  ASSERT_FALSE(host.Ended());
  const std::string side = "\u2502", box = "\u2502";
  EXPECT_EQ(host.Row(12), side + std::string(24, ' ') + box +
                              " Pas assez de m\u00e9moire !<\u2518 " + box + std::string(26, ' ') +
                              side);
  // The status line still carries the reading message, because the box appears while the chapter
  // is being loaded.
  EXPECT_EQ(
      host.Row(25),
      " Home\u2502Fin\u2502\u25b2\u2502\u25bc\u2502\u2191\u2502\u2193\u2502\u2190\u2502"
      "\u2192\u2588 Lecture en cours, Patientez... \u2588 Sommaire\u2502^Home\u2588 Aide F1 ");
  // The title of the chapter left is written over in its background colour.
  EXPECT_EQ(host.Row(1).substr(9, 5), "Titre");
  // Bits 4 to 6 of the title's 0x9E give background 1. Used as the foreground too, that makes
  // 0x11, so the letters are still there but can't be seen.
  EXPECT_EQ(host.Attribute(1, 10), 0x11);
  host.Char('\r');
  host.Run();
  ASSERT_TRUE(host.Ended());
  // After a failed load no line is kept, not even those that had fitted, and the whole heap is
  // free again. The chapter record has already changed to "Gros".
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(lineStore.first, nullptr);
  EXPECT_EQ(Virtual::HeapInUse(), 0u);
  EXPECT_EQ(chapter.name, "Gros                ");
}

TEST_F(Loader, TheEndOfTheFileEndsTheChapter) {
  Chapter last(Entry("zz dernier"));
  // "def" has neither a line end nor an end line behind it, so the file stops in the middle of it.
  // Only the finished line "abc" is kept, and no end line is made up.
  last.Raw("abc").Raw("def", false);
  Chapter cut = Lines("Coupe", 3);
  std::vector<std::string> lastLines, cutLines;
  WithDocument({last}, [&] {
    Open("zz dernier");
    lastLines = StoredLines();
  });
  EXPECT_EQ(lastLines, (std::vector<std::string>{"abc"}));
  // The file cut inside the second line: the first alone is kept.
  const std::size_t bodyStart = kImage + DocFormat::kHeaderSize + DocFormat::kEntrySize;
  authoring::Damage damage;
  // "ligne 1" and its NUL are kept, and "lig" of the second line.
  damage.cutTo = bodyStart + std::string("ligne 1").size() + 1 + 3;
  WithDocument(
      {cut},
      [&] {
        Open("Coupe");
        cutLines = StoredLines();
      },
      damage);
  EXPECT_EQ(cutLines, (std::vector<std::string>{"ligne 1"}));
}

TEST_F(Loader, LinesCrossTheBlockEdges) {
  // Lines of 100 characters up to 12,120 bytes, then one whose colour code
  // has its attribute in the next block.
  Chapter c(Entry("Blocs"));
  std::vector<std::string> expected;
  for (int i = 0; i < 120; ++i)
    expected.push_back(std::string(100, static_cast<char>('A' + i % 26)));
  // 120 lines of 101 bytes end at offset 12,120; 167 more put the 0Dh at 12,287 and its attribute
  // 00h at 12,288. If the loader forgot the 0Dh across that edge, it would take the 00h for a line
  // end.
  expected.push_back(std::string(167, 'k') + std::string("\x0D\0suite", 7));
  for (int i = 0; i < 400; ++i) {
    // Lengths run from 1 to 219, so no line reaches the cut at 220 bytes. As 37 and 219 have no
    // common factor, each length occurs among the 400 lines.
    std::string line(static_cast<std::size_t>(i * 37 % 219 + 1), static_cast<char>('a' + i % 26));
    line[0] = static_cast<char>('0' + i % 10);
    expected.push_back(line);
  }
  for (const std::string& line : expected)
    c.Raw(line);
  c.End();
  // Checks the placing itself, so a change to the lines above can't quietly move the colour code
  // off the edge.
  ASSERT_EQ(std::string(c.body().data() + 12287, 2), std::string("\x0D\0", 2));
  std::vector<std::string> lines;
  WithDocument({c}, [&] {
    Open("Blocs");
    lines = StoredLines();
  });
  expected.push_back("\xFE");
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lineStore.totalLines, expected.size() - 1);
}

TEST_F(Loader, ANoteKeepsTheLinesBelowIt) {
  ChapterEntry noteEntry = Entry("Note");
  noteEntry.kind = DocFormat::kNoteChapter;
  Chapter note(noteEntry);
  note.Text("note").End();
  std::size_t below = 0, both = 0;
  std::vector<std::string> savedLines;
  WithDocument({Lines("Texte", 5), note}, [&] {
    Open("Texte");
    below = Virtual::HeapInUse();
    // The store is copied before the note is opened, because opening refills lineStore. From then
    // on the copy is what leads to the lower chapter's lines.
    MemvVars::savedLineStore = lineStore;
    Open("Note");
    both = Virtual::HeapInUse();
    // StoredLines walks lineStore, so the saved store is swapped in for the call and back again
    // afterwards.
    std::swap(lineStore, MemvVars::savedLineStore);
    savedLines = StoredLines();
    std::swap(lineStore, MemvVars::savedLineStore);
  });
  // A note adds to the heap and frees nothing: its text "note" takes NodeSize(5) and its end line
  // the window width of 78.
  EXPECT_EQ(both, below + Virtual::NodeSize(5) + Virtual::NodeSize(78));
  EXPECT_EQ(savedLines.size(), 6u);
}

// The text lines of unscrambled body bytes, cut byte by byte as the format
// says: a line ends at a 00h that does not follow a 0Dh in it, or after 220
// bytes.
std::vector<std::string> CutByTheRules(const std::string& body) {
  std::vector<std::string> lines;
  std::string line;
  for (const char b : body) {
    // When the 220-byte cut falls right after a 0Dh, the line is empty again, so a following 00h
    // is a line end and not an attribute. Bytes after the last line end are dropped.
    if (b == '\0' && (line.empty() || line.back() != '\x0D')) {
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += b;
    if (line.size() == DocFormat::kMaxLineBytes) {
      lines.push_back(line);
      line.clear();
    }
  }
  return lines;
}

// A body of `bytes` pseudo-random bytes and then an end line: letters, line
// ends, colour codes (their attribute now and then 00h), tabs and runs,
// lines from empty to longer than 220 bytes; no tag or end line in it.
std::string GeneratedBody(std::size_t bytes) {
  // The seed is fixed, so every run tests the same body and a failure can be repeated.
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken.
    return (state >> 8) % below;
  };
  std::string body;
  std::size_t lineLeft = 0;
  while (body.size() < bytes) {
    if (lineLeft == 0) {
      body += '\0';
      // One line in eight gets 221 to 420 steps and is sure to be cut; the others get 0 to 139. A
      // step adds one to three bytes, so lines can be longer in bytes than in steps.
      lineLeft = next(8) == 0 ? 221 + next(200) : next(140);
      continue;
    }
    --lineLeft;
    switch (next(12)) {
      case 0:
        body += '\x0D';
        // About a third of the attributes are 00h, the value that a loader could take for a line
        // end; the rest lie between 10h and 6Fh.
        body += next(3) == 0 ? '\0' : static_cast<char>(0x10 + next(0x60));
        break;
      case 1:
        body += '\t';
        break;
      case 2:
        body += '\xFF';
        body += static_cast<char>(1 + next(9));
        body += '-';
        break;
      default:
        body += static_cast<char>('a' + next(26));
    }
  }
  return body + '\0' + "\xFE" + '\0';
}

TEST_F(Loader, CutsAnyBodyByTheLineRules) {
  // Seven blocks' worth, so that the blocks' edges fall anywhere in a line.
  const std::string body = GeneratedBody(7 * LECTMR3::kReadBlock);
  Chapter c(Entry("Long"));
  c.Raw(body, false);
  std::vector<std::string> lines;
  std::uint32_t total = 0;
  WithDocument({c}, [&] {
    Open("Long");
    lines = StoredLines();
    total = lineStore.totalLines;
  });
  // The last two bytes are the end line, FEh and its NUL. They are left off here and FEh is added
  // below, after the count without it has been compared.
  std::vector<std::string> expected = CutByTheRules(body.substr(0, body.size() - 2));
  EXPECT_EQ(total, expected.size());
  expected.push_back("\xFE");
  // The sizes must agree before the loop indexes both lists. Comparing line by line then names the
  // first line that differs instead of printing both lists.
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t k = 0; k < lines.size(); ++k)
    ASSERT_EQ(lines[k], expected[k]) << "line " << k + 1;
}

TEST_F(Loader, LinesCrossTheEdgeOfALargeBlock) {
  // Lines of 100 bytes up to 40 bytes before the first block's end, then
  // what falls on the edge.
  const std::string padding = [] {
    std::string lines;
    // Whole lines of 100 bytes are added, so the padding stops exactly 40 bytes before the edge
    // only if that place is a multiple of 100. The atEdge check below fails when the block size no
    // longer fits this.
    while (lines.size() + 100 <= LECTMR3::kReadBlock - 40)
      lines += std::string(99, static_cast<char>('A' + lines.size() / 100 % 26)) + '\0';
    return lines;
  }();
  // Byte 40 of `edge` is the last of the first block. With 39 letters in front, the 0Dh or the
  // line end takes that place; with 40, the line end comes first in the next block. Of the 250
  // r's, 210 lie behind the edge, so the cut at 220 falls 180 bytes into the second block.
  const struct {
    const char* what;
    std::string edge;    // from 40 bytes before the edge
    std::string atEdge;  // the bytes just before and at it
  } cases[] = {
      {"a colour code, its attribute 00h in the next block",
       std::string(39, 'k') + std::string("\x0D\0suite\0", 8), std::string("\x0D\0", 2)},
      {"a line's end first in the next block", std::string(40, 'm') + std::string("\0n\0", 3),
       std::string("m\0", 2)},
      {"a line's end last in its block", std::string(39, 'p') + std::string("\0q\0", 3),
       std::string("\0q", 2)},
      {"a line of 250 bytes cut at 220", std::string(250, 'r') + '\0', "rr"},
  };
  for (const auto& c : cases) {
    const std::string body = padding + c.edge + "\xFE" + '\0';
    ASSERT_EQ(body.substr(LECTMR3::kReadBlock - 1, 2), c.atEdge) << c.what;
    Chapter edged(Entry("Bord"));
    edged.Raw(body, false);
    std::vector<std::string> lines;
    WithDocument({edged}, [&] {
      Open("Bord");
      lines = StoredLines();
    });
    std::vector<std::string> expected = CutByTheRules(padding + c.edge);
    expected.push_back("\xFE");
    EXPECT_EQ(lines, expected) << c.what;
  }
}

TEST_F(Loader, RunningOutOfMemoryInANoteKeepsTheLinesBelowIt) {
  ChapterEntry noteEntry = Entry("Note");
  noteEntry.kind = DocFormat::kNoteChapter;
  Chapter note(noteEntry);
  for (int i = 1; i <= 10; ++i)
    note.Text("note " + std::to_string(i));
  note.End();
  std::size_t below = 0, after = 0;
  // Starts at 1, so that the 0 expected later must come from the failed load.
  std::uint32_t noteLines = 1;
  std::vector<std::string> savedLines;
  auto& host = WithDocument({Lines("Texte", 5), note}, [&] {
    Open("Texte");
    below = Virtual::HeapInUse();
    MemvVars::savedLineStore = lineStore;
    // The limit is what the lower chapter uses plus three lines of six characters such as "note
    // 1". The fourth line can't be stored, whatever the size of the end line.
    Virtual::SetHeapCapacity(below + 3 * Virtual::NodeSize(7));
    Open("Note");
    noteLines = lineStore.totalLines;
    after = Virtual::HeapInUse();
    std::swap(lineStore, MemvVars::savedLineStore);
    savedLines = StoredLines();
    std::swap(lineStore, MemvVars::savedLineStore);
  });
  ASSERT_FALSE(host.Ended());  // the box waits for a key
  host.Char('\r');
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(noteLines, 0u);
  // The note's own lines are given back and the heap is exactly as it was before. Freeing too much
  // would also damage the lines that are read through savedLineStore.
  EXPECT_EQ(after, below);
  EXPECT_EQ(savedLines, (std::vector<std::string>{"ligne 1", "ligne 2", "ligne 3", "ligne 4",
                                                  "ligne 5", "\xFE"}));
}

}  // namespace
