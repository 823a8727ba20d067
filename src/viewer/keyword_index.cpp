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

using MemvVars::textBuffer;

constexpr std::string_view kIndexTitle = " Mots-Cl\x82s r\x82pertori\x82s ";
static_assert(kIndexTitle.size() == kListTitleLength);

// Positions and entry numbers are 32-bit, as the directory bounds are.
std::uint32_t EntryPosition(std::uint32_t k) {
  return MemvVars::directoryStart + (k - 1) * static_cast<std::uint32_t>(DocFormat::kEntrySize);
}

// Entry k's name into textBuffer; a name cut short by the file ends there.
void ReadName(std::uint32_t k) {
  std::array<std::uint8_t, DocFormat::kNameSize> name{};
  Document::ReadAt(EntryPosition(k), name);
  textBuffer = std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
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
  void Draw(std::uint32_t k, int row) override {
    ReadName(k);
    WriteListEntry(row, textBuffer);
  }
  std::string Text(std::uint32_t k) const override {
    ReadName(k);
    return std::string(textBuffer);
  }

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
  ReadName(*chosen);
  const MemvVars::ChapterName name = textBuffer;  // the lookup may use the buffer
  MemvVars::chapterFound = Document::FindChapter(name, false, ref);
  return true;
}

}  // namespace MEMV
