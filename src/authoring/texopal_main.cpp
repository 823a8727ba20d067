// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal: compiles a hypertext source into a copy of the reader that shows
// it, or into the document alone (build), makes the same checks without
// writing (check), shows it in the reader as it is written (read), writes the
// source of the document a reader copy or a bare document carries (dump), and
// makes a web site of a document (html), and writes Markdown in the notation
// (convert); a source may be Markdown, a .md file or a directory of them.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/book_file.h"
#include "authoring/compiler.h"
#include "authoring/dump.h"
#include "authoring/executable_file.h"
#include "authoring/html_export.h"
#include "authoring/markdown_sources.h"
#include "authoring/notation.h"
#include "authoring/preview.h"
#include "document/format.h"
#include "platform/standard_options.h"

namespace {

namespace fs = std::filesystem;

enum Status : int {
  kDone = 0,
  kSourceErrors = 1,  // errors in the source (or a book that carries no document)
  kBadUsage = 2,      // bad usage, or a file that cannot be read or written
};

constexpr std::string_view kReaderImage = "pagirant-reader";
// Installed: from the tool's directory to the image's (the build says where).
constexpr std::string_view kInstalledImage = TEXOPAL_INSTALLED_READER;

// %s is the tool's name.
constexpr const char kHelp[] =
    R"(Usage: %s build SOURCE [-o BOOK] [--reader IMAGE | --bare] [-D NAME=VALUE]...
                     [-Werror] [--strict-charset]
       texopal check SOURCE [-D NAME=VALUE]... [-Werror] [--strict-charset]
       texopal read SOURCE [CHAPTER] [--watch] [--reader IMAGE] [-D NAME=VALUE]...
       texopal dump BOOK [-o SOURCE]
       texopal html SOURCE-or-BOOK -o DIR [-D NAME=VALUE]...
       texopal convert MARKDOWN [-o SOURCE]
       texopal --help | --version | --licence

Compiles a hypertext source (UTF-8 text: "::" chapters, [[links]], @commands)
into a copy of the PAGIRANT reader that shows it. SOURCE may also be
Markdown: a .md file, or a directory of them (CommonMark with GitHub's
tables, strikethrough and autolinks), with --split-level and --pictures.

  build    compile SOURCE into BOOK, an executable copy of the reader with the
           document appended (BOOK is SOURCE's name without its extension when
           -o is not given); nothing is written when the source has errors
  check    make every check of build without writing anything
  read     build SOURCE into a scratch document and show it in the reader,
           trusted, at CHAPTER (or where the reader starts); with --watch,
           build it again whenever a file it reads changes and reopen the
           reader at the page it showed
  dump     write the source of the document BOOK carries (a reader copy or a
           bare document), on standard output or into SOURCE; a build of it
           gives the same document
  html     write a web site of the document into DIR: a page per chapter
           showing the reader's screen for it, index.html for "Sommaire"
  convert  write Markdown in texopal's notation, on standard output or into
           SOURCE; a build of it gives the same document as the Markdown

  -o FILE          the file (for html, the directory) to write
  --reader IMAGE   the reader to copy or, for read, to run (by default the
                   stripped reader installed beside texopal)
  --bare           write the document alone, without the reader (BOOK is
                   SOURCE's name with the extension .txp when -o is not
                   given); "pagirant BOOK" shows it
  -D NAME=VALUE    the value @value{NAME} stands for, whatever @set says
  -Werror          treat warnings as errors
  --strict-charset  typographic characters CP437 lacks (’ “ … € and the
                   no-break spaces) are errors, not written in their nearest
                   forms
  --watch          (read) rebuild on every change and reopen the reader
  --split-level N  (Markdown) headings of levels 1 to N start chapters (2)
  --pictures       (Markdown) an image is a link to a note page saying where
                   the picture is, not only "[image: ...]"
  --licence        show the licence, with the notices of what texopal carries

Exit status: 0 done, 1 errors in the source, 2 bad usage or unreadable files.
The source format is described in texopal(1): man texopal.
)";

struct Arguments {
  std::string command;
  std::string input;
  std::optional<std::string> output;
  std::optional<std::string> reader;
  texopal::Values defines;
  bool warningsAreErrors = false;
  bool strictCharset = false;
  bool bare = false;
  bool watch = false;
  texopal::MarkdownOptions markdown;
  std::string chapter;          // read: where the reader starts
  std::optional<int> answered;  // the status of --help, --version or --licence
};

// As GNU programs end when their answer to --help, --version or --licence is
// not written.
constexpr int kAnswerNotWritten = 1;

// --help (or -h), --version and --licence on standard output; the status of
// writing them.
int Answer(std::string_view option, const char* argv0) {
  const std::string name = option == "-h" ? "--help" : std::string(option);
  int status = platform::AnswerStandardOption(name.c_str(), argv0, kHelp).value_or(kBadUsage);
  if (name == "--version") {
    std::printf("documents of format %s\n", std::string(DocFormat::kFormatVersion).c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) status = kAnswerNotWritten;
  }
  return status;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "texopal: %s\nTry 'texopal --help'.\n", problem.c_str());
  return kBadUsage;
}

int Fail(const std::string& place, const std::string& problem, int status) {
  std::fprintf(stderr, "%s: error: %s\n", place.c_str(), problem.c_str());
  return status;
}

// The options; an empty command after --help, --version or --licence, or a
// problem.
std::optional<std::string> Parse(int argc, char** argv, Arguments& a) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    auto value = [&](std::string_view option) -> std::optional<std::string> {
      if (arg.size() > option.size() && arg.starts_with(option)) {
        const std::size_t skip = arg[option.size()] == '=' ? 1 : 0;
        return std::string(arg.substr(option.size() + skip));
      }
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string(args[++i]);
    };
    if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "--licence") {
      a.answered = Answer(arg, argv[0]);
      return std::string();
    }
    if (arg == "-Werror") {
      a.warningsAreErrors = true;
    } else if (arg == "--strict-charset") {
      a.strictCharset = true;
    } else if (arg == "--watch") {
      a.watch = true;
    } else if (arg == "--bare") {
      a.bare = true;
    } else if (arg == "--pictures") {
      a.markdown.pictures = true;
    } else if (arg.starts_with("--split-level")) {
      const auto level = value("--split-level");
      const auto n = level ? texopal::ParseNumber(*level) : std::nullopt;
      if (!n || *n < 1 || *n > texopal::kMostSplitLevel)
        return "--split-level needs the deepest heading level that starts a chapter, 1 to 6";
      a.markdown.splitLevel = *n;
    } else if (arg.starts_with("-o")) {
      a.output = value("-o");
      if (!a.output) return "-o needs a file name";
    } else if (arg.starts_with("--reader")) {
      a.reader = value("--reader");
      if (!a.reader) return "--reader needs the reader's file";
    } else if (arg.starts_with("-D")) {
      const auto definition = value("-D");
      const std::size_t sign = definition ? definition->find('=') : std::string::npos;
      if (!definition || sign == 0) return "-D needs NAME=VALUE";
      a.defines[definition->substr(0, sign)] =
          sign == std::string::npos ? std::string() : definition->substr(sign + 1);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + std::string(arg);
    } else if (a.command.empty()) {
      a.command = arg;
    } else if (a.input.empty()) {
      a.input = arg;
    } else if (a.command == "read" && a.chapter.empty()) {
      a.chapter = arg;
    } else {
      return "one file at a time: " + std::string(arg) + " is one too many";
    }
  }
  constexpr std::string_view kCommands = "build, check, read, dump, html or convert";
  if (a.command.empty()) return "give a command: " + std::string(kCommands);
  if (a.command != "build" && a.command != "check" && a.command != "read" && a.command != "dump" &&
      a.command != "html" && a.command != "convert")
    return "unknown command " + a.command + ": " + std::string(kCommands);
  if (a.input.empty()) return a.command + " needs a file";
  if (a.command == "convert" && !texopal::IsMarkdownSource(a.input))
    return "convert writes Markdown in the notation: give a .md file or a directory of them";
  if (a.command == "dump" && (a.markdown.pictures || a.markdown.splitLevel > 0))
    return "--split-level and --pictures go with a Markdown source";
  if ((a.command == "check" || a.command == "read") && a.output)
    return a.command + " writes nothing: -o has no use";
  if (a.command != "build" && a.command != "read" && a.reader)
    return "--reader goes with build or read";
  if (a.command != "read" && a.watch) return "--watch goes with read";
  if (a.command == "dump" && a.strictCharset) return "--strict-charset goes with a source";
  if (a.command == "html" && !a.output) return "html needs the site's directory (-o DIR)";
  if (a.command != "build" && a.bare) return "--bare goes with build";
  if (a.bare && a.reader) return "--bare writes no reader: --reader has no use";
  return std::nullopt;
}

// The stripped reader beside the tool, in the build tree or installed.
std::optional<std::string> FindReader(std::vector<std::string>& looked) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  for (const std::string_view candidate : {kReaderImage, kInstalledImage}) {
    const fs::path path = (self.parent_path() / candidate).lexically_normal();
    looked.push_back(path.string());
    if (fs::is_regular_file(path, error)) return path.string();
  }
  return std::nullopt;
}

constexpr std::string_view kBareExtension = ".txp";

// A directory's book is named after it, with a mark: its own name is taken.
constexpr std::string_view kDirectoryBook = "-book";

std::string DefaultOutput(const std::string& source, bool bare) {
  std::error_code error;
  if (fs::is_directory(source, error)) {
    fs::path dir = fs::absolute(source, error).lexically_normal();
    if (!dir.has_filename()) dir = dir.parent_path();
    const std::string name = dir.filename().string();
    return name + std::string(bare ? kBareExtension : kDirectoryBook);
  }
  const std::string stem = fs::path(source).stem().string();
  return bare ? stem + std::string(kBareExtension) : stem;
}

// The document alone: its positions count from the file's first byte.
int WriteBare(const std::string& output, const std::vector<authoring::Chapter>& chapters) {
  std::vector<std::uint8_t> document;
  try {
    document = authoring::BuildDocument(chapters, 0);
  } catch (const authoring::WriteError& e) {
    return Fail(output, e.what(), kBadUsage);
  }
  if (const authoring::WriteResult written = authoring::WriteDataFile(output, document); !written)
    return Fail(output, "cannot write the book: " + written.problem, kBadUsage);
  return kDone;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error);
}

// What makes the book's name unfit, before anything is written.
std::optional<std::string> OutputProblem(const Arguments& a, const std::string& output) {
  if (SameFile(output, a.input)) {
    if (a.output) return "-o names the source itself; the book needs a name of its own";
    return "the book would take the source's own name, which has no extension to drop; give the "
           "book's name with -o";
  }
  std::error_code error;
  if (fs::is_directory(output, error)) {
    if (!a.output) return "a directory has the book's name; give the book's name with -o";
    const fs::path named = fs::path(output) / DefaultOutput(a.input, a.bare);
    return "-o names a directory; give the book's file name, such as -o " + named.string();
  }
  return std::nullopt;
}

int Site(const std::string& bookPath, const std::string& dir) {
  const texopal::SiteExport site = texopal::ExportSite(bookPath, dir);
  for (const std::string& warning : site.warnings)
    std::fprintf(stderr, "%s: warning: %s\n", bookPath.c_str(), warning.c_str());
  if (!site.ok) return Fail("texopal", site.problem, site.status);
  return kDone;
}

// A compiled source is read from a scratch copy behind a bare image, in a
// directory of its own that nothing outlives, a signal included.
int SiteOf(const std::vector<authoring::Chapter>& chapters, const std::string& dir) {
  authoring::ScratchDirectory scratch("texopal-html");
  const std::optional<std::string> book = texopal::ScratchBook(chapters, scratch);
  if (!book) return Fail("texopal", "cannot write a scratch copy of the document", kBadUsage);
  return Site(*book, dir);
}

// The source compiled, its messages said; the status to end with when it
// cannot be used (kDone when it can).
int Built(const Arguments& a, texopal::Compilation& c) {
  std::string why;
  std::error_code error;
  // Read once, a large source costs no memory of its own; one that is read
  // again and again as it is written (read --watch) is read whole. A
  // directory of Markdown is read file by file.
  std::optional<texopal::SourceText> text;
  if (!fs::is_directory(a.input, error)) {
    text = a.watch ? texopal::ReadNamedSource(a.input, why)
                   : texopal::MapNamedSource(a.input, why, kBadUsage);
    if (!text) return Fail("texopal", "cannot read " + a.input + ": " + why, kBadUsage);
  }
  texopal::CompileOptions options;
  options.defines = a.defines;
  options.strictCharset = a.strictCharset;
  options.keepLines = false;
  options.markdown = a.markdown;
  options.read = [&](const std::string& path,
                     std::string& reason) -> std::optional<texopal::SourceText> {
    if (path == a.input && text) return std::exchange(text, std::nullopt);
    return texopal::ReadFromDisk(path, reason);
  };
  c = texopal::Compile(a.input, options);
  std::fputs(c.diagnostics.Format(c.files).c_str(), stderr);
  if (!c.ok()) return kSourceErrors;
  if (a.warningsAreErrors && c.diagnostics.warnings() > 0) {
    std::fputs("texopal: warnings are treated as errors (-Werror)\n", stderr);
    return kSourceErrors;
  }
  return kDone;
}

// The reader named with --reader, or the one beside the tool; nothing after
// saying where it was looked for.
std::optional<std::string> ReaderOf(const Arguments& a) {
  std::vector<std::string> looked;
  const std::optional<std::string> reader = a.reader ? a.reader : FindReader(looked);
  if (reader) return reader;
  std::string where;
  for (const std::string& path : looked)
    where += (where.empty() ? "" : ", ") + path;
  static_cast<void>(Fail("texopal",
                         "cannot find the reader (looked for " + where + "); give it with --reader",
                         kBadUsage));
  return std::nullopt;
}

int Read(const Arguments& a) {
  std::error_code error;
  if (a.watch && !fs::is_regular_file(a.input, error) && !fs::is_directory(a.input, error))
    return Fail(
        "texopal",
        "--watch follows a source file or a directory of Markdown, and " + a.input + " is neither",
        kBadUsage);
  const std::optional<std::string> reader = ReaderOf(a);
  if (!reader) return kBadUsage;
  const texopal::PreviewRequest request{a.input, a.chapter, *reader, a.watch};
  return texopal::Preview(request, [&a] {
    texopal::PreviewBuild build;
    texopal::Compilation c;
    build.ok = Built(a, c) == kDone;
    build.chapters = std::move(c.chapters);
    build.files = std::move(c.read);
    if (build.files.empty())
      for (std::size_t i = 0; i < c.files.size(); ++i)
        build.files.push_back(c.files[static_cast<std::uint32_t>(i)].path);
    if (build.files.empty()) build.files.push_back(a.input);  // not read: wait for it
    return build;
  });
}

int Compile(const Arguments& a) {
  texopal::Compilation c;
  if (const int status = Built(a, c); status != kDone) return status;
  if (a.command == "check") return kDone;
  // Its messages said, only the chapters are needed.
  c.document = {};
  c.files = {};
  if (a.command == "html") return SiteOf(c.chapters, *a.output);

  const std::string output = a.output.value_or(DefaultOutput(a.input, a.bare));
  if (const std::optional<std::string> problem = OutputProblem(a, output))
    return Fail(output, *problem, kBadUsage);
  if (a.bare) return WriteBare(output, c.chapters);
  const std::optional<std::string> reader = ReaderOf(a);
  if (!reader) return kBadUsage;
  if (SameFile(output, *reader))
    return Fail("texopal", "the book would overwrite the reader", kBadUsage);
  const auto image = authoring::ReadWholeFile(*reader);
  if (!image) return Fail(*reader, "cannot read the reader", kBadUsage);
  // The reader's image, then the document written as it is made.
  std::uint64_t length = 0;
  authoring::DocumentLayout layout;
  try {
    length = authoring::ImageLength(*image);
    if (length > image->size())
      throw authoring::WriteError("the image is shorter than its header says");
    layout = authoring::LayOut(c.chapters, static_cast<std::uint32_t>(length));
  } catch (const authoring::WriteError& e) {
    return Fail(*reader, e.what(), kBadUsage);
  }
  const auto pieces = [&](const authoring::PieceWriter& write) -> std::optional<std::string> {
    if (auto problem = write(std::span(*image).first(static_cast<std::size_t>(length))))
      return problem;
    return authoring::StreamDocument(c.chapters, layout, write);
  };
  if (const authoring::WriteResult written = authoring::WriteExecutable(output, pieces); !written)
    return Fail(output, "cannot write the book: " + written.problem, kBadUsage);
  return kDone;
}

// Text written on standard output, or whole into the file -o names.
int Written(const Arguments& a, std::string_view text, std::string_view what) {
  if (!a.output) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kDone : kBadUsage;
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (const authoring::WriteResult written = authoring::WriteDataFile(*a.output, bytes); !written)
    return Fail(*a.output, "cannot write the " + std::string(what) + ": " + written.problem,
                kBadUsage);
  return kDone;
}

int Convert(const Arguments& a) {
  if (a.output && SameFile(*a.output, a.input))
    return Fail(*a.output, "-o names the Markdown itself; give the notation a name of its own",
                kBadUsage);
  texopal::Compilation c;
  if (const int status = Built(a, c); status != kDone) return status;
  return Written(a, c.notation(), "source");
}

int DumpBook(const Arguments& a) {
  const auto file = authoring::ReadWholeFile(a.input);
  if (!file) return Fail("texopal", "cannot read " + a.input, kBadUsage);
  std::string why;
  const std::optional<texopal::Book> book = texopal::ReadBook(*file, why);
  if (!book) return Fail(a.input, why, kSourceErrors);
  const texopal::DumpResult dumped = texopal::Dump(*book, fs::path(a.input).filename().string());
  for (const std::string& warning : dumped.warnings)
    std::fprintf(stderr, "%s: warning: %s\n", a.input.c_str(), warning.c_str());
  return Written(a, dumped.source, "source");
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  if (const auto problem = Parse(argc, argv, a)) {
    if (problem->empty()) return a.answered.value_or(kDone);
    return Usage(*problem);
  }
  if (a.command == "dump") return DumpBook(a);
  if (a.command == "convert") return Convert(a);
  if (a.command == "read") return Read(a);
  if (a.command == "html" && texopal::IsBook(a.input)) return Site(a.input, *a.output);
  return Compile(a);
}
