// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The directives of a source in one table: the settings (fields of a
// chapter's directory entry), the properties (the tags it writes, which
// DocFormat names) and what the source alone says; for each, where it may
// stand, how the parser reads it and, for what the document keeps, how dump
// writes it back and takes it from one entry into another. A new tag is a
// row of DocFormat::kTags and a property row here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"
#include "authoring/doc_writer.h"
#include "document/format.h"

namespace texopal {

// Where a command of a line of its own may stand: settings and properties
// under a chapter's "::" line (or in the preamble, as defaults), preamble
// commands before the first chapter, text commands among a chapter's lines.
enum class Scope : std::uint8_t { kSetting, kProperty, kPreamble, kText };

class Parser;  // the source's reader (source_parser.cpp)

struct SettingForm {
  std::string_view directive;  // without its @
  Scope scope;
  void (Parser::*parse)(const SettingForm& form, std::string_view rest, Location at);
  // A setting of the entry: its line as the source writes it, and the copy of
  // the fields it sets.
  std::string (*print)(const authoring::ChapterEntry& entry) = nullptr;
  void (*copy)(authoring::ChapterEntry& to, const authoring::ChapterEntry& from) = nullptr;
  // A property: the tag it writes.
  std::optional<DocFormat::Tag> tag;
};

// Every directive but @include, @set and @bytes; the settings in the order
// dump writes them.
const std::vector<SettingForm>& SettingForms();
// The property that writes a tag.
const SettingForm& PropertyOf(DocFormat::Tag tag);

}  // namespace texopal
