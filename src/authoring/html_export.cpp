// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/html_export.h"

#include "authoring/book_file.h"
#include "authoring/executable_file.h"
#include "authoring/html_site.h"

namespace texopal {
namespace {

constexpr std::size_t kBareImage = 600;
constexpr int kNoDocument = 1, kUnreadable = 2;

// On nullopt, why is set here if the file could not be read, and otherwise left to ReadBook.
std::optional<Book> Read(const std::string& path, std::string& why) {
  const auto file = authoring::ReadWholeFile(path);
  if (!file) {
    why = "cannot read " + path;
    return std::nullopt;
  }
  return ReadBook(*file, why);
}

}  // namespace

bool IsBook(const std::string& path) {
  std::string why;
  return Read(path, why).has_value();
}

// Appends the chapters to a bare MZ image and writes that as a file, for code that takes a book by
// its path. The file lies in scratch's directory, so the path is of use only as long as that
// directory is.
std::optional<std::string> ScratchBook(const std::vector<authoring::Chapter>& chapters,
                                       authoring::ScratchDirectory& scratch) {
  if (!scratch.made()) return std::nullopt;
  const std::string path = scratch.File("book");
  const std::vector<std::uint8_t> book =
      authoring::AppendDocument(authoring::MzImage(kBareImage), chapters);
  if (!authoring::WriteExecutable(path, book)) return std::nullopt;
  return path;
}

// The book is read here for its chapter names, kept in the book's order; WriteSite is then given
// the path as well. Status is 0 for a written site, 1 if no book could be read, 2 if WriteSite
// failed.
SiteExport ExportSite(const std::string& bookPath, const std::string& dir) {
  SiteExport result;
  std::string why;
  const std::optional<Book> book = Read(bookPath, why);
  if (!book) {
    result.problem = why;
    result.status = kNoDocument;
    return result;
  }
  std::vector<std::string> names;
  for (const BookChapter& c : book->chapters)
    names.push_back(c.entry.name);
  const SiteResult site = WriteSite(bookPath, names, dir);
  result.ok = site.ok;
  result.problem = site.problem;
  result.status = site.ok ? 0 : kUnreadable;
  result.warnings = site.warnings;
  return result;
}

}  // namespace texopal
