// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/keyword_index.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "document/container.h"
#include "document/directory.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "viewer/history_list.h"

namespace MEMV {
namespace {

constexpr std::string_view kIndexTitle = " Mots-Cl\x82s r\x82pertori\x82s ";
static_assert(kIndexTitle.size() == kListTitleLength);

// Positions and entry numbers are 32-bit, as the directory bounds are.
std::uint32_t EntryPosition(std::uint32_t k) {
  return MemvVars::directoryStart + (k - 1) * static_cast<std::uint32_t>(DocFormat::kEntrySize);
}

// Entry k's name; a name cut short by the file ends there.
MemvVars::ChapterName ReadName(std::uint32_t k) {
  std::array<std::uint8_t, DocFormat::kNameSize> name{};
  Document::ReadAt(EntryPosition(k), name);
  return std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
}

class DirectoryEntries final : public ListEntries {
 public:
  // An empty or inverted directory has no entries.
  DirectoryEntries()
      : count_(MemvVars::directoryEnd > MemvVars::directoryStart
                   ? (MemvVars::directoryEnd - MemvVars::directoryStart) /
                         static_cast<std::uint32_t>(DocFormat::kEntrySize)
                   : 0) {}

  std::uint32_t Count() const override { return count_; }
  void Draw(std::uint32_t k, int row) override { WriteListEntry(row, ReadName(k)); }
  std::string Text(std::uint32_t k) const override { return std::string(ReadName(k)); }

 private:
  std::uint32_t count_;
};

}  // namespace

bool KeywordIndex(std::uint32_t& ref) {
  DirectoryEntries entries;
  const std::optional<std::uint32_t> chosen = ChooseFromList(kIndexTitle, entries);
  if (!chosen) {
    ref = 0;
    return false;
  }
  MemvVars::chapterFound = Document::FindChapter(ReadName(*chosen), false, ref);
  return true;
}

}  // namespace MEMV
