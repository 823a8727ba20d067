// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target over page scripts: RunScript runs on the scripted host
// over a script chapter the input makes, again from each resume point a
// command leaves, with program execution and the opening of a print's target
// replaced by recorders; a print a script asks for is made. It must never
// crash, leave a buffer or wait for ever (TEMPO and PAUSE cost virtual time
// only). Every program it starts must be exactly the one its line names
// (found in the current directory or through PATH's absolute directories,
// by its absolute path), or the command interpreter for a '*' line, with
// exactly the whole tail's arguments. For a document not trusted, nothing
// may start or be opened for writing unless the question was on the screen,
// answered O, and showed exactly that program and those arguments, or that
// file: what the box shows is read back from the screen and matched against
// what ran, written apart from the reader's own rules. Built by
// bench/fuzz_script.sh.
//
// Input: byte 0 chooses COMSPEC (unset, /bin/sh, or an interpreter that is
// no POSIX shell), whether a mouse is present and whether the document is
// trusted, byte 1 the first resume point (topLine); the rest is the script
// chapter's body (lines end at NUL). The input's bytes, in turn, answer the
// questions (odd: O).
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "console/analexi.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/script_commands.h"
#include "document/virtual.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/scripted_host.h"
#include "platform/write_target.h"
#include "script/language.h"
#include "script/trust.h"
#include "viewer/chapter_screen.h"
#include "viewer/printing.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeader = 2;
constexpr std::size_t kMostKeys = 20000;
constexpr std::uint64_t kKeyDelayNs = 40'000'000;
constexpr std::size_t kWholeLine = 1 << 16;
constexpr std::array<const char*, 3> kInterpreters = {"", "/bin/sh", "C:\\COMMAND.COM"};

// The question box as the user reads it.
constexpr int kTextColumn = 12, kRowRoom = 56, kAnswersColumn = 31;
constexpr std::uint8_t kRed = 0x7C;
constexpr int kUnseen = 256;  // a red dot: a blank, or a character that shows as one
const std::string kRun = "Ce document veut lancer :";
const std::string kWrite =
    "Ce document veut \x82"
    "crire dans :";
const std::string kInteractive = "(interpr\x82teur de commandes interactif)";
const std::string kMoreNames = "(ce fichier a aussi d'autres noms)";
const std::string kSpooled =
    "(le chapitre imprim\x82 sur son entr\x82"
    "e)";

struct Places {
  std::string root, bin1, bin2, relative;
};

// A directory the script runs in, with programs there and in two PATH
// directories, one more that only a relative PATH element names, a spooler
// and four files for the serial lines; made once per process.
const Places& Dirs() {
  static const Places places = [] {
    Places p;
    p.root = "/tmp/pagirant-script-fuzz-" + std::to_string(getpid());
    fs::create_directories(p.root);
    p.root = fs::canonical(p.root).string();
    p.bin1 = p.root + "/bin1";
    p.bin2 = p.root + "/bin2/";
    p.relative = "rel";
    for (const std::string& d : {p.bin1, p.bin2, p.root + "/rel"})
      fs::create_directories(d);
    for (const std::string& f :
         {p.root + "/prog", p.root + "/Jeu.exe", p.root + "/C:\\COMMAND.COM", p.bin1 + "/outil",
          p.bin2 + "a", p.bin2 + "x.sh", p.root + "/rel/relatif", p.root + "/com1",
          p.root + "/com2", p.root + "/com3", p.root + "/com4"}) {
      std::ofstream(f) << "#!/bin/sh\n";
      ::chmod(f.c_str(), 0755);
    }
    // Links: a program and the spooler whose names are not their files'.
    fs::create_symlink(p.bin2 + "a", p.root + "/lien");
    fs::create_symlink(p.bin2 + "x.sh", p.bin2 + "lp");
    if (::chdir(p.root.c_str()) != 0) std::abort();
    // The spooler is found on the process's PATH.
    ::setenv("PATH", (p.bin1 + ":" + p.bin2 + ":rel").c_str(), 1);
    return p;
  }();
  return places;
}

const std::string& DocumentPath() {
  static const std::string path = Dirs().root + "/script.exe";
  return path;
}

std::string comspec;
bool trusted = false;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "script fuzzer: %s (line %u: \"%s\")\n", what.c_str(),
               Language::CurrentLineNumber(), std::string(Language::CurrentLine()).c_str());
  std::abort();
}

std::string WithoutLeading(std::string s, const char* blanks) {
  s.erase(0, std::min(s.find_first_not_of(blanks), s.size()));
  return s;
}

// Blanks separate words, quotes group and go: written apart from the
// reader's own splitting.
std::vector<std::string> Words(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : tail) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      quoted = !quoted;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The file a name stands for, by its real path; empty when it is no
// regular file (a device name is none: nothing is opened to look).
std::string RealFile(const std::string& name) {
  const std::string host = platform::dos::HostName(name);
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::error_code error;
  const fs::path real = fs::canonical(host, error);
  return error ? std::string() : real.string();
}

bool IsDeviceName(std::string upper) {
  if (!upper.empty() && upper.back() == ':') upper.pop_back();
  for (const char* d : {"PRN", "LPT", "LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4"}) {
    if (upper == d) return true;
  }
  return false;
}

std::string Upper(std::string s) {
  for (char& c : s)
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return s;
}

struct Expected {
  std::vector<std::string> programs;  // any one of them, by real path
  std::vector<std::string> arguments;
  enum class Form { kProgram, kCommand, kInteractive } form = Form::kProgram;
};

Expected ForInterpreter(const std::string& line) {
  Expected e;
  const std::string interpreter = comspec.empty() ? "/bin/sh" : comspec;
  e.programs = {RealFile(interpreter)};
  if (line.find(' ') == std::string::npos) {
    e.form = Expected::Form::kInteractive;
    return e;
  }
  const std::string full = "/C  " + line.substr(1);
  if (interpreter.ends_with("sh")) {
    e.form = Expected::Form::kCommand;
    e.arguments = {"-c", WithoutLeading(full.substr(3), " \t")};
  } else {
    e.arguments = Words(full);
  }
  return e;
}

Expected ForProgram(const std::string& line) {
  Expected e;
  const std::size_t blank = line.find(' ');
  const std::string word = line.substr(0, blank);
  if (!IsDeviceName(Upper(word)) && !RealFile(word).empty()) {
    e.programs = {RealFile(word)};
  } else {
    std::vector<std::string> dirs = {Dirs().bin1 + "/", Dirs().bin2};
    if (trusted) dirs.push_back(Dirs().relative + "/");
    for (const std::string& dir : dirs) {
      if (!RealFile(dir + word).empty()) e.programs.push_back(RealFile(dir + word));
    }
  }
  if (blank != std::string::npos) e.arguments = Words(" " + line.substr(blank + 1));
  return e;
}

// ---- The question as the screen shows it -----------------------------------

struct Shown {
  std::string question;
  std::vector<int> text;  // the rows' characters end to end; kUnseen for a red dot
  struct Mark {
    std::size_t at, hidden;
  };
  std::vector<Mark> marks;
};

std::string Cells(const platform::ScriptedHost& h, int row, int column, int count) {
  std::string s;
  for (int c = column; c < column + count; ++c)
    s.push_back(static_cast<char>(h.Character(row, c)));
  return s;
}

// The cells of the box's text rows end to end, each row without the blanks
// that pad it (a blank that ends a row is shown red, so none is lost).
struct ShownCell {
  char c;
  bool red;
};

Shown Read(const std::vector<ShownCell>& cells, const std::string& question) {
  Shown shown;
  shown.question = question;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k].red && cells[k].c == '\xAE') {  // a mark: «N caractères cachés»
      std::size_t end = k;
      while (end < cells.size() && cells[end].red && cells[end].c != '\xAF')
        ++end;
      if (end == cells.size()) Fail("a mark that does not end");
      std::string digits;
      for (std::size_t d = k + 1; d < end && cells[d].c >= '0' && cells[d].c <= '9'; ++d)
        digits.push_back(cells[d].c);
      if (digits.empty()) Fail("a mark that says no count");
      shown.marks.push_back({shown.text.size(), std::stoul(digits)});
      k = end;
      continue;
    }
    // Red: a control character as itself, or a dot for a blank.
    const auto code = static_cast<unsigned char>(cells[k].c);
    const bool control = code < 0x20 || code == 0x7F;
    shown.text.push_back(cells[k].red && !control ? kUnseen : code);
  }
  return shown;
}

std::optional<Shown> QuestionOnScreen(const platform::ScriptedHost& h) {
  for (int row = 1; row <= 22; ++row) {
    const std::string head = Cells(h, row, kTextColumn, kRowRoom);
    const bool run = head.starts_with(kRun), write = head.starts_with(kWrite);
    if (!run && !write) continue;
    std::vector<ShownCell> cells;
    for (int r = row + 1; r <= 24; ++r) {
      if (Cells(h, r, kAnswersColumn, 17) == "[O]ui       [N]on")
        return Read(cells, run ? kRun : kWrite);
      std::vector<ShownCell> rowCells;
      for (int c = kTextColumn; c < kTextColumn + kRowRoom; ++c)
        rowCells.push_back({static_cast<char>(h.Character(r, c)), h.Attribute(r, c) == kRed});
      while (!rowCells.empty() && rowCells.back().c == ' ' && !rowCells.back().red)
        rowCells.pop_back();
      cells.insert(cells.end(), rowCells.begin(), rowCells.end());
    }
    return std::nullopt;  // no question: a script can write its words anywhere
  }
  return std::nullopt;
}

// An argument as the question must write it.
std::string Quoted(const std::string& a) {
  const bool blank = a.empty() || a.find_first_of(std::string(" \0\xFF", 3)) != std::string::npos;
  return blank ? "\"" + a + "\"" : a;
}

bool SameCharacter(int shown, char real) {
  if (shown == kUnseen) return real == ' ' || real == '\xFF' || real == '\0';
  return shown == static_cast<unsigned char>(real);
}

// The text shown is the whole text, but where a mark stands for exactly as
// many characters as it says.
bool ShowsExactly(const Shown& shown, const std::string& question, const std::string& whole) {
  if (shown.question != question) return false;
  std::size_t at = 0, from = 0;
  for (std::size_t m = 0; m <= shown.marks.size(); ++m) {
    const std::size_t to = m < shown.marks.size() ? shown.marks[m].at : shown.text.size();
    for (std::size_t k = from; k < to; ++k, ++at) {
      if (at >= whole.size() || !SameCharacter(shown.text[k], whole[at])) return false;
    }
    if (m < shown.marks.size()) at += shown.marks[m].hidden;
    from = to;
  }
  return at == whole.size();
}

// The last question answered, and whether with O. What a script draws may
// look like the question, but the real one comes last before what it lets
// happen, which uses it up.
struct Answered {
  Shown shown;
  bool yes;
};
std::optional<Answered> lastAnswer;

Shown TakeApproval(const std::string& what) {
  if (!lastAnswer || !lastAnswer->yes) Fail(what + " without the user's O");
  Shown shown = lastAnswer->shown;
  lastAnswer.reset();
  return shown;
}

// ---- The recorders ---------------------------------------------------------

// A program by the name that found it and, when that is a link, the file
// that runs, as the question must write them.
std::string ProgramShown(const std::string& name, const std::string& file) {
  return Quoted(name) + (name == file ? "" : " \x1A " + Quoted(file));
}

platform::dos::Result<std::uint16_t> Record(const Loader::Launch& launch) {
  const std::string& program = launch.program;
  const std::vector<std::string>& arguments = launch.arguments;
  const std::string stored(Language::CurrentLine());
  const std::string upper = Upper(WithoutLeading(stored, " "));
  if (ScriptCommands::CommandOf(upper) != nullptr) Fail("a command line started a program");
  std::string line(stored);
  ANALLEXI::ExpandRuns(line, kWholeLine);
  line = WithoutLeading(line, " ");
  if (line.find('\0') != std::string::npos) Fail("a line with NUL started a program");
  const Expected e = line.starts_with('*') ? ForInterpreter(line) : ForProgram(line);
  if (launch.name.empty() || launch.name[0] != '/')
    Fail("started " + launch.name + ", no absolute path");
  if (program != RealFile(launch.name)) Fail("started " + program + " for " + launch.name);
  bool known = false;
  for (const std::string& p : e.programs)
    known |= !p.empty() && p == program;
  if (!known) Fail("started " + program);
  if (arguments != e.arguments) Fail("wrong arguments for " + program);
  if (!trusted) {
    const Shown shown = TakeApproval("started " + program);
    std::string whole = ProgramShown(launch.name, program);
    if (e.form == Expected::Form::kInteractive) {
      whole += kInteractive;
    } else if (e.form == Expected::Form::kCommand) {
      whole += " -c" + arguments[1];
    } else {
      for (std::size_t k = 0; k < arguments.size(); ++k)
        whole += (k == 0 ? "" : " ") + Quoted(arguments[k]);
    }
    if (!ShowsExactly(shown, kRun, whole)) Fail("the question did not show " + program);
  }
  // Programs that ran, and loads that failed, in turn.
  static unsigned turn = 0;
  switch (turn++ % 3) {
    case 0:
      return {0x0001, platform::dos::Error::kNone};
    case 1:
      return {0, platform::dos::Error::kFileNotFound};
    default:
      return {0, platform::dos::Error::kAccessDenied};
  }
}

// Set while the print a script asked for runs, with what it named.
bool scriptPrint = false;

platform::dos::Result<platform::dos::Handle> Open(const platform::dos::WriteTarget& target,
                                                  bool& created) {
  using Kind = platform::dos::WriteTarget::Kind;
  created = false;
  if (target.kind == Kind::kNone) return {0, platform::dos::Error::kPathNotFound};
  if (target.path.empty() || target.path[0] != '/') Fail("a target that is no absolute path");
  if (target.kind != Kind::kSpooler) {
    std::error_code error;
    if (fs::canonical(target.directory, error).string() != target.directory || error)
      Fail("a target's directory that is no real path: " + target.directory);
  }
  if (scriptPrint && !trusted) {
    const Shown shown = TakeApproval("opened " + target.path);
    const bool spooler = target.kind == Kind::kSpooler;
    const std::string whole = spooler ? ProgramShown(target.startedAs, target.path) + kSpooled
                                      : Quoted(target.path) + (target.moreNames ? kMoreNames : "");
    if (!ShowsExactly(shown, spooler ? kRun : kWrite, whole))
      Fail("the question did not show " + target.path);
  }
  return platform::dos::Open("/dev/null", platform::dos::OpenMode::kWrite);
}

// ---- The run ----------------------------------------------------------------

void WriteDocument(const std::uint8_t* data, std::size_t size) {
  authoring::ChapterEntry script;
  script.name = "Script";
  script.kind = DocFormat::kScriptChapter;
  authoring::Chapter body(script);
  body.Raw(std::string(reinterpret_cast<const char*>(data) + kHeader, size - kHeader), false);
  authoring::ChapterEntry page;
  page.name = "Cible";
  authoring::Chapter target(page);
  target.Text("Cible").End();
  page.name = "Sommaire";
  authoring::Chapter home(page);
  home.Text("Sommaire").End();
  const auto file = authoring::AppendDocument(authoring::MzImage(64), {body, target, home});
  std::ofstream out(DocumentPath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

bool OpenScript(std::uint32_t topLine) {
  std::uint32_t ref = 0;
  if (!Document::FindChapter("Script", false, ref)) return false;
  MemvVars::lineStore.topLine = topLine;
  ChapterScreen::OpenChapter(ref);
  return true;
}

// The script from the first resume point, then again from each one a
// command leaves, as the viewer comes back to the page (after making the
// print a script asked for); every resume point is further on, so this ends.
int RunScripts(std::uint32_t firstTopLine) {
  Document::OpenDocument(DocumentPath());
  MemvVars::view.statusBar = true;
  if (!OpenScript(firstTopLine)) return 1;
  std::uint32_t resume = firstTopLine;
  for (;;) {
    const std::int32_t result = Language::RunScript();
    if (result == Language::kScriptEnded || result == Language::kScriptQuit) break;
    if (result == Language::kScriptPrint) {
      scriptPrint = !MemvVars::printerDestination.empty();
      MEMV::PrintChapter();
      scriptPrint = false;
    }
    const std::uint32_t next = MemvVars::lineStore.topLine;
    if (next <= resume && resume > 1) Fail("a resume point that goes back");
    resume = next;
    if (!OpenScript(resume)) return 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  Dirs();
  WriteDocument(data, size);
  comspec = kInterpreters[data[0] % kInterpreters.size()];
  trusted = (data[0] & 0x20) != 0;
  lastAnswer.reset();
  Loader::SetProgramRunner(Record);
  platform::dos::SetTargetOpener(Open);
  {
    platform::ScriptedHost::Options options;
    options.programPath = DocumentPath();
    options.mouse = (data[0] & 0x10) != 0;
    options.environment = {"PATH=" + Dirs().bin1 + ";;" + Dirs().bin2 + ":" + Dirs().relative +
                           "::/nonexistent" + std::string(90, 'd')};
    if (!comspec.empty()) options.environment.push_back("COMSPEC=" + comspec);
    options.serialPorts = {Dirs().root + "/com1", Dirs().root + "/com2", Dirs().root + "/com3",
                           Dirs().root + "/com4"};
    platform::ScriptedHost host(options);
    const std::uint32_t topLine = data[1] % 8;
    host.Start([topLine] {
      SOURIS::Init();
      Ticker::Init();
      Qvideo::Init();
      MemvVars::Init();
      Trust::SetTrusted(trusted);
      if (platform::pc().mouse.installed) SOURIS::ResetMouse();
      return RunScripts(topLine);
    });
    for (std::size_t k = 0; k < kMostKeys && !host.Ended(); ++k) {
      if (const std::optional<Shown> shown = QuestionOnScreen(host)) {
        const bool yes = (data[k % size] & 1) != 0;
        lastAnswer = Answered{*shown, yes};
        host.Char(yes ? 'o' : 'n');
      } else {
        host.Char('\r', k % 2 == 0 ? 0 : kKeyDelayNs);
      }
      host.Run();
    }
    if (!host.Ended()) Fail("the script did not end");
  }
  Trust::SetTrusted(true);
  Virtual::FreeLines();
  Virtual::ResetLineStore();
  platform::dos::CloseAll();
  return 0;
}
