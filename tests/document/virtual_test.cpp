// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The page image and the line store: the in-line codes rendered, long lines, scrolls, the window
// copied to video memory in each mode, node sizes and the heap's bound.
#include "document/virtual.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/mouse_driver.h"
#include "reader_fixture.h"

namespace {

using MemvVars::lineStore;
using MemvVars::virtualScreen;
using testimages::ReaderTest;

// The expected cell strings and attribute runs have to fill this width exactly, 132 cells, because
// a test compares a full row at a time. In the first render case the runs are 3 + 3 + 126 = 132.
constexpr std::size_t kColumns = MemvVars::kPageColumns;
constexpr std::uint8_t kText = 0x1E, kLink = 0x1B;
// The cases write these two marks straight into their strings as \x01 and \x02, so changing a
// value here means changing those strings too.
constexpr char kOpen = '\x01', kClose = '\x02';

// Attributes as runs: (count, attribute).
using Runs = std::vector<std::pair<std::size_t, std::uint8_t>>;

// Gives one attribute for each cell, so that a row can be compared with PageAttrs cell by cell:
// {1, kText}, {131, 0x4E} becomes one 1Eh followed by 131 times 4Eh. The counts aren't checked; a
// wrong sum shows up as a length mismatch in the comparison.
std::vector<std::uint8_t> Expand(const Runs& runs) {
  std::vector<std::uint8_t> attrs;
  for (const auto& [count, attr] : runs)
    attrs.insert(attrs.end(), count, attr);
  return attrs;
}

// Control bytes come through unchanged, so the link marks 01h and 02h appear in the result just as
// they stand in the cells.
std::string PageText(std::size_t row) {
  std::string text;
  for (const MemvVars::Cell& cell : virtualScreen[row])
    text += static_cast<char>(cell.character);
  return text;
}

std::vector<std::uint8_t> PageAttrs(std::size_t row) {
  std::vector<std::uint8_t> attrs;
  for (const MemvVars::Cell& cell : virtualScreen[row])
    attrs.push_back(cell.attribute);
  return attrs;
}

// Works by resizing, so text longer than the width would be cut rather than refused.
std::string Padded(std::string text, std::size_t width = kColumns) {
  text.resize(width, ' ');
  return text;
}

// A node holding text and its NUL, as the loader stores a line.
MemvVars::LineNode* Node(std::string_view text) {
  // The first argument is the size the heap counts, the second the bytes of text the node must
  // hold, here with one more for the NUL. The node is linked to nothing: the caller frees it, or
  // links it into the store for FreeLines to find.
  MemvVars::LineNode* node =
      Virtual::AllocateNode(Virtual::NodeSize(text.size() + 1), text.size() + 1);
  std::memcpy(node->text(), text.data(), text.size());
  node->text()[text.size()] = '\0';
  return node;
}

class PageImage : public testing::Test {
 protected:
  void SetUp() override {
    MemvVars::Init();
    MemvVars::chapter.textAttr = kText;
    MemvVars::chapter.linkAttr = kLink;
    MemvVars::chapter.linkOpen = static_cast<std::uint8_t>(kOpen);
    MemvVars::chapter.linkClose = static_cast<std::uint8_t>(kClose);
    MemvVars::chapter.showMarks = true;
  }
  // Nodes are freed here and not at the end of Render, because lineStore.current goes on pointing
  // at the last one and a test may render it again. It also leaves the heap count at zero, which
  // the heap test requires at its start.
  void TearDown() override {
    for (MemvVars::LineNode* node : nodes_)
      Virtual::FreeNode(node);
  }

  // Renders text into page row 5; row 6 holds a sentinel that must survive.
  void Render(std::string_view text, std::uint16_t row = 5) {
    // The rows lie one after another in memory, so a cell written past column 132 would land at
    // the start of the next row and overwrite a '#'. The row passed in therefore needs another
    // page row after it.
    virtualScreen[row + 1].fill(MemvVars::Cell{'#', 0x42});
    nodes_.push_back(Node(text));
    // RenderLine is given no text: it draws the node that lineStore.current points to. Its second
    // argument asks for a blank row instead.
    lineStore.current = nodes_.back();
    Virtual::RenderLine(row, false);
    EXPECT_EQ(PageText(row + 1), std::string(kColumns, '#'));
  }

  std::vector<MemvVars::LineNode*> nodes_;
};

// One line with the settings it is drawn under, and the full row expected: the characters in
// cells, the colours as runs in attrs.
struct RenderCase {
  const char* name;
  std::string text;
  bool showMarks;
  std::uint16_t textAttr;
  bool monochrome;
  std::string cells;
  Runs attrs;
};

TEST_F(PageImage, RendersTheInLineCodes) {
  // A tab makes four blanks, as "a\tb" shows below. After 129 characters that reaches 133, past
  // the 132 columns, so the Y and Z behind it are dropped.
  const std::string x129(129, 'x');
  // FFh repeats: the next byte is the count, the one after it the character, so FF 05 '-' gives
  // five dashes. 0Dh takes the next byte as the new attribute, which also colours the blanks up to
  // the row's end; in monochrome the byte is consumed but has no effect. F0h inside a link hides
  // what follows up to the close mark. Hidden marks keep their cells but are drawn with the
  // foreground equal to the background, 1Fh becoming 11h. A code cut off by the end of the text
  // draws nothing.
  const RenderCase cases[] = {
      {"link with a hidden target",
       std::string("AB\x01mot\xF0Sommaire\x02"),
       true,
       kText,
       false,
       Padded("AB\x01mot\x02"),
       {{3, kText}, {3, kLink}, {126, kText}}},
      {"marks hidden on 1Fh",
       std::string("\x01lien\x02 fin"),
       false,
       0x1F,
       false,
       Padded("\x01lien\x02 fin"),
       {{1, 0x11}, {4, kLink}, {1, 0x11}, {126, 0x1F}}},
      {"tab at column 130", x129 + "\tYZ", true, kText, false, Padded(x129), {{kColumns, kText}}},
      {"run of 200",
       std::string("A\xFF\xC8*B"),
       true,
       kText,
       false,
       "A" + std::string(131, '*'),
       {{kColumns, kText}}},
      {"run of 200 blanks",
       std::string("A\xFF\xC8 B"),
       true,
       kText,
       false,
       Padded("A"),
       {{kColumns, kText}}},
      {"monochrome colour code",
       std::string("A\x0D\x4E"
                   "B"),
       true,
       kText,
       true,
       Padded("AB"),
       {{kColumns, 0x07}}},
      {"monochrome link",
       std::string("\x01z\x02"),
       true,
       kText,
       true,
       Padded("\x01z\x02"),
       {{1, 0x07}, {1, 0x0F}, {130, 0x07}}},
      {"colour code",
       std::string("A\x0D\x4E"
                   "B"),
       true,
       kText,
       false,
       Padded("AB"),
       {{1, kText}, {131, 0x4E}}},
      {"colour code with attribute 00h",
       std::string("A\x0D\x00"
                   "B",
                   4),
       true,
       kText,
       false,
       Padded("AB"),
       {{1, kText}, {131, 0x00}}},
      {"colour code at the end",
       std::string("AB\x0D"),
       true,
       kText,
       false,
       Padded("AB"),
       {{kColumns, kText}}},
      {"run cut off",
       std::string("AB\xFF\x05"),
       true,
       kText,
       false,
       Padded("AB"),
       {{kColumns, kText}}},
      {"tab", std::string("a\tb"), true, kText, false, Padded("a    b"), {{kColumns, kText}}},
      {"short run inside the text",
       std::string("A\xFF\x05-B"),
       true,
       kText,
       false,
       Padded("A-----B"),
       {{kColumns, kText}}},
      // A target takes no column, so the column count of a followed link
      // matches the row: not even its tabs and runs make cells.
      {"tab and run inside a hidden target",
       std::string("\x01mot\xF0"
                   "A\tB\xFF\x05-C\x02"
                   "fin"),
       true,
       kText,
       false,
       Padded("\x01mot\x02"
              "fin"),
       {{1, kText}, {3, kLink}, {128, kText}}},
      {"close mark alone",
       std::string("a\x02"
                   "b"),
       true,
       kText,
       false,
       Padded("a\x02"
              "b"),
       {{kColumns, kText}}},
      {"colour inside a link comes back after it",
       std::string("\x0D\x4E"
                   "a\x01"
                   "b\x02"
                   "c"),
       true,
       kText,
       false,
       Padded("a\x01"
              "b\x02"
              "c"),
       {{2, 0x4E}, {1, kLink}, {129, 0x4E}}},
  };
  // All cases draw on row 5, over the cells the case before left there. The padding compared below
  // is thus proof that RenderLine blanks the rest of the row itself.
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemvVars::chapter.showMarks = c.showMarks;
    MemvVars::chapter.textAttr = c.textAttr;
    MemvVars::monochrome = c.monochrome;
    Render(c.text);
    EXPECT_EQ(PageText(5), c.cells);
    EXPECT_EQ(PageAttrs(5), Expand(c.attrs));
  }
}

// The current line is still "texte" when the row is drawn again with the blank flag, so the flag
// has to win over the text and restore the text attribute as well.
TEST_F(PageImage, BlankRowsAndRowsOutsideThePage) {
  Render("texte");
  Virtual::RenderLine(5, true);
  EXPECT_EQ(PageText(5), Padded(""));
  EXPECT_EQ(PageAttrs(5), Expand({{kColumns, kText}}));
  // The spare row after row 25 absorbs; rows beyond the image are not drawn.
  const auto before = virtualScreen;
  // The rows are numbered 0 to 26, so kPageRows, 27, is the first one outside. The entire image is
  // compared, since a stray write could land anywhere in it.
  Virtual::RenderLine(MemvVars::kPageRows, false);
  EXPECT_EQ(std::memcmp(&virtualScreen, &before, sizeof before), 0);
}

TEST_F(PageImage, ALongLineStopsAtTheRowsEnd) {
  std::string line;
  for (int i = 0; i < 44; ++i)
    line += "\xFF\x05-";  // 132 bytes, 220 cells
  // 26 runs of five fill 130 cells, so the 27th has to be cut after two dashes and the other 17
  // ignored. The sentinel check in Render catches a run that is written out in full.
  Render(line);
  EXPECT_EQ(PageText(5), std::string(kColumns, '-'));
}

TEST_F(PageImage, StoredTextEndsAtTheLinesEnd) {
  // A NUL ends the text unless it is the attribute byte of a 0Dh code. In A 0D 00 B 00 the first
  // NUL belongs to the code and the second one ends the line, leaving four bytes. A NUL in the
  // last byte of the room ends it even after 0Dh, and with no NUL at all the text fills the room.
  const struct {
    std::string bytes;  // the node's whole room
    std::string text;
  } cases[] = {
      {std::string("AB\0CD\0", 6), "AB"},
      {std::string("A\x0D\0B\0", 5), std::string("A\x0D\0B", 4)},
      {std::string("AB\x0D\0", 4), "AB\x0D"},  // the NUL that closes the room ends it
      {std::string("ABC"), "ABC"},
      {std::string("\0", 1), ""},
  };
  for (const auto& c : cases) {
    // The room is exactly the bytes of the case with no NUL added, otherwise "ABC" would not test
    // a line that ends only because its room does.
    MemvVars::LineNode* node =
        Virtual::AllocateNode(Virtual::NodeSize(c.bytes.size()), c.bytes.size());
    std::memcpy(node->text(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(Virtual::StoredText(*node), c.text);
    Virtual::FreeNode(node);
  }
}

// Page rows 1..25 each hold the letter of their number.
void LetterRows() {
  // Row 0 gets '@', row 1 'A' and row 26 'Z', so a letter found elsewhere after a scroll tells
  // which row it came from.
  for (std::size_t row = 0; row < MemvVars::kPageRows; ++row)
    virtualScreen[row].fill(MemvVars::Cell{static_cast<std::uint8_t>('@' + row), 0x07});
}

std::string RowLetters() {
  std::string letters;
  for (std::size_t row = 0; row < MemvVars::kPageRows; ++row)
    letters += static_cast<char>(virtualScreen[row][0].character);
  return letters;
}

// Only rows 1 to 25 move; rows 0 and 26 keep '@' and 'Z'. The rows left behind aren't blanked: one
// row up leaves Y in both 24 and 25, and two rows down leaves A and B in rows 1 and 2 as well as
// in 3 and 4. With 24 up only row 25 has somewhere to go, and with 30 nothing moves.
TEST_F(PageImage, ScrollPageMovesRowsAndClears) {
  const struct {
    std::uint16_t n;
    bool up;
    std::string letters;  // column 1 of rows 0..26
  } cases[] = {
      {1, true, "@BCDEFGHIJKLMNOPQRSTUVWXYYZ"},
      {2, false, "@ABABCDEFGHIJKLMNOPQRSTUVWZ"},
      {24, true, "@YBCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {30, true, "@ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const auto& c : cases) {
    LetterRows();
    Virtual::ScrollPage(c.n, kText, c.up);
    EXPECT_EQ(RowLetters(), c.letters) << c.n;
  }
  // Counts 0 and 60 clear instead of scrolling, and unlike a scroll they take rows 0 and 26 too,
  // filling with the given attribute.
  for (const std::uint16_t n : {std::uint16_t{0}, std::uint16_t{60}}) {
    LetterRows();
    Virtual::ScrollPage(n, 0x5A, true);
    EXPECT_EQ(RowLetters(), std::string(MemvVars::kPageRows, ' ')) << n;
    EXPECT_EQ(PageAttrs(13), Expand({{kColumns, 0x5A}}));
  }
}

TEST_F(PageImage, ClearPageUsesAttributeSevenInMonochrome) {
  MemvVars::monochrome = true;
  Virtual::ClearPage(0x1E);
  EXPECT_EQ(PageAttrs(1), Expand({{kColumns, 0x07}}));
  EXPECT_EQ(PageAttrs(26), Expand({{kColumns, 0x07}}));
}

// These tests read the screen of the scripted host, so the code under test runs inside the body
// given to Run. Page and view are set up there too, after the start-up calls, among them
// MemvVars::Init.
class Window : public ReaderTest {
 protected:
  // Page row r reads "r:" then the letters a..z, then digits, to 132 cells.
  static void FillPage() {
    for (std::size_t row = 1; row <= 25; ++row) {
      std::string text = std::to_string(row) + ":";
      // The letter depends on the cell's index alone: index 2 is 'c' and index 28 'c' again, in
      // rows with one digit and with two. A horizontal shift can therefore be read from the first
      // letter shown.
      while (text.size() < kColumns)
        text += static_cast<char>('a' + text.size() % 26);
      for (std::size_t col = 0; col < kColumns; ++col)
        virtualScreen[row][col] = {static_cast<std::uint8_t>(text[col]), 0x1E};
    }
  }

  // The window covers screen rows 4 to 6 and columns 11 to 30. The offset of 2 skips the row
  // number and its colon, so the 20 cells shown run from 'c' to 'v'.
  static void ShowSmallWindow() {
    MemvVars::view.top = 4;
    MemvVars::view.left = 11;
    MemvVars::view.width = 20;
    MemvVars::view.height = 3;
    lineStore.horizontalOffset = 2;
    FillPage();
    Virtual::ShowWindow();
  }
};

TEST_F(Window, CopiesTheShownPartOfThePageInEveryMode) {
  for (const int mode : {7, 2, 3}) {
    for (const bool snow : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (snow ? " with snow" : ""));
      platform::ScriptedHost::Options options;
      options.startMode = static_cast<std::uint8_t>(mode);
      auto& host = Run(options, [snow] {
        MemvVars::cgaSnow = snow;
        ShowSmallWindow();
      });
      // Rows 3 and 7 border the window and must stay blank. Within its rows 10 blanks, 20 letters
      // and 50 blanks make up the 80 columns, so a copy that is one cell off on either side fails.
      EXPECT_EQ(host.Row(3), std::string(80, ' '));
      EXPECT_EQ(host.Row(4), std::string(10, ' ') + "cdefghijklmnopqrstuv" + std::string(50, ' '));
      EXPECT_EQ(host.Row(6), std::string(10, ' ') + "cdefghijklmnopqrstuv" + std::string(50, ' '));
      EXPECT_EQ(host.Row(5).substr(0, 12), std::string(10, ' ') + "cd");
      EXPECT_EQ(host.Row(7), std::string(80, ' '));
      EXPECT_EQ(host.Attribute(4, 11), 0x1E);
    }
  }
}

TEST_F(Window, RowsRunOnInVideoMemoryButStopAtItsEnd) {
  auto& host = Run({}, [] {
    FillPage();
    // From column 71 ten cells fit in row 1 and the other ten carry on at column 1 of row 2. In
    // the next call six cells reach column 80 of row 25, the end of the screen, and the remaining
    // 34 are dropped.
    Virtual::BlitRow(virtualScreen[1].data(), 1, 71, 20);
    Virtual::BlitRow(virtualScreen[2].data(), 25, 75, 40);
  });
  EXPECT_EQ(host.Row(1), std::string(70, ' ') + "1:cdefghij");
  EXPECT_EQ(host.Row(2), "klmnopqrst" + std::string(70, ' '));
  EXPECT_EQ(host.Row(25), std::string(74, ' ') + "2:cdef");
}

TEST_F(Window, ThePointerComesBackAsItWas) {
  for (const bool shown : {false, true}) {
    // Starts as the opposite of the expected answer, so the test also fails if the body never gets
    // as far as reading the pointer's state.
    bool visible = !shown;
    Run({}, [shown, &visible] {
      SOURIS::ResetMouse();
      if (shown) SOURIS::ShowPointer();
      ShowSmallWindow();
      visible = platform::mouse::PointerVisible();
    });
    EXPECT_EQ(visible, shown);
  }
}

TEST(LineNodes, SizesAreWholeParagraphsWithRoomForTheLinks) {
  // The cases agree with length + 21 rounded up to a multiple of 16: 11 gives 32, while 12 gives
  // 33 and so 48. The length includes the NUL. At the top the result stops at FFF0h, the largest
  // such multiple that 16 bits hold.
  const std::pair<std::size_t, std::uint16_t> cases[] = {
      {1, 32}, {11, 32}, {12, 48}, {27, 48}, {28, 64}, {221, 256}, {0xFFFF, 0xFFF0},
  };
  for (const auto& [length, size] : cases)
    EXPECT_EQ(Virtual::NodeSize(length), size) << length;
}

TEST(LineNodes, TheHeapCountsNodeSizesAndRefusesBeyondItsCapacity) {
  ASSERT_EQ(Virtual::HeapInUse(), 0u);
  // Two nodes of 48 count 96, so even the smallest node, 32, would pass 100 and is refused with a
  // null pointer. The count uses the size argument, not the 30 bytes of text.
  Virtual::SetHeapCapacity(100);
  MemvVars::LineNode* a = Virtual::AllocateNode(48, 30);
  MemvVars::LineNode* b = Virtual::AllocateNode(48, 30);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Virtual::HeapInUse(), 96u);
  EXPECT_EQ(Virtual::AllocateNode(32, 1), nullptr);
  // Text wider than the size says still fits its block.
  std::memset(a->text(), 'a', 30);
  std::memset(b->text(), 'b', 30);
  EXPECT_EQ(std::string(a->text(), 30), std::string(30, 'a'));
  Virtual::FreeNode(a);
  MemvVars::LineNode* c = Virtual::AllocateNode(48, 30);
  EXPECT_EQ(c, a);  // the freed block of that size is taken again
  Virtual::FreeNode(b);
  Virtual::FreeNode(c);
  EXPECT_EQ(Virtual::HeapInUse(), 0u);
  // The capacity is shared by all tests in the process, and the ones that append many lines need
  // the default back.
  Virtual::SetHeapCapacity(Virtual::kDefaultHeapCapacity);
}

TEST(LineNodes, FreeAndResetEmptyTheStoreButKeepTheStartLine) {
  MemvVars::Init();
  MemvVars::view.left = 7;
  MemvVars::view.top = 4;
  MemvVars::LineNode* a = Node("un");
  MemvVars::LineNode* b = Node("deux");
  a->next = b;
  b->previous = a;
  // Filled by position, so the values must follow the order of the fields in LineStore. None is
  // zero or empty, so a field that the reset missed would show; 57 is the start line, which has to
  // survive.
  lineStore = {a, b, b, a, 57, 1, 1, 9, 2, 2, 3, 4, 1234, "Prix"};
  Virtual::FreeLines();
  Virtual::ResetLineStore();
  EXPECT_EQ(Virtual::HeapInUse(), 0u);
  const MemvVars::LineStore& s = lineStore;
  EXPECT_EQ(s.first, nullptr);
  EXPECT_EQ(s.last, nullptr);
  EXPECT_EQ(s.current, nullptr);
  EXPECT_EQ(s.topNode, nullptr);
  EXPECT_EQ(s.totalLines, 0u);
  EXPECT_EQ(s.topLine, 57u);
  // The cursor goes to the window's top left corner, taken from the view set above, and not to
  // zero.
  EXPECT_EQ(s.cursorCol, 7);
  EXPECT_EQ(s.cursorRow, 4);
  EXPECT_EQ(s.horizontalOffset, 0);
  EXPECT_EQ(s.chapterRef, 0u);
  EXPECT_TRUE(s.targetName.empty());
}

// The lines a list holds, first to last, and whether the links back agree.
std::vector<std::string> ListedLines() {
  std::vector<std::string> lines;
  const MemvVars::LineNode* before = nullptr;
  // Follows the next links and checks each previous link against the node just left. An empty
  // store passes as well, since before and last are then both null.
  for (const MemvVars::LineNode* n = lineStore.first; n != nullptr; n = n->next) {
    EXPECT_EQ(static_cast<const MemvVars::LineNode*>(n->previous), before);
    lines.emplace_back(Virtual::StoredText(*n));
    before = n;
  }
  EXPECT_EQ(before, lineStore.last);
  return lines;
}

// The order matters: FreeLines finds the nodes through the store, and ResetLineStore forgets them
// without freeing them.
void EmptyTheStore() {
  Virtual::FreeLines();
  Virtual::ResetLineStore();
}

TEST(LineNodes, AppendedLinesReadBackWithTheSizesTheHeapCounts) {
  // The size is what the heap counts and need not follow from the text: the end line has four
  // characters but is given the size for 18 bytes, 48 rather than 32. The node has to report the
  // size it was given.
  const struct {
    std::string text;
    std::uint16_t size;
  } cases[] = {
      {"un", Virtual::NodeSize(3)},
      {"", Virtual::NodeSize(1)},
      {std::string("A\x0D\0B", 4), Virtual::NodeSize(5)},  // a colour code's 00h is text
      {"AB\x0D", Virtual::NodeSize(4)},
      {std::string(220, 'x'), Virtual::NodeSize(221)},
      {std::string(300, 'y'), Virtual::NodeSize(301)},  // longer than a line: in a room
      {"\xFE"
       "fin",
       Virtual::NodeSize(18)},  // the end line's size: in a room
  };
  MemvVars::Init();
  std::vector<std::string> expected;
  std::vector<std::uint16_t> sizes;
  std::size_t counted = 0;
  for (const auto& c : cases) {
    ASSERT_NE(Virtual::AppendLine(c.text, c.size), nullptr) << c.text;
    expected.push_back(c.text);
    counted += c.size;
    sizes.push_back(lineStore.last->size);
  }
  // The first line appended becomes the current and the top one, and the lines after it leave both
  // alone.
  EXPECT_EQ(lineStore.current, lineStore.first);
  EXPECT_EQ(lineStore.topNode, lineStore.first);
  EXPECT_EQ(lineStore.currentLineNo, 1u);
  EXPECT_EQ(ListedLines(), expected);
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(sizes[k], cases[k].size) << k;
  EXPECT_EQ(Virtual::HeapInUse(), counted);
  EmptyTheStore();
  EXPECT_EQ(Virtual::HeapInUse(), 0u);
}

// A node is its text and six bytes; the link back is a byte when the node
// before is the block just before, and a place kept aside when it is not.
TEST(LineNodes, ALineTakesItsTextAndSixBytes) {
  MemvVars::Init();
  for (const char* text : {"a", "b", "cdef"})
    ASSERT_NE(Virtual::AppendLine(text, Virtual::NodeSize(std::strlen(text) + 1)), nullptr);
  // A block between two lines: the one after links back across it.
  MemvVars::LineNode* between = Virtual::AllocateNode(Virtual::NodeSize(301), 300);
  ASSERT_NE(between, nullptr);
  ASSERT_NE(Virtual::AppendLine("far", Virtual::NodeSize(4)), nullptr);
  const auto* first = reinterpret_cast<const char*>(lineStore.first);
  MemvVars::LineNode* secondNode = lineStore.first->next;
  MemvVars::LineNode* thirdNode = secondNode->next;
  const auto* second = reinterpret_cast<const char*>(secondNode);
  const auto* third = reinterpret_cast<const char*>(thirdNode);
  // One character and six bytes make 7, so the nodes are packed without padding, although the heap
  // counts 32 for each of them.
  EXPECT_EQ(second - first, 7);
  EXPECT_EQ(third - second, 7);
  EXPECT_EQ(static_cast<MemvVars::LineNode*>(lineStore.last->previous), thirdNode);
  EXPECT_EQ(static_cast<MemvVars::LineNode*>(thirdNode->previous), secondNode);
  EXPECT_EQ(static_cast<MemvVars::LineNode*>(secondNode->previous), lineStore.first);
  EXPECT_EQ(static_cast<MemvVars::LineNode*>(lineStore.first->previous), nullptr);
  EXPECT_EQ(std::string_view(lineStore.last->text(), 3), "far");
  // This block was never linked into the list, so FreeLines would not reach it.
  Virtual::FreeNode(between);
  EmptyTheStore();
}

TEST(LineNodes, TheArenaGrowsInPlaceAndStartsOverWhenEmptied) {
  // Past the small steps into the large pages: 40,000 lines of 100 bytes.
  constexpr int kLines = 40000;
  MemvVars::Init();
  // The number at the end makes each line different, so a lost or swapped one is noticed. With up
  // to 105 characters and six bytes apiece, the lines take about 4.4 million bytes.
  auto line = [](int i) {
    return std::string(100, static_cast<char>('a' + i % 26)) + std::to_string(i);
  };
  for (int i = 0; i < kLines; ++i) {
    const std::string text = line(i);
    ASSERT_NE(Virtual::AppendLine(text, Virtual::NodeSize(text.size() + 1)), nullptr) << i;
  }
  const MemvVars::LineNode* firstNode = lineStore.first;
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i)
    expected.push_back(line(i));
  EXPECT_EQ(ListedLines(), expected);
  EmptyTheStore();
  EXPECT_EQ(Virtual::HeapInUse(), 0u);
  ASSERT_NE(Virtual::AppendLine("encore", Virtual::NodeSize(7)), nullptr);
  // The old first node is freed by now, so its address is only compared, never read through.
  // Getting it again shows that the arena begins anew once nothing is left in it.
  EXPECT_EQ(lineStore.first, firstNode);
  EmptyTheStore();
}

TEST(LineNodes, FreeingTheLastNodesMakesRoomForTheNextAtTheirPlace) {
  // A note's lines over a chapter's: closing it and opening another
  // takes no more of the arena.
  MemvVars::Init();
  ASSERT_NE(Virtual::AppendLine("dessous", Virtual::NodeSize(8)), nullptr);
  MemvVars::LineNode* below = lineStore.first;
  // Only the store forgets the line here; the node stays allocated under the notes, and below is
  // the one pointer left to free it with.
  Virtual::ResetLineStore();
  std::vector<const MemvVars::LineNode*> firstNotes;
  for (int note = 0; note < 2; ++note) {
    for (const char* text : {"note", "de", "deux lignes et plus"})
      ASSERT_NE(Virtual::AppendLine(text, Virtual::NodeSize(std::strlen(text) + 1)), nullptr);
    firstNotes.push_back(lineStore.first);
    EmptyTheStore();
  }
  EXPECT_EQ(firstNotes[0], firstNotes[1]);
  // Just the line underneath is still counted, and its text is intact, so freeing the notes above
  // gave back their space and nothing more.
  EXPECT_EQ(Virtual::HeapInUse(), Virtual::NodeSize(8));
  EXPECT_EQ(Virtual::StoredText(*below), "dessous");
  Virtual::FreeNode(below);
  EXPECT_EQ(Virtual::HeapInUse(), 0u);
}

}  // namespace
