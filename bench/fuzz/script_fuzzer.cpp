// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target over page scripts: RunScript runs on the scripted host
// over a script chapter the input makes, again from each resume point a
// command leaves, with program execution replaced by a recorder. It must
// never crash, leave a buffer or wait for ever (TEMPO and PAUSE cost virtual
// time only), and every program it starts must be exactly the word its line
// names (found in the current directory or through PATH), or the command
// interpreter for a '*' line, with exactly the arguments of its tail. Built
// by bench/fuzz_script.sh.
//
// Input: byte 0 chooses COMSPEC (unset, /bin/sh, or an interpreter that is
// no POSIX shell) and whether a mouse is present, byte 1 the first resume
// point (topLine); the rest is the script chapter's body (lines end at NUL).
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
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/scripted_host.h"
#include "script/language.h"
#include "viewer/chapter_screen.h"

namespace {

constexpr std::size_t kHeader = 2;
constexpr std::size_t kMostKeys = 20000;
constexpr std::size_t kTailRoom = 65;
constexpr std::uint64_t kKeyDelayNs = 40'000'000;
constexpr std::array<const char*, 13> kKeywords = {
    "PAUSE", "CLS",     "ECRIT",  "CADRE",  "TEMPO",   "SCROLL", "SOURIS",
    "BREAK", "IMPRIME", "BOUTON", "CHARGE", "DESTPRN", "ECRAN"};
constexpr std::array<const char*, 3> kInterpreters = {"", "/bin/sh", "C:\\COMMAND.COM"};

struct Places {
  std::string root, bin1, bin2;
};

// A directory the script runs in, with programs there and in two PATH
// directories; made once per process.
const Places& Dirs() {
  static const Places places = [] {
    Places p;
    p.root = "/tmp/pagirant-script-fuzz-" + std::to_string(getpid());
    p.bin1 = p.root + "/bin1";
    p.bin2 = p.root + "/bin2/";
    std::filesystem::create_directories(p.bin1);
    std::filesystem::create_directories(p.bin2);
    for (const std::string& f : {p.root + "/prog", p.root + "/Jeu.exe", p.bin1 + "/outil",
                                 p.bin2 + "a", p.bin2 + "x.sh"}) {
      std::ofstream(f) << "#!/bin/sh\n";
    }
    if (::chdir(p.root.c_str()) != 0) std::abort();
    return p;
  }();
  return places;
}

const std::string& DocumentPath() {
  static const std::string path = Dirs().root + "/script.exe";
  return path;
}

std::string comspec;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "script fuzzer: %s (line %u: \"%s\")\n", what.c_str(),
               Language::CurrentLineNumber(), Language::CurrentLine().c_str());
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

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(platform::dos::HostName(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct Expected {
  std::vector<std::string> programs;  // any one of them
  std::vector<std::string> arguments;
};

Expected ForInterpreter(const std::string& line) {
  Expected e;
  e.programs = {comspec.empty() ? "/bin/sh" : comspec};
  if (line.find(' ') == std::string::npos) return e;
  const std::string tail = (" " + line.substr(1)).substr(0, kTailRoom);
  const std::string full = ("/C " + tail).substr(0, kTailRoom);
  if (e.programs[0].ends_with("sh")) {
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
  if (Exists(word)) {
    e.programs = {word};
  } else {
    for (const std::string& dir : {Dirs().bin1 + "/", Dirs().bin2}) {
      if (Exists(dir + word)) e.programs.push_back(dir + word);
    }
  }
  if (blank != std::string::npos)
    e.arguments = Words((" " + line.substr(blank + 1)).substr(0, kTailRoom));
  return e;
}

platform::dos::Result<std::uint16_t> Record(std::string_view program,
                                            const std::vector<std::string>& arguments) {
  const std::string stored = Language::CurrentLine().str();
  std::string upper = WithoutLeading(stored, " ");
  for (char& c : upper)
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  for (const char* keyword : kKeywords) {
    if (upper.starts_with(keyword)) Fail("a command line started a program");
  }
  Language::LineBuffer expanded = Language::CurrentLine();
  ANALLEXI::ExpandRuns(expanded);
  const std::string line = WithoutLeading(expanded.str(), " ");
  const Expected e = line.starts_with('*') ? ForInterpreter(line) : ForProgram(line);
  bool known = false;
  for (const std::string& p : e.programs)
    known |= p == program;
  if (!known) Fail("started " + std::string(program));
  if (arguments != e.arguments) Fail("wrong arguments for " + std::string(program));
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

void WriteDocument(const std::uint8_t* data, std::size_t size) {
  authoring::ChapterEntry script;
  script.name = "Script";
  script.kind = 'E';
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
// command leaves, as the viewer comes back to the page; every resume point
// is further on, so this ends.
int RunScripts(std::uint32_t firstTopLine) {
  Document::OpenDocument(DocumentPath());
  MemvVars::view.statusBar = true;
  if (!OpenScript(firstTopLine)) return 1;
  std::uint32_t resume = firstTopLine;
  while (Language::RunScript() != Language::kScriptEnded) {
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
  Loader::SetProgramRunner(Record);
  {
    platform::ScriptedHost::Options options;
    options.programPath = DocumentPath();
    options.mouse = (data[0] & 0x10) != 0;
    options.environment = {"PATH=" + Dirs().bin1 + ";;" + Dirs().bin2 + "::/nonexistent" +
                           std::string(90, 'd')};
    if (!comspec.empty()) options.environment.push_back("COMSPEC=" + comspec);
    platform::ScriptedHost host(options);
    const std::uint32_t topLine = data[1] % 8;
    host.Start([topLine] {
      SOURIS::Init();
      Ticker::Init();
      Qvideo::Init();
      MemvVars::Init();
      if (platform::pc().mouse.installed) SOURIS::ResetMouse();
      return RunScripts(topLine);
    });
    for (std::size_t k = 0; k < kMostKeys && !host.Ended(); ++k) {
      host.Char('\r', k % 2 == 0 ? 0 : kKeyDelayNs);
      host.Run();
    }
    if (!host.Ended()) Fail("the script did not end");
  }
  Virtual::FreeLines();
  Virtual::ResetLineStore();
  platform::dos::CloseAll();
  return 0;
}
