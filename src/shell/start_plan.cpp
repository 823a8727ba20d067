// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "shell/start_plan.h"

#include <vector>

#include "document/container.h"
#include "document/directory.h"
#include "document/lectmr3.h"
#include "document/memv_vars.h"
#include "platform/cp437.h"

namespace TXPSHOW {
namespace {

constexpr std::string_view kSynopsis = " [/NB | /CGA] [--trust] [--chapter NOM] [FICHIER]";
constexpr std::string_view kDamagedNote = "(document altéré)";
constexpr std::string_view kUnreadableNote = "(lecture non permise)";

std::string Said(std::string_view program, std::string_view what) {
  return std::string(program) + " : " + std::string(what) + ".";
}

// Where the books are looked for and how to write one, with the installed
// guide when there is one.
std::string NoBookUsage(const Library::Places& places, std::string_view program) {
  const std::string name(program);
  std::string usage = "Usage : " + name + std::string(kSynopsis) + "\n";
  usage += "Aucun livre n'est installé. Sans FICHIER, " + name + " montre les livres\n";
  usage += "qu'il trouve dans :\n";
  for (const std::string& directory : Library::BookDirectories(places))
    usage += "  " + directory + "\n";
  usage += "(" + std::string(Library::kPathVariable) +
           " en ajoute d'autres, séparés par « : » ; le premier livre\n";
  usage += "d'un nom l'emporte.)\n";
  const std::string guide = Library::InstalledGuide(places.programFile);
  usage += "Un livre s'écrit avec texopal : texopal build SOURCE -o LIVRE\n";
  usage += "(man texopal" + (guide.empty() ? std::string() : ", " + guide) + ").\n";
  usage += "Plus d'aide : " + name + " --help, man pagirant.";
  return usage;
}

// The document's own name for the chapter, or nothing when it has none so
// named; the document is closed again. A file that holds no document is the
// damaged-file box's affair, later.
std::optional<Refusal> UnknownChapter(const std::string& document, const std::string& chapter,
                                      std::string_view program) {
  if (Document::TryOpenDocument(document) != Document::Opened::kDocument) return std::nullopt;
  MemvVars::chapter = {};  // no page on view: no alias takes part
  std::uint32_t ref = 0;
  const bool found = Document::FindChapter(chapter, false, ref);
  Document::CloseDocument();
  if (found) return std::nullopt;
  return Refusal{kNoSuchChapter, Said(program, document + " : aucun chapitre ne s'appelle « " +
                                                   platform::Utf8FromCp437(chapter) + " »")};
}

std::string TitleField(const Library::Book& book) {
  switch (book.state) {
    case Library::State::kDamaged:
      return std::string(kDamagedNote);
    case Library::State::kUnreadable:
      return std::string(kUnreadableNote);
    case Library::State::kReadable:
      break;
  }
  return platform::Utf8FromCp437(book.title);
}

// The names of the chapters of the document open, in directory order; names
// a cut file does not deliver are left out.
std::vector<std::string> ChapterNames() {
  std::vector<std::string> names;
  std::vector<std::uint8_t> buffer(LECTMR3::kReadBlock);
  Document::ReadEveryEntry(buffer, [&names](std::uint32_t, std::uint32_t) {
    const std::string name = Library::WithoutPadding(MemvVars::foundEntry.name);
    if (!name.empty()) names.push_back(platform::Utf8FromCp437(name));
  });
  return names;
}

// A file's name as --list writes it: one line, text only. What would end
// the line, split the fields or reach the terminal as a control (C0 and C1
// controls, DEL, bytes that are no UTF-8) is written as the backslash
// escapes of ls -b: \t \n \\ and \ooo for the others.
std::string EscapedName(std::string_view name) {
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    const platform::Utf8Step step = platform::DecodeUtf8Step(name, at);
    const bool text = step.fault == platform::Utf8Fault::kNone;
    const bool control = step.code < 0x20 || (step.code >= 0x7F && step.code < 0xA0);
    if (text && step.code == '\t') {
      out += "\\t";
    } else if (text && step.code == '\n') {
      out += "\\n";
    } else if (text && step.code == '\\') {
      out += "\\\\";
    } else if (text && !control) {
      out.append(name.substr(at, step.length));
    } else {
      for (const char c : name.substr(at, step.length)) {
        const auto byte = static_cast<unsigned char>(c);
        out += {'\\', static_cast<char>('0' + (byte >> 6)),
                static_cast<char>('0' + (byte >> 3 & 7)), static_cast<char>('0' + (byte & 7))};
      }
    }
    at += step.length;
  }
  return out;
}

bool Written(std::FILE* out) {
  return std::fflush(out) == 0 && std::ferror(out) == 0;
}

}  // namespace

StartPlan PlanStart(const CommandLine& line, const Library::Places& places,
                    std::string_view program) {
  StartPlan plan;
  if (!line.problem.empty()) {
    plan.refusal = Refusal{
        kUsage, Said(program, line.problem + " ; " + std::string(program) + " --help en dit plus")};
    return plan;
  }
  const bool bare = line.file.empty() && Document::TryOpenDocument(places.programFile) ==
                                             Document::Opened::kNothingAppended;
  Document::CloseDocument();
  if (bare) {
    if (line.chapter) {
      plan.refusal = Refusal{
          kUsage, Said(program, "--chapter NOM va avec un FICHIER : " + std::string(program) +
                                    " --chapter NOM FICHIER")};
      return plan;
    }
    plan.books = Library::FindBooks(Library::BookDirectories(places));
    if (plan.books.empty()) {
      plan.refusal = Refusal{kUsage, NoBookUsage(places, program)};
    } else {
      plan.catalogue = true;
    }
    return plan;
  }
  if (line.chapter) {
    plan.chapter = platform::Cp437FromUtf8(*line.chapter);
    const std::string document = line.file.empty() ? places.programFile : line.file;
    plan.refusal = UnknownChapter(document, plan.chapter, program);
  }
  return plan;
}

int List(const CommandLine& line, const Library::Places& places, std::string_view program,
         std::FILE* out, std::FILE* err) {
  if (line.file.empty()) {
    for (const Library::Book& book : Library::FindBooks(Library::BookDirectories(places)))
      std::fprintf(out, "%s\t%s\n", EscapedName(book.path).c_str(), TitleField(book).c_str());
    return Written(out) ? 0 : kListFailed;
  }
  if (Document::TryOpenDocument(line.file) != Document::Opened::kDocument) {
    std::fprintf(err, "%s\n", Said(program, line.file + " : aucun document lisible").c_str());
    return kListFailed;
  }
  const std::vector<std::string> names = ChapterNames();
  Document::CloseDocument();
  for (const std::string& name : names)
    std::fprintf(out, "%s\n", name.c_str());
  return Written(out) ? 0 : kListFailed;
}

}  // namespace TXPSHOW
