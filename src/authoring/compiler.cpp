// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/compiler.h"

#include <algorithm>

#include "authoring/document_checks.h"
#include "authoring/markdown_sources.h"
#include "document/format.h"

namespace texopal {

namespace {

// Puts the tag lines ahead of the body. EmitChapter and TakeChapter both start here, so both write
// the same tags.
authoring::Chapter Tagged(const DocumentSource& document, const ChapterSource& source) {
  authoring::Chapter chapter(source.entry);
  for (const std::string& tag : TagLines(document, source))
    chapter.Line(tag);
  return chapter;
}

bool HasText(const ChapterSource& source) {
  return std::any_of(source.body.begin(), source.body.end(),
                     [](const BodyLineView& line) { return IsTextLine(line.bytes); });
}

// The reader skips an end line that comes before any text line.
void Close(authoring::Chapter& chapter, const ChapterSource& source, bool text) {
  if (!text) chapter.Line("");
  // A chapter whose source wrote its own end line gets no second one.
  if (!source.endWritten) chapter.Line(std::string(1, static_cast<char>(DocFormat::kEndMark)));
}

}  // namespace

// Copies the lines and leaves the source as it was, so the document can still be compared with the
// chapter afterwards.
authoring::Chapter EmitChapter(const DocumentSource& document, const ChapterSource& source) {
  authoring::Chapter chapter = Tagged(document, source);
  for (const BodyLineView line : source.body)
    chapter.Line(line.bytes);
  Close(chapter, source, HasText(source));
  return chapter;
}

authoring::Chapter TakeChapter(const DocumentSource& document, ChapterSource& source) {
  authoring::Chapter chapter = Tagged(document, source);
  // Asked before TakeStored hands the lines over; afterwards the body could no longer answer.
  const bool text = HasText(source);
  chapter.Lines(source.body.TakeStored());
  source.links = {};
  Close(chapter, source, text);
  return chapter;
}

// The lines come in the order of the TagKind values, not in the order of the source, with the
// aliases last.
std::vector<std::string> TagLines(const DocumentSource& document, const ChapterSource& chapter) {
  std::vector<std::string> lines;
  const auto mark = static_cast<char>(DocFormat::kTagMark);
  for (std::size_t k = 0; k < kTagKinds; ++k) {
    const auto kind = static_cast<TagKind>(k);
    // A null pointer means that this kind has no tag for the chapter, and no line is written for
    // it.
    const Located* tag = EffectiveTag(document, chapter, kind);
    if (!tag) continue;
    const DocFormat::TagForm& form = DocFormat::FormOf(kind);
    std::string line = mark + std::string(form.name);
    if (form.argument != DocFormat::TagArgument::kNone) line += ' ' + tag->text;
    lines.push_back(std::move(line));
  }
  const std::vector<const Alias*> aliases = EffectiveAliases(document, chapter);
  for (std::size_t i = 0; i < aliases.size(); ++i) {
    // The position in the list, not the source, gives an alias its digit, so dropping one alias
    // renumbers those after it.
    lines.push_back(mark + std::string(DocFormat::FormOf(TagKind::kAlias).name) +
                    DocFormat::AliasDigit(i) + ' ' + aliases[i]->from.text +
                    std::string(DocFormat::kAliasSign) + aliases[i]->to.text);
  }
  return lines;
}

namespace {

// The chapters of a document without errors, as the writer takes them.
void Emit(Compilation& c, const CompileOptions& options) {
  // Warnings and notes do not stop the writing; one error does, and chapters stays empty.
  if (!c.ok()) return;
  try {
    c.chapters.reserve(c.document.chapters.size());
    for (ChapterSource& chapter : c.document.chapters) {
      // TakeChapter empties the document chapter by chapter, so whatever needs the lines or links
      // has to run before this loop.
      c.chapters.push_back(options.keepLines ? EmitChapter(c.document, chapter)
                                             : TakeChapter(c.document, chapter));
    }
  } catch (const authoring::WriteError& e) {
    // The failure belongs to no source line, hence the empty location. Recording it makes ok()
    // false, and the chapters already built are dropped so that none are left after an error.
    // Lines that TakeChapter took are not put back.
    c.diagnostics.Error(Location{}, std::string("the document cannot be written: ") + e.what());
    c.chapters.clear();
  }
}

// Markdown in the notation, compiled; what is said about the notation said
// at the Markdown it comes from. A line of code is kept whole, wider than
// the window: that is not said.
Compilation CompileMarkdown(const std::string& path, const CompileOptions& options) {
  Compilation c;
  MarkdownOptions markdown = options.markdown;
  markdown.strictCharset = options.strictCharset;
  Notation notation = TranslateMarkdown(path, options.read, markdown, c.files, c.diagnostics);
  c.read = std::move(notation.read);
  // Without origins there is nothing to parse: the result carries the diagnostics and the list of
  // files read, and notationFile keeps its default.
  if (notation.origins.empty()) return c;
  // The notation is read once, and kept among the files.
  const FileReader generated = [&notation](const std::string&, std::string&) {
    // The text is moved out, so nothing after the parse may rely on notation.text.
    return std::optional<SourceText>(std::move(notation.text));
  };
  // The index the notation gets when the parser adds it to c.files, so it has to be taken before
  // the parse. It tells the notation's diagnostics from those of other files.
  const auto file = static_cast<std::uint32_t>(c.files.size());
  // Kept apart from c.diagnostics because these locations point into the generated notation and
  // must be mapped first.
  Diagnostics said;
  c.document = ParseDocument(notation.path, generated, options.defines, options.strictCharset,
                             c.files, said);
  if (options.checkAcrossChapters) CheckDocument(c.document, said);
  for (const Diagnostic& d : said.all()) {
    const bool ours = d.where.file == file;
    // The warning is recognised by the start of its message, so its wording and kWideLineWarning
    // have to change together.
    if (ours && d.severity == Severity::kWarning && notation.Wide(d.where.line) &&
        d.message.starts_with(kWideLineWarning))
      continue;
    const Location at = ours ? notation.Origin(d.where) : d.where;
    // Emit looks only at c.diagnostics, so an error not copied here would let a faulty document be
    // written.
    if (d.severity == Severity::kError) c.diagnostics.Error(at, d.message);
    if (d.severity == Severity::kWarning) c.diagnostics.Warning(at, d.message);
    if (d.severity == Severity::kNote) c.diagnostics.Note(at, d.message);
  }
  c.notationFile = file;
  Emit(c, options);
  return c;
}

}  // namespace

Compilation Compile(const std::string& path, const CompileOptions& options) {
  if (IsMarkdownSource(path)) return CompileMarkdown(path, options);
  Compilation c;
  c.document = ParseDocument(path, options.read, options.defines, options.strictCharset, c.files,
                             c.diagnostics);
  // Has to run before Emit, which stops at the errors found here and may empty the chapters these
  // checks read.
  if (options.checkAcrossChapters) CheckDocument(c.document, c.diagnostics);
  Emit(c, options);
  return c;
}

}  // namespace texopal
