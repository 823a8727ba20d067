// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "shell/catalogue.h"

#include <string>
#include <string_view>

#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "document/container.h"
#include "document/memv_vars.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "script/trust.h"
#include "shell/txpshow.h"
#include "viewer/dialog.h"
#include "viewer/history_list.h"
#include "viewer/memv.h"
#include "viewer/memv_more.h"

namespace Catalogue {
namespace {

constexpr std::string_view kTitle = "     Biblioth\x8Aque      ";
static_assert(kTitle.size() == MEMV::kListTitleLength);

// A damaged book's title is dimmed.
constexpr std::uint8_t kDamagedAttr = 0x78;

// Below the window's shadow: the file of the book under the marker.
constexpr Console::Row kFileRow(24);
constexpr int kScreenColumns = 80;
constexpr std::uint8_t kFileAttr = 0x07;
constexpr std::string_view kCutMark = "...";
constexpr std::string_view kDamagedNote = " : document alt\x82r\x82";
constexpr std::string_view kUnreadableNote = " : lecture non permise";

constexpr std::uint8_t kScreenAttr = 0x0F;

// The row's text centred, what does not fit cut at its start (the file's
// name is what matters), blanks on either side.
void WriteFileRow(std::string text) {
  if (text.size() > kScreenColumns) {
    text = std::string(kCutMark) + text.substr(text.size() - (kScreenColumns - kCutMark.size()));
  }
  const std::size_t before = (kScreenColumns - text.size()) / 2;
  std::string row(before, ' ');
  row += text;
  row.resize(kScreenColumns, ' ');
  Grafik::WriteString(row, kFileRow, Console::Column(1), kFileAttr);
}

std::string FileLine(const Library::Book& book) {
  std::string line = platform::Cp437FromUtf8(book.path);
  switch (book.state) {
    case Library::State::kReadable:
      break;
    case Library::State::kDamaged:
      line += kDamagedNote;
      break;
    case Library::State::kUnreadable:
      line += kUnreadableNote;
      break;
  }
  return line;
}

class BookEntries final : public MEMV::ListEntries {
 public:
  explicit BookEntries(const std::vector<Library::Book>& books) : books_(books) {}

  std::uint32_t Count() const override { return static_cast<std::uint32_t>(books_.size()); }
  void Draw(std::uint32_t k, int row) override {
    const Library::Book& book = books_[k - 1];
    MEMV::WriteListRow(
        row, book.title,
        book.state == Library::State::kReadable ? MEMV::kListEntryAttr : kDamagedAttr);
  }
  void Blank(int row) override { MEMV::WriteListRow(row, {}); }
  std::string Text(std::uint32_t k) const override { return books_[k - 1].title; }
  void Marked(std::uint32_t k) override { WriteFileRow(FileLine(books_[k - 1])); }
  bool Leaves(std::uint8_t scan) const override {
    return scan == static_cast<std::uint8_t>(platform::AltKeyWord('x') >> 8);
  }

 private:
  const std::vector<Library::Book>& books_;
};

// What the book before left in the viewer's state goes: its chapter and
// aliases, its history, its window, its print destination. The switches
// stay, with the mode to restore at the end.
void ForgetLastBook() {
  const MemvVars::Cardinal startMode = MemvVars::startVideoMode;
  const bool cgaSnow = MemvVars::cgaSnow, monochrome = MemvVars::monochrome;
  Document::CloseDocument();
  MemvVars::Init();
  MemvVars::startVideoMode = startMode;
  MemvVars::cgaSnow = cgaSnow;
  MemvVars::monochrome = monochrome;
}

void Read(const Library::Book& book) {
  ForgetLastBook();
  Document::ChooseDocument(book.path);
  Trust::SetSource(Trust::Source::kRoot);  // trusted when only root writes it
  Qvideo::ClearScreen(kScreenAttr);
  MEMV::RunViewer();
  ForgetLastBook();
  Document::ChooseDocument({});
}

void ShowDamaged() {
  const Dialog::SavedScreen saved;
  TXPSHOW::ShowFailure(Document::kDamaged);
  Fonction::WaitKeyOrClick();
}

void Open(const Library::Book& book) {
  switch (book.state) {
    case Library::State::kReadable:
      Read(book);
      break;
    case Library::State::kDamaged:
      ShowDamaged();
      break;
    case Library::State::kUnreadable:
      MemvMore::ReportInBox(FileLine(book));
      break;
  }
}

}  // namespace

void Run(const std::vector<Library::Book>& books) {
  std::uint32_t marked = 1;
  for (;;) {
    MEMV::SetUpMouse();
    Qvideo::ClearScreen(kScreenAttr);
    BookEntries entries(books);
    const std::optional<std::uint32_t> chosen = MEMV::ChooseFromList(kTitle, entries, marked);
    if (!chosen) return;
    marked = *chosen;
    Open(books[*chosen - 1]);
  }
}

}  // namespace Catalogue
