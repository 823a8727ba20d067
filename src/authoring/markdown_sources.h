// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Where a Markdown book comes from: one .md file, or a directory of them
// (README.md or index.md first, then by name, a folder where its name falls),
// each file's front matter set apart from its text, and texopal.toml beside
// them: the settings they give, each with its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"
#include "authoring/source_parser.h"

namespace texopal {

// A file texopal reads as Markdown: named .md or .markdown.
bool IsMarkdownFile(std::string_view path);
// A Markdown file, or a directory (whose Markdown files make the book).
bool IsMarkdownSource(const std::string& path);

// "key: value" of front matter or "key = value" of texopal.toml.
struct MarkdownSetting {
  std::string key;
  std::string value;  // UTF-8, unquoted; true and false as yes and no
  Location at;        // the value's place
};

struct MarkdownFile {
  std::string path;        // as read
  std::string name;        // from the book's directory, with '/': "docs/guide.md"
  std::uint32_t file = 0;  // in the sources
  // The text for the Markdown parser: the file's, its front matter blanked
  // out, so that its lines keep their numbers.
  std::string text;
  std::vector<MarkdownSetting> frontMatter;
};

struct MarkdownSources {
  std::string root;  // the directory the names and links are read from
  std::vector<MarkdownFile> files;
  std::vector<MarkdownSetting> book;     // texopal.toml's
  std::vector<std::string> directories;  // listed: a file made there changes the book
};

inline constexpr std::string_view kBookSettingsFile = "texopal.toml";

// The book's files in order, read with `read`; what cannot be read, or is
// written wrong, goes to the diagnostics.
MarkdownSources ReadMarkdownSources(const std::string& path, const FileReader& read,
                                    SourceFiles& files, Diagnostics& diagnostics);

}  // namespace texopal
