// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/terminfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform::term {
namespace {

constexpr std::uint16_t kLegacyMagic = 0432;  // numbers in 16 bits
constexpr std::uint16_t kWideMagic = 01036;   // numbers in 32 bits
constexpr std::array<std::string_view, 2> kDirectColourNames = {"RGB", "Tc"};
constexpr std::array<std::string_view, 4> kSystemDirectories = {
    "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};
constexpr std::string_view kEmptyElementDirectory = "/etc/terminfo";
// No entry is larger; a file that is must be something else.
constexpr std::size_t kLargestEntry = 1 << 16;

// Little-endian integers from the entry, in order; once one is missing,
// every read fails.
class EntryReader {
 public:
  explicit EntryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<int> Short() {
    if (!Has(2)) return std::nullopt;
    const auto value = static_cast<std::int16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  std::optional<int> Number(bool wide) {
    if (!wide) return Short();
    if (!Has(4)) return std::nullopt;
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes_[at_]) |
                                                 static_cast<std::uint32_t>(bytes_[at_ + 1]) << 8 |
                                                 static_cast<std::uint32_t>(bytes_[at_ + 2]) << 16 |
                                                 static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24);
    at_ += 4;
    return value;
  }
  std::optional<std::span<const std::uint8_t>> Bytes(int count) {
    if (count < 0 || !Has(static_cast<std::size_t>(count))) return std::nullopt;
    const auto part = bytes_.subspan(at_, static_cast<std::size_t>(count));
    at_ += part.size();
    return part;
  }
  // Sections after a byte section start on an even offset.
  void Align() { at_ += at_ % 2; }

 private:
  bool Has(std::size_t count) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= count; }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The NUL-terminated strings of a table, in order.
std::vector<std::string_view> TableStrings(std::span<const std::uint8_t> table) {
  std::vector<std::string_view> strings;
  const auto* text = reinterpret_cast<const char*>(table.data());
  std::size_t start = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] != 0) continue;
    strings.emplace_back(text + start, i - start);
    start = i + 1;
  }
  return strings;
}

bool IsDirectColourName(std::string_view name) {
  return std::find(kDirectColourNames.begin(), kDirectColourNames.end(), name) !=
         kDirectColourNames.end();
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4096);
  std::istreambuf_iterator<char> it(in), end;
  for (; it != end && bytes.size() <= kLargestEntry; ++it)
    bytes.push_back(static_cast<std::uint8_t>(*it));
  if (bytes.size() > kLargestEntry) return std::nullopt;
  return bytes;
}

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool EntrySaysDirectColour(std::span<const std::uint8_t> entry) {
  EntryReader in(entry);
  const std::optional<int> magic = in.Short();
  if (magic != kLegacyMagic && magic != kWideMagic) return false;
  const bool wide = magic == kWideMagic;
  const int numberSize = wide ? 4 : 2;
  std::array<std::optional<int>, 5> sizes;  // names, booleans, numbers, strings, table
  for (std::optional<int>& size : sizes)
    size = in.Short();
  if (!std::all_of(sizes.begin(), sizes.end(), [](auto s) { return s && *s >= 0; })) return false;
  // The standard capabilities, which hold neither name.
  if (!in.Bytes(*sizes[0] + *sizes[1])) return false;
  in.Align();
  if (!in.Bytes(*sizes[2] * numberSize + *sizes[3] * 2 + *sizes[4])) return false;
  in.Align();
  // The extended ones: counts of booleans, numbers, strings, the table's
  // items and its size; then their values, the offsets of the strings and
  // of the names, and the table, where the names follow the strings.
  std::array<std::optional<int>, 5> counts;
  for (std::optional<int>& count : counts)
    count = in.Short();
  if (!std::all_of(counts.begin(), counts.end(), [](auto c) { return c && *c >= 0; })) {
    return false;  // no extended capabilities
  }
  const int booleans = *counts[0], numbers = *counts[1], strings = *counts[2];
  const auto flags = in.Bytes(booleans);
  if (!flags) return false;
  in.Align();
  std::vector<int> values;  // numbers, then string offsets
  for (int i = 0; i < numbers + strings; ++i) {
    const std::optional<int> value = i < numbers ? in.Number(wide) : in.Short();
    if (!value) return false;
    values.push_back(*value);
  }
  const int names = booleans + numbers + strings;
  if (!in.Bytes(names * 2)) return false;  // the names' offsets: the table's order says it all
  const auto table = in.Bytes(*counts[4]);
  if (!table) return false;
  const std::vector<std::string_view> texts = TableStrings(*table);
  if (texts.size() < static_cast<std::size_t>(names)) return false;
  const std::size_t first = texts.size() - static_cast<std::size_t>(names);
  for (int i = 0; i < names; ++i) {
    if (!IsDirectColourName(texts[first + static_cast<std::size_t>(i)])) continue;
    const bool present = i < booleans ? (*flags)[static_cast<std::size_t>(i)] == 1
                                      : values[static_cast<std::size_t>(i - booleans)] >= 0;
    if (present) return true;
  }
  return false;
}

std::vector<std::string> TerminfoDirectories() {
  if (const std::string_view own = Variable("TERMINFO"); !own.empty()) return {std::string(own)};
  std::vector<std::string> directories;
  if (const std::string_view home = Variable("HOME"); !home.empty())
    directories.push_back(std::string(home) + "/.terminfo");
  const std::string_view list = Variable("TERMINFO_DIRS");
  for (std::size_t start = 0; !list.empty() && start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string_view element = list.substr(start, end - start);
    directories.emplace_back(element.empty() ? kEmptyElementDirectory : element);
    start = end + 1;
  }
  directories.insert(directories.end(), kSystemDirectories.begin(), kSystemDirectories.end());
  return directories;
}

std::optional<std::vector<std::uint8_t>> ReadTerminfoEntry(std::string_view term) {
  if (term.empty() || term.find('/') != std::string_view::npos || term.starts_with('.')) {
    return std::nullopt;  // no name, or one that would leave the directory
  }
  std::array<char, 3> hex{};
  std::snprintf(hex.data(), hex.size(), "%02x", static_cast<unsigned char>(term[0]));
  // Under its first letter, or the letter's code in hexadecimal (where file
  // names ignore case).
  for (const std::string& directory : TerminfoDirectories()) {
    for (const std::string& letter : {std::string(1, term[0]), std::string(hex.data())}) {
      if (auto entry = ReadFile(directory + "/" + letter + "/" + std::string(term))) return entry;
    }
  }
  return std::nullopt;
}

bool TerminfoHasDirectColour() {
  const std::optional<std::vector<std::uint8_t>> entry = ReadTerminfoEntry(Variable("TERM"));
  return entry && EntrySaysDirectColour(*entry);
}

}  // namespace platform::term
