// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/source_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include "authoring/filling.h"
#include "authoring/notation.h"
#include "authoring/settings.h"
#include "authoring/structure.h"
#include "document/format.h"

namespace texopal {
namespace {

// Turns a source text into a DocumentSource. Run reads the named file; File cuts it into lines and
// Line sorts these into chapter headers, commands, blank lines and text, with Include going back
// into File for another file. Commands are looked up in the table of SettingForms, whose rows
// point at Parser methods that fill either the preamble's defaults or the chapter being read. Text
// is compiled, then stored directly or gathered by the paragraph filler, so whatever must follow a
// paragraph flushes it first. The structure is made once the last chapter is closed. The end of
// the file holds the packed line and link stores, the lookups that combine preamble and chapter,
// and the readers from disk.
constexpr std::size_t kNameLength = DocFormat::kNameSize;
// Compared with the size of includeStack_, which counts the named source too: that source and 31
// files nested under it may be open at once, and the next @include is refused.
constexpr std::size_t kMostIncludes = 32;
// A chapter's packed lines keep this much room for its tag lines, which go
// in front of them once every chapter is known.
constexpr std::size_t kTagRoom = 256;
// A mapped source is given back in steps of this many bytes read.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;
// The entry keeps marks and colours in fields wider than a byte; what compiles and fills the text
// takes their low byte.
constexpr std::uint8_t kLowByte = 0xFF;
constexpr std::string_view kFondPrefix = DocFormat::kBackgroundPrefix;
constexpr std::size_t kCounterColumns = 15;  // current, "/", total, printable mark
constexpr std::uint16_t kRows = 25, kColumns = 80;
// Written with its @ because Line compares it with a whole trimmed line; Line drops the first
// character to get the command's name.
constexpr std::string_view kContentsLine = "@contents";

// Digits and underscores end a name. "@nofill2" is therefore read as the name "nofill" with "2"
// stuck to it, which Line then treats as text and not as a command.
bool IsNameLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "é" is the
// two bytes C3 A9 and counts for one, so columns and lengths in messages follow characters and not
// bytes.
std::uint32_t Characters(std::string_view text) {
  std::uint32_t n = 0;
  for (char c : text)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Writes the low byte as two digits, high half first: 1Eh gives '1' at shift 4, then 'E' at shift
// 0. Bits above the low byte are dropped.
std::string Hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 4; shift >= 0; shift -= 4)
    text += kDigits[(value >> shift) & 0xF];
  return text + 'h';
}

// A file past the bound, of a known size or read from a stream.
std::string TooLarge(std::optional<std::uint64_t> bytes) {
  constexpr std::string_view kBound = "more than the 256 MB a source file may hold";
  if (!bytes) return "it holds " + std::string(kBound);
  return "it holds " + std::to_string(*bytes) + " bytes, " + std::string(kBound);
}

// Reads fd to its end, or to one byte past the bound.
std::optional<std::string> ReadAll(int fd, std::string& why) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::string text;
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      // A signal came before any byte was read; nothing is lost, so the read is tried again.
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked as the text grows and not only from the file's size: a pipe has no size to ask for,
    // and a regular file may grow after Refusal looked at it.
    if (text.size() > kMostSourceBytes) {
      why = TooLarge(std::nullopt);
      return std::nullopt;
    }
  }
}

// kIncluded admits regular files only and opens without waiting; kNamed, for the file the user
// names, admits pipes and devices as well and waits for them as usual.
enum class SourceOrigin : std::uint8_t { kIncluded, kNamed };

// What a file that is not a regular one is.
std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string OpenProblem(int error) {
  if (error == ENOENT) return "no such file";
  if (error == EACCES) return "permission denied";
  return std::strerror(error);
}

// Why a file of this kind and size is not read, or nothing.
std::optional<std::string> Refusal(const struct stat& info, SourceOrigin origin) {
  // Refused for both origins, before the test on @include, so an included directory gets this
  // shorter message.
  if (S_ISDIR(info.st_mode)) return "it is a directory";
  if (!S_ISREG(info.st_mode) && origin == SourceOrigin::kIncluded)
    return "it is " + std::string(KindOf(info.st_mode)) + "; @include takes regular files only";
  // The size is looked at for regular files alone; for a pipe or a device it says nothing of how
  // much will be read, and ReadAll keeps the bound there.
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kMostSourceBytes)
    return TooLarge(static_cast<std::uint64_t>(info.st_size));
  return std::nullopt;
}

// The whole file, up to kMostSourceBytes. A file to include is looked at
// before it is opened, so no device is opened, and opened without waiting,
// so a FIFO put in its place meanwhile is refused rather than waited on.
std::optional<std::string> ReadSource(const std::string& path, std::string& why,
                                      SourceOrigin origin) {
  struct stat info {};
  // When stat fails nothing is said here: the open below fails too, as a rule, and its errno gives
  // the reason.
  if (origin == SourceOrigin::kIncluded && ::stat(path.c_str(), &info) == 0) {
    if (auto refused = Refusal(info, origin)) {
      why = std::move(*refused);
      return std::nullopt;
    }
  }
  // O_NONBLOCK makes opening a FIFO for reading return at once even with no writer. It does not
  // change how a regular file is read.
  const int wait = origin == SourceOrigin::kIncluded ? O_NONBLOCK : 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | wait);
  if (fd < 0) {
    why = OpenProblem(errno);
    return std::nullopt;
  }
  std::optional<std::string> text;
  // Looks again, at the open descriptor this time: the path may have come to name another file
  // since the first look, and this is the file that will be read.
  if (::fstat(fd, &info) != 0) {
    why = std::strerror(errno);
  } else if (auto refused = Refusal(info, origin)) {
    why = std::move(*refused);
  } else {
    text = ReadAll(fd, why);
  }
  ::close(fd);
  return text;
}

}  // namespace

// The state of one parse. A null chapter_ means the preamble is being read, and Entry and Props
// then give the document's defaults. The reader, the file table and the diagnostics are held by
// reference and must outlive the object.
class Parser {
 public:
  Parser(const FileReader& read, const Values& defines, bool strictCharset, SourceFiles& files,
         Diagnostics& diagnostics)
      : read_(read),
        values_(defines),
        files_(files),
        diagnostics_(diagnostics),
        compiler_(diagnostics),
        filler_(diagnostics),
        strictCharset_(strictCharset) {
    // Names given by the caller are noted before any line is read, so that a later @set of the
    // same name finds them and changes nothing.
    for (const auto& [name, value] : defines)
      fixed_.insert(name);
    // Set before the first line, since preamble settings write over these defaults and Header
    // copies the result into each new chapter.
    document_.defaults = BuiltInDefaults();
  }

  // To be called once: it moves the finished document out of the object.
  DocumentSource Run(const std::string& path);

 private:
  // The table takes the addresses of private methods of this class.
  friend const std::vector<SettingForm>& SettingForms();

  void File(std::uint32_t file);
  void Line(std::string_view text, Location at);
  void Header(std::string_view rest, Location at);
  void Command(std::string_view name, std::string_view rest, Location at, Location argumentsAt);
  void Include(std::string_view rest, Location at);
  void Set(std::string_view rest, Location at);
  void Bytes(std::string_view rest, Location at);
  void Text(std::string_view text, Location at);
  void BodyItem(const CompiledLine& line, Location at);
  void FlushEmptyLines();
  void FlushParagraph();
  void EndChapter();
  // Text lines are filled: the chapter fills, and no @nofill holds.
  bool Filling() const;
  FillWindow Window() const;

  // Where settings and properties go: the preamble's defaults or the chapter.
  authoring::ChapterEntry& Entry() { return chapter_ ? chapter_->entry : document_.defaults; }
  // Unlike the entry's fields, the preamble's properties are not copied into a new chapter. The
  // two sets stay apart, and EffectiveTag and EffectiveAliases combine them when asked.
  Properties& Props() { return chapter_ ? chapter_->properties : document_.defaultProperties; }
  LineContext Context(LineMode mode) const;
  // A text of the source in CP437 (escapes read), or nothing after an error.
  std::optional<std::string> Argument(std::string_view text, Location at);
  std::optional<std::uint32_t> Number(std::string_view word, Location at, std::uint32_t most,
                                      std::string_view what);
  std::optional<std::uint8_t> Attribute(std::string_view words, Location at);
  std::optional<std::uint16_t> Mark(std::string_view word, Location at);

  // Settings.
  void Kind(const SettingForm&, std::string_view rest, Location at);
  void Background(const SettingForm&, std::string_view rest, Location at);
  void Frame(const SettingForm&, std::string_view rest, Location at);
  void FrameBox(const SettingForm&, std::string_view rest, Location at);
  void FrameColour(const SettingForm&, std::string_view rest, Location at);
  void FrameShadow(const SettingForm&, std::string_view rest, Location at);
  void TextColour(const SettingForm&, std::string_view rest, Location at);
  void LinkColour(const SettingForm&, std::string_view rest, Location at);
  void SelectedColour(const SettingForm&, std::string_view rest, Location at);
  void LinkMarks(const SettingForm&, std::string_view rest, Location at);
  void ShowMarks(const SettingForm&, std::string_view rest, Location at);
  void ShowCounter(const SettingForm&, std::string_view rest, Location at);
  void ShowTitle(const SettingForm&, std::string_view rest, Location at);
  void Printable(const SettingForm&, std::string_view rest, Location at);
  void Reserved(const SettingForm&, std::string_view rest, Location at);
  void Fill(const SettingForm&, std::string_view rest, Location at);
  void Place(std::string_view rest, Location at, std::uint16_t& row, std::uint16_t& column,
             std::uint16_t& attr, std::size_t width);
  std::optional<std::uint8_t> Flag(std::string_view rest, Location at);

  // Properties.
  void TextTag(const SettingForm& form, std::string_view rest, Location at);
  void PageLength(const SettingForm&, std::string_view rest, Location at);
  void KeyBar(const SettingForm&, std::string_view rest, Location at);
  void AliasLine(const SettingForm&, std::string_view rest, Location at);

  // Preamble commands and text commands.
  void SequenceLine(const SettingForm&, std::string_view rest, Location at);
  void NoFill(const SettingForm&, std::string_view rest, Location at);
  void End(const SettingForm&, std::string_view rest, Location at);
  void Contents(const SettingForm&, std::string_view rest, Location at);
  void CheckTagLine(std::string_view tag, std::string_view argument, Location at);

  const FileReader& read_;
  // A copy, so that @set does not change the caller's values.
  Values values_;
  std::set<std::string, std::less<>> fixed_;  // values given by -D: @set leaves them
  SourceFiles& files_;
  Diagnostics& diagnostics_;
  LineCompiler compiler_;
  ParagraphFiller filler_;
  // Kept between paragraphs so that its storage is used again.
  std::vector<FilledLine> filled_;
  // Mutable because Context is const and yet hands out a pointer through which the count changes.
  mutable Replacements replacements_;  // counted as lines are compiled
  bool strictCharset_;
  bool frenchQuotes_ = false;  // the file being read writes « or »
  bool noFill_ = false;        // inside @nofill ... @end nofill
  // Where @nofill was opened, for the warning EndChapter gives when nothing closed it.
  Location noFillAt_;
  DocumentSource document_;
  // The last of document_.chapters, or null in the preamble. It must be set again whenever a
  // chapter is added, as Header does; EndChapter clears it.
  ChapterSource* chapter_ = nullptr;
  // Set by the first line of text, bytes or contents. From then on settings and properties are
  // refused, and blank lines are held instead of dropped.
  bool bodyStarted_ = false;
  // Keeps the error on preamble text to one, however many such lines there are.
  bool preambleTextSeen_ = false;
  bool encodingNoted_ = false;  // the note on the source's encoding is given once
  std::vector<std::pair<std::string, Location>> emptyLines_;  // not yet known to be inside
  // The normalised paths of the files being read, the named source first; a file found here again
  // would include itself.
  std::vector<std::string> includeStack_;
};

DocumentSource Parser::Run(const std::string& path) {
  std::string why;
  std::optional<SourceText> text = read_(path, why);
  if (!text) {
    // The document is still returned, with its defaults and no chapter; the caller learns of the
    // failure from the diagnostics.
    diagnostics_.Error(Location{}, "cannot read " + path + ": " + why);
    return std::move(document_);
  }
  // Normalised as Include does it, or an include of this same file under another spelling
  // ("./book.txt" for "book.txt") would not be recognised.
  includeStack_.push_back(std::filesystem::path(path).lexically_normal().string());
  File(files_.Add({path, std::move(*text), std::nullopt}));
  // No header follows the last chapter, so it is closed here. This must come before the structure
  // is made, or its last paragraph would still be in the filler.
  EndChapter();
  replacements_.Report(diagnostics_);
  MakeStructure(document_, diagnostics_);
  return std::move(document_);
}

// Reads one file's lines in order. It runs again from inside itself when a line includes another
// file, so what belongs to one file is held in locals, and frenchQuotes_ is put back at the end.
void Parser::File(std::uint32_t file) {
  const std::string_view whole = files_[file].text.view();
  std::string_view text = whole;
  std::size_t released = 0;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  // The including file's answer is kept aside while this file sets its own, and restored below.
  const bool frenchQuotes = std::exchange(frenchQuotes_, WritesFrenchQuotes(text));
  std::uint32_t number = 0;
  // An empty file still gives one empty line, through the test on number. A last line end adds
  // none: "a\n" is one line, "a\n\n" is two.
  while (!text.empty() || number == 0) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Lines may end in CR LF; the CR is no part of the text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const Location at{file, number, 1, 1};
    // When a mended copy comes back the line is parsed from it, and the copy lives until Line
    // returns. Otherwise the line is parsed straight from the file's own bytes.
    if (const std::optional<std::string> mended = WellFormed(line, at, diagnostics_)) {
      if (!encodingNoted_) {
        diagnostics_.Note(Location{file, 0, 0, 1},
                          "the source is read as UTF-8 text; convert a file written in another "
                          "encoding first (iconv -f latin1 -t utf-8, for one in Latin-1)");
        encodingNoted_ = true;
      }
      Line(*mended, at);
    } else {
      Line(line, at);
    }
    // Must come before the subtraction below: after the last line, text is a default view that no
    // longer points into whole.
    if (end == std::string_view::npos) break;
    // What is read is given back as the reading goes on.
    const auto done = static_cast<std::size_t>(text.data() - whole.data());
    // Done once per step and not at each line. Text needed after its line has been handled must be
    // copied, as emptyLines_ and the chapter's body do, since the bytes before done are given
    // back.
    if (done - released >= kReleaseStep) {
      files_[file].text.Release(done);
      released = done;
    }
  }
  frenchQuotes_ = frenchQuotes;
}

// Sorts one line by its start. The order matters: a header is known by "::" in the first column,
// then come comments and commands, the indented @contents, blank lines, and whatever is left is
// text.
void Parser::Line(std::string_view text, Location at) {
  if (text.starts_with("::")) {
    Header(text.substr(2), at);
    return;
  }
  // An @ followed by anything but a name letter is left for the line compiler, as part of the
  // text.
  if (text.size() >= 2 && text[0] == '@' && IsNameLetter(text[1])) {
    std::size_t end = 1;
    while (end < text.size() && IsNameLetter(text[end]))
      ++end;
    const std::string_view name = text.substr(1, end - 1);
    // For "@frame-box 2 3 20 70", name is "frame-box" and rest begins at the blank after it.
    const std::string_view rest = text.substr(end);
    const bool ownLine = rest.empty() || rest[0] == ' ' || rest[0] == '\t';
    // Dropped whole, whatever follows the name. It is not a blank line: the paragraph around it
    // goes on.
    if (name == "c" || name == "comment") return;
    // These four may begin a line of text, so they fall through to Text with the @ still in place.
    // So does a name with something other than a blank or a tab right after it.
    if (ownLine && name != "tab" && name != "x" && name != "run" && name != "value") {
      const std::size_t skip = rest.empty() ? 0 : 1;
      Location argumentsAt = at;
      // The column, from 1, of what follows the name and its one blank. In "@set a b", end is 4
      // and skip is 1, which gives column 6, that of "a".
      argumentsAt.column = static_cast<std::uint32_t>(end + skip + 1);
      Command(name, rest.substr(skip),
              Location{at.file, at.line, 1, static_cast<std::uint32_t>(end)}, argumentsAt);
      return;
    }
  }
  // The list @contents stands for is indented as the line is.
  if (chapter_ && text.starts_with(' ') && Trimmed(text) == kContentsLine) {
    // Four blanks before @contents give an indent of 4 and a place at column 5.
    const auto blanks = static_cast<std::uint32_t>(text.find_first_not_of(' '));
    Location where = at;
    where.column = blanks + 1;
    Command(kContentsLine.substr(1), {}, where, where);
    if (!chapter_->contents.empty()) chapter_->contents.back().indent = blanks;
    return;
  }
  if (Trimmed(text).empty()) {
    if (chapter_) FlushParagraph();  // an empty line ends a paragraph
    // Held until another line of the body follows, which shows that it lies inside the chapter.
    // Blank lines before the first body line are dropped here, and those after the last one by
    // EndChapter.
    if (chapter_ && bodyStarted_) emptyLines_.push_back({std::string(text), at});
    return;
  }
  Text(text, at);
}

// Closes the chapter before and opens a new one. A bad name is reported but the chapter is added
// all the same, so the lines under it have a place to go and their own errors are found in the
// same run.
void Parser::Header(std::string_view rest, Location at) {
  EndChapter();
  const std::string_view written = Trimmed(rest);
  // A view of nothing need not point into rest, so the subtraction is made only when there is a
  // name.
  const std::size_t lead =
      written.empty() ? 0 : static_cast<std::size_t>(written.data() - rest.data());
  Location nameAt = at;
  // The name's column: the two colons, then the blanks. In ":: Intro" lead is 1 and the name
  // starts at column 4.
  nameAt.column = 3 + Characters(rest.substr(0, lead));
  nameAt.length = std::max<std::uint32_t>(Characters(written), 1);
  ChapterSource chapter;
  // A copy, taken now: the settings under this header change the chapter's entry and leave the
  // defaults for the next chapter as they were.
  chapter.entry = document_.defaults;
  chapter.frameAt = document_.defaultFrameAt;
  chapter.backgroundAt = document_.defaultBackgroundAt;
  chapter.settings = document_.defaultSettings;
  chapter.name.where = nameAt;
  if (const auto name = Argument(written, nameAt)) {
    if (name->empty()) {
      diagnostics_.Error(at, "a chapter needs a name after \"::\"");
    } else if (name->size() > kNameLength) {
      diagnostics_.Error(nameAt, "this name has " + std::to_string(name->size()) +
                                     " characters; a chapter's name has at most 20");
    } else if (name->find('\0') != std::string::npos) {
      diagnostics_.Error(nameAt, "a chapter's name cannot hold a NUL byte");
    }
    // Cut even after the error above, so the stored name fits its field; a character is one byte
    // here, since Argument gives CP437.
    chapter.name.text = name->substr(0, kNameLength);
  }
  chapter.entry.name = chapter.name.text;
  document_.chapters.push_back(std::move(chapter));
  chapter_ = &document_.chapters.back();
}

// Runs a command found on a line of its own. The three tested first have no row in the table. For
// the rest, the row's scope is checked here, so the methods it points at need not ask where they
// stand.
void Parser::Command(std::string_view name, std::string_view rest, Location at,
                     Location argumentsAt) {
  if (name == "include") return Include(rest, argumentsAt);
  if (name == "set") return Set(rest, argumentsAt);
  if (name == "bytes") return Bytes(rest, argumentsAt);
  for (const SettingForm& d : SettingForms()) {
    if (d.directive != name) continue;
    if (d.scope == Scope::kPreamble && chapter_) {
      diagnostics_.Error(at, "@" + std::string(name) +
                                 " goes in the preamble, before the first chapter: it speaks "
                                 "of the whole document");
      return;
    }
    // Contents relies on this check: it uses chapter_ without testing it.
    if (d.scope == Scope::kText && !chapter_) {
      diagnostics_.Error(at, "@" + std::string(name) +
                                 " goes among a chapter's lines: start one with \":: Name\"");
      return;
    }
    // By this point lines have been compiled and filled with the chapter's kind, marks and frame;
    // a change now would leave the body made under two sets of settings.
    if (chapter_ && bodyStarted_ && d.scope != Scope::kText) {
      diagnostics_.Error(at, "@" + std::string(name) +
                                 " comes after the chapter's text has begun; chapter settings "
                                 "go under its \"::\" line");
      return;
    }
    (this->*d.parse)(d, Trimmed(rest), argumentsAt);
    return;
  }
  diagnostics_.Error(at, "unknown command @" + std::string(name));
}

// Reads another file in place of the line. The state carries over in both directions: the included
// lines join the open chapter and paragraph, and a chapter they start is still open after them.
void Parser::Include(std::string_view rest, Location at) {
  const std::string written(Trimmed(rest));
  if (written.empty()) {
    diagnostics_.Error(at, "@include names the file to include");
    return;
  }
  std::filesystem::path path(written);
  // Relative to the file that holds the @include, not to the working directory: "part/a.txt" named
  // in "book/main.txt" is "book/part/a.txt".
  if (path.is_relative()) path = std::filesystem::path(files_[at.file].path).parent_path() / path;
  const std::string normal = path.lexically_normal().string();
  if (includeStack_.size() >= kMostIncludes) {
    diagnostics_.Error(at, "includes nest more than 32 deep");
    return;
  }
  for (const std::string& open : includeStack_) {
    // The comparison is of spelling alone, links not followed. A loop through a symbolic link has
    // new spellings or not, and the limit on depth above ends it in any case.
    if (open == normal) {
      diagnostics_.Error(at, "\"" + written + "\" includes itself");
      return;
    }
  }
  std::string why;
  std::optional<SourceText> text = read_(normal, why);
  if (!text) {
    diagnostics_.Error(at, "cannot read \"" + normal + "\": " + why);
    return;
  }
  // On the stack only while the file is being read, so the same file may be included twice, one
  // after the other, without counting as a loop.
  includeStack_.push_back(normal);
  Location from = at;
  from.column = 0;
  File(files_.Add({normal, std::move(*text), from}));
  includeStack_.pop_back();
}

void Parser::Set(std::string_view rest, Location at) {
  const std::vector<std::string_view> words = Words(rest);
  if (words.empty()) {
    diagnostics_.Error(at, "@set gives a name and its value");
    return;
  }
  const std::string name(words[0]);
  // A value given from outside wins without a message, so a source can give a default with @set
  // and have it replaced for one run.
  if (fixed_.contains(name)) return;
  // The rest of the line after the name, blanks inside it kept: "@set edition second  draft" gives
  // "second  draft". With no value the name is set to an empty text.
  const std::string_view value = Trimmed(Trimmed(rest).substr(words[0].size()));
  // A second @set of a name replaces the first for the lines that follow; text already compiled
  // keeps the old value.
  values_[name] = std::string(value);
}

void Parser::Bytes(std::string_view rest, Location at) {
  if (!chapter_) {
    diagnostics_.Error(at, "@bytes writes a line of a chapter: start one with \":: Name\"");
    return;
  }
  // The paragraph above must reach the body before this line does.
  FlushParagraph();
  const CompiledLine& line = compiler_.Compile(rest, at, Context(LineMode::kRaw));
  BodyItem(line, at);
  // Set after BodyItem has taken the line, since BodyItem refuses lines once it is set.
  if (!line.bytes.empty() && static_cast<std::uint8_t>(line.bytes[0]) == DocFormat::kEndMark)
    chapter_->endWritten = true;
}

// Compiles a line of text, then either stores it at once or adds it to the paragraph being filled.
// In the second case nothing reaches the body until FlushParagraph.
void Parser::Text(std::string_view text, Location at) {
  if (!chapter_) {
    if (!preambleTextSeen_)
      diagnostics_.Error(at, "text before the first chapter; a chapter starts with \":: Name\"");
    preambleTextSeen_ = true;
    return;
  }
  const LineMode mode =
      chapter_->entry.kind == DocFormat::kScriptChapter ? LineMode::kScript : LineMode::kText;
  // The held blank lines stand before this text, and a filled line does not pass through BodyItem,
  // which would flush them otherwise.
  FlushEmptyLines();
  const CompiledLine& line = compiler_.Compile(text, at, Context(mode));
  if (!Filling()) {
    BodyItem(line, at);
    return;
  }
  // The same check as in BodyItem, needed here because filled lines go into the body by
  // FlushParagraph.
  if (chapter_->endWritten) {
    diagnostics_.Error(at,
                       "this line comes after the chapter's end line, where the reader "
                       "never reads");
    return;
  }
  bodyStarted_ = true;
  // Links are noted as their source line is read, not when the paragraph is laid out, so they keep
  // the source's order and places.
  for (const LinkUse& link : line.links)
    chapter_->links.push_back(link);
  filler_.Add(line, at, Window());
}

// Script chapters do not fill, whatever @fill says: each of their lines is a command, and joining
// two would make another command.
bool Parser::Filling() const {
  return chapter_ && chapter_->settings.fill && !noFill_ &&
         chapter_->entry.kind != DocFormat::kScriptChapter;
}

FillWindow Parser::Window() const {
  const authoring::ChapterEntry& e = chapter_->entry;
  // The text lies between the frame's edges: a frame from column 1 to 80 leaves 80 - 1 - 1 = 78
  // columns. The floor of 1 keeps the width positive for any entry.
  const int window =
      std::max(static_cast<int>(e.frameRight) - static_cast<int>(e.frameLeft) - 1, 1);
  int width = window;
  // The width asked for can narrow the text but not widen it past the window: in 78 columns, @fill
  // 60 gives 60 and @fill 80 gives 78. Zero means the whole window.
  if (chapter_->settings.fillWidth > 0)
    width = std::min(width, static_cast<int>(chapter_->settings.fillWidth));
  return FillWindow{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(window),
                    static_cast<std::uint8_t>(e.linkOpen & kLowByte),
                    static_cast<std::uint8_t>(e.linkClose & kLowByte),
                    static_cast<std::uint8_t>(e.textAttr & kLowByte)};
}

// Lays out the gathered paragraph and adds its lines to the body; with nothing gathered it does
// nothing, so callers need not check. It needs an open chapter when there is something to write.
void Parser::FlushParagraph() {
  if (filler_.empty()) return;
  filled_.clear();
  filler_.Finish(filled_);
  for (FilledLine& line : filled_)
    chapter_->body.push_back(BodyLine{std::move(line.bytes), line.where, {}});
}

void Parser::FlushEmptyLines() {
  const LineMode mode =
      chapter_->entry.kind == DocFormat::kScriptChapter ? LineMode::kScript : LineMode::kText;
  std::vector<std::pair<std::string, Location>> lines;
  // Emptied before the loop, because BodyItem calls this method again: the inner call then finds
  // nothing, and the lines are neither repeated nor looped over without end.
  lines.swap(emptyLines_);
  for (const auto& [text, at] : lines)
    BodyItem(compiler_.Compile(text, at, Context(mode)), at);
}

// Stores one finished line that is not filled. Held blank lines go in before it, and nothing is
// taken once the chapter's end line is written.
void Parser::BodyItem(const CompiledLine& line, Location at) {
  if (chapter_->endWritten) {
    diagnostics_.Error(at,
                       "this line comes after the chapter's end line, where the reader "
                       "never reads");
    return;
  }
  FlushEmptyLines();
  bodyStarted_ = true;
  BodyLine body{line.bytes, at, {}};
  if (chapter_->entry.kind == DocFormat::kScriptChapter) body.columns = line.columns;
  // Asked only inside @nofill in a chapter that fills. In a chapter with no filling, wide lines
  // pass without a word.
  if (noFill_ && chapter_->settings.fill && chapter_->entry.kind != DocFormat::kScriptChapter) {
    // Kept as written in a chapter that fills: said when it does not fit.
    const FillWindow window = Window();
    const std::uint32_t wide = RenderedColumns(line.bytes, window.open, window.close);
    if (wide > window.window)
      diagnostics_.Warning(at, "this line is " + std::to_string(wide) +
                                   " columns wide, wider than the chapter's " +
                                   std::to_string(window.window) +
                                   "-column window; the reader shows the rest with Right");
  }
  chapter_->body.push_back(std::move(body));
  for (const LinkUse& link : line.links)
    chapter_->links.push_back(link);
}

// Closes what is open and goes back to the state of the preamble. Header calls it before the first
// chapter too, when there is no chapter to finish and only the flags are reset.
void Parser::EndChapter() {
  if (chapter_) FlushParagraph();
  if (chapter_) {
    // The chapter will get no more text of its own, so the spare space from growing line by line
    // is given up, except the room for tags.
    chapter_->body.Shrink(kTagRoom);
    chapter_->links.Shrink();
  }
  if (noFill_)
    diagnostics_.Warning(noFillAt_,
                         "@nofill is not closed by \"@end nofill\": it ends with its "
                         "chapter");
  noFill_ = false;
  // Blank lines still held here stood at the chapter's end, and are not stored.
  emptyLines_.clear();
  bodyStarted_ = false;
  chapter_ = nullptr;
}

// What the compiler needs to know for one line, taken from the chapter or, in the preamble, from
// the defaults. It is made anew for each line, so it follows the settings and the quotes of the
// file being read.
LineContext Parser::Context(LineMode mode) const {
  const authoring::ChapterEntry& entry = chapter_ ? chapter_->entry : document_.defaults;
  LineContext context{mode, static_cast<std::uint8_t>(entry.linkOpen & kLowByte),
                      static_cast<std::uint8_t>(entry.linkClose & kLowByte),
                      static_cast<std::uint8_t>(entry.textAttr & kLowByte), &values_};
  context.replacements = &replacements_;
  context.frenchQuotes = frenchQuotes_;
  context.strictCharset = strictCharset_;
  // Arguments and raw bytes are not filled, even in a chapter that fills.
  context.filling = mode == LineMode::kText && Filling();
  return context;
}

std::optional<std::string> Parser::Argument(std::string_view text, Location at) {
  // The compiler reports its own errors, so a rise in their count is how a failure shows. An empty
  // text is no failure: it comes back as an empty string, and callers that need a name test for
  // that.
  const std::size_t before = diagnostics_.errors();
  const CompiledLine& line = compiler_.Compile(text, at, Context(LineMode::kArgument));
  if (diagnostics_.errors() != before) return std::nullopt;
  return line.bytes;
}

std::optional<std::uint32_t> Parser::Number(std::string_view word, Location at, std::uint32_t most,
                                            std::string_view what) {
  const auto n = ParseNumber(word);
  if (!n || *n > most) {
    diagnostics_.Error(at, std::string(what) + " is a number from 0 to " + std::to_string(most) +
                               (word.empty() ? "" : ", not \"" + std::string(word) + "\""));
    return std::nullopt;
  }
  return n;
}

std::optional<std::uint8_t> Parser::Attribute(std::string_view words, Location at) {
  // The second argument is the background half of the text colour in force: 1Eh gives 10h. What a
  // colour means can thus depend on a @text-colour above it.
  const auto attr =
      ParseAttribute(words, static_cast<std::uint8_t>((Entry().textAttr & 0xF0) & kLowByte));
  // Blank words are refused here, whatever the parse made of them.
  if (!attr || Trimmed(words).empty()) {
    diagnostics_.Error(at, "\"" + std::string(words) +
                               "\" is not a colour: write one by name (yellow, light blue on "
                               "red, jaune sur bleu...) or an attribute byte (1Eh)");
    return std::nullopt;
  }
  return attr;
}

// Yes and no give 1 and 0. A number up to 255 is kept as it is, so a byte that is neither 0 nor 1
// can still be written.
std::optional<std::uint8_t> Parser::Flag(std::string_view rest, Location at) {
  if (const auto yes = ParseYesNo(rest)) return *yes ? 1 : 0;
  if (const auto n = ParseNumber(rest); n && *n <= kLowByte) return static_cast<std::uint8_t>(*n);
  diagnostics_.Error(at, "write yes or no here");
  return std::nullopt;
}

void Parser::Kind(const SettingForm&, std::string_view rest, Location at) {
  const std::string word(Trimmed(rest));
  // Zero stands for no word recognised. The words are matched in the case shown, so "t" is refused
  // where "T" is taken.
  char kind = 0;
  if (word == "text" || word == "texte" || word == "T") kind = DocFormat::kTextChapter;
  if (word == "note" || word == "N") kind = DocFormat::kNoteChapter;
  if (word == "script" || word == "E") kind = DocFormat::kScriptChapter;
  if (kind == 0) {
    diagnostics_.Error(at, "a chapter's kind is text, note or script");
    return;
  }
  Entry().kind = kind;
}

void Parser::Background(const SettingForm&, std::string_view rest, Location at) {
  const std::string_view word = Trimmed(rest);
  std::optional<std::uint32_t> number;
  if (word == "none") {
    // Three spellings lead to one number: none is 0, Fond007 is read from its digits, and a bare
    // number is taken as it is.
    number = 0;
  } else if (word.starts_with(kFondPrefix) &&
             word.size() == kFondPrefix.size() + DocFormat::kBackgroundDigits) {
    number = ParseNumber(word.substr(kFondPrefix.size()));
  } else {
    number = ParseNumber(word);
  }
  if (!number || *number > kLowByte) {
    diagnostics_.Error(at,
                       "a background is a chapter named \"Fond\" and three digits, Fond001 "
                       "to Fond255, or none");
    return;
  }
  Entry().backgroundNo = static_cast<std::uint8_t>(*number);
  (chapter_ ? chapter_->backgroundAt : document_.defaultBackgroundAt) = at;
}

void Parser::Frame(const SettingForm&, std::string_view rest, Location at) {
  if (const auto style = ParseFrameStyle(rest)) {
    Entry().frameStyle = *style;
  } else {
    diagnostics_.Error(at,
                       "a frame style is none, single, double, single-double, "
                       "double-single, double-sides, double-rules, block, half-block or a "
                       "number");
  }
}

void Parser::FrameBox(const SettingForm&, std::string_view rest, Location at) {
  const std::vector<std::string_view> words = Words(rest);
  if (words.size() != 4) {
    diagnostics_.Error(at,
                       "@frame-box gives the frame's top row, left column, bottom row and "
                       "right column");
    return;
  }
  std::array<std::uint16_t, 4> edge{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto n = Number(words[i], at, 0xFFFF, "a row or column");
    // Number has already reported the word at fault, and the entry is still untouched.
    if (!n) return;
    edge[i] = static_cast<std::uint16_t>(*n);
  }
  const auto [top, left, bottom, right] = edge;
  if (top < 1 || left < 1 || bottom > kRows || right > kColumns || top > bottom || left > right) {
    diagnostics_.Error(at,
                       "this frame is off the screen: its rows lie within 1 to 25 and its "
                       "columns within 1 to 80");
    return;
  }
  // Rows 5 to 6 differ by 1 and leave nothing between the edges; rows 5 to 7 leave row 6 for the
  // text. The same holds for columns.
  if (bottom - top < 2 || right - left < 2) {
    diagnostics_.Error(at,
                       "this frame is too small for its window: the text goes inside the "
                       "frame's edges, so the frame needs 3 rows and 3 columns at least");
    return;
  }
  // Written only after all the checks, so a refused box leaves the former one whole.
  authoring::ChapterEntry& e = Entry();
  e.frameTop = top;
  e.frameLeft = left;
  e.frameBottom = bottom;
  e.frameRight = right;
  (chapter_ ? chapter_->frameAt : document_.defaultFrameAt) = at;
}

void Parser::FrameColour(const SettingForm&, std::string_view rest, Location at) {
  const std::size_t comma = rest.find(',');
  const auto topLeft = Attribute(rest.substr(0, comma), at);
  if (!topLeft) return;
  // One colour serves both sides of the frame, unless a comma gives a second for the bottom and
  // right.
  auto bottomRight = topLeft;
  if (comma != std::string_view::npos) bottomRight = Attribute(rest.substr(comma + 1), at);
  if (!bottomRight) return;
  Entry().frameAttrTopLeft = *topLeft;
  Entry().frameAttrBottomRight = *bottomRight;
}

void Parser::FrameShadow(const SettingForm&, std::string_view rest, Location at) {
  if (const auto flag = Flag(rest, at)) Entry().frameShadow = *flag;
}

void Parser::TextColour(const SettingForm&, std::string_view rest, Location at) {
  if (const auto attr = Attribute(rest, at)) Entry().textAttr = *attr;
}

void Parser::LinkColour(const SettingForm&, std::string_view rest, Location at) {
  if (const auto attr = Attribute(rest, at)) Entry().linkAttr = *attr;
}

void Parser::SelectedColour(const SettingForm&, std::string_view rest, Location at) {
  if (const auto attr = Attribute(rest, at)) Entry().selectedLinkAttr = *attr;
}

std::optional<std::uint16_t> Parser::Mark(std::string_view word, Location at) {
  const auto bytes = Argument(word, at);
  if (!bytes) return std::nullopt;
  // A single character is taken as itself before a number is tried: "7" is the character 7, not
  // the code 7. Codes need more than one character.
  if (bytes->size() == 1) return static_cast<std::uint8_t>((*bytes)[0]);
  if (const auto n = ParseNumber(word); n && *n <= 0xFFFF) return static_cast<std::uint16_t>(*n);
  diagnostics_.Error(at, "a link mark is one character");
  return std::nullopt;
}

void Parser::LinkMarks(const SettingForm&, std::string_view rest, Location at) {
  const std::vector<std::string_view> words = Words(rest);
  if (words.size() != 2) {
    diagnostics_.Error(at,
                       "@link-marks gives the character that opens a link and the one that "
                       "closes it");
    return;
  }
  const auto open = Mark(words[0], at), close = Mark(words[1], at);
  if (!open || !close) return;
  for (const std::uint16_t mark : {*open, *close}) {
    // The low byte is what text lines are compiled with, so it is the one that must not clash with
    // a code of the format.
    const auto low = static_cast<std::uint8_t>(mark & kLowByte);
    std::string_view why;
    switch (low) {
      case DocFormat::kLineEnd:
        why = "ends a line";
        break;
      case DocFormat::kTabCode:
        why = "is a tab";
        break;
      case DocFormat::kColourCode:
        why = "starts a colour change";
        break;
      case DocFormat::kRunCode:
        why = "starts a run";
        break;
      case DocFormat::kTagMark:
        why = "starts a link's hidden target";
        break;
      case DocFormat::kEndMark:
        why = "starts the end line";
        break;
      default:
        // No clash: goes on to the next mark, past the error below.
        continue;
    }
    diagnostics_.Error(
        at, "a link mark cannot be " + Hex(low) + ": in a text line that byte " + std::string(why));
    return;
  }
  // Compared by low byte too: 0110h and 0210h are different numbers but the same mark in the text.
  if ((*open & kLowByte) == (*close & kLowByte)) {
    diagnostics_.Error(at, "a link's opening and closing marks must differ");
    return;
  }
  Entry().linkOpen = *open;
  Entry().linkClose = *close;
}

void Parser::ShowMarks(const SettingForm&, std::string_view rest, Location at) {
  if (const auto flag = Flag(rest, at)) Entry().showMarks = *flag;
}

// Reads "row column colour" for the counter and the title, straight into the entry's fields. These
// change only when all three are good. A width of 0 skips the check on the right edge.
void Parser::Place(std::string_view rest, Location at, std::uint16_t& row, std::uint16_t& column,
                   std::uint16_t& attr, std::size_t width) {
  if (Trimmed(rest) == "none") {
    row = column = attr = 0;
    return;
  }
  const std::vector<std::string_view> words = Words(rest);
  if (words.size() < 3) {
    diagnostics_.Error(at, "write the row, the column and the colour, or none");
    return;
  }
  const auto r = Number(words[0], at, kRows, "the row");
  const auto c = Number(words[1], at, kColumns, "the column");
  if (!r || !c) return;
  // Row 0 is let through with any column, column 0 included; a row on the screen needs a real
  // column.
  if (*r > 0 && *c == 0) {
    diagnostics_.Error(at, "columns count from 1");
    return;
  }
  // The colour runs from the third word to the end of the line, so a name of several words, such
  // as "light blue on red", stays whole.
  const std::size_t colour = static_cast<std::size_t>(words[2].data() - rest.data());
  const auto a = Attribute(rest.substr(colour), at);
  if (!a) return;
  // From column 66 the counter ends at 66 + 15 - 1 = 80 and fits; from 67 it would end at 81. This
  // is a warning, and the place is still stored.
  if (*r > 0 && width > 0 && *c + width - 1 > kColumns) {
    diagnostics_.Warning(at, "the counter takes 15 columns: from column " + std::to_string(*c) +
                                 " it runs past column 80 onto the next row");
  }
  row = static_cast<std::uint16_t>(*r);
  column = static_cast<std::uint16_t>(*c);
  attr = *a;
}

void Parser::ShowCounter(const SettingForm&, std::string_view rest, Location at) {
  authoring::ChapterEntry& e = Entry();
  Place(rest, at, e.counterRow, e.counterCol, e.counterAttr, kCounterColumns);
}

void Parser::ShowTitle(const SettingForm&, std::string_view rest, Location at) {
  authoring::ChapterEntry& e = Entry();
  Place(rest, at, e.titleRow, e.titleCol, e.titleAttr, 0);
}

void Parser::Printable(const SettingForm&, std::string_view rest, Location at) {
  // Yes and no become 1 and 0; any other number up to 65535 is kept as written.
  if (const auto yes = ParseYesNo(rest)) {
    Entry().printable = *yes ? 1 : 0;
  } else if (const auto n = Number(Trimmed(rest), at, 0xFFFF, "printable")) {
    Entry().printable = static_cast<std::uint16_t>(*n);
  }
}

void Parser::Reserved(const SettingForm&, std::string_view rest, Location at) {
  if (const auto n = Number(Trimmed(rest), at, kLowByte, "the reserved byte"))
    Entry().reserved = static_cast<std::uint8_t>(*n);
}

void Parser::Fill(const SettingForm&, std::string_view rest, Location at) {
  SourceSettings& settings = chapter_ ? chapter_->settings : document_.defaultSettings;
  if (const auto yes = ParseYesNo(rest)) {
    settings.fill = *yes;
    // Clears a width set earlier, in the preamble for instance, so that "yes" means the window
    // again.
    settings.fillWidth = 0;
    return;
  }
  const auto width = ParseNumber(Trimmed(rest));
  if (!width || *width == 0 || *width > kColumns) {
    diagnostics_.Error(at,
                       "write @fill yes (to the window), @fill no, or @fill and a width in "
                       "columns, 1 to 80");
    return;
  }
  settings.fill = true;
  settings.fillWidth = *width;
}

void Parser::SequenceLine(const SettingForm&, std::string_view rest, Location at) {
  const std::string_view word = Trimmed(rest);
  if (word == "source") {
    document_.sequence = Sequence::kSource;
  } else if (word == "none") {
    document_.sequence = Sequence::kNone;
  } else {
    diagnostics_.Error(at,
                       "write @sequence source (the text chapters, in the source's order, "
                       "get @previous and @next) or @sequence none");
    return;
  }
  document_.sequenceAt = at;
}

void Parser::NoFill(const SettingForm&, std::string_view rest, Location at) {
  if (!Trimmed(rest).empty()) {
    diagnostics_.Error(at, "@nofill takes nothing after it");
    return;
  }
  if (noFill_) {
    diagnostics_.Error(at, "@nofill is already open; close it with \"@end nofill\"");
    return;
  }
  // The text above is laid out before the flag goes up, or it would come after the lines kept as
  // written.
  FlushParagraph();
  noFill_ = true;
  noFillAt_ = at;
}

void Parser::End(const SettingForm&, std::string_view rest, Location at) {
  if (Trimmed(rest) != "nofill") {
    diagnostics_.Error(at, "@end closes @nofill: write \"@end nofill\"");
    return;
  }
  if (!noFill_) {
    diagnostics_.Error(at, "\"@end nofill\" closes no @nofill");
    return;
  }
  // No flush is needed: nothing enters the filler while @nofill holds, so the next text line
  // starts a new paragraph.
  noFill_ = false;
}

void Parser::Contents(const SettingForm&, std::string_view rest, Location at) {
  if (!Trimmed(rest).empty()) {
    diagnostics_.Error(at, "@contents stands on a line of its own, with nothing after it");
    return;
  }
  if (chapter_->entry.kind == DocFormat::kScriptChapter) {
    diagnostics_.Error(at, "@contents lists links, which a script chapter cannot hold");
    return;
  }
  FlushParagraph();
  FlushEmptyLines();
  // Contents count as body even before any text: settings after them are refused, and blank lines
  // after them are held.
  bodyStarted_ = true;
  // The place is the number of lines stored so far, which is why the paragraph and the blank lines
  // are flushed first. With three lines stored it is 3, just before the line that comes next.
  chapter_->contents.push_back({chapter_->body.size(), at});
}

// Builds the tag's line as it would be stored, mark, name, blank and argument, to ask whether it
// can be. It reports and stores nothing.
void Parser::CheckTagLine(std::string_view tag, std::string_view argument, Location at) {
  std::string line(1, static_cast<char>(DocFormat::kTagMark));
  line += tag;
  if (!argument.empty()) line += ' ' + std::string(argument);
  if (const std::string problem = StorageProblem(line); !problem.empty())
    diagnostics_.Error(at, problem);
}

void Parser::TextTag(const SettingForm& form, std::string_view rest, Location at) {
  const DocFormat::TagForm& tag = DocFormat::FormOf(*form.tag);
  Location where = at;
  where.length = std::max<std::uint32_t>(Characters(rest), 1);
  const auto text = Argument(rest, where);
  if (!text) return;
  // A warning only; the whole text is kept in the document.
  if (text->size() > tag.kept) {
    diagnostics_.Warning(where, "the reader keeps the first " + std::to_string(tag.kept) +
                                    " characters of @" + std::string(form.directive) +
                                    "; this one has " + std::to_string(text->size()));
  }
  CheckTagLine(tag.name, *text, where);
  // One place for each tag, so a second @title under the same header replaces the first. An empty
  // text is stored too: it hides the preamble's tag, as EffectiveTag shows.
  Props().tags[static_cast<std::size_t>(tag.tag)] = Located{*text, where};
}

void Parser::PageLength(const SettingForm& form, std::string_view rest, Location at) {
  const std::string_view word = Trimmed(rest);
  // The limit on digits comes before std::stoul, which would throw on a number too long for it.
  const bool digits = !word.empty() && word.size() <= DocFormat::kPageLengthDigits &&
                      word.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || std::stoul(std::string(word)) > 0xFFFF) {
    diagnostics_.Error(at, "@page-length is a number of lines, from 0 to 65535");
    return;
  }
  Props().tags[static_cast<std::size_t>(*form.tag)] = Located{std::string(word), at};
}

// The key bar shown is no tag; hidden, the tag alone.
void Parser::KeyBar(const SettingForm& form, std::string_view rest, Location at) {
  const auto shown = ParseYesNo(rest);
  if (!shown) {
    diagnostics_.Error(at, "write @key-bar yes or @key-bar no");
    return;
  }
  // Shown is stored as an empty text rather than left out, so that a chapter's "yes" overrides a
  // "no" in the preamble.
  Props().tags[static_cast<std::size_t>(*form.tag)] = Located{*shown ? "" : "1", at};
}

void Parser::AliasLine(const SettingForm&, std::string_view rest, Location at) {
  // The first arrow splits the line; a further "->" belongs to the chapter's name.
  const std::size_t arrow = rest.find("->");
  if (arrow == std::string_view::npos) {
    diagnostics_.Error(at, "write @alias NAME -> CHAPTER");
    return;
  }
  const std::string_view from = Trimmed(rest.substr(0, arrow));
  const std::string_view to = Trimmed(rest.substr(arrow + 2));
  Location fromAt = at, toAt = at;
  fromAt.length = std::max<std::uint32_t>(Characters(from), 1);
  toAt.column =
      at.column + Characters(rest.substr(0, static_cast<std::size_t>(to.data() - rest.data())));
  toAt.length = std::max<std::uint32_t>(Characters(to), 1);
  // Both sides are read before either is tested, so errors in both are reported together.
  const auto fromText = Argument(from, fromAt), toText = Argument(to, toAt);
  if (!fromText || !toText) return;
  if (fromText->empty() || toText->empty()) {
    diagnostics_.Error(at, "an alias needs a name on either side of \"->\"");
    return;
  }
  // Looked for after escapes are read, so a "==" written through escapes is found as well.
  if (fromText->find("==") != std::string::npos) {
    diagnostics_.Error(fromAt,
                       "an alias's name cannot hold \"==\": the reader splits the pair "
                       "there");
    return;
  }
  for (const std::string* side : {&*fromText, &*toText}) {
    if (side->size() > kNameLength)
      diagnostics_.Warning(side == &*fromText ? fromAt : toAt,
                           "the reader keeps the first 20 characters of an alias's names");
  }
  // The preamble's aliases go to all chapters: with four there, a chapter may add six. Defaults
  // come before any chapter, so their number is settled when a chapter's are counted.
  const std::size_t pairs = document_.defaultProperties.aliases.size() +
                            (chapter_ ? chapter_->properties.aliases.size() : 0);
  if (pairs >= kAliasPairs) {
    diagnostics_.Error(at, "a chapter has at most 10 aliases, the preamble's included");
    return;
  }
  // Tested with the digit 0, as the alias's own digit is not set here.
  CheckTagLine(
      std::string(DocFormat::FormOf(DocFormat::Tag::kAlias).name) + DocFormat::AliasDigit(0),
      *fromText + std::string(DocFormat::kAliasSign) + *toText, at);
  Props().aliases.push_back({{*fromText, fromAt}, {*toText, toAt}});
}

namespace {

using authoring::ChapterEntry;

// The reverse of Parser::Place. "none" needs all three to be zero; a row of 0 with a colour is
// written in numbers, so that reading it back keeps the colour.
std::string Place(std::uint16_t row, std::uint16_t column, std::uint16_t attr) {
  if (row == 0 && column == 0 && attr == 0) return "none";
  return std::to_string(row) + ' ' + std::to_string(column) + ' ' + AttributeText(attr);
}

// Any kind other than note and script is written as text.
std::string KindName(char kind) {
  if (kind == DocFormat::kNoteChapter) return "note";
  if (kind == DocFormat::kScriptChapter) return "script";
  return "text";
}

std::string BackgroundLine(const ChapterEntry& e) {
  return "@background " +
         (e.backgroundNo == 0 ? "none" : DocFormat::BackgroundName(e.backgroundNo));
}

// The second colour is written only when it differs, since FrameColour gives a lone colour to both
// sides.
std::string FrameColourLine(const ChapterEntry& e) {
  std::string line = "@frame-colour " + AttributeText(e.frameAttrTopLeft);
  if (e.frameAttrBottomRight != e.frameAttrTopLeft)
    line += ", " + AttributeText(e.frameAttrBottomRight);
  return line;
}

}  // namespace

const std::vector<SettingForm>& SettingForms() {
  using E = ChapterEntry;
  using P = Parser;
  using DocFormat::Tag;
  // Built at the first call and shared after that. Command takes the first row whose name matches.
  // The "color" spellings share a parser with the "colour" ones but have no print or copy, so a
  // setting is not written or copied twice.
  static const std::vector<SettingForm> kForms = {
      {"kind",
       Scope::kSetting,
       &P::Kind,
       [](const E& e) { return "@kind " + KindName(e.kind); },
       [](E& to, const E& from) { to.kind = from.kind; },
       {}},
      {"reserved",
       Scope::kSetting,
       &P::Reserved,
       [](const E& e) { return "@reserved " + std::to_string(e.reserved); },
       [](E& to, const E& from) { to.reserved = from.reserved; },
       {}},
      {"background",
       Scope::kSetting,
       &P::Background,
       BackgroundLine,
       [](E& to, const E& from) { to.backgroundNo = from.backgroundNo; },
       {}},
      {"frame",
       Scope::kSetting,
       &P::Frame,
       [](const E& e) { return "@frame " + FrameStyleName(e.frameStyle); },
       [](E& to, const E& from) { to.frameStyle = from.frameStyle; },
       {}},
      {"frame-box",
       Scope::kSetting,
       &P::FrameBox,
       [](const E& e) {
         // In the order FrameBox reads them: top, left, bottom, right.
         return "@frame-box " + std::to_string(e.frameTop) + ' ' + std::to_string(e.frameLeft) +
                ' ' + std::to_string(e.frameBottom) + ' ' + std::to_string(e.frameRight);
       },
       [](E& to, const E& from) {
         to.frameTop = from.frameTop;
         to.frameLeft = from.frameLeft;
         to.frameBottom = from.frameBottom;
         to.frameRight = from.frameRight;
       },
       {}},
      {"frame-colour",
       Scope::kSetting,
       &P::FrameColour,
       FrameColourLine,
       [](E& to, const E& from) {
         to.frameAttrTopLeft = from.frameAttrTopLeft;
         to.frameAttrBottomRight = from.frameAttrBottomRight;
       },
       {}},
      {"frame-color", Scope::kSetting, &P::FrameColour, nullptr, nullptr, {}},
      {"frame-shadow",
       Scope::kSetting,
       &P::FrameShadow,
       [](const E& e) { return "@frame-shadow " + YesNoName(e.frameShadow); },
       [](E& to, const E& from) { to.frameShadow = from.frameShadow; },
       {}},
      {"text-colour",
       Scope::kSetting,
       &P::TextColour,
       [](const E& e) { return "@text-colour " + AttributeText(e.textAttr); },
       [](E& to, const E& from) { to.textAttr = from.textAttr; },
       {}},
      {"text-color", Scope::kSetting, &P::TextColour, nullptr, nullptr, {}},
      {"link-colour",
       Scope::kSetting,
       &P::LinkColour,
       [](const E& e) { return "@link-colour " + AttributeText(e.linkAttr); },
       [](E& to, const E& from) { to.linkAttr = from.linkAttr; },
       {}},
      {"link-color", Scope::kSetting, &P::LinkColour, nullptr, nullptr, {}},
      {"selected-colour",
       Scope::kSetting,
       &P::SelectedColour,
       [](const E& e) { return "@selected-colour " + AttributeText(e.selectedLinkAttr); },
       [](E& to, const E& from) { to.selectedLinkAttr = from.selectedLinkAttr; },
       {}},
      {"selected-color", Scope::kSetting, &P::SelectedColour, nullptr, nullptr, {}},
      {"link-marks",
       Scope::kSetting,
       &P::LinkMarks,
       [](const E& e) {
         return "@link-marks " + MarkText(e.linkOpen) + ' ' + MarkText(e.linkClose);
       },
       [](E& to, const E& from) {
         to.linkOpen = from.linkOpen;
         to.linkClose = from.linkClose;
       },
       {}},
      {"show-marks",
       Scope::kSetting,
       &P::ShowMarks,
       [](const E& e) { return "@show-marks " + YesNoName(e.showMarks); },
       [](E& to, const E& from) { to.showMarks = from.showMarks; },
       {}},
      {"show-counter",
       Scope::kSetting,
       &P::ShowCounter,
       [](const E& e) {
         return "@show-counter " + Place(e.counterRow, e.counterCol, e.counterAttr);
       },
       [](E& to, const E& from) {
         to.counterRow = from.counterRow;
         to.counterCol = from.counterCol;
         to.counterAttr = from.counterAttr;
       },
       {}},
      {"show-title",
       Scope::kSetting,
       &P::ShowTitle,
       [](const E& e) { return "@show-title " + Place(e.titleRow, e.titleCol, e.titleAttr); },
       [](E& to, const E& from) {
         to.titleRow = from.titleRow;
         to.titleCol = from.titleCol;
         to.titleAttr = from.titleAttr;
       },
       {}},
      {"printable",
       Scope::kSetting,
       &P::Printable,
       [](const E& e) { return "@printable " + YesNoName(e.printable); },
       [](E& to, const E& from) { to.printable = from.printable; },
       {}},
      // The document does not keep how its lines were laid out.
      {"fill", Scope::kSetting, &P::Fill, nullptr, nullptr, {}},
      {"title", Scope::kProperty, &P::TextTag, nullptr, nullptr, Tag::kTitle},
      {"author", Scope::kProperty, &P::TextTag, nullptr, nullptr, Tag::kAuthor},
      {"date", Scope::kProperty, &P::TextTag, nullptr, nullptr, Tag::kDate},
      {"previous", Scope::kProperty, &P::TextTag, nullptr, nullptr, Tag::kPrevious},
      {"next", Scope::kProperty, &P::TextTag, nullptr, nullptr, Tag::kNext},
      {"see-also", Scope::kProperty, &P::TextTag, nullptr, nullptr, Tag::kSeeAlso},
      {"page-length", Scope::kProperty, &P::PageLength, nullptr, nullptr, Tag::kPageLength},
      {"key-bar", Scope::kProperty, &P::KeyBar, nullptr, nullptr, Tag::kNoBar},
      {"alias", Scope::kProperty, &P::AliasLine, nullptr, nullptr, Tag::kAlias},
      {"sequence", Scope::kPreamble, &P::SequenceLine, nullptr, nullptr, {}},
      {"nofill", Scope::kText, &P::NoFill, nullptr, nullptr, {}},
      {"end", Scope::kText, &P::End, nullptr, nullptr, {}},
      {"contents", Scope::kText, &P::Contents, nullptr, nullptr, {}},
  };
  return kForms;
}

const SettingForm& PropertyOf(DocFormat::Tag tag) {
  for (const SettingForm& form : SettingForms()) {
    // Rows without a tag hold an empty optional, which equals no tag, so settings and text
    // commands are passed over.
    if (form.tag == tag) return form;
  }
  // Reached when a tag has no property row in the table: an error in the program, not in a source.
  throw std::logic_error("a tag no property writes");
}

// Packs lines end to end, a line-end byte after each, and keeps where each stops. "ab" then "c"
// take five bytes, with ends 2 and 4; the ends do not count the line-end byte.
void BodyLines::push_back(BodyLine line) {
  bytes_ += line.bytes;
  ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  bytes_ += static_cast<char>(DocFormat::kLineEnd);
  where_.push_back(line.where);
  if (!line.columns.empty() || !columns_.empty()) {
    // Columns start to be kept with the first line that has some. If that is the fourth, three
    // empty entries are made before it, so that an index means the same line in columns_ and in
    // where_.
    columns_.resize(where_.size() - 1);  // none for the lines before the first that has some
    columns_.push_back(std::move(line.columns));
  }
}

// Rebuilds the store with the new lines before line at, or after the last when at equals size(). A
// larger at inserts nothing. Lines from at on move up by the number inserted, so indexes held
// elsewhere must be moved too.
void BodyLines::Insert(std::size_t at, std::vector<BodyLine> lines) {
  BodyLines merged;
  for (std::size_t i = 0; i <= size(); ++i) {
    if (i == at) {
      for (BodyLine& line : lines)
        merged.push_back(std::move(line));
    }
    // The loop goes one past the last line so that an insertion at the end is made; there is no
    // line to copy there.
    if (i == size()) break;
    const BodyLineView view = (*this)[i];
    merged.push_back(
        BodyLine{std::string(view.bytes), view.where, {view.columns.begin(), view.columns.end()}});
  }
  *this = std::move(merged);
}

void BodyLines::Shrink(std::size_t room) {
  std::string packed;
  packed.reserve(bytes_.size() + room);
  // A copy into space already reserved at the size wanted; after the swap, the old and larger
  // buffer is freed with packed.
  packed = bytes_;
  bytes_.swap(packed);
  ends_.shrink_to_fit();
  where_.shrink_to_fit();
}

std::string BodyLines::TakeStored() {
  // The lines in their stored form, line ends included. The store is emptied afterwards, and views
  // taken from it earlier must not be used.
  std::string stored = std::move(bytes_);
  *this = {};
  return stored;
}

BodyLineView BodyLines::operator[](std::size_t i) const {
  const std::uint32_t from = i == 0 ? 0 : ends_[i - 1] + 1;
  const std::string_view bytes = std::string_view(bytes_).substr(from, ends_[i] - from);
  const std::span<const std::uint32_t> columns = i < columns_.size()
                                                     ? std::span<const std::uint32_t>(columns_[i])
                                                     : std::span<const std::uint32_t>();
  return {bytes, where_[i], columns};
}

// Targets are packed with nothing between them, since the ends alone tell them apart; so reading
// one back starts right at the end before, with no byte to skip.
void LinkUses::push_back(const LinkUse& link) {
  targets_ += link.target;
  ends_.push_back(static_cast<std::uint32_t>(targets_.size()));
  where_.push_back(link.where);
}

LinkUses::View LinkUses::operator[](std::size_t i) const {
  const std::uint32_t from = i == 0 ? 0 : ends_[i - 1];
  return {std::string_view(targets_).substr(from, ends_[i] - from), where_[i]};
}

void LinkUses::Shrink() {
  targets_.shrink_to_fit();
  ends_.shrink_to_fit();
  where_.shrink_to_fit();
}

// Settings and properties count, as the preamble may give them as defaults. @include, @set and
// @bytes have no row in the table, so the answer for them is no.
bool IsPreambleCommand(std::string_view name) {
  const std::vector<SettingForm>& forms = SettingForms();
  return std::any_of(forms.begin(), forms.end(), [name](const SettingForm& form) {
    return form.directive == name && form.scope != Scope::kText;
  });
}

bool IsTextLine(std::string_view stored) {
  if (stored.empty()) return true;
  const auto first = static_cast<std::uint8_t>(stored.front());
  if (first == DocFormat::kEndMark) return false;
  // A line that begins with the tag mark but is no longer than a tag's name is text after all.
  return !(first == DocFormat::kTagMark && stored.size() > DocFormat::kTagNameSize);
}

// Only the link marks are set here; the other fields keep the values ChapterEntry starts with.
authoring::ChapterEntry BuiltInDefaults() {
  authoring::ChapterEntry entry;
  entry.linkOpen = 0x10;   // ►
  entry.linkClose = 0x11;  // ◄
  return entry;
}

const Located* EffectiveTag(const DocumentSource& document, const ChapterSource& chapter,
                            TagKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  const std::optional<Located>& own = chapter.properties.tags[i];
  const std::optional<Located>& preamble = document.defaultProperties.tags[i];
  // The chapter's own value wins even when it is empty, and an empty one counts as no tag: this is
  // how a chapter turns off what the preamble sets. The pointer returned lasts as long as the
  // document and the chapter do.
  const std::optional<Located>& tag = own ? own : preamble;
  if (!tag || tag->text.empty()) return nullptr;
  return &*tag;
}

std::vector<const Alias*> EffectiveAliases(const DocumentSource& document,
                                           const ChapterSource& chapter) {
  // The preamble's first, then the chapter's, which add to them and do not replace them. The
  // pointers lead into the document and the chapter, and stop being good if either list changes.
  std::vector<const Alias*> aliases;
  for (const Alias& a : document.defaultProperties.aliases)
    aliases.push_back(&a);
  for (const Alias& a : chapter.properties.aliases)
    aliases.push_back(&a);
  return aliases;
}

// Takes regular files alone, as @include needs; a pipe or a device goes through ReadNamedSource.
std::optional<std::string> ReadFromDisk(const std::string& path, std::string& why) {
  return ReadSource(path, why, SourceOrigin::kIncluded);
}

std::optional<std::string> ReadNamedSource(const std::string& path, std::string& why) {
  return ReadSource(path, why, SourceOrigin::kNamed);
}

std::optional<SourceText> MapNamedSource(const std::string& path, std::string& why,
                                         int cutShortStatus) {
  struct stat info {};
  // Looked at by path before any open, so that a pipe is opened once, by the reader that will
  // drain it. Whatever cannot be mapped is read in the ordinary way, which also finds the reason
  // when it fails.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMostSourceBytes)
    return ReadNamedSource(path, why);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ReadNamedSource(path, why);  // which says why
  std::optional<SourceText> text;
  // Asked again of the open file, which may not be the one looked at above; its size now is the
  // one to map.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) <= kMostSourceBytes)
    text = SourceText::Map(fd, static_cast<std::size_t>(info.st_size),
                           "texopal: cannot read " + path +
                               ": the file was cut short while it was read; nothing was written\n",
                           cutShortStatus);
  ::close(fd);
  // When no mapping was made, the file is read into memory instead. The descriptor can be closed
  // by then, as a mapping outlasts it.
  return text ? std::move(text) : ReadNamedSource(path, why);
}

DocumentSource ParseDocument(const std::string& path, const FileReader& read, const Values& defines,
                             bool strictCharset, SourceFiles& files, Diagnostics& diagnostics) {
  // One Parser for one document, used once and dropped; what must last is in the document
  // returned, in files and in diagnostics.
  return Parser(read, defines, strictCharset, files, diagnostics).Run(path);
}

}  // namespace texopal
