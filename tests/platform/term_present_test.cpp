// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What the presenter sends a terminal for each change of the screen: the first frame whole, then
// only the cells that changed, colour runs, blanks, scrolls, the pointer.
#include "platform/term_present.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "platform/bios_video.h"
#include "platform/cp437.h"
#include "platform/mouse_driver.h"
#include "platform/scripted_host.h"
#include "term_vterm.h"

namespace platform::term {
namespace {

// The terminal's palette index for a DOS colour (DOS puts blue first).
constexpr std::array<int, 8> kTerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};
// What a VGA shows for the 16 colours, 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::uint32_t Rgb(const VTermColor& colour) {
  return static_cast<std::uint32_t>(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

Frame Blank(std::uint8_t attribute = 0x07) {
  Frame frame;
  frame.cells.fill(static_cast<std::uint16_t>(attribute << 8 | ' '));
  return frame;
}

// Text in CP437 at a 0-based cell.
void Put(Frame& frame, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char c : text) {
    frame.cells[static_cast<std::size_t>(row * kColumns + column++)] =
        static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(c));
  }
}

std::string Text(const Frame& frame, int row) {
  std::string text;
  for (int c = 0; c < kColumns; ++c) {
    const std::uint16_t cell = frame.cells[static_cast<std::size_t>(row * kColumns + c)];
    const int attribute = cell >> 8;
    // Black on black in mode 7; in colour, a character in its background's colour.
    const bool invisible =
        frame.mono ? (attribute & 0x77) == 0 : (attribute & 0x0F) == (attribute & 0x70) >> 4;
    // The no-break blank is a blank on the screen.
    const auto character = static_cast<std::uint8_t>(cell);
    AppendGlyphUtf8(text, invisible || character == 0xFF ? ' ' : character);
  }
  return text;
}

// The screen a text window shows: a frame of 23 text lines between a title
// row and a status row, line n reading "Line n ...".
Frame Window(int firstLine) {
  Frame frame = Blank(0x17);
  Put(frame, 0, 0, std::string(kColumns, ' '), 0x70);
  Put(frame, 0, 2, "Titre", 0x70);
  for (int r = 1; r < kRows - 1; ++r) {
    const int line = firstLine + r - 1;
    Put(frame, r, 0, "\xb3", 0x1F);
    Put(frame, r, 79, "\xb3", 0x1F);
    Put(frame, r, 2,
        "Line " + std::to_string(line) + " of the text, w\x82ll worded " +
            std::string(static_cast<std::size_t>(line % 7), '*'),
        0x17);
  }
  Put(frame, 24, 0, " F1 Aide  Esc Quitter", 0x30);
  return frame;
}

// What xterm (and libvterm) do: the repeat sequence, erasing in colour, side
// margins; and the host puts back the cursor its alternate screen restores.
constexpr TerminalFeatures kXterm{true, true, true, true};
// The Linux console: erasing in colour only.
constexpr TerminalFeatures kConsole{false, true, false, false};
// A terminal that does none of it (GNU screen's default).
constexpr TerminalFeatures kBare{};

// The virtual terminal lacks what the presenter is told it lacks.
Lacking LackingOf(const TerminalFeatures& features) {
  return {!features.repeat, !features.backgroundErase, !features.sideMargins};
}

// A terminal as the host takes it: autowrap and the cursor off.
std::unique_ptr<VirtualTerminal> TakenTerminal(int rows, int columns, Lacking lacking) {
  auto terminal = std::make_unique<VirtualTerminal>(rows, columns, lacking);
  terminal->Feed("\x1b[?7l\x1b[?25l");
  return terminal;
}

// A window larger than the screen, as users have: nothing may be drawn
// beside or below the screen's cells.
constexpr int kWideRows = 30, kWideColumns = 100;

bool BlankInOwnColours(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

class PresenterTest : public testing::Test {
 protected:
  // Presents the frame and checks the terminal then shows it; returns the bytes.
  std::string Show(const Frame& frame) {
    const std::string bytes = presenter_.Present(frame);
    terminal_->Feed(bytes);
    ExpectShows(frame);
    return bytes;
  }

  void ExpectShows(const Frame& frame) {
    for (int r = 0; r < kRows; ++r) {
      ASSERT_EQ(terminal_->Row(r, kColumns), Text(frame, r)) << "row " << r;
      for (int c = 0; c < kColumns; ++c)
        ExpectCellColours(frame, r, c);
    }
    ExpectNothingBeyond();
  }

  void ExpectNothingBeyond() {
    for (int r = 0; r < windowRows_; ++r) {
      for (int c = r < kRows ? kColumns : 0; c < windowColumns_; ++c)
        ASSERT_TRUE(BlankInOwnColours(terminal_->Cell(r, c))) << "cell " << r << "," << c;
    }
  }

  // The terminal's window becomes this size (before anything is shown).
  void UseWindow(int columns, int rows) {
    windowColumns_ = columns;
    windowRows_ = rows;
    terminal_ = TakenTerminal(rows, columns, LackingOf(features_));
    presenter_.SetWindow(columns, rows);
  }

  // A terminal that does this much (before anything is shown).
  void UseTerminal(Palette palette, const TerminalFeatures& features) {
    palette_ = palette;
    features_ = features;
    presenter_ = Presenter(palette, features);
    UseWindow(windowColumns_, windowRows_);
  }

  void ExpectCellColours(const Frame& frame, int r, int c) {
    if (frame.mono) return ExpectMonoLook(frame, r, c);
    const std::uint16_t word = frame.cells[static_cast<std::size_t>(r * kColumns + c)];
    const int attribute = word >> 8;
    const VTermScreenCell cell = terminal_->Cell(r, c);
    ExpectColour(cell.bg, (attribute >> 4) & 7);
    const auto character = static_cast<std::uint8_t>(word & 0xFF);
    // A blank, or a character in its background's colour, shows no foreground.
    if (character == ' ' || character == 0 || character == 0xFF ||
        (attribute & 0x0F) == (attribute & 0x70) >> 4)
      return;
    ExpectColour(cell.fg, attribute & 0x0F);
    EXPECT_EQ(cell.attrs.blink, (attribute & 0x80) != 0) << r << "," << c;
  }

  // The terminal's colour index in the 16-colour palette, the VGA's exact
  // value in 24-bit colour.
  void ExpectColour(const VTermColor& shown, int colour) const {
    if (palette_ == Palette::kVga) {
      ASSERT_TRUE(VTERM_COLOR_IS_RGB(&shown)) << "colour " << colour;
      EXPECT_EQ(Rgb(shown), kVga[static_cast<std::size_t>(colour)]) << "colour " << colour;
      return;
    }
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown)) << "colour " << colour;
    EXPECT_EQ(shown.indexed.idx,
              kTerminalColour[static_cast<std::size_t>(colour & 7)] + (colour & 8));
  }

  void UsePalette(Palette palette) { UseTerminal(palette, features_); }

  // Mode 7: reverse for 70h, underline for 01h, bold for the bright bit.
  void ExpectMonoLook(const Frame& frame, int r, int c) {
    const int attribute = frame.cells[static_cast<std::size_t>(r * kColumns + c)] >> 8;
    const VTermScreenCellAttrs attrs = terminal_->Cell(r, c).attrs;
    const bool reverse = (attribute & 0x77) == 0x70;
    EXPECT_EQ(attrs.reverse, reverse) << r << "," << c;
    EXPECT_EQ(attrs.underline != 0, !reverse && (attribute & 0x07) == 0x01) << r << "," << c;
  }

  Palette palette_ = Palette::kSixteen;
  TerminalFeatures features_ = kXterm;
  Presenter presenter_{Palette::kSixteen, kXterm};
  int windowColumns_ = kColumns, windowRows_ = kRows;
  std::unique_ptr<VirtualTerminal> terminal_ = TakenTerminal(kRows, kColumns, {});
};

TEST_F(PresenterTest, FirstFrameDrawsTheWholeScreen) {
  const Frame frame = Window(1);
  const std::string bytes = Show(frame);
  EXPECT_EQ(terminal_->Row(1, kColumns),
            "│ Line 1 of the text, wéll worded *                                            │");
  EXPECT_EQ(terminal_->Row(24, kColumns),
            " F1 Aide  Esc Quitter                                                           ");
  EXPECT_LE(bytes.size(), 1700u);
}

TEST_F(PresenterTest, NothingChangedSendsNothing) {
  Show(Window(1));
  EXPECT_EQ(Show(Window(1)), "");
}

TEST_F(PresenterTest, OneChangedCellCostsAMoveAndTheCell) {
  Frame frame = Window(1);
  Show(frame);
  Put(frame, 12, 40, "X", 0x17);
  EXPECT_EQ(Show(frame), "\x1b[13;41H\x1b[37;44mX");
}

// A child wrote over the page; the machine then writes a few cells, some of
// them with the words they already held: exactly those are drawn, and the
// rest of what the child left stays until the whole screen is drawn again.
TEST_F(PresenterTest, AfterAChildOnlyTheCellsWrittenAreDrawn) {
  Frame frame = Window(1);
  Show(frame);
  terminal_->Feed("\x1b[0m\x1b[6;3Hsortie du programme\x1b[7;1Hdeuxieme ligne\r\n$ ");
  presenter_.ResumeAfterChild();
  Put(frame, 5, 2, "Line 5", 0x17);  // the words it held before the child
  for (int c = 2; c < 8; ++c)
    frame.written.set(static_cast<std::size_t>(5 * kColumns + c));
  Put(frame, 20, 10, "Z", 0x17);
  frame.written.set(20 * kColumns + 10);
  terminal_->Feed(presenter_.Present(frame));
  EXPECT_TRUE(terminal_->Row(5, kColumns).starts_with("│ Line 5 du programme wéll worded"));
  EXPECT_TRUE(terminal_->Row(6, kColumns).starts_with("deuxieme lignee text"));
  EXPECT_TRUE(terminal_->Row(7, kColumns).starts_with("$ Line 7 of"));
  EXPECT_EQ(terminal_->Row(20, kColumns), Text(frame, 20));
  presenter_.Invalidate();
  frame.written.reset();
  Show(frame);
}

TEST_F(PresenterTest, AttributeRunsSetTheColourOnce) {
  Frame frame = Blank(0x07);
  Show(frame);
  Put(frame, 3, 10, "abc", 0x1F);
  Put(frame, 3, 13, "de", 0x1F);
  Put(frame, 3, 15, "fg", 0xCE);  // blinking yellow on red
  Put(frame, 3, 17, "h", 0x07);
  EXPECT_EQ(Show(frame), "\x1b[4;11H\x1b[97;44mabcde\x1b[93;41;5mfg\x1b[37;40;25mh");
}

TEST_F(PresenterTest, VgaColoursAreTheirExactValues) {
  UsePalette(Palette::kVga);
  Frame frame = Blank(0x00);
  for (int colour = 0; colour < 16; ++colour) {
    Put(frame, 1, colour * 2, "\xdb", static_cast<std::uint8_t>(colour));  // on black
    Put(frame, 3, colour * 2, "x", static_cast<std::uint8_t>(colour << 4 | (15 - colour)));
  }
  Show(frame);  // every cell's colours, checked against the VGA's values
  EXPECT_EQ(Rgb(terminal_->Cell(1, 12).fg), 0xAA5500u);  // brown, not dark yellow
}

TEST_F(PresenterTest, VgaColoursInTheBytes) {
  UsePalette(Palette::kVga);
  Frame frame = Window(1);
  Show(frame);
  Put(frame, 12, 40, "X", 0x17);
  Put(frame, 24, 30, "Aide", 0x7F);  // the key bar's bright white on grey
  Put(frame, 24, 34, "!", 0xFE);     // blinking yellow on grey
  EXPECT_EQ(Show(frame),
            "\x1b[13;41H\x1b[38;2;170;170;170;48;2;0;0;170mX"
            "\x1b[25;31H\x1b[38;2;255;255;255;48;2;170;170;170mAide"
            "\x1b[38;2;255;255;85;5m!");
}

// Cells alone in their rows, one under the other, go down their column: a
// line feed keeps the column, a backspace steps back to the cell just
// written, and the window's last column holds the cursor (autowrap is off).
TEST_F(PresenterTest, VerticalRulesAreDrawnDownTheirColumn) {
  Frame frame = Blank(0x17);
  Show(frame);
  for (int r = 5; r < 9; ++r) {
    Put(frame, r, 10, "\xb3", 0x1F);
    Put(frame, r, 79, "\xb3", 0x1F);
  }
  EXPECT_EQ(Show(frame),
            "\x1b[6;11H\x1b[97m\xe2\x94\x82\n\b\xe2\x94\x82\n\b\xe2\x94\x82\n\b\xe2\x94\x82"
            "\x1b[6;80H\xe2\x94\x82\n\xe2\x94\x82\n\xe2\x94\x82\n\xe2\x94\x82");
}

TEST_F(PresenterTest, BlankRunsAreErased) {
  Frame frame = Window(1);
  Show(frame);
  Put(frame, 5, 2, std::string(60, ' '), 0x17);
  // The run goes on over the blanks that were there, up to the border.
  EXPECT_EQ(Show(frame), "\x1b[6;3H\x1b[44m\x1b[77X");
}

TEST_F(PresenterTest, TextInItsBackgroundColourIsSentAsBlanks) {
  Frame frame = Window(1);
  Show(frame);
  // A title erased by writing it again in grey on grey, a word in blue on blue,
  // and dark grey on grey, which still shows.
  Put(frame, 0, 2, "Titre", 0x77);
  Put(frame, 0, 10, "Autre", 0x11);
  Put(frame, 0, 20, "Vu", 0x78);
  const std::string bytes = Show(frame);
  EXPECT_EQ(terminal_->Row(0, kColumns), std::string(20, ' ') + "Vu" + std::string(58, ' '));
  EXPECT_EQ(bytes.find("Titre"), std::string::npos);
  EXPECT_EQ(bytes.find("Autre"), std::string::npos);
}

TEST_F(PresenterTest, ScrollingUpALineCostsOneNewRow) {
  Show(Window(1));
  EXPECT_LE(Show(Window(2)).size(), 100u);
  EXPECT_LE(Show(Window(3)).size(), 100u);
}

TEST_F(PresenterTest, ScrollingDownALineCostsOneNewRow) {
  Show(Window(10));
  EXPECT_LE(Show(Window(9)).size(), 100u);
}

TEST_F(PresenterTest, ScrollingSeveralLinesAtOnce) {
  Show(Window(1));
  const std::size_t bytes = Show(Window(6)).size();
  EXPECT_LT(bytes, 5 * 70u);  // the five new rows, not the 23
  Show(Window(2));
}

TEST_F(PresenterTest, ScrollOfAWindowNarrowerThanTheScreen) {
  Frame before = Blank(0x07);
  Frame after = Blank(0x07);
  for (int r = 0; r < kRows; ++r) {
    Put(before, r, 0, "left " + std::to_string(r), 0x02);
    Put(after, r, 0, "left " + std::to_string(r), 0x02);
  }
  for (int r = 5; r < 20; ++r) {
    Put(before, r, 20, "inside " + std::to_string(r), 0x1E);
    if (r + 1 < 20) Put(after, r, 20, "inside " + std::to_string(r + 1), 0x1E);
  }
  Show(before);
  Show(after);
}

enum class Look { kSixteenColours, kVgaColours, kModeSeven };
enum class Kind { kLikeXterm, kLikeTheConsole, kBareTerminal };
constexpr std::array<TerminalFeatures, 3> kKinds = {kXterm, kConsole, kBare};

// The look, the terminal, and whether the window is wider and taller than the screen.
class RandomFrames : public PresenterTest,
                     public testing::WithParamInterface<std::tuple<Look, Kind, bool>> {};

TEST_P(RandomFrames, EditsAndScrollsAlwaysLeaveTheFrameShown) {
  std::mt19937 random(20241);
  const auto [look, kind, wide] = GetParam();
  UseTerminal(look == Look::kVgaColours ? Palette::kVga : Palette::kSixteen,
              kKinds[static_cast<std::size_t>(kind)]);
  if (wide) UseWindow(kWideColumns, kWideRows);
  Frame frame = Window(1);
  frame.mono = look == Look::kModeSeven;
  Show(frame);
  for (int step = 0; step < 200; ++step) {
    SCOPED_TRACE(step);
    const int change = static_cast<int>(random() % 4);
    if (change == 0) {  // a few cells anywhere
      for (int i = 0; i < 5; ++i) {
        frame.cells[random() % kCells] = static_cast<std::uint16_t>(random() & 0xFFFF);
      }
    } else if (change == 3) {  // a run of one cell, as a rule or a blank stretch
      const auto start = random() % kCells;
      const auto length = std::min<std::size_t>(random() % 90, kCells - start);
      const auto cell = static_cast<std::uint16_t>(random() & (random() % 2 ? 0xFFFF : 0xFF20));
      std::fill_n(frame.cells.begin() + static_cast<std::ptrdiff_t>(start), length, cell);
    } else {  // a band of rows moves by k, new rows filled with one cell;
              // half the time, the band's columns only (a frame's inside)
      const int top = static_cast<int>(random() % kRows);
      const int bottom = top + static_cast<int>(random() % static_cast<unsigned>(kRows - top));
      const int k = static_cast<int>(random() % 4) + 1;
      const auto fill = static_cast<std::uint16_t>((random() & 0x7F00) | ' ');
      const bool inside = random() % 2 != 0;
      const int left = inside ? static_cast<int>(random() % 10) : 0;
      const int right = inside ? kColumns - 1 - static_cast<int>(random() % 10) : kColumns - 1;
      Frame moved = frame;
      for (int r = top; r <= bottom; ++r) {
        const int from = change == 1 ? r + k : r - k;
        for (int c = left; c <= right; ++c) {
          moved.cells[static_cast<std::size_t>(r * kColumns + c)] =
              from >= top && from <= bottom
                  ? frame.cells[static_cast<std::size_t>(from * kColumns + c)]
                  : fill;
        }
      }
      frame = moved;
    }
    frame.cursor = static_cast<CursorStyle>(random() % 3);
    frame.cursorRow = static_cast<int>(random() % kRows);
    frame.cursorColumn = static_cast<int>(random() % kColumns);
    Show(frame);
    if (HasFatalFailure()) return;
    if (frame.cursor != CursorStyle::kHidden) {
      EXPECT_EQ(terminal_->Cursor().row, frame.cursorRow);
      EXPECT_EQ(terminal_->Cursor().col, frame.cursorColumn);
      EXPECT_TRUE(terminal_->CursorVisible());
    } else {
      EXPECT_FALSE(terminal_->CursorVisible());
    }
  }
}

std::string LookName(const testing::TestParamInfo<std::tuple<Look, Kind, bool>>& param) {
  constexpr const char* kLooks[] = {"SixteenColours", "VgaColours", "ModeSeven"};
  constexpr const char* kTerminals[] = {"OnXterm", "OnTheConsole", "OnABareTerminal"};
  const auto [look, kind, wide] = param.param;
  return std::string(kLooks[static_cast<std::size_t>(look)]) +
         kTerminals[static_cast<std::size_t>(kind)] + (wide ? "InALargerWindow" : "");
}

INSTANTIATE_TEST_SUITE_P(
    ColoursAndTerminals, RandomFrames,
    testing::Combine(testing::Values(Look::kSixteenColours, Look::kVgaColours, Look::kModeSeven),
                     testing::Values(Kind::kLikeXterm, Kind::kLikeTheConsole, Kind::kBareTerminal),
                     testing::Bool()),
    LookName);

// Every row of the screen a text of its own, from row number first on: a
// page whose rows all move.
Frame Numbered(int first) {
  Frame frame = Blank(0x1F);
  for (int r = 0; r < kRows; ++r) {
    std::string text;
    for (int i = 0; i < 60; ++i)
      text.push_back(static_cast<char>('a' + ((first + r) * 7 + i * 13) % 26));
    Put(frame, r, 0, text, 0x1E);
  }
  return frame;
}

// In a window of 100 x 30, a scroll of the whole screen moves rows 1 to 25
// only (a script page's drawing pushes the page down), and a scroll of a
// few rows leaves the colours beside them the terminal's: between side
// margins where the terminal has them (the rows come in coloured), else
// across the window in its own colours.
TEST_F(PresenterTest, ScrollsInALargerWindowStayInTheScreensCells) {
  struct Case {
    TerminalFeatures features;
    std::string_view down;  // how the scroll down a row starts
    std::size_t upAgain;    // its bytes at most
  };
  for (const Case& c : {Case{kXterm, "\x1b[?69h\x1b[1;80s\x1b[1;25r\x1bM", 75},
                        Case{kConsole, "\x1b[0m\x1b[1;25r\x1bM", 120}}) {
    SCOPED_TRACE(c.down);
    UseTerminal(Palette::kSixteen, c.features);
    UseWindow(kWideColumns, kWideRows);
    Show(Numbered(100));
    // Down a row, with a reverse index at row 1: of rows 1 to 25 alone.
    const std::string down = Show(Numbered(99));
    EXPECT_TRUE(down.starts_with(c.down)) << testing::PrintToString(down);
    EXPECT_LE(Show(Numbered(100)).size(), c.upAgain);  // and up again
    Show(Numbered(76));
    Show(Window(1));
    Show(Window(3));
    Show(Window(2));
  }
}

// A page as the reader shows one: the title bar with the line counter,
// a double-ruled frame whose 21 text rows show lines from first on (yellow
// on blue, a link in cyan every seventh line, the selected one white on
// red), and the key bar. Lines are 40 to 72 characters of words.
Frame Page(int first, int selected = -1) {
  Frame frame = Blank(0x1F);
  Put(frame, 0, 0, std::string(kColumns, ' '), 0x70);
  Put(frame, 0, 2, "Introduction", 0x70);
  Put(frame, 0, 68, std::to_string(first), 0x70);
  Put(frame, 1, 0, "\xda" + std::string(78, '\xc4') + "\xbf", 0x1F);
  Put(frame, 23, 0, "\xc0" + std::string(78, '\xc4') + "\xd9", 0x1F);
  constexpr const char* kWords[] = {"lecteur", "page",     "liens", "de",  "chapitre", "un",
                                    "texte",   "ailleurs", "au",    "fil", "sans",     "montre"};
  for (int r = 2; r < 23; ++r) {
    const int line = first + r - 2;
    Put(frame, r, 0, "\xb3", 0x1F);
    Put(frame, r, 79, "\xb3", 0x1F);
    std::minstd_rand words(static_cast<unsigned>(line));
    std::string text;
    while (text.size() < 40 + words() % 33)
      text += std::string(kWords[words() % 12]) + " ";
    Put(frame, r, 1, text.substr(0, 72), 0x1E);
    if (line % 7 == 0) Put(frame, r, 3, "Suite", line == selected ? 0x4F : 0x1B);
  }
  Put(frame, 24, 0, std::string(kColumns, ' '), 0x30);
  Put(frame, 24, 1, "F1 Aide  Esc Retour  Alt-X Quitter", 0x30);
  return frame;
}

// What the terminal gets for the reader's screens, per palette and per
// terminal: the first screen, a line down (the median of ten) and a page
// down; the screen stays cell for cell the same. Where the terminal has it
// all (xterm, libvterm), a line costs at most 100 bytes in 16 colours and
// 130 in 24-bit colour, a page no more than less sends (1,708), the first
// screen at most 2,000 (the frame's edges drawn down their columns bring it
// to about 1,600). Elsewhere the screen is just as right, in more.
// Printed, for the record.
TEST_F(PresenterTest, BytesForTheReadersScreens) {
  struct Case {
    Palette palette;
    TerminalFeatures features;
    std::size_t first, line, page;  // at most
  };
  const Case cases[] = {
      {Palette::kSixteen, kXterm, 1600, 100, 1708},
      {Palette::kVga, kXterm, 1700, 130, 1708},
      // No more than before the presenter knew rep and side margins.
      {Palette::kSixteen, kConsole, 2050, 111, 1359},
      {Palette::kVga, kConsole, 2150, 186, 1404},
      // Blanks written, every one, for want of a coloured erase.
      {Palette::kSixteen, kBare, 4000, 250, 2000},
      {Palette::kVga, kBare, 4500, 330, 2200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.palette == Palette::kVga ? "VGA" : "16") << " rep " << c.features.repeat
                 << " bce " << c.features.backgroundErase << " margins " << c.features.sideMargins);
    UseTerminal(c.palette, c.features);
    const std::size_t first = Show(Page(1)).size();
    std::vector<std::size_t> lines;
    for (int line = 2; line <= 11; ++line) {
      SCOPED_TRACE(line);
      lines.push_back(Show(Page(line)).size());
    }
    std::sort(lines.begin(), lines.end());
    const std::size_t page = Show(Page(32)).size();
    EXPECT_LE(first, c.first);
    EXPECT_LE(lines[lines.size() / 2], c.line);
    EXPECT_LE(page, c.page);
    std::printf("%-4s rep %d bce %d margins %d: first %zu, line %zu (%zu-%zu), page %zu\n",
                c.palette == Palette::kVga ? "VGA" : "16", c.features.repeat,
                c.features.backgroundErase, c.features.sideMargins, first, lines[lines.size() / 2],
                lines.front(), lines.back(), page);
  }
}

// What a child wrote beside and below the screen goes; over the screen it
// stays until the machine draws there.
TEST_F(PresenterTest, ClearBeyondBlanksWhatAChildLeftOutsideTheScreen) {
  UseWindow(kWideColumns, kWideRows);
  Frame frame = Window(1);
  Show(frame);
  terminal_->Feed("\x1b[44m\x1b[3;75Hsortie trop large du programme\x1b[29;1Hen bas\r\n$ ");
  presenter_.ResumeAfterChild();
  terminal_->Feed(presenter_.ClearBeyond());
  ExpectNothingBeyond();
  EXPECT_EQ(terminal_->Row(2, kColumns),
            "│ Line 2 of the text, wéll worded **" + std::string(38, ' ') + "sortie");
  terminal_->Feed(presenter_.Present(frame));  // nothing written: it all stays
  EXPECT_TRUE(terminal_->Row(2, kColumns).ends_with(" sortie"));
  // In a window of the screen's size there is nothing beside it.
  Presenter exact;
  EXPECT_EQ(exact.ClearBeyond(), "");
}

// A script's CLS after a program blanks the whole screen: what the program
// left goes with it, beside and below too.
TEST_F(PresenterTest, AfterAChildTheWholeScreenBlankedDrawsItAllAgain) {
  UseWindow(kWideColumns, kWideRows);
  Show(Window(1));
  terminal_->Feed("\x1b[0m\x1b[6;3Hsortie du programme\x1b[27;90Hailleurs");
  presenter_.ResumeAfterChild();
  Frame cleared = Blank(0x07);
  cleared.written.set();
  cleared.wiped = true;
  Put(cleared, 0, 0, "Bonjour", 0x07);
  Show(cleared);  // every cell, and nothing beyond
}

TEST_F(PresenterTest, InvalidateDrawsAgainFromScratch) {
  Show(Window(1));
  terminal_->Feed("\x1b[2J");
  presenter_.Invalidate();
  Show(Window(1));
}

TEST(CursorStyle, FromScanLines) {
  struct Case {
    std::uint8_t start, end;
    CursorStyle style;
  };
  for (const Case& c : {Case{6, 7, CursorStyle::kUnderline}, Case{0, 7, CursorStyle::kBlock},
                        Case{1, 7, CursorStyle::kBlock}, Case{11, 12, CursorStyle::kUnderline},
                        Case{0, 13, CursorStyle::kBlock}, Case{0x20, 7, CursorStyle::kHidden},
                        Case{0x26, 7, CursorStyle::kHidden}, Case{7, 6, CursorStyle::kHidden}}) {
    EXPECT_EQ(CursorStyleFor(c.start, c.end), c.style) << int(c.start) << "-" << int(c.end);
  }
}

TEST_F(PresenterTest, CursorShapesAndPlace) {
  Frame frame = Window(1);
  frame.cursor = CursorStyle::kUnderline;
  frame.cursorRow = 3;
  frame.cursorColumn = 7;
  Show(frame);
  EXPECT_TRUE(terminal_->CursorVisible());
  EXPECT_EQ(terminal_->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(terminal_->Cursor().row, 3);
  EXPECT_EQ(terminal_->Cursor().col, 7);

  frame.cursor = CursorStyle::kBlock;
  Show(frame);
  EXPECT_EQ(terminal_->CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);

  frame.cursor = CursorStyle::kHidden;
  Show(frame);
  EXPECT_FALSE(terminal_->CursorVisible());
}

TEST_F(PresenterTest, ModeSevenShowsBoldUnderlineAndReverse) {
  Frame frame = Blank(0x07);
  frame.mono = true;
  Put(frame, 2, 0, "normal", 0x07);
  Put(frame, 2, 10, "bright", 0x0F);
  Put(frame, 2, 20, "under", 0x01);
  Put(frame, 2, 30, "reverse", 0x70);
  Put(frame, 2, 40, "hidden", 0x00);
  terminal_->Feed(presenter_.Present(frame));
  EXPECT_EQ(terminal_->Row(2, 50), "normal    bright    under     reverse             ");
  const auto cell = [this](int c) { return terminal_->Cell(2, c).attrs; };
  EXPECT_FALSE(cell(0).bold || cell(0).underline || cell(0).reverse);
  EXPECT_TRUE(cell(10).bold);
  EXPECT_EQ(cell(20).underline, VTERM_UNDERLINE_SINGLE);
  EXPECT_TRUE(cell(30).reverse);
  const VTermScreenCell normal = terminal_->Cell(2, 0);
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&normal.fg));  // the terminal's own colours
}

TEST(CaptureFrame, PointerAndCursorFromTheMachine) {
  ScriptedHost host;
  bios::SetCursorPosition(0, 4, 9);
  bios::SetCursorShape(6, 7);
  bios::SetCursorPosition(0, 4, 9);
  mouse::Reset();
  mouse::ShowPointer();
  mouse::MoveToCell(3, 2);
  const Frame frame = CaptureFrame();
  EXPECT_EQ(frame.cells[2 * kColumns + 3], (0x0720 & 0x77FF) ^ 0x7700);
  EXPECT_EQ(frame.cells[2 * kColumns + 4], 0x0720);
  EXPECT_EQ(frame.cursor, CursorStyle::kUnderline);
  EXPECT_EQ(frame.cursorRow, 4);
  EXPECT_EQ(frame.cursorColumn, 9);
  mouse::HidePointer();
  EXPECT_EQ(CaptureFrame().cells[2 * kColumns + 3], 0x0720);
}

TEST(KeptRows, FinalScreenDownToItsLastNonBlankRow) {
  Frame frame = Blank(0x07);
  Put(frame, 0, 0, "first", 0x07);
  Put(frame, 3, 2, "\xda\xc4\xbf", 0x4F);
  const std::string bytes = KeptRows(frame);
  VirtualTerminal normal(10, kColumns);
  normal.Feed(bytes);
  EXPECT_EQ(normal.Row(0, 8), "first   ");
  EXPECT_EQ(normal.Row(3, 8), "  ┌─┐   ");
  EXPECT_EQ(normal.Cursor().row, 4);
  EXPECT_EQ(normal.Cursor().col, 0);
  EXPECT_TRUE(bytes.ends_with("\x1b[0m\r\n"));
  EXPECT_EQ(normal.Cell(3, 3).bg.indexed.idx, 1);  // red
}

TEST(KeptRows, BlanksOnBlackKeepTheTerminalsOwnBackground) {
  Frame frame = Blank(0x0F);  // the screen cleared for the closing box
  Put(frame, 1, 16, "\xda\xc4\xbf", 0x7F);
  Put(frame, 2, 16, "\xb3  x", 0x70);
  Put(frame, 2, 20, "  ", 0x07);  // a shadow: blanks on black
  Put(frame, 2, 22, "y", 0x0F);
  const std::string bytes = KeptRows(frame);
  VirtualTerminal normal(10, kColumns);
  normal.Feed(bytes);
  EXPECT_EQ(normal.Row(2, 24), "                \u2502  x  y ");
  for (int column : {0, 15, 20, 21, 23, 40}) {
    const VTermScreenCell cell = normal.Cell(2, column);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << column;
  }
  for (int column : {16, 17, 19}) {
    const VTermScreenCell cell = normal.Cell(2, column);
    EXPECT_EQ(cell.bg.indexed.idx, 7) << column;  // the box keeps its grey
  }
  const VTermScreenCell y = normal.Cell(2, 22);
  EXPECT_EQ(y.fg.indexed.idx, 15);
  EXPECT_FALSE(VTERM_COLOR_IS_DEFAULT_BG(&y.bg));  // a character on black stays on black
  EXPECT_EQ(y.bg.indexed.idx, 0);
}

TEST(KeptRows, VgaColoursAroundTheTerminalsOwnBackground) {
  Frame frame = Blank(0x0F);
  Put(frame, 1, 16, "\xb3 x", 0x70);
  Put(frame, 1, 19, "  ", 0x07);
  VirtualTerminal normal(10, kColumns);
  normal.Feed(KeptRows(frame, Palette::kVga));
  EXPECT_EQ(normal.Row(1, 21), "                \u2502 x  ");
  const VTermColor grey = normal.Cell(1, 17).bg;
  ASSERT_TRUE(VTERM_COLOR_IS_RGB(&grey));
  EXPECT_EQ(Rgb(grey), 0xAAAAAAu);
  for (int column : {0, 19, 20}) {
    const VTermScreenCell cell = normal.Cell(1, column);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << column;
  }
}

}  // namespace
}  // namespace platform::term
