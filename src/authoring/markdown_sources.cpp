// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/markdown_sources.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "authoring/line_compiler.h"
#include "authoring/notation.h"

namespace texopal {
namespace {

namespace fs = std::filesystem;

// Turns a path into the texts and settings of a Markdown book. ReadMarkdownSources lists the
// files, through List when the path is a folder, then reads each one, adds it to the sources and
// has SplitFrontMatter take its settings out, and last reads the settings file in the root.
// SettingsReader handles both kinds of settings line, but passes over front matter it does not
// understand and reports an error for the same in texopal.toml. Lines and values are views into
// the text being read, and places are worked out from their addresses, so that text must stay
// unchanged until its settings are stored.
constexpr std::string_view kFence = "---";
constexpr std::string_view kYamlEnd = "...";
// The root is depth 0, so a folder 32 levels below it is still listed and one at 33 is passed over
// without a message.
constexpr std::size_t kMostDepth = 32;  // folders in folders
// What comes first in a folder, in this order, whatever the case.
constexpr std::string_view kFirstNames[] = {"readme.md", "index.md"};

// Only ASCII letters change, so the bytes of other UTF-8 characters stay whole and the length
// stays the same.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Counts the bytes that do not continue a UTF-8 character: "é" is two bytes and counts 1. Columns
// in places are such counts, not byte offsets.
std::uint32_t Characters(std::string_view text) {
  return static_cast<std::uint32_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The lines of a text, without their ends.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The result is never empty, and an end of line at the very end gives one more, empty line:
  // "a\r\nb\n" becomes "a", "b" and "". The views point into text, which must outlive them.
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// A quoted value's text: "..." with backslash escapes, or '...' with '' for
// a quote; nothing when it is not closed. `rest` is what follows it.
std::optional<std::string> Quoted(std::string_view value, std::string_view& rest) {
  // The caller has already seen that value starts with a quote, so it is not empty here and either
  // kind of quote is closed only by its own kind.
  const char quote = value.front();
  std::string text;
  for (std::size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == quote) {
      // Two single quotes in a row are one quote of the text and do not close it: 'it''s' gives
      // it's.
      if (quote == '\'' && i + 1 < value.size() && value[i + 1] == '\'') {
        text += '\'';
        ++i;
        continue;
      }
      rest = value.substr(i + 1);
      return text;
    }
    if (c == '\\' && quote == '"' && i + 1 < value.size()) {
      const char next = value[++i];
      text += next == 'n' ? ' ' : next == 't' ? ' ' : next;
      continue;
    }
    text += c;
  }
  return std::nullopt;
}

// A comment after a value: blanks, then # and anything.
bool OnlyComment(std::string_view rest) {
  rest = Trimmed(rest);
  return rest.empty() || rest.front() == '#';
}

std::string_view WithoutComment(std::string_view value) {
  // A # inside a word is part of the value: "C#" stays whole, while "blue # dark" gives "blue".
  for (std::size_t i = 0; i < value.size(); ++i)
    if (value[i] == '#' && (i == 0 || value[i - 1] == ' ' || value[i - 1] == '\t'))
      return Trimmed(value.substr(0, i));
  return Trimmed(value);
}

// Reads one line at a time and keeps nothing between lines, so a value has to stand on the line of
// its key.
class SettingsReader {
 public:
  SettingsReader(std::uint32_t file, Diagnostics& diagnostics)
      : file_(file), diagnostics_(diagnostics) {}

  // A line of front matter: "key: value"; what is not such a line (lists,
  // maps, the lines under them) belongs to other tools and is passed over.
  void YamlLine(std::string_view line, std::uint32_t number, std::vector<MarkdownSetting>& out) {
    // An indented line belongs to a list or map above it, so its key must not be taken for one of
    // the book's.
    if (line.empty() || line.front() == ' ' || line.front() == '\t' || line.front() == '#') return;
    std::size_t end = 0;
    while (end < line.size() && IsKeyCharacter(line[end]))
      ++end;
    if (end == 0 || end >= line.size() || line[end] != ':') return;
    if (end + 1 < line.size() && line[end + 1] != ' ' && line[end + 1] != '\t') return;
    const std::string_view written = line.substr(end + 1);
    const std::string_view value = Trimmed(written);
    // These characters begin YAML's lists, maps, block texts, anchors, aliases and tags, none of
    // which is a plain value.
    if (value.empty() || std::string_view("[{|>&*!").find(value.front()) != std::string_view::npos)
      return;
    const Location at = At(number, line, value);
    std::string text;
    if (value.front() == '"' || value.front() == '\'') {
      std::string_view rest;
      const auto quoted = Quoted(value, rest);
      if (!quoted || !OnlyComment(rest)) return;
      text = *quoted;
    } else {
      text = std::string(WithoutComment(value));
      // Only unquoted words are changed; "true" in quotes keeps its text.
      if (text == "true") text = "yes";
      if (text == "false") text = "no";
    }
    out.push_back({std::string(line.substr(0, end)), std::move(text), at});
  }

  // A line of texopal.toml: "key = value", the value a string, a number or
  // true or false.
  void TomlLine(std::string_view line, std::uint32_t number, std::vector<MarkdownSetting>& out) {
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed.front() == '#') return;
    // Trimmed gives a view into line, so the distance between the two starts is the indent in
    // bytes, which is then counted in characters.
    const auto lead = static_cast<std::size_t>(trimmed.data() - line.data());
    const Location whole{file_, number, 1 + Characters(line.substr(0, lead)), Characters(trimmed)};
    if (trimmed.front() == '[') {
      diagnostics_.Error(whole,
                         "texopal.toml holds \"key = value\" lines only: the book's settings, "
                         "with no tables");
      return;
    }
    std::string key;
    std::string_view rest;
    if (trimmed.front() == '"' || trimmed.front() == '\'') {
      const auto quoted = Quoted(trimmed, rest);
      if (!quoted) return Malformed(whole);
      key = *quoted;
    } else {
      std::size_t end = 0;
      while (end < trimmed.size() && IsKeyCharacter(trimmed[end]))
        ++end;
      key = std::string(trimmed.substr(0, end));
      rest = trimmed.substr(end);
    }
    rest = Trimmed(rest);
    // Also catches a line whose key holds a character outside IsKeyCharacter: the key ends there,
    // and what follows does not start with =.
    if (key.empty() || rest.empty() || rest.front() != '=') return Malformed(whole);
    const std::string_view value = Trimmed(rest.substr(1));
    const Location at = At(number, line, value);
    if (value.empty()) return Malformed(whole);
    std::string text;
    if (value.front() == '"' || value.front() == '\'') {
      std::string_view after;
      const auto quoted = Quoted(value, after);
      if (!quoted || !OnlyComment(after)) {
        diagnostics_.Error(at, "this text is not closed by its quote on the line");
        return;
      }
      text = *quoted;
    } else {
      // Without quotes only true, false and what ParseNumber accepts will pass; colour = blue is
      // an error that shows the value as it should be quoted.
      text = std::string(WithoutComment(value));
      if (text == "true" || text == "false") {
        text = text == "true" ? "yes" : "no";
      } else if (!ParseNumber(text)) {
        diagnostics_.Error(at, "write this value in quotes: \"" + text +
                                   "\" (a number, true and false go without)");
        return;
      }
    }
    out.push_back({std::move(key), std::move(text), at});
  }

 private:
  // The value must be a view into line. In "width: 80" the value starts at byte 7, so the place is
  // column 8, length 2. An empty value still gets length 1, so that a message has something to
  // point at.
  Location At(std::uint32_t number, std::string_view line, std::string_view value) const {
    const auto before = static_cast<std::size_t>(value.data() - line.data());
    return Location{file_, number, 1 + Characters(line.substr(0, before)),
                    std::max<std::uint32_t>(Characters(value), 1)};
  }
  void Malformed(Location at) {
    diagnostics_.Error(at,
                       "write a setting as key = value, such as text-colour = \"white on blue\"");
  }

  std::uint32_t file_;
  Diagnostics& diagnostics_;
};

// The front matter: "---" on the first line up to a line "---" or "...".
// Its lines are read as settings and blanked in the text.
void SplitFrontMatter(MarkdownFile& md, Diagnostics& diagnostics) {
  const std::vector<std::string_view> lines = SplitLines(md.text);
  // The opening fence must start in the first column; the closing one is compared trimmed and may
  // be indented. front() is reached only when the trimmed line equals the fence, so the line is
  // not empty.
  if (lines.size() < 2 || Trimmed(lines[0]) != kFence || lines[0].front() != '-') return;
  std::size_t end = 1;
  while (end < lines.size() && Trimmed(lines[end]) != kFence && Trimmed(lines[end]) != kYamlEnd)
    ++end;
  if (end >= lines.size()) return;  // not closed: a rule, as Markdown reads it
  SettingsReader reader(md.file, diagnostics);
  // Index i counts from 0 and line numbers from 1. This has to run before the text is replaced
  // below, since the lines are views into it.
  for (std::size_t i = 1; i < end; ++i)
    reader.YamlLine(lines[i], static_cast<std::uint32_t>(i + 1), md.frontMatter);
  // The same number of lines, empty.
  const std::size_t bytes =
      static_cast<std::size_t>(lines[end].data() + lines[end].size() - md.text.data());
  md.text.replace(0, bytes, std::string(end, '\n'));
}

// The folder's Markdown files and folders, in the book's order.
void List(const fs::path& dir, const fs::path& relative, std::size_t depth,
          std::set<fs::path>& seen, std::vector<std::pair<std::string, std::string>>& out,
          std::vector<std::string>& directories) {
  std::error_code error;
  const fs::path canonical = fs::canonical(dir, error);
  // The canonical path is what is remembered, so a link back to a folder above does not loop, and
  // a folder reached by two ways is listed once.
  if (error || depth > kMostDepth || !seen.insert(canonical).second) return;
  directories.push_back(dir.string());
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // Names that begin with a dot, such as .git, stay out of the book, files and folders alike.
    if (!name.empty() && name.front() != '.') entries.push_back(entry);
  }
  // 0 for a readme, 1 for an index, 2 for everything else; a folder with one of these names gets 2
  // like other folders.
  auto rank = [](const fs::directory_entry& entry) {
    const std::string lower = Lower(entry.path().filename().string());
    for (std::size_t i = 0; i < std::size(kFirstNames); ++i)
      if (lower == kFirstNames[i] && !entry.is_directory()) return i;
    return std::size(kFirstNames);
  };
  // A directory is iterated in no set order, so sorting is what keeps the chapters the same from
  // run to run. Names compare by bytes: "B.md" comes before "a.md", and a folder "guide" before
  // "guide.md".
  std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    const std::size_t ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return a.path().filename().string() < b.path().filename().string();
  });
  for (const fs::directory_entry& entry : entries) {
    const fs::path name = relative / entry.path().filename();
    if (entry.is_directory(error)) {
      // Descending here, in the middle of the loop, puts the folder's files between its neighbours
      // in the order.
      List(entry.path(), name, depth + 1, seen, out, directories);
    } else if (IsMarkdownFile(entry.path().string()) && entry.is_regular_file(error)) {
      out.emplace_back(entry.path().string(), name.generic_string());
    }
  }
}

}  // namespace

bool IsMarkdownFile(std::string_view path) {
  const std::string lower = Lower(path);
  return lower.ends_with(".md") || lower.ends_with(".markdown");
}

// A Markdown name is enough and the file need not exist; a missing one is reported when it is
// read.
bool IsMarkdownSource(const std::string& path) {
  std::error_code error;
  return IsMarkdownFile(path) || fs::is_directory(path, error);
}

MarkdownSources ReadMarkdownSources(const std::string& path, const FileReader& read,
                                    SourceFiles& files, Diagnostics& diagnostics) {
  MarkdownSources sources;
  std::error_code error;
  std::vector<std::pair<std::string, std::string>> listed;  // path, name
  if (fs::is_directory(path, error)) {
    sources.root = path;
    std::set<fs::path> seen;
    List(path, {}, 0, seen, listed, sources.directories);
    if (listed.empty()) diagnostics.Error(Location{}, path + " holds no Markdown file (.md)");
  } else {
    // Empty for a bare file name such as "book.md"; the settings file is then looked for in ".".
    sources.root = fs::path(path).parent_path().string();
    listed.emplace_back(path, fs::path(path).filename().string());
  }
  for (auto& [file, name] : listed) {
    std::string why;
    std::optional<SourceText> text = read(file, why);
    if (!text) {
      diagnostics.Error(Location{}, "cannot read " + file + ": " + why);
      // One unreadable file is reported and the others are still read, so a single run shows all
      // such problems.
      continue;
    }
    MarkdownFile md;
    md.path = file;
    md.name = name;
    // The copy must be made before text is moved into the sources. The sources keep the file as
    // written, while this copy loses its mark and front matter.
    md.text = std::string(text->view());
    md.file = files.Add({file, std::move(*text), std::nullopt});
    // The mark has to go before the front matter is looked for, or the first line would not equal
    // the fence.
    if (md.text.starts_with("\xEF\xBB\xBF")) md.text.replace(0, 3, "");  // a byte-order mark
    SplitFrontMatter(md, diagnostics);
    sources.files.push_back(std::move(md));
  }
  const fs::path toml = fs::path(sources.root.empty() ? "." : sources.root) / kBookSettingsFile;
  // The settings file may be absent without a message; only one that exists and cannot be read is
  // an error.
  if (fs::is_regular_file(toml, error)) {
    std::string why;
    if (std::optional<SourceText> text = read(toml.string(), why)) {
      const std::uint32_t file = files.Add({toml.string(), std::move(*text), std::nullopt});
      SettingsReader reader(file, diagnostics);
      // The text was moved into the sources above, so the lines are views into the copy held
      // there.
      const std::vector<std::string_view> lines = SplitLines(files[file].text);
      for (std::size_t i = 0; i < lines.size(); ++i)
        reader.TomlLine(lines[i], static_cast<std::uint32_t>(i + 1), sources.book);
    } else {
      diagnostics.Error(Location{}, "cannot read " + toml.string() + ": " + why);
    }
  }
  return sources;
}

}  // namespace texopal
