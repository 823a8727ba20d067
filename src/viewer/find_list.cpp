// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/find_list.h"

#include <algorithm>
#include <optional>
#include <string>

#include "document/directory.h"
#include "document/format.h"
#include "document/lectmr3.h"
#include "viewer/find_text.h"
#include "viewer/history_list.h"

namespace MEMV {
namespace {

constexpr std::string_view kFoundTitle = " Chapitres trouv\x82s     ";
static_assert(kFoundTitle.size() == kListTitleLength);
// An entry: the name, a blank, the count right-aligned to column 54.
constexpr std::size_t kEntryColumns = 23;
// The search reads the directory, then the bodies in file order, through
// blocks of this size: fewer reads than the loader's blocks, within one read's 64 KB.
constexpr std::size_t kSearchBlock = 4 * LECTMR3::kReadBlock;

// Counts the matches of a body's text lines; tag lines are no text and the
// end line ends the body. The chapter's entry, for the settings its text is
// shown with, is read into foundEntry when a line may hold a match.
class MatchCounter final : public LECTMR3::BodyLines {
 public:
  MatchCounter(std::string_view needle, const LineFilter& filter, std::uint32_t entryPosition)
      : needle_(needle), filter_(filter), entryPosition_(entryPosition) {}

  bool Take(std::string_view stored) override {
    const auto first = stored.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(stored[0]);
    if (first == DocFormat::kTagMark && stored.size() > DocFormat::kTagNameSize) return true;
    if (first == DocFormat::kEndMark) return false;
    if (!filter_.MayHold(stored)) return true;
    if (!entryRead_) {
      std::uint32_t body = 0;
      Document::ReadDirectoryEntry(entryPosition_, body);
      entryRead_ = true;
    }
    ShowLine(stored, MemvVars::foundEntry, line_);
    matches_ += CountInLine(line_, needle_);
    return true;
  }
  std::uint32_t matches() const { return matches_; }

 private:
  std::string_view needle_;
  const LineFilter& filter_;
  std::uint32_t entryPosition_;
  bool entryRead_ = false;
  ShownLine line_;
  std::uint32_t matches_ = 0;
};

// A chapter to search: its body, and its entry.
struct ToSearch {
  std::uint32_t body;
  std::uint32_t entryPosition;
};

// The text and note pages, in the order their bodies lie in the file.
std::vector<ToSearch> ChaptersInFileOrder(std::span<std::uint8_t> buffer) {
  std::vector<ToSearch> chapters;
  Document::ReadEveryEntry(buffer, [&chapters](std::uint32_t position, std::uint32_t body) {
    if (MemvVars::foundEntry.kind != DocFormat::kScriptChapter)
      chapters.push_back({body, position});
  });
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const ToSearch& a, const ToSearch& b) { return a.body < b.body; });
  return chapters;
}

class FoundEntries final : public ListEntries {
 public:
  explicit FoundEntries(const std::vector<FoundChapter>& found) : found_(found) {}
  std::uint32_t Count() const override { return static_cast<std::uint32_t>(found_.size()); }
  void Draw(std::uint32_t k, int row) override { WriteListRow(row, Line(found_[k - 1])); }
  // The count's columns too.
  void Blank(int row) override { WriteListRow(row, {}); }
  std::string Text(std::uint32_t k) const override { return std::string(found_[k - 1].name); }

 private:
  // The name cut where it would run into the count.
  static std::string Line(const FoundChapter& chapter) {
    const std::string count = std::to_string(chapter.matches);
    std::string line(chapter.name.view().substr(0, kEntryColumns - count.size() - 1));
    line.resize(kEntryColumns - count.size(), ' ');
    return line + count;
  }
  const std::vector<FoundChapter>& found_;
};

}  // namespace

std::vector<FoundChapter> FindInDocument(std::string_view needle) {
  std::vector<FoundChapter> found;
  if (needle.empty() || !MemvVars::documentFile) return found;
  const MemvVars::ChapterRecord kept = MemvVars::foundEntry;
  const LineFilter filter(needle);
  std::vector<std::uint8_t> buffer(kSearchBlock);
  LECTMR3::BodyWindow window(*MemvVars::documentFile, buffer);
  for (const ToSearch& chapter : ChaptersInFileOrder(buffer)) {
    MatchCounter counter(needle, filter, chapter.entryPosition);
    window.Read(chapter.body, counter);
    if (counter.matches() > 0) {
      found.push_back({chapter.entryPosition, MemvVars::foundEntry.name, counter.matches()});
    }
  }
  std::sort(found.begin(), found.end(), [](const FoundChapter& a, const FoundChapter& b) {
    return a.entryPosition < b.entryPosition;
  });
  MemvVars::foundEntry = kept;
  return found;
}

bool ChooseFoundChapter(const std::vector<FoundChapter>& found) {
  FoundEntries entries(found);
  const std::optional<std::uint32_t> chosen = ChooseFromList(kFoundTitle, entries);
  if (!chosen) return false;
  Document::ReadDirectoryEntry(found[*chosen - 1].entryPosition, MemvVars::lineStore.chapterRef);
  return true;
}

}  // namespace MEMV
