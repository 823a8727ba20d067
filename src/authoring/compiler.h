// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A source compiled into the chapters of a document: parsed, checked across
// chapters, and each chapter's tags and lines handed to the writer.
#pragma once

#include <string>
#include <vector>

#include "authoring/diagnostics.h"
#include "authoring/doc_writer.h"
#include "authoring/markdown.h"
#include "authoring/source_parser.h"

namespace texopal {

struct CompileOptions {
  Values defines;
  FileReader read = ReadFromDisk;
  // The checks across chapters; off where only the bytes made count.
  bool checkAcrossChapters = true;
  // Typographic characters CP437 lacks are errors instead of their nearest forms.
  bool strictCharset = false;
  // The chapters' lines and links stay in the document once written into
  // its chapters (a dump compares them); without, each chapter's go as it is
  // written, so that a large source is not held twice.
  bool keepLines = true;
  // A Markdown source: its chapters and pictures (strictCharset is the above).
  MarkdownOptions markdown;
};

struct Compilation {
  SourceFiles files;
  Diagnostics diagnostics;
  DocumentSource document;
  std::vector<authoring::Chapter> chapters;  // none after an error
  // A Markdown source: the files and folders read to make it, and the
  // notation it was written in (what texopal convert writes), kept among
  // the files.
  std::vector<std::string> read;
  std::uint32_t notationFile = kNoFile;
  std::string_view notation() const {
    return notationFile < files.size() ? files[notationFile].text.view() : std::string_view();
  }

  bool ok() const { return diagnostics.errors() == 0; }
};

// A source in the notation, or in Markdown (a .md file or a directory).
Compilation Compile(const std::string& path, const CompileOptions& options);

// The chapter as the writer takes it: its tags, its lines, an empty line
// when it has no text line, and its end line.
authoring::Chapter EmitChapter(const DocumentSource& document, const ChapterSource& chapter);

// The same, the chapter's lines taken over and its links dropped.
authoring::Chapter TakeChapter(const DocumentSource& document, ChapterSource& chapter);

// One chapter's tag lines, as its properties and the preamble's write them.
std::vector<std::string> TagLines(const DocumentSource& document, const ChapterSource& chapter);

}  // namespace texopal
