// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The books installed on the machine: the directories they are looked for in,
// what each file there is to the catalogue (a book with its title, a damaged
// or unreadable one, or no book at all), and whether only root can change a
// book, which makes it trusted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Library {

// The prefix of local installs (tests put one of their own in its place).
inline std::string localInstallPrefix = "/usr/local";

// What the search depends on: the running program, whose install prefix has
// book directories, the environment, and the prefix of local installs.
struct Places {
  std::string programFile;
  std::string xdgDataHome;   // XDG_DATA_HOME, empty when unset
  std::string home;          // HOME
  std::string pagirantPath;  // PAGIRANT_PATH: directories separated by ':'
  std::string localPrefix = localInstallPrefix;
};

inline constexpr std::string_view kPathVariable = "PAGIRANT_PATH";
// The value of an environment variable, empty when it is unset.
using Variable = std::function<std::string(std::string_view name)>;
Places PlacesOf(std::string programFile, const Variable& variable);

// The book directories in the order they are searched, each once: the
// program's prefix (lib/pagirant, then share/pagirant), the local prefix's,
// $XDG_DATA_HOME/pagirant (~/.local/share/pagirant), then PAGIRANT_PATH's.
std::vector<std::string> BookDirectories(const Places& places);
// The authoring guide installed beside the program, or empty when there is
// none there.
std::string InstalledGuide(const std::string& programFile);

enum class State : std::uint8_t {
  kReadable,
  kDamaged,     // it claims to be a document, but is none the reader can read
  kUnreadable,  // it cannot be opened
};

struct Book {
  std::string path;
  std::string name;   // the file's name less .txp: the first book of a name wins
  std::string title;  // CP437: the home chapter's title, else the file's name
  State state = State::kReadable;
};

// The extension texopal gives a bare document.
inline constexpr std::string_view kBareExtension = ".txp";

// What the file is as a book. Nothing when it is no book at all: not a
// regular file, a program with nothing appended (a picture copy), a source or
// any other file that neither begins as a document or an executable does nor
// is named *.txp. Reading a book uses the document globals and closes it.
std::optional<Book> ReadBook(const std::string& path);

// The books of the directories, the first of a name winning, ordered by
// title (case and accents do not count), then by place; those that cannot
// be read come last.
std::vector<Book> FindBooks(const std::vector<std::string>& directories);

// A name or title without the blanks that pad it.
std::string WithoutPadding(std::string_view text);

// Whether only root can have put the file under this name or changed it
// (platform::dos::OnlyRootWrites on the file opened). The catalogue's
// books are trusted by the same check, made on the file the reader reads
// whenever a book wants something.
bool OnlyRootWrites(const std::string& path);

}  // namespace Library
