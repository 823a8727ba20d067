// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/term_present.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/mouse_driver.h"

namespace platform::term {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kNoBreakBlank = 0xFF;
constexpr std::uint8_t kNormal = 0x07;
constexpr std::uint8_t kForeground = 0x0F;
constexpr std::uint8_t kBackground = 0x70;
constexpr std::uint8_t kBright = 0x08;
constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kMonoReverse = 0x70;
constexpr std::uint8_t kMonoUnderline = 0x01;
constexpr std::uint8_t kMonoVisible = 0x77;  // mode 7 shows nothing when these are clear

// Runs of identical blanks at least this long are erased rather than written.
constexpr int kEraseRun = 5;
// Up to this many unchanged cells that look the same in the current
// attribute are written over rather than skipped with a cursor move.
constexpr int kBridge = 3;
// Spots the cursor was moved to are remembered over this many frames.
constexpr std::size_t kRememberedFrames = 3;
// ESC 8, which restores the saved cursor and its attribute.
constexpr std::size_t kRestoreBytes = 2;
// A scroll costs about this many bytes, so it must save more cells.
constexpr int kMinScrollGain = 12;
// What the presenter takes a cell to show when it does not know: no
// canonical cell is this, so the cell is drawn.
constexpr std::uint16_t kUnknownCell = 0xFFFF;

// DOS colour order (blue first) to the terminal's (red first).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kSgrForeground = 30, kSgrBrightForeground = 90, kSgrBackground = 40;
// The VGA's 16 text colours, 0xRRGGBB: levels 00, 55, AA and FF, brown with
// its green halved.
constexpr std::array<std::uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr std::string_view kVgaForeground = "38;2;", kVgaBackground = "48;2;";

std::uint8_t Character(std::uint16_t cell) {
  return static_cast<std::uint8_t>(cell & 0xFF);
}
std::uint8_t Attribute(std::uint16_t cell) {
  return static_cast<std::uint8_t>(cell >> 8);
}
std::uint16_t Cell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<std::uint16_t>(attribute << 8 | character);
}

bool IsBlankCharacter(std::uint8_t c) {
  return c == 0 || c == kBlank || c == kNoBreakBlank;
}

// A character in its own background colour shows nothing (text is erased so):
// sending it as a blank keeps it hidden where a terminal raises the contrast
// of look-alike colours, and out of copied text.
bool HiddenInColour(std::uint8_t attribute) {
  return (attribute & kForeground) == (attribute & kBackground) >> 4;
}

// Cells that look the same get the same word: a colour blank shows only its
// background, a mode 7 blank only reverse or underline.
std::uint16_t Canonical(std::uint16_t cell, bool mono) {
  const std::uint8_t attribute = Attribute(cell);
  if (!mono) {
    if (!IsBlankCharacter(Character(cell)) && !HiddenInColour(attribute)) return cell;
    return Cell(kBlank, attribute & kBackground);
  }
  const bool invisible = (attribute & kMonoVisible) == 0;
  if (!invisible && !IsBlankCharacter(Character(cell))) return cell;
  if ((attribute & kMonoVisible) == kMonoReverse) return Cell(kBlank, kMonoReverse);
  if ((attribute & kMonoVisible & kNormal) == kMonoUnderline) return Cell(kBlank, kMonoUnderline);
  return Cell(kBlank, kNormal);
}

bool IsBlank(std::uint16_t canonical) {
  return Character(canonical) == kBlank;
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void AppendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out.push_back(final);
}

// The SGR parameters of one colour (0..15), each followed by ';'.
void AppendColour(std::string& parts, int colour, bool background, Palette palette) {
  const auto index = static_cast<std::size_t>(colour);
  if (palette == Palette::kVga) {
    parts += background ? kVgaBackground : kVgaForeground;
    for (const int shift : {16, 8, 0}) {
      AppendNumber(parts, static_cast<int>(kVgaRgb[index] >> shift & 0xFF));
      parts.push_back(';');
    }
    return;
  }
  const int base = background           ? kSgrBackground
                   : (colour & kBright) ? kSgrBrightForeground
                                        : kSgrForeground;
  AppendNumber(parts, base + kAnsiColour[index & 7]);
  parts.push_back(';');
}

std::string ColourSgr(std::uint8_t attribute, int previous, Palette palette) {
  const int fg = attribute & kForeground;
  const int bg = (attribute & kBackground) >> 4;
  const bool blink = attribute & kBlink;
  const bool known = previous >= 0;
  std::string parts = known ? "" : "0;";
  if (!known || fg != (previous & kForeground)) AppendColour(parts, fg, false, palette);
  if (!known || bg != ((previous & kBackground) >> 4)) AppendColour(parts, bg, true, palette);
  if (blink != (known && (previous & kBlink))) parts += blink ? "5;" : "25;";
  parts.pop_back();
  return parts;
}

std::string MonoSgr(std::uint8_t attribute) {
  std::string parts = "0";
  const int visible = attribute & kMonoVisible;
  if (attribute & kBright) parts += ";1";
  if (visible == kMonoReverse) {
    parts += ";7";
  } else if ((visible & kNormal) == kMonoUnderline) {
    parts += ";4";
  }
  if (attribute & kBlink) parts += ";5";
  return parts;
}

void AppendSgr(std::string& out, std::uint8_t attribute, int previous, bool mono, Palette palette) {
  out += "\x1b[";
  out += mono ? MonoSgr(attribute) : ColourSgr(attribute, previous, palette);
  out.push_back('m');
}

void AppendGlyph(std::string& out, std::uint16_t cell, bool mono) {
  const bool invisible = mono && (Attribute(cell) & kMonoVisible) == 0;
  AppendGlyphUtf8(out, invisible ? kBlank : Character(cell));
}

// The blank most cells of the rows share (between the columns), to clear them with.
std::uint16_t CommonBlank(const Cells& cells, int first, int last, int left, int right) {
  std::array<int, 256> counts{};  // by attribute
  for (int r = first; r <= last; ++r) {
    for (int c = left; c <= right; ++c) {
      const std::uint16_t cell = cells[static_cast<std::size_t>(r * kColumns + c)];
      if (IsBlank(cell)) ++counts[Attribute(cell)];
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most == 0) return Cell(kBlank, 0);
  return Cell(kBlank, static_cast<std::uint8_t>(most - counts.begin()));
}

std::size_t At(int row, int column) {
  return static_cast<std::size_t>(row * kColumns + column);
}

int RowMismatches(const Cells& a, int rowA, const Cells& b, int rowB) {
  int n = 0;
  for (int c = 0; c < kColumns; ++c)
    n += a[At(rowA, c)] != b[At(rowB, c)];
  return n;
}

int BlankMismatches(const Cells& cells, int row, std::uint16_t blank) {
  int n = 0;
  for (int c = 0; c < kColumns; ++c)
    n += cells[At(row, c)] != blank;
  return n;
}

}  // namespace

CursorStyle CursorStyleFor(std::uint8_t start, std::uint8_t end) {
  if ((start & kCursorOffBit) || start > end) return CursorStyle::kHidden;
  // A cursor that reaches the upper half of the cell is the overwrite block.
  return start * 2 <= end ? CursorStyle::kBlock : CursorStyle::kUnderline;
}

Frame CaptureFrame() {
  const VideoState& video = pc().video;
  const VideoMemory& memory = DisplayedMemory(video);
  Frame frame;
  for (std::size_t i = 0; i < frame.cells.size(); ++i) {
    frame.cells[i] = Cell(memory[2 * i], memory[2 * i + 1]);
  }
  const int pointerRow = mouse::PointerRow();
  const int pointerColumn = mouse::PointerColumn();
  if (mouse::PointerVisible() && pointerRow < kRows && pointerColumn < kColumns) {
    std::uint16_t& cell = frame.cells[At(pointerRow, pointerColumn)];
    cell = mouse::PointerCellWord(cell);
  }
  frame.mono = video.mode == kMonoMode;
  frame.cursorRow = video.cursorRow;
  frame.cursorColumn = video.cursorColumn;
  const bool onScreen = video.cursorRow < kRows && video.cursorColumn < kColumns;
  frame.cursor =
      onScreen ? CursorStyleFor(video.cursorStart, video.cursorEnd) : CursorStyle::kHidden;
  frame.written = video.written;
  frame.wiped = video.wiped;
  return frame;
}

std::string Presenter::Present(const Frame& frame) {
  std::string out = Compose(frame);
  // Frames that draw nothing (the cursor's, or a step of long work's) do
  // not count: spots are remembered over the last few that drew.
  if (!jumps_.empty()) {
    recentJumps_.insert(recentJumps_.begin(), std::move(jumps_));
    if (recentJumps_.size() > kRememberedFrames) recentJumps_.pop_back();
    jumps_.clear();
  }
  if (!out.empty()) ++frame_;
  return out;
}

std::string Presenter::Compose(const Frame& frame) {
  Cells target;
  for (std::size_t i = 0; i < target.size(); ++i)
    target[i] = Canonical(frame.cells[i], frame.mono);
  std::string out;
  // Once the machine has blanked its screen, nothing a child left shows.
  if (!valid_ || frame.mono != mono_ || (guessing_ && frame.wiped)) {
    mono_ = frame.mono;
    guessing_ = false;
    Clear(target, out);
  } else if (target != screen_ && !guessing_) {
    // Scrolling pays only when it saves more than it costs: try it and see,
    // across the width and, where the terminal takes side margins, between
    // the columns that change (a frame's edges stay).
    const Scroll scroll = BestScroll(target);
    if (scroll.gain >= kMinScrollGain) {
      Presenter best = *this;
      best.Draw(frame, target, out);
      const Scroll inner = WithinMargins(scroll, target);
      const bool narrower = inner.left != scroll.left || inner.right != scroll.right;
      const std::array<Scroll, 2> candidates = {scroll, inner};
      for (std::size_t i = 0; i < (narrower ? 2u : 1u); ++i) {
        const Scroll& candidate = candidates[i];
        Presenter scrolled = *this;
        std::string viaScroll;
        scrolled.ApplyScroll(candidate, target, viaScroll);
        scrolled.Draw(frame, target, viaScroll);
        if (viaScroll.size() < out.size()) {
          best = std::move(scrolled);
          out = std::move(viaScroll);
        }
      }
      *this = std::move(best);
      return out;
    }
  }
  Draw(frame, target, out);
  return out;
}

void Presenter::Draw(const Frame& frame, const Cells& target, std::string& out) {
  // Row by row, or one attribute at a time where that costs less: a long
  // colour (24-bit colour) is then set once for a frame's edges on every
  // row. The attributes go in the order they come, or the one with the most
  // cells first: a text drawn before its frame's edges moves over blanks
  // where the edges will be.
  const Presenter start = *this;
  std::string best;
  for (int r = 0; r < kRows; ++r)
    DrawRow(target, frame.written, r, kAnyAttribute, kNoCells, best);
  PlaceCursor(frame, best);
  Presenter chosen = *this;
  std::vector<int> order = start.AttributesToDraw(frame, target);
  for (const bool mostFirst : {false, true}) {
    if (mostFirst) start.SortByCells(frame, target, order);
    Presenter grouped = start;
    std::string byAttribute;
    for (const int attribute : order)
      grouped.DrawAttribute(target, frame.written, attribute, byAttribute);
    grouped.PlaceCursor(frame, byAttribute);
    if (byAttribute.size() < best.size()) {
      chosen = std::move(grouped);
      best = std::move(byAttribute);
    }
  }
  *this = std::move(chosen);
  out += best;
}

void Presenter::SortByCells(const Frame& frame, const Cells& target,
                            std::vector<int>& order) const {
  std::array<int, 256> counts{};
  for (std::size_t i = 0; i < target.size(); ++i)
    if (NeedsDrawing(target, frame.written, i)) ++counts[Attribute(target[i])];
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
  });
}

void Presenter::DrawAttribute(const Cells& target, const std::bitset<kCells>& written,
                              int attribute, std::string& out) {
  // Row by row, or with the cells that stand alone in their row and have
  // such a cell above or below drawn down their column (a frame's edges),
  // whichever costs less.
  Presenter byRows = *this;
  std::string rows;
  for (int r = 0; r < kRows; ++r)
    byRows.DrawRow(target, written, r, attribute, kNoCells, rows);
  const std::bitset<kCells> down = ColumnCells(target, written, attribute);
  if (down.none()) {
    *this = std::move(byRows);
    out += rows;
    return;
  }
  std::string columns;
  for (int r = 0; r < kRows; ++r)
    DrawRow(target, written, r, attribute, down, columns);
  DrawColumns(target, down, columns);
  if (rows.size() <= columns.size()) {
    *this = std::move(byRows);
    out += rows;
  } else {
    out += columns;
  }
}

std::bitset<kCells> Presenter::ColumnCells(const Cells& target, const std::bitset<kCells>& written,
                                           int attribute) const {
  const auto inPass = [&](int row, int column) {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return false;
    return NeedsDrawing(target, written, At(row, column)) &&
           ShowsIn(target[At(row, column)], attribute);
  };
  const auto alone = [&](int row, int column) {
    return inPass(row, column) && !inPass(row, column - 1) && !inPass(row, column + 1);
  };
  std::bitset<kCells> down;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (alone(r, c) && (alone(r - 1, c) || alone(r + 1, c))) down.set(At(r, c));
  return down;
}

void Presenter::DrawColumns(const Cells& target, const std::bitset<kCells>& down,
                            std::string& out) {
  // Each run from its top down (a line feed keeps the column), the nearest
  // run next.
  std::vector<Spot> tops;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (down[At(r, c)] && (r == 0 || !down[At(r - 1, c)])) tops.push_back({r, c, 0});
  while (!tops.empty()) {
    const auto cost = [&](const Spot& top) {
      const int row = row_, column = column_;
      std::string move;
      MoveTo(top.row, top.column, move);
      row_ = row;
      column_ = column;
      return move.size();
    };
    const auto next = std::min_element(
        tops.begin(), tops.end(), [&](const Spot& a, const Spot& b) { return cost(a) < cost(b); });
    const Spot top = *next;
    tops.erase(next);
    for (int r = top.row; r < kRows && down[At(r, top.column)]; ++r) {
      const std::uint16_t cell = target[At(r, top.column)];
      Reach(r, top.column, cell, out);
      Put(r, top.column, cell, out);
    }
  }
}

std::vector<int> Presenter::AttributesToDraw(const Frame& frame, const Cells& target) const {
  std::vector<int> order;
  if (attribute_ >= 0) order.push_back(attribute_);  // the one set costs nothing
  for (std::size_t i = 0; i < target.size(); ++i) {
    const int attribute = Attribute(target[i]);
    if (NeedsDrawing(target, frame.written, i) &&
        std::find(order.begin(), order.end(), attribute) == order.end())
      order.push_back(attribute);
  }
  return order;
}

bool Presenter::NeedsDrawing(const Cells& target, const std::bitset<kCells>& written,
                             std::size_t i) const {
  return target[i] != screen_[i] || (guessing_ && written[i]);
}

bool Presenter::Shows(std::uint16_t cell) const {
  return attribute_ >= 0 && ShowsIn(cell, attribute_);
}

bool Presenter::ShowsIn(std::uint16_t cell, int attribute) const {
  return Canonical(Cell(Character(cell), static_cast<std::uint8_t>(attribute)), mono_) == cell;
}

bool Presenter::Erasable(std::uint16_t cell) const {
  // Mode 7 erases to the terminal's own colours only; colours erase so only
  // where the terminal paints the current background.
  if (mono_) return cell == Cell(kBlank, kNormal);
  return IsBlank(cell) && features_.backgroundErase;
}

void Presenter::UseFor(std::uint16_t cell, std::string& out) {
  if (!Shows(cell)) SetAttribute(Attribute(cell), out);
}

void Presenter::Clear(const Cells& target, std::string& out) {
  // Erasing paints the current background (where the terminal has bce), so
  // the most common blank costs nothing; beyond 80 x 25 stays the terminal's.
  const std::uint16_t blank = FillBlank(target, 0, kRows - 1);
  if (regionBottom_ != kWholeWindow) out += "\x1b[r";
  regionTop_ = 0;
  regionBottom_ = kWholeWindow;
  if (sideMargins_ == SideMargins::kUnknown) {
    out += "\x1b[?69l";  // which also puts the margins back
    sideMargins_ = SideMargins::kOff;
  }
  SetMargins(0, windowColumns_ - 1, out);
  attribute_ = -1;
  row_ = column_ = -1;
  const bool paints = mono_ || features_.backgroundErase;
  const bool wider = windowColumns_ > kColumns || windowRows_ > kRows;
  if (paints && !wider) {
    UseFor(blank, out);
    out += "\x1b[2J";  // the cursor stays
    screen_.fill(blank);
  } else if (paints) {
    out += "\x1b[0m\x1b[2J\x1b[H";
    UseFor(blank, out);
    for (int r = 0; r < kRows; ++r) {
      AppendCsi(out, kColumns, 'X');
      if (r + 1 < kRows) out += "\r\n";
    }
    screen_.fill(blank);
    row_ = kRows - 1;
    column_ = 0;
  } else {
    // Blanks in the terminal's own colours, which no cell is: all are drawn.
    out += "\x1b[0m\x1b[2J";
    screen_.fill(kUnknownCell);
  }
  valid_ = true;
}

Presenter::Scroll Presenter::BestScroll(const Cells& target) const {
  // newGain[r + 1] - newGain[first]: cells saved by rows first..r coming in blank.
  std::array<int, kRows> wrongNow{};
  std::array<int, kRows + 1> newGain{};
  for (int r = 0; r < kRows; ++r) {
    const auto i = static_cast<std::size_t>(r);
    wrongNow[i] = RowMismatches(target, r, screen_, r);
    newGain[i + 1] = newGain[i] + wrongNow[i] - BlankMismatches(target, r, FillBlank(target, r, r));
  }
  Scroll best;
  for (int k = -(kRows - 1); k < kRows; ++k) {
    if (k == 0) continue;
    const int lines = std::abs(k);
    // Rows a..b take the old rows a+k..b+k; the region also holds the |k|
    // rows that come in blank, below b going up and above a going down.
    for (int a = std::max(0, -k); a < kRows; ++a) {
      int moved = 0;
      for (int b = a; b < kRows && b + k < kRows; ++b) {
        moved += wrongNow[static_cast<std::size_t>(b)] - RowMismatches(target, b, screen_, b + k);
        const int first = k > 0 ? b + 1 : a - lines;
        const int gain = moved + newGain[static_cast<std::size_t>(first + lines)] -
                         newGain[static_cast<std::size_t>(first)];
        if (gain > best.gain) best = {k > 0 ? a : first, k > 0 ? b + lines : b, k, gain};
      }
    }
  }
  return best;
}

Presenter::Scroll Presenter::WithinMargins(Scroll scroll, const Cells& target) const {
  if (!features_.sideMargins) return scroll;
  // A column that shows the same in every row of the region need not move.
  const auto still = [&](int column) {
    for (int r = scroll.top; r <= scroll.bottom; ++r)
      if (target[At(r, column)] != screen_[At(r, column)]) return false;
    return true;
  };
  while (scroll.left + 1 < scroll.right && still(scroll.left))
    ++scroll.left;
  while (scroll.right - 1 > scroll.left && still(scroll.right))
    --scroll.right;
  return scroll;
}

void Presenter::SetMargins(int left, int right, std::string& out) {
  const bool whole = left == 0 && right >= windowColumns_ - 1;
  if (whole ? !MarginsSet() : left == left_ && right == right_) return;
  if (!features_.sideMargins) return;  // the terminal's width is all it has
  if (sideMargins_ != SideMargins::kOn) {
    out += "\x1b[?69h";
    sideMargins_ = SideMargins::kOn;
  }
  out += "\x1b[";
  if (!whole) {
    AppendNumber(out, left + 1);
    out.push_back(';');
    AppendNumber(out, right + 1);
  }
  out.push_back('s');
  left_ = whole ? 0 : left;
  right_ = whole ? kWholeWindow : right;
  row_ = column_ = 0;  // setting the margins homes the cursor
}

void Presenter::ApplyScroll(const Scroll& scroll, const Cells& target, std::string& out) {
  const int lines = std::abs(scroll.lines);
  const int firstNew = scroll.lines > 0 ? scroll.bottom - lines + 1 : scroll.top;
  SetMargins(scroll.left, scroll.right, out);
  // The rows come in erased between the margins: in the current background
  // where the terminal paints it and they stay in the screen's 80 columns,
  // else in the terminal's own colours, and drawn afterwards.
  const bool spills = RightEdge() >= kColumns;
  const bool paints = mono_ || features_.backgroundErase;
  const std::uint16_t blank = spills || !paints ? kUnknownCell
                                                : FillBlank(target, firstNew, firstNew + lines - 1,
                                                            scroll.left, scroll.right);
  if (blank == kUnknownCell) {
    out += "\x1b[0m";
    attribute_ = -1;  // the terminal's own, which no attribute names
  } else if (!Shows(blank)) {
    SetAttribute(ColourFor(blank, target, firstNew, firstNew + lines - 1, scroll), out);
  }
  // The region stays set: the next scroll of the same rows costs a move and
  // a line feed (or reverse index) only. Even the whole screen's scroll
  // sets one, so that a taller window keeps its rows below.
  if (scroll.top != regionTop_ || scroll.bottom != regionBottom_) {
    out += "\x1b[";
    AppendNumber(out, scroll.top + 1);
    out.push_back(';');
    AppendNumber(out, scroll.bottom + 1);
    out.push_back('r');
    regionTop_ = scroll.top;
    regionBottom_ = scroll.bottom;
    row_ = column_ = 0;  // setting the region homes the cursor
  }
  // A line feed at the bottom margin scrolls up, a reverse index at the top
  // one down, from any column between the side margins.
  const int edge = scroll.lines > 0 ? scroll.bottom : scroll.top;
  if (row_ != edge || column_ < left_ || column_ > RightEdge()) MoveTo(edge, left_, out);
  for (int i = 0; i < lines; ++i)
    out += scroll.lines > 0 ? "\n" : "\x1bM";

  Cells moved = screen_;
  for (int r = scroll.top; r <= scroll.bottom; ++r) {
    const int from = r + scroll.lines;
    for (int c = scroll.left; c <= scroll.right; ++c) {
      const bool inside = from >= scroll.top && from <= scroll.bottom;
      moved[At(r, c)] = inside ? screen_[At(from, c)] : blank;
    }
  }
  screen_ = moved;
}

std::uint8_t Presenter::ColourFor(std::uint16_t blank, const Cells& target, int first, int last,
                                  const Scroll& scroll) const {
  // The text of the rows coming in, when it shows the blank too: set once
  // for the erase and the text.
  std::array<int, 256> counts{};
  for (int r = first; r <= last; ++r) {
    for (int c = scroll.left; c <= scroll.right; ++c) {
      const std::uint16_t cell = target[At(r, c)];
      if (!IsBlank(cell) && ShowsIn(blank, Attribute(cell))) ++counts[Attribute(cell)];
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  return *most > 0 ? static_cast<std::uint8_t>(most - counts.begin()) : Attribute(blank);
}

std::uint16_t Presenter::FillBlank(const Cells& target, int first, int last, int left,
                                   int right) const {
  // Mode 7 erases to the terminal's own colours, as its attribute 07h shows.
  return mono_ ? Cell(kBlank, kNormal) : CommonBlank(target, first, last, left, right);
}

void Presenter::DrawRow(const Cells& target, const std::bitset<kCells>& written, int row, int only,
                        const std::bitset<kCells>& leave, std::string& out) {
  int c = 0;
  while (c < kColumns) {
    const std::uint16_t cell = target[At(row, c)];
    const bool shown = only == kAnyAttribute || ShowsIn(cell, only);
    if (!shown || leave[At(row, c)] || !NeedsDrawing(target, written, At(row, c))) {
      ++c;
      continue;
    }
    const int limit = RunLimit(c);
    int run = 1;
    while (c + run < limit && target[At(row, c + run)] == cell && !leave[At(row, c + run)])
      ++run;
    if (Erasable(cell) && run >= kEraseRun) {
      Reach(row, c, cell, out);
      AppendCsi(out, run, 'X');  // the cursor stays
      std::fill_n(screen_.begin() + static_cast<std::ptrdiff_t>(At(row, c)), run, cell);
      c += run;
      continue;
    }
    // The cells at its end that already show it need no writing.
    while (run > 1 && screen_[At(row, c + run - 1)] == cell && !guessing_)
      --run;
    PutRun(row, c, run, cell, out);
    c += run;
  }
}

void Presenter::Reach(int row, int column, std::uint16_t cell, std::string& out) {
  if (row == row_ && column == column_ && Shows(cell)) return;
  const int attribute = Attribute(cell);
  if (saved_ && saved_->spot.row == row && saved_->spot.column == column &&
      ShowsIn(cell, saved_->spot.attribute)) {
    const Presenter before = *this;
    std::string plain;
    MoveTo(row, column, plain);
    UseFor(cell, plain);
    if (plain.size() <= kRestoreBytes) {
      out += plain;
      return;
    }
    *this = before;
    out +=
        "\x1b"
        "8";
    row_ = row;
    column_ = column;
    attribute_ = saved_->spot.attribute;
    if (style_ != saved_->style) style_ = CursorStyle::kUnknown;
    saved_->frame = frame_;
    return;
  }
  const bool jump = MoveTo(row, column, out);
  if (Shows(cell)) return;
  SetAttribute(static_cast<std::uint8_t>(attribute), out);
  if (!jump || !features_.savedCursor) return;
  // A spot reached across the screen and coloured in frames just before
  // (a counter, a line coming in) is likely to be in the next: saving it
  // costs two bytes, restoring it two instead of a move and a colour. The
  // saved one keeps its place while it is used.
  const Spot spot{row, column, attribute_};
  jumps_.push_back(spot);
  const bool again = std::any_of(recentJumps_.begin(), recentJumps_.end(), [&](const auto& jumps) {
    return std::find(jumps.begin(), jumps.end(), spot) != jumps.end();
  });
  if (again && (!saved_ || saved_->frame + 1 < frame_)) {
    out +=
        "\x1b"
        "7";
    saved_ = Saved{spot, style_, frame_};
  }
}

void Presenter::Put(int row, int column, std::uint16_t cell, std::string& out) {
  UseFor(cell, out);
  AppendGlyph(out, cell, mono_);
  screen_[At(row, column)] = cell;
  AfterWriting(column);
}

void Presenter::AfterWriting(int column) {
  // Autowrap is off (the host takes the terminal so): the window's last
  // column holds the cursor. At a right margin, terminals differ: forget it.
  if (InsideMargins(column) && column == RightEdge()) {
    column_ = -1;
    return;
  }
  column_ = std::min(column + 1, windowColumns_ - 1);
}

void Presenter::PutRun(int row, int column, int run, std::uint16_t cell, std::string& out) {
  std::string glyph;
  AppendGlyph(glyph, cell, mono_);
  std::string repeat;
  AppendCsi(repeat, run - 1, 'b');
  Reach(row, column, cell, out);
  if (!features_.repeat || run < 2 ||
      glyph.size() * static_cast<std::size_t>(run - 1) <= repeat.size()) {
    for (int i = 0; i < run; ++i) {
      if (i > 0) MoveTo(row, column + i, out);  // after a held cursor
      Put(row, column + i, cell, out);
    }
    return;
  }
  out += glyph;
  out += repeat;
  std::fill_n(screen_.begin() + static_cast<std::ptrdiff_t>(At(row, column)), run, cell);
  AfterWriting(column + run - 1);
}

bool Presenter::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return false;
  // Writing what the cells already show moves on cheapest, unless it would
  // write at a right margin from inside it.
  const bool pastMargin =
      MarginsSet() && std::max(column_, left_) <= RightEdge() && RightEdge() < column;
  if (!guessing_ && row == row_ && column_ >= 0 && column > column_ &&
      column - column_ <= kBridge && !pastMargin) {
    bool alike = true;
    for (int c = column_; c < column; ++c)
      alike &= Shows(screen_[At(row, c)]);
    if (alike) {
      for (int c = column_; c < column; ++c)
        AppendGlyph(out, screen_[At(row, c)], mono_);
      column_ = column;
      return false;
    }
  }
  std::string best = "\x1b[";
  AppendNumber(best, row + 1);
  if (column > 0) {
    best.push_back(';');
    AppendNumber(best, column + 1);
  }
  best.push_back('H');
  // Terminals differ on what a carriage return or a relative move does
  // beside margins: those go only where they all agree. A carriage return
  // goes to the row's start from anywhere, a held cursor too.
  const bool toStart = !MarginsSet() || (column_ >= 0 && column_ < left_);
  const bool sideways =
      column_ >= 0 && (!MarginsSet() || (InsideMargins(column) && InsideMargins(column_)));
  const bool down = row == row_ + 1 && row_ >= 0 && row_ != regionBottom_;
  std::string other;
  if (row == row_ && column == 0 && toStart) {
    other = "\r";
  } else if (row == row_ && column + 1 == column_ && !MarginsSet()) {
    other = "\b";
  } else if (row == row_ && sideways) {
    AppendCsi(other, std::abs(column - column_), column > column_ ? 'C' : 'D');
  } else if (down && toStart && !MarginsSet()) {
    other = "\r\n";
    if (column > 0) AppendCsi(other, column, 'C');
    // Or over the row's first cells where they look the same.
    if (!guessing_ && column > 0 && column <= kBridge) {
      std::string over = "\r\n";
      bool alike = true;
      for (int c = 0; c < column; ++c) {
        alike &= Shows(screen_[At(row, c)]);
        AppendGlyph(over, screen_[At(row, c)], mono_);
      }
      if (alike && over.size() < other.size()) other = over;
    }
    // A line feed keeps the column (the terminal adds no carriage return).
    if (column_ >= 0 && column <= column_) {
      std::string under = "\n";
      if (column + 1 == column_) {
        under += "\b";
      } else if (column < column_) {
        AppendCsi(under, column_ - column, 'D');
      }
      if (under.size() < other.size()) other = under;
    }
  } else if (down && column == 0 && toStart) {
    other = "\r\n";
  }
  const bool absolute = other.empty() || other.size() >= best.size();
  out += absolute ? best : other;
  row_ = row;
  column_ = column;
  return absolute;
}

void Presenter::SetAttribute(std::uint8_t attribute, std::string& out) {
  if (attribute == attribute_) return;
  AppendSgr(out, attribute, attribute_, mono_, palette_);
  attribute_ = attribute;
}

void Presenter::PlaceCursor(const Frame& frame, std::string& out) {
  if (frame.cursor == CursorStyle::kHidden) {
    if (style_ != CursorStyle::kHidden) out += "\x1b[?25l";
    style_ = CursorStyle::kHidden;
    return;
  }
  MoveTo(frame.cursorRow, frame.cursorColumn, out);
  if (frame.cursor != style_) {
    // Blinking, as the PC's cursor: 1 is a block, 3 an underline.
    out += frame.cursor == CursorStyle::kBlock ? "\x1b[1 q" : "\x1b[3 q";
    out += "\x1b[?25h";
    style_ = frame.cursor;
  }
}

void Presenter::Invalidate() {
  valid_ = false;
  guessing_ = false;
  style_ = CursorStyle::kUnknown;
  // The terminal may have been given back meanwhile, its margins reset and
  // its saved cursor used.
  if (features_.sideMargins) sideMargins_ = SideMargins::kUnknown;
  left_ = 0;
  right_ = kWholeWindow;
  saved_.reset();
  recentJumps_.clear();
}

void Presenter::ResumeAfterChild() {
  row_ = column_ = -1;
  attribute_ = -1;
  regionTop_ = 0;  // the terminal was taken back with no region nor margins
  regionBottom_ = kWholeWindow;
  left_ = 0;
  right_ = kWholeWindow;
  if (features_.sideMargins) sideMargins_ = SideMargins::kUnknown;
  saved_.reset();  // taking it back saved the child's cursor
  style_ = CursorStyle::kHidden;
  guessing_ = true;
}

std::string Presenter::ClearBeyond() {
  std::string out;
  if (windowColumns_ <= kColumns && windowRows_ <= kRows) return out;
  out += "\x1b[0m";
  if (windowColumns_ > kColumns) {
    // Each row from column 81 on, moving down one row at a time.
    out += "\x1b[1;" + std::to_string(kColumns + 1) + "H\x1b[K";
    for (int r = 1; r < kRows; ++r)
      out += "\x1b[B\x1b[K";
  }
  if (windowRows_ > kRows) out += "\x1b[" + std::to_string(kRows + 1) + "H\x1b[J";
  row_ = column_ = -1;
  attribute_ = -1;
  return out;
}

std::string KeptRows(const Frame& frame, Palette palette) {
  Cells cells;
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = Canonical(frame.cells[i], frame.mono);
  const std::uint16_t empty = frame.mono ? Cell(kBlank, kNormal) : Cell(kBlank, 0);
  const auto rowEnd = [&](int row) {
    int end = kColumns;
    while (end > 0 && cells[At(row, end - 1)] == empty)
      --end;
    return end;
  };
  int lastRow = kRows - 1;
  while (lastRow >= 0 && rowEnd(lastRow) == 0)
    --lastRow;
  // The PC's black around the kept box is the terminal's own background, on a
  // light terminal as on a dark one.
  constexpr int kOwnBackground = -2;
  std::string out;
  for (int r = 0; r <= lastRow; ++r) {
    int attribute = -1;
    for (int c = 0; c < rowEnd(r); ++c) {
      const std::uint16_t cell = cells[At(r, c)];
      if (cell == empty && !frame.mono) {
        if (attribute != kOwnBackground) out += "\x1b[0;49m";
        attribute = kOwnBackground;
      } else {
        const int previous = attribute == kOwnBackground ? -1 : attribute;
        if (Attribute(cell) != attribute)
          AppendSgr(out, Attribute(cell), previous, frame.mono, palette);
        attribute = Attribute(cell);
      }
      AppendGlyph(out, cell, frame.mono);
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace platform::term
