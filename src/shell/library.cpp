// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "shell/library.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

#include "document/container.h"
#include "document/directory.h"
#include "document/lectmr3.h"
#include "document/memv_vars.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "viewer/find_text.h"

namespace Library {
namespace {

namespace fs = std::filesystem;

// Installed, from the program's directory to its prefix, and from a prefix
// to its book directories and to the guide (the build says where).
constexpr std::string_view kPrefixFromProgram = PAGIRANT_PREFIX_FROM_BIN;
constexpr std::array<std::string_view, 2> kBookDirectories = {PAGIRANT_BOOKDIR, PAGIRANT_DATADIR};
constexpr std::string_view kGuide = PAGIRANT_DOCDIR "/authoring.md";

constexpr std::string_view kDataHomeDefault = ".local/share";
constexpr std::string_view kOwnDirectory = "pagirant";
constexpr char kListSeparator = ':';
constexpr char kHiddenMark = '.';

fs::path Prefix(const std::string& programFile) {
  // The result may still hold dot-dot steps; AddPrefix and InstalledGuide normalise it once they
  // have appended their own part.
  return fs::path(programFile).parent_path() / kPrefixFromProgram;
}

void AddPrefix(const fs::path& prefix, std::vector<std::string>& directories) {
  // Normalised as text, without asking the disk, so that BookDirectories can recognise one
  // directory reached through two prefixes.
  for (std::string_view directory : kBookDirectories)
    directories.push_back((prefix / directory).lexically_normal().string());
}

// Relative values are no places (as the XDG rules say of XDG_DATA_HOME).
std::string DataHome(const Places& places) {
  // An empty value is not absolute either, so an unset variable falls through to HOME. With
  // neither usable the result is empty and BookDirectories adds nothing for it.
  if (fs::path(places.xdgDataHome).is_absolute()) return places.xdgDataHome;
  if (fs::path(places.home).is_absolute())
    return (fs::path(places.home) / kDataHomeDefault).string();
  return {};
}

// The home chapter's title, read from the document open; empty when it has
// none. No chapter is on view, so no alias takes part in the lookup.
std::string HomeTitle() {
  MemvVars::chapter = {};
  std::uint32_t ref = 0;
  if (!Document::FindChapter(MemvVars::homeChapterName, false, ref)) return {};
  // The record lands in the global MemvVars::chapter, so the title is copied out before the global
  // is cleared again.
  LECTMR3::ReadChapterRecord(ref);
  const std::string title = WithoutPadding(MemvVars::chapter.title);
  MemvVars::chapter = {};
  return title;
}

}  // namespace

std::string WithoutPadding(std::string_view text) {
  // Only blanks at the end go: " AB  " gives last = 2 and keeps three characters. Empty or
  // all-blank text gives npos and so an empty string.
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

Places PlacesOf(std::string programFile, const Variable& variable) {
  Places places;
  places.programFile = std::move(programFile);
  places.xdgDataHome = variable("XDG_DATA_HOME");
  places.home = variable("HOME");
  places.pagirantPath = variable(kPathVariable);
  return places;
}

std::vector<std::string> BookDirectories(const Places& places) {
  std::vector<std::string> directories;
  if (!places.programFile.empty()) AddPrefix(Prefix(places.programFile), directories);
  AddPrefix(places.localPrefix, directories);
  if (const std::string dataHome = DataHome(places); !dataHome.empty())
    directories.push_back((fs::path(dataHome) / kOwnDirectory).lexically_normal().string());
  std::string_view list = places.pagirantPath;
  while (!list.empty()) {
    // With "/a::/b", end is 2 and "/a" is kept; the empty entry gives end 0 and is skipped; the
    // last has no separator, so end becomes the size. The min on removal keeps that last step from
    // going past the end of the list.
    const std::size_t end = std::min(list.find(kListSeparator), list.size());
    if (end > 0) directories.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  // Repeats are dropped without sorting, because the order of the places decides which book of a
  // name wins in FindBooks.
  std::vector<std::string> once;
  for (const std::string& directory : directories) {
    if (std::find(once.begin(), once.end(), directory) == once.end()) once.push_back(directory);
  }
  return once;
}

std::string InstalledGuide(const std::string& programFile) {
  const fs::path guide = (Prefix(programFile) / kGuide).lexically_normal();
  std::error_code error;
  return fs::is_regular_file(guide, error) ? guide.string() : std::string();
}

std::optional<Book> ReadBook(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  Book book;
  book.path = path;
  const std::string file = fs::path(path).filename().string();
  const bool namedBare = file.ends_with(kBareExtension);
  // "guide.txp" and "guide" both get the name "guide", so they compete for one place in the
  // catalogue.
  book.name = namedBare ? file.substr(0, file.size() - kBareExtension.size()) : file;
  switch (Document::TryOpenDocument(path)) {
    case Document::Opened::kDocument:
      // The title comes from the open document, so it must be read before the close.
      book.title = HomeTitle();
      Document::CloseDocument();
      break;
    case Document::Opened::kDamaged:
      book.state = State::kDamaged;
      break;
    case Document::Opened::kForeign:
    case Document::Opened::kNothingAppended:
      // A program, a picture copy, a source; or a bare document cut short.
      if (!namedBare) return std::nullopt;
      book.state = State::kDamaged;
      break;
    case Document::Opened::kCannotOpen:
      if (!namedBare) return std::nullopt;
      book.state = State::kUnreadable;
      break;
  }
  // Damaged and unreadable books get here too, as does a document without a home title; they show
  // the whole file name, extension included.
  if (book.title.empty()) book.title = platform::Cp437FromUtf8(file);
  return book;
}

std::vector<Book> FindBooks(const std::vector<std::string>& directories) {
  std::vector<Book> books;
  std::set<std::string> names;
  for (const std::string& directory : directories) {
    std::error_code error;
    std::vector<std::string> files;
    // A directory that is missing or cannot be listed sets error and yields no files instead of
    // throwing. If the listing fails midway, the files found so far are still read.
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
      const std::string file = it->path().filename().string();
      if (!file.starts_with(kHiddenMark)) files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the winner among files of one name the same on
    // each run, "guide" coming before "guide.txp".
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      std::optional<Book> book = ReadBook(file);
      // A name is taken only once ReadBook accepts the file, so a file that is no book hides
      // nothing. A damaged book does take its name, and hides later ones.
      if (book && names.insert(book->name).second) books.push_back(std::move(*book));
    }
  }
  // The books that cannot be read last; stable: among equal titles, the
  // order of the places.
  std::stable_sort(books.begin(), books.end(), [](const Book& a, const Book& b) {
    // Damaged and unreadable books form one group here, ordered by title among themselves.
    const bool aRead = a.state == State::kReadable, bRead = b.state == State::kReadable;
    if (aRead != bRead) return aRead;
    return MEMV::Folded(a.title) < MEMV::Folded(b.title);
  });
  return books;
}

bool OnlyRootWrites(const std::string& path) {
  namespace dos = platform::dos;
  const dos::Result<dos::Handle> opened = dos::OpenRegularFile(path);
  // A file that cannot be opened counts as one that others may write, so it earns no trust.
  if (!opened.ok()) return false;
  const bool rootAlone = dos::OnlyRootWrites(path, opened.value);
  static_cast<void>(dos::Close(opened.value));  // only read
  return rootAlone;
}

}  // namespace Library
