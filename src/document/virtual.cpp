// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The page image: stored lines rendered into 132-cell rows, rows moved as
// the window scrolls, and the window's part copied to video memory.
#include "document/virtual.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "console/souris.h"
#include "document/format.h"
#include "platform/bios_video.h"
#include "platform/machine.h"

namespace Virtual {
namespace {

using MemvVars::Cell;
using MemvVars::PageRow;
namespace bios = platform::bios;

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kMonoText = 0x07;
constexpr std::uint8_t kMonoLink = 0x0F;
constexpr std::size_t kFirstRow = 1;
constexpr std::size_t kLastRow = 25;
constexpr std::uint16_t kMaxScroll = 50;
constexpr std::uint8_t kRetraceBit = 0x01;
constexpr std::size_t kBytesPerCell = 2;
constexpr std::size_t kBytesPerRow = platform::kColumns * kBytesPerCell;

// BlitRow copies cells to text memory as raw bytes, character then attribute, so a padded Cell
// would shift everything after the first one.
static_assert(sizeof(Cell) == kBytesPerCell);

std::uint8_t Low(std::uint16_t value) {
  return static_cast<std::uint8_t>(value);
}

// A mark drawn invisibly: the background colour on itself.
std::uint8_t Hidden(std::uint8_t attr) {
  // The background digit fills both halves: 0x1E gives 1 * 0x11 = 0x11.
  return static_cast<std::uint8_t>((attr >> 4) * 0x11);
}

// Draws one line's text into one page row, cell by cell.
class LineRenderer {
 public:
  // textCells, when given, learns which cells hold the line's text (every
  // cell but the link marks).
  LineRenderer(PageRow& row, const MemvVars::ChapterRecord& c, TextCells* textCells = nullptr)
      : row_(row), textCells_(textCells) {
    normal_ = MemvVars::monochrome ? kMonoText : Low(c.textAttr);
    link_ = MemvVars::monochrome ? kMonoLink : Low(c.linkAttr);
    open_ = Low(c.linkOpen);
    close_ = Low(c.linkClose);
    showMarks_ = c.showMarks;
    cur_ = saved_ = normal_;
    if (textCells_ != nullptr) textCells_->reset();
  }

  // Good for one call per renderer, since at_ and cells_ are not rewound. The loop ends with the
  // text, at a full row or at a cut-off code; the rest of the row is then filled, so no cell of an
  // earlier line survives.
  void Draw(std::string_view text) {
    text_ = text;
    while (at_ < text_.size() && cells_ < row_.size()) {
      if (!Take(Byte(at_++))) break;
    }
    textCells_ = nullptr;  // the blanks past the end are no text
    // The padding takes cur_, so a colour code at the very end of the text still colours the rest
    // of the row.
    Repeat(kBlank, row_.size() - cells_);
  }

 private:
  // The opening mark leads to kInLink, a tag mark from there to kHiddenTarget, and the closing
  // mark back to kOutside from either. While the target is hidden, codes are still decoded but put
  // nothing in the row.
  enum class State { kOutside, kInLink, kHiddenTarget };

  std::uint8_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(text_[i]); }
  bool Left(std::size_t bytes) const { return text_.size() - at_ >= bytes; }
  bool Shown() const { return state_ != State::kHiddenTarget; }

  // FALSE when a code is cut off by the end of the text.
  bool Take(std::uint8_t b) {
    // Codes are tested before the marks, and colour and run codes consume their operands, so an
    // operand equal to a mark's byte is not taken for a mark.
    if (b == DocFormat::kColourCode) return Colour();
    if (b == DocFormat::kTabCode) {
      if (Shown()) Repeat(kBlank, DocFormat::kTabCells);
    } else if (b == DocFormat::kRunCode) {
      return Run();
    } else if (b == open_) {
      state_ = State::kInLink;
      // Must precede Mark, which draws with saved_: both marks take the colour around the link,
      // not link_. The closing mark restores it, dropping any colour code met inside the link.
      saved_ = cur_;
      Mark(b);
      cur_ = link_;
    } else if (b == close_) {
      state_ = State::kOutside;
      Mark(b);
      cur_ = saved_;
    } else if (b == DocFormat::kTagMark && state_ == State::kInLink) {
      // The tag mark itself takes no cell; outside a link the same byte is drawn as ordinary text.
      state_ = State::kHiddenTarget;
    } else if (Shown()) {
      Put(b, cur_);
    }
    return true;
  }

  bool Colour() {
    if (!Left(1)) return false;
    const std::uint8_t attr = Byte(at_++);
    // The attribute byte is consumed in monochrome too, or it would be drawn as a character.
    cur_ = MemvVars::monochrome ? kMonoText : attr;
    return true;
  }

  bool Run() {
    // Both operands must be present: a run with only its count left ends the line.
    if (!Left(2)) return false;
    const std::uint8_t count = Byte(at_);
    const std::uint8_t character = Byte(at_ + 1);
    at_ += 2;
    if (Shown()) Repeat(character, count);
    return true;
  }

  void Mark(std::uint8_t b) {
    // A hidden mark still takes its cell, so the columns after it are the same whether marks are
    // shown or not.
    if (cells_ < row_.size()) row_[cells_++] = Cell{b, showMarks_ ? saved_ : Hidden(saved_)};
  }

  void Put(std::uint8_t character, std::uint8_t attr) {
    if (cells_ >= row_.size()) return;
    if (textCells_ != nullptr) textCells_->set(cells_);
    row_[cells_++] = Cell{character, attr};
  }

  void Repeat(std::uint8_t character, std::size_t count) {
    // cells_ never passes the row's size, so the subtraction cannot wrap; a run of 200 starting at
    // cell 100 of 132 fills 32.
    const std::size_t n = std::min(count, row_.size() - cells_);
    std::fill_n(row_.begin() + static_cast<std::ptrdiff_t>(cells_), n, Cell{character, cur_});
    if (textCells_ != nullptr) {
      for (std::size_t i = cells_; i < cells_ + n; ++i)
        textCells_->set(i);
    }
    cells_ += n;
  }

  PageRow& row_;
  TextCells* textCells_;
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t cells_ = 0;
  std::uint8_t normal_ = 0, link_ = 0, cur_ = 0, saved_ = 0;
  std::uint8_t open_ = 0, close_ = 0;
  bool showMarks_ = false;
  State state_ = State::kOutside;
};

// Copies cells one per horizontal retrace, so an adapter that shows snow
// stays clean.
void CopyInRetrace(std::span<const Cell> cells, std::span<std::uint8_t> memory,
                   std::uint16_t port) {
  std::size_t at = 0;
  for (const Cell& cell : cells) {
    // Waits out a retrace already under way, then for the next to begin, so each cell is written
    // from the start of one.
    while ((bios::ReadPort(port) & kRetraceBit) != 0) {
    }
    while ((bios::ReadPort(port) & kRetraceBit) == 0) {
    }
    memory[at++] = cell.character;
    memory[at++] = cell.attribute;
  }
}

}  // namespace

std::string_view StoredText(const MemvVars::LineNode& node) {
  const char* text = node.text();
  const std::size_t room = node.room();
  if (node.size.exact()) return {text, room};
  // memchr: a search reads every line of a chapter through here.
  for (std::size_t i = 0; i < room; ++i) {
    const void* nul = std::memchr(text + i, '\0', room - i);
    if (nul == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    const bool attribute =
        i > 0 && static_cast<std::uint8_t>(text[i - 1]) == DocFormat::kColourCode;
    // For 'A', colour code, NUL, 'B', NUL, the NUL at 2 is an attribute and is passed over; the
    // one at 4 ends the text, which is 4 bytes long. A NUL in the room's last byte ends it even
    // after a colour code.
    if (!attribute || i + 1 == room) return {text, i};
  }
  return {text, room};
}

void ClearPage(std::uint16_t attr) {
  // The spare rows 0 and 26 are blanked along with the page.
  const Cell blank{kBlank, MemvVars::monochrome ? kMonoText : Low(attr)};
  for (PageRow& row : MemvVars::virtualScreen)
    row.fill(blank);
}

void ScrollPage(std::uint16_t n, std::uint16_t attr, bool up) {
  // Counts above 50 clear the page like 0 does, while 25 to 50 leave the image untouched.
  if (n > kMaxScroll) n = 0;
  if (n == 0) {
    ClearPage(attr);
    return;
  }
  if (n >= kLastRow) return;  // no row stays on the page
  auto first = MemvVars::virtualScreen.begin() + kFirstRow;
  auto end = MemvVars::virtualScreen.begin() + kLastRow + 1;
  if (up) {
    // With n = 1, rows 2..25 land on 1..24. Row 25 keeps its old cells until it is rendered again,
    // as the vacated top rows do when scrolling down.
    std::copy(first + n, end, first);
  } else {
    // Source and target overlap, so moving down has to copy from the last row backwards.
    std::copy_backward(first, end - n, end);
  }
}

void RenderLine(std::uint16_t row, bool blank) {
  if (row >= MemvVars::kPageRows) return;
  const MemvVars::LineNode* node = MemvVars::lineStore.current;
  std::string_view text;
  // The line drawn is lineStore.current, so it must be set before the call. An empty text gives a
  // row of blanks in the chapter's text attribute.
  if (!blank && node != nullptr) text = StoredText(*node).substr(0, MemvVars::kLineTextRoom);
  LineRenderer(MemvVars::virtualScreen[row], MemvVars::chapter).Draw(text);
}

void RenderText(std::string_view text, const MemvVars::ChapterRecord& settings,
                MemvVars::PageRow& row, TextCells& textCells) {
  LineRenderer(row, settings, &textCells).Draw(text.substr(0, MemvVars::kLineTextRoom));
}

void ShowWindow() {
  const MemvVars::ViewState& view = MemvVars::view;
  // An offset of 132 or more leaves a count of 0, and BlitRow then copies nothing. With offset 100
  // and width 78, 32 cells are copied and the window's other columns are not written.
  const std::size_t offset =
      std::min<std::size_t>(MemvVars::lineStore.horizontalOffset, MemvVars::kPageColumns);
  const int count =
      static_cast<int>(std::min<std::size_t>(view.width, MemvVars::kPageColumns - offset));
  const std::size_t rows = std::min<std::size_t>(view.height, kLastRow);
  for (std::size_t row = 1; row <= rows; ++row) {
    const Cell* source = MemvVars::virtualScreen[row].data() + offset;
    BlitRow(source, view.top + static_cast<int>(row) - 1, view.left, count);
  }
}

void BlitRow(const Cell* source, int row, int column, int count) {
  SOURIS::HidePointerForOutput();
  const bool mono = bios::GetMode().mode == platform::kMonoMode;
  const std::uint16_t port = mono ? platform::kMonoStatusPort : platform::kColourStatusPort;
  const auto memory = bios::TextMemory(mono ? platform::kMonoSegment : platform::kColourSegment);
  // Row and column count from 1, so row 2, column 3 is kBytesPerRow + 4.
  const long at = static_cast<long>(row - 1) * static_cast<long>(kBytesPerRow) +
                  static_cast<long>(column - 1) * static_cast<long>(kBytesPerCell);
  if (at >= 0 && static_cast<std::size_t>(at) < memory.size() && count > 0) {
    // Video memory is linear: a row that runs on continues on the next one.
    const std::size_t room = (memory.size() - static_cast<std::size_t>(at)) / kBytesPerCell;
    const std::span<const Cell> cells(source, std::min(static_cast<std::size_t>(count), room));
    const auto target = memory.subspan(static_cast<std::size_t>(at));
    // The offset is in bytes but MarkWritten is given cells, hence the division.
    bios::MarkWritten(static_cast<std::size_t>(at) / kBytesPerCell, cells.size());
    if (MemvVars::cgaSnow && port == platform::kColourStatusPort) {
      CopyInRetrace(cells, target, port);
    } else {
      std::copy_n(reinterpret_cast<const std::uint8_t*>(cells.data()), cells.size_bytes(),
                  target.begin());
    }
  }
  // Reached even when nothing was copied, so each HidePointerForOutput is paired; an early return
  // above would break that.
  SOURIS::RestorePointerAfterOutput();
}

}  // namespace Virtual
