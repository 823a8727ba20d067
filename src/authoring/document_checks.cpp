// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/document_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>

#include "authoring/script_check.h"
#include "authoring/settings.h"
#include "document/format.h"

namespace texopal {
namespace {

// Checks a parsed document as a whole and reports to Diagnostics. Chapter names first go into a
// table keyed by their padded form; then each chapter's aliases, tags, links, background and
// script calls are looked up in it. A reference that resolves also records a road between two
// chapters, and a walk along these roads finds the chapters nothing leads to. The table has to be
// complete before the first lookup, since references may point forward, and the roads before the
// walk. Findings about the home and help chapters come last.
constexpr std::size_t kNameLength = DocFormat::kNameSize;
constexpr std::string_view kHome = "Sommaire";
constexpr std::string_view kHelp = "Aide/Help";
constexpr std::string_view kFirst = "Introduction";
// The chapters the keys open (one-character names open by their character).
constexpr std::string_view kKeyChapters[] = {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
constexpr std::uint16_t kBarRow = 25, kColumns = 80;

// A name as the directory compares it: cut to 20, padded with blanks.
std::string Key(std::string_view name) {
  // "Introduction" has 12 characters and gets 8 blanks. Two names that differ only after character
  // 20 get the same key and so count as one name.
  std::string key(name.substr(0, kNameLength));
  key.resize(kNameLength, ' ');
  return key;
}

std::string Unpadded(std::string key) {
  // For a key of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  key.erase(key.find_last_not_of(' ') + 1);
  return key;
}

// Meant for one Run per object: the tables start empty and are never cleared. They hold pointers
// into document_.chapters, so that vector must neither move nor change while the checks run.
class Checks {
 public:
  Checks(const DocumentSource& document, Diagnostics& diagnostics)
      : document_(document), diagnostics_(diagnostics) {}

  void Run();

 private:
  using AliasTable = std::vector<std::pair<std::string, std::string>>;  // keys

  void Names();
  void Chapter(const ChapterSource& chapter);
  void Script(const ChapterSource& chapter, const AliasTable& aliases);
  // A road from one chapter to another, when the name finds one.
  void Leads(const ChapterSource& from, const ChapterSource* to);
  // Chapters no road reaches from those the reader opens by itself.
  void Unreached();
  // The chapter a lookup of name finds while `aliases` apply, if any.
  const ChapterSource* Find(std::string_view name, const AliasTable& aliases) const;
  // An error for a name that finds no chapter; what refers to it leads.
  void Missing(Location where, const std::string& what, std::string_view name,
               const AliasTable& aliases);
  std::string Suggestion(std::string_view name) const;

  const DocumentSource& document_;
  Diagnostics& diagnostics_;
  // Holds the first chapter of each key; a later one with the same key stays out, so no lookup
  // returns it.
  std::unordered_map<std::string, const ChapterSource*> byKey_;
  std::vector<const ChapterSource*> helpless_;            // chapters whose F1 finds nothing
  std::size_t readable_ = 0;                              // text and note chapters
  // Needs its full size before the first call of Leads, which indexes it without a check.
  std::vector<std::vector<const ChapterSource*>> roads_;  // by chapter, in source order
};

std::size_t IndexOf(const DocumentSource& document, const ChapterSource& chapter) {
  return static_cast<std::size_t>(&chapter - document.chapters.data());
}

// A null target is ignored, so callers can pass on the result of Find whether or not it found a
// chapter.
void Checks::Leads(const ChapterSource& from, const ChapterSource* to) {
  if (to != nullptr) roads_[IndexOf(document_, from)].push_back(to);
}

// A walk with a stack of chapters still to expand. A chapter is marked when it is pushed, not when
// it is popped, so it enters the stack once at most and chapters that link in a circle do not keep
// the loop going.
void Checks::Unreached() {
  std::vector<bool> reached(document_.chapters.size(), false);
  std::vector<const ChapterSource*> next;
  auto reach = [&](const ChapterSource* chapter) {
    if (chapter == nullptr || reached[IndexOf(document_, *chapter)]) return;
    reached[IndexOf(document_, *chapter)] = true;
    next.push_back(chapter);
  };
  for (const std::string_view name : {kHome, kFirst, kHelp})
    reach(Find(name, {}));
  for (const std::string_view name : kKeyChapters)
    reach(Find(name, {}));
  // These are start points too, one for each chapter with a one-character name. The chapter is at
  // hand, so no lookup is needed.
  for (const ChapterSource& chapter : document_.chapters)
    if (chapter.name.text.size() == 1) reach(&chapter);
  while (!next.empty()) {
    const ChapterSource* chapter = next.back();
    next.pop_back();
    for (const ChapterSource* to : roads_[IndexOf(document_, *chapter)])
      reach(to);
  }
  for (const ChapterSource& chapter : document_.chapters) {
    if (reached[IndexOf(document_, chapter)] || chapter.name.text.empty()) continue;
    // A second chapter of a name is an error already.
    if (Find(chapter.name.text, {}) != &chapter) continue;
    diagnostics_.Warning(chapter.name.where,
                         "no road leads to " + Quoted(chapter.name.text) +
                             ": no link, @previous, @next, @see-also, alias, background or "
                             "script line reaches it from the pages the reader opens by "
                             "itself (Introduction, Sommaire, Aide/Help, the keys' chapters); "
                             "only the keyword index (Ctrl-PgDn) lists it");
  }
}

// The order matters: Names fills the table that every later lookup reads, and Chapter collects
// both the roads for Unreached and the help counts used at the end.
void Checks::Run() {
  Names();
  roads_.resize(document_.chapters.size());
  for (const ChapterSource& chapter : document_.chapters)
    Chapter(chapter);
  Unreached();
  const Location wholeFile{0, 0, 0, 0};
  if (!byKey_.contains(Key(kHome)))
    diagnostics_.Error(wholeFile,
                       "no chapter is named \"Sommaire\": the reader needs its home "
                       "chapter to start");
  if (helpless_.empty()) return;
  // One warning covers all chapters when none of them finds help and the help chapter does not
  // exist. Otherwise the warning sits at the first chapter concerned: with 3 of 10 it adds "nor
  // from 2 other chapters". That branch also serves when the help chapter exists but aliases send
  // its name elsewhere.
  if (helpless_.size() == readable_ && !byKey_.contains(Key(kHelp))) {
    diagnostics_.Warning(wholeFile, "no chapter is named \"Aide/Help\": F1 finds no help");
  } else {
    std::string others;
    if (helpless_.size() > 1)
      others = " (nor from " + std::to_string(helpless_.size() - 1) + " other chapters)";
    diagnostics_.Warning(helpless_.front()->name.where,
                         "F1 finds no chapter \"Aide/Help\" from this chapter" + others);
  }
}

void Checks::Names() {
  for (const ChapterSource& chapter : document_.chapters) {
    if (chapter.name.text.empty()) continue;
    // emplace leaves an existing entry as it is, so the first chapter keeps the key and the note
    // below can point to it.
    const auto [it, added] = byKey_.emplace(Key(chapter.name.text), &chapter);
    if (added) continue;
    diagnostics_.Error(chapter.name.where,
                       "a chapter is already named " + Quoted(chapter.name.text));
    diagnostics_.Note(it->second->name.where, "the first chapter of that name is here");
  }
}

const ChapterSource* Checks::Find(std::string_view name, const AliasTable& aliases) const {
  std::string key = Key(name);
  // One alias step at most: with A to B and B to C, a lookup of A searches for B and does not go
  // on to C. The first matching pair wins.
  for (const auto& [from, to] : aliases) {
    if (key == from) {
      key = to;
      break;
    }
  }
  const auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

std::string Checks::Suggestion(std::string_view name) const {
  const std::string wanted = Unpadded(Key(name));
  // Starting one above the limit means that only names within kEditsForSuggestion edits can win.
  std::size_t best = kEditsForSuggestion + 1;
  std::string found;
  for (const auto& [key, chapter] : byKey_) {
    const std::size_t d = EditDistance(wanted, Unpadded(key));
    // Among equally near names the alphabetically first is taken, so the message does not depend
    // on the order of the hash table. The test for an empty found keeps a name just beyond the
    // limit from passing as a tie.
    if (d < best || (d == best && !found.empty() && chapter->name.text < found)) {
      best = d;
      found = chapter->name.text;
    }
  }
  if (found.empty()) return {};
  return "; did you mean " + Quoted(found) + "?";
}

void Checks::Missing(Location where, const std::string& what, std::string_view name,
                     const AliasTable& aliases) {
  // Compared as padded keys, the form in which the alias table stores both sides.
  const std::string key = Key(name);
  for (const auto& [from, to] : aliases) {
    if (key == from) return;  // the alias's own target is checked where it is written
  }
  std::string message = what + " " + Quoted(name) + ", which names no chapter";
  if (name.size() > kNameLength)
    message +=
        " (the reader looks up its first 20 characters, " + Quoted(Unpadded(Key(name))) + ")";
  diagnostics_.Error(where, message + Suggestion(name));
}

void Checks::Chapter(const ChapterSource& chapter) {
  // Filled completely before the tags, links and script lines are looked up, because those lookups
  // go through it.
  AliasTable aliases;
  for (const Alias* alias : EffectiveAliases(document_, chapter)) {
    aliases.emplace_back(Key(alias->from.text), Key(alias->to.text));
    // The target is looked up with no aliases applied, matching Find, which does not follow one
    // alias into another.
    const ChapterSource* to = Find(alias->to.text, {});
    if (!to) Missing(alias->to.where, "this alias leads to", alias->to.text, {});
    Leads(chapter, to);
  }
  // The tags that name a chapter.
  for (const DocFormat::TagForm& form : DocFormat::kTags) {
    if (form.argument != DocFormat::TagArgument::kChapter) continue;
    const Located* tag = EffectiveTag(document_, chapter, form.tag);
    if (!tag) continue;
    const ChapterSource* to = Find(tag->text, aliases);
    const std::string what = "@" + std::string(PropertyOf(form.tag).directive) + " names";
    if (!to) Missing(tag->where, what, tag->text, aliases);
    Leads(chapter, to);
  }
  for (const LinkUses::View link : chapter.links) {
    const ChapterSource* to = Find(link.target, aliases);
    if (!to) Missing(link.where, "this link leads to", link.target, aliases);
    Leads(chapter, to);
  }
  if (chapter.entry.backgroundNo > 0) {
    const std::string name = DocFormat::BackgroundName(chapter.entry.backgroundNo);
    // The background's name is derived from its number, and the chapter's aliases do not apply to
    // it.
    const ChapterSource* background = Find(name, {});
    Leads(chapter, background);
    if (!background) {
      const Location where =
          chapter.backgroundAt.file == kNoFile ? chapter.name.where : chapter.backgroundAt;
      diagnostics_.Error(where, "the background is the chapter " + Quoted(name) +
                                    ", and no chapter has that name");
    }
  }
  const bool anyText = std::any_of(chapter.body.begin(), chapter.body.end(),
                                   [](const BodyLineView& line) { return IsTextLine(line.bytes); });
  if (chapter.endWritten && !anyText) {
    diagnostics_.Error(chapter.body.back().where,
                       "the end line comes before any text line: the reader would skip it and "
                       "read on into the next chapter");
  }
  // A script chapter leaves here, so it is not counted in readable_ and gets no help, frame or
  // title check.
  if (chapter.entry.kind == DocFormat::kScriptChapter) {
    Script(chapter, aliases);
    return;
  }
  ++readable_;
  // The aliases apply to the help key as well: a chapter that sends "Aide/Help" to an existing
  // chapter counts as having help.
  if (!Find(kHelp, aliases)) helpless_.push_back(&chapter);
  const bool bar = EffectiveTag(document_, chapter, TagKind::kNoBar) == nullptr;
  if (bar && chapter.entry.frameStyle != 0 && chapter.entry.frameBottom == kBarRow) {
    const Location where = chapter.frameAt.file == kNoFile ? chapter.name.where : chapter.frameAt;
    diagnostics_.Warning(where,
                         "the key bar on row 25 covers the frame's bottom edge; end the "
                         "frame at row 24 or hide the bar with @key-bar no");
  }
  const Located* title = EffectiveTag(document_, chapter, TagKind::kTitle);
  if (title && chapter.entry.titleRow > 0) {
    // At most 60 characters count. Such a title from column 21 ends at 21 + 60 - 1 = 80 and fits;
    // from column 22 it ends at 81 and is reported.
    const std::size_t shown = std::min<std::size_t>(title->text.size(), 60);
    if (chapter.entry.titleCol + shown - 1 > kColumns)
      diagnostics_.Warning(title->where, "from column " + std::to_string(chapter.entry.titleCol) +
                                             " this title runs past column 80 onto the next row");
  }
}

void Checks::Script(const ChapterSource& chapter, const AliasTable& aliases) {
  for (const BodyLineView line : chapter.body) {
    if (!IsTextLine(line.bytes)) continue;
    const ScriptLineCheck check = CheckScriptLine(line.bytes);
    // Turns a byte offset in the stored line into a source position through the line's column
    // table. An offset at or past the end takes the last column plus one: in a line of 5 bytes
    // with 5 columns, offset 5 is placed just after the fifth byte's column. With no columns the
    // line's own position stays.
    auto place = [&](std::size_t at) {
      Location where = line.where;
      if (!line.columns.empty()) where.column = line.columns[std::min(at, line.columns.size() - 1)];
      if (at >= line.bytes.size() && !line.columns.empty()) ++where.column;
      return where;
    };
    for (const ScriptFinding& finding : check.findings) {
      if (finding.severity == Severity::kError) {
        diagnostics_.Error(place(finding.at), finding.message);
      } else {
        diagnostics_.Warning(place(finding.at), finding.message);
      }
    }
    // A line without a call gives null here, which Leads ignores; the test below separates that
    // from a call whose name finds nothing.
    const ChapterSource* called = check.call ? Find(check.call->name, aliases) : nullptr;
    Leads(chapter, called);
    if (check.call && !called) {
      Location where = place(check.call->at);
      where.length = static_cast<std::uint32_t>(check.call->name.size());
      Missing(where, check.call->keyword + " calls", check.call->name, aliases);
    }
  }
}

}  // namespace

// Each call builds its own Checks, so no names or roads carry over from one document to the next.
void CheckDocument(const DocumentSource& document, Diagnostics& diagnostics) {
  Checks(document, diagnostics).Run();
}

}  // namespace texopal
