// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal as a user runs it: the demo it built at build time started in a
// terminal (its first screen, a link followed and left), the demo's source
// checked clean, the guide's example built from the guide's own text and its
// script page run to its end, the tool's exit statuses, messages and files,
// texopal read --watch showing each change at the chapter on the screen, and
// a book made from a folder of Markdown: read, its links followed from file
// to file, a word found; its notation building the same book.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vterm_session.h"

namespace e2e {
namespace {

constexpr char kCounterIntro[] = "     1/    10";
constexpr char kCounterHome[] = "     1/    15";

// text and blanks up to width characters (UTF-8, so counted by their
// first bytes).
std::string Padded(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (char c : text)
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return text + std::string(width - characters, ' ');
}

// Row 1 of a demo page: the title from column 2, the counter from column 64.
std::string TitleRow(const std::string& title, const std::string& counter) {
  return Padded(Padded(" " + title, 63) + counter, 80);
}

// A row inside the full-screen frame of the demo's pages.
std::string Inside(const std::string& text) {
  return "│" + Padded(text, 78) + "│";
}

bool Ready(VtermSession& s, const std::string& title, const std::string& counter) {
  return s.WaitUntil([&] { return s.Row(1) == TitleRow(title, counter); });
}

TEST(TexopalE2eTest, TheDemoShowsItsIntroductionAndFollowsALink) {
  VtermSession s({DEMO_PATH});
  ASSERT_TRUE(Ready(s, "Bienvenue", kCounterIntro)) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("  Bienvenue dans PAGIRANT"));
  EXPECT_EQ(s.Row(5),
            Inside("  Ce document est un guide du lecteur de documents hypertexte PAGIRANT."));
  // Filled to 76 columns, a margin of two on either side.
  EXPECT_EQ(s.Row(11),
            Inside("  Pour commencer, ouvrez le  Sommaire , ou lisez l' aide  (la touche F1"));
  EXPECT_EQ(s.Row(12), Inside("  l'ouvre de n'importe quelle page)."));

  s.Send(Key(KeyName::kEnter));  // the first link is the one chosen
  ASSERT_TRUE(Ready(s, "Guide de PAGIRANT", kCounterHome)) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("  Sommaire"));
  EXPECT_EQ(s.Row(5), Inside("     Premiers pas                 lire un chapitre"));
  EXPECT_EQ(s.Row(12),
            Inside("     Tarifs                       un nom qui renvoie à un autre chapitre"));

  s.Send(Key(KeyName::kEsc));
  ASSERT_TRUE(Ready(s, "Bienvenue", kCounterIntro)) << s.ScreenDump();

  s.Send(Key(KeyName::kF1));
  ASSERT_TRUE(Ready(s, "Aide", "     1/    27 ₧")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("  Les touches du lecteur"));

  // The pages follow one another in the order of the source (@sequence).
  s.Send(Key(KeyName::kUp, kShift));
  ASSERT_TRUE(Ready(s, "Tarifs", "     1/     6")) << s.ScreenDump();
}

// --- the tool ---------------------------------------------------------------

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Scratch(const std::string& name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + "/" + test->name() + "." + name;
}

// environment: NAME=value for this run.
ToolRun Texopal(const std::string& arguments, const std::string& environment = {}) {
  const std::string out = Scratch("stdout"), err = Scratch("stderr");
  const std::string command = (environment.empty() ? "" : "env " + environment + " ") +
                              std::string(TEXOPAL_PATH) + " " + arguments + " >" + out + " 2>" +
                              err;
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

std::string WriteSource(const std::string& name, const std::string& text) {
  const std::string path = Scratch(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// --- the guide's example ------------------------------------------------------

// The source the guide shows under "## An example": its indented block.
std::string GuideExample() {
  std::istringstream guide(ReadText(GUIDE_PATH));
  std::string line, source;
  bool inside = false;
  while (std::getline(guide, line)) {
    if (line.starts_with("#")) {
      inside = line == "## An example";
      continue;
    }
    if (!inside) continue;
    if (line.starts_with("    ")) {
      source += line.substr(4) + "\n";
    } else if (!line.empty() && !source.empty()) {
      break;
    } else if (!source.empty()) {
      source += "\n";
    }
  }
  return source;
}

// The name of the example's script chapter, and the text of the link that
// leads to it.
std::pair<std::string, std::string> ScriptAndItsLink(const std::string& source) {
  const std::regex script(R"(:: ([^\n]+)\n@kind script\n)");
  std::smatch found;
  if (!std::regex_search(source, found, script)) return {};
  const std::string name = found[1];
  const std::regex link(R"(\[\[(?:([^\]]*?)\s*->\s*)?)" + name + R"(\s*\]\])");
  if (!std::regex_search(source, found, link)) return {name, ""};
  return {name, found[1].matched ? found[1].str() : name};
}

// The ECRIT lines of the script chapter: row, column and text.
std::vector<std::tuple<int, int, std::string>> Writes(const std::string& source,
                                                      const std::string& script) {
  std::vector<std::tuple<int, int, std::string>> writes;
  const std::string chapter = source.substr(source.find(":: " + script + "\n"));
  const std::regex write(R"(\nECRIT (\d+) (\d+) \d+ ([^\n]*))");
  for (auto it = std::sregex_iterator(chapter.begin(), chapter.end(), write);
       it != std::sregex_iterator(); ++it)
    writes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3]);
  return writes;
}

// Where text first shows on the screen, 1-based.
std::optional<std::pair<int, int>> Find(const VtermSession& s, const std::string& text) {
  for (int r = 1; r <= 25; ++r) {
    const std::string row = s.Row(r);
    const std::size_t at = row.find(text);
    if (at == std::string::npos) continue;
    int column = 1;
    for (std::size_t i = 0; i < at; ++i)
      column += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
    return std::pair(r, column);
  }
  return std::nullopt;
}

// The example of the guide, as its reader would use it: it builds clean,
// and its script page, opened from its link, draws every line it writes,
// waits, and gives the page back, with no error box on the way.
TEST(TexopalGuideTest, TheExampleBuildsAndItsScriptPageRunsToItsEnd) {
  const std::string source = GuideExample();
  ASSERT_NE(source.find(":: Sommaire"), std::string::npos) << source;
  const std::string path = WriteSource("example.txo", source);
  const std::string book = Scratch("example");
  const ToolRun built = Texopal("build " + path + " -o " + book + " --reader " + READER_IMAGE);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "");

  const auto found = ScriptAndItsLink(source);
  const std::string script = found.first, linkText = found.second;
  ASSERT_FALSE(script.empty()) << "the example has no script chapter";
  ASSERT_FALSE(linkText.empty()) << "no link of the example leads to " << script;
  VtermSession s({book});
  std::optional<std::pair<int, int>> link;
  ASSERT_TRUE(s.WaitUntil([&] { return (link = Find(s, linkText)).has_value(); }))
      << s.ScreenDump();
  s.Send(Click(link->second, link->first));
  const auto writes = Writes(source, script);
  ASSERT_FALSE(writes.empty());
  const auto& [lastRow, lastColumn, lastText] = writes.back();
  ASSERT_TRUE(s.WaitForRow(lastRow, lastText)) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  for (const auto& [row, column, text] : writes)
    EXPECT_EQ(Find(s, text), std::pair(row, column)) << text << "\n" << s.ScreenDump();

  s.Send(Key(KeyName::kEnter));  // the script's PAUSE: the page comes back
  ASSERT_TRUE(s.WaitUntil([&] { return Find(s, linkText).has_value(); })) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  EXPECT_EQ(Find(s, linkText), link) << s.ScreenDump();
  EXPECT_EQ(s.Output().find("Erreur"), std::string::npos) << s.ScreenDump();
  EXPECT_EQ(s.Output().find("non-trouv"), std::string::npos) << s.ScreenDump();
}

TEST(TexopalToolTest, TheDemoSourceIsClean) {
  const ToolRun run = Texopal(std::string("check ") + DEMO_SOURCE);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
}

TEST(TexopalToolTest, ExitStatusesAndMessages) {
  const std::string bad = WriteSource("bad.txo", ":: Sommaire\nvoir [[Nulle]]\n");
  const std::string good = WriteSource("good.txo", ":: Sommaire\nbonjour\n:: Aide/Help\naide\n");
  const std::string noHelp = WriteSource("nohelp.txo", ":: Sommaire\nbonjour\n");
  struct Case {
    std::string arguments;
    int status;
    std::string err;  // the start of standard error
  };
  const std::vector<Case> cases = {
      {"--version", 0, ""},
      {"", 2, "texopal: give a command: build, check, read, dump, html or convert\n"},
      {"read " + good + " -o x", 2, "texopal: read writes nothing: -o has no use\n"},
      {"check --watch " + good, 2, "texopal: --watch goes with read\n"},
      {"read " + good + " Nulle --reader " + READER_IMAGE, 1,
       "texopal: no chapter of " + good + " is named \"Nulle\"\n"},
      {"read --watch /dev/null", 2,
       "texopal: error: --watch follows a source file or a directory of Markdown, and /dev/null "
       "is neither\n"},
      {"convert " + good, 2,
       "texopal: convert writes Markdown in the notation: give a .md file or a directory of "
       "them\n"},
      {"check --split-level 7 " + good, 2, "texopal: --split-level needs the deepest heading"},
      {"read " + bad, 1, bad + ":2:6: error: this link leads to \"Nulle\""},
      {"frobnicate x", 2, "texopal: unknown command frobnicate"},
      {"check", 2, "texopal: check needs a file\n"},
      {"check " + good + " --bogus", 2, "texopal: unknown option --bogus"},
      {"check /nonexistent/x.txo", 2, "texopal: error: cannot read /nonexistent/x.txo"},
      {"check " + bad, 1,
       bad + ":2:6: error: this link leads to \"Nulle\", which names no chapter\n"
             "    2 | voir [[Nulle]]\n"
             "      |      ^~~~~~~~~\n"},
      {"check " + good, 0, ""},
      {"check " + noHelp, 0, noHelp + ": warning: no chapter is named \"Aide/Help\""},
      {"check -Werror " + noHelp, 1, noHelp + ": warning: no chapter is named \"Aide/Help\""},
      {"dump " + good, 1, good + ": error:"},
      {"build " + good + " -o " + Scratch("book") + " --reader /nonexistent/reader", 2,
       "/nonexistent/reader: error: cannot read the reader"},
      {"build --bare " + good + " --reader " + READER_IMAGE, 2,
       "texopal: --bare writes no reader: --reader has no use\n"},
      {"dump --bare " + good, 2, "texopal: --bare goes with build\n"},
      {"build --bare " + good + " -o /nonexistent/x.txp", 2,
       "/nonexistent/x.txp: error: cannot write the book: there is no directory /nonexistent\n"},
      {"build " + good + " -o " + good, 2,
       good + ": error: -o names the source itself; the book needs a name of its own\n"},
      {"build --bare " + good + " -o " + testing::TempDir(), 2,
       testing::TempDir() + ": error: -o names a directory; give the book's file name, such as "
                            "-o "},
  };
  for (const Case& c : cases) {
    const ToolRun run = Texopal(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.arguments;
  }
  EXPECT_NE(Texopal("--help").out.find("Usage: texopal build SOURCE"), std::string::npos);
}

TEST(TexopalToolTest, BuildsAnExecutableCopyAndDumpsItsSource) {
  const std::string source = WriteSource("doc.txo",
                                         ":: Sommaire\n@title Accueil\nvoir [[l'aide->Aide/Help]]\n"
                                         ":: Aide/Help\n@{white}Aide\n");
  const std::string book = Scratch("doc");
  const ToolRun built = Texopal("build " + source + " -o " + book + " --reader " + READER_IMAGE);
  ASSERT_EQ(built.status, 0) << built.err;
  struct stat info {};
  ASSERT_EQ(::stat(book.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  const std::string image = ReadText(READER_IMAGE), copy = ReadText(book);
  ASSERT_GT(copy.size(), image.size());
  EXPECT_EQ(copy.substr(0, image.size()), image);

  const std::string dumped = Scratch("dumped.txo");
  ASSERT_EQ(Texopal("dump " + book + " -o " + dumped).status, 0);
  EXPECT_NE(ReadText(dumped).find("[[l'aide->Aide/Help]]"), std::string::npos);
  const std::string again = Scratch("again");
  ASSERT_EQ(Texopal("build " + dumped + " -o " + again + " --reader " + READER_IMAGE).status, 0);
  EXPECT_EQ(ReadText(again), copy);
}

TEST(TexopalToolTest, TheDemoDumpsAndBuildsBackByteForByte) {
  const std::string dumped = Scratch("demo.txo");
  ASSERT_EQ(Texopal(std::string("dump ") + DEMO_PATH + " -o " + dumped).status, 0);
  const std::string again = Scratch("demo");
  const ToolRun built = Texopal("build " + dumped + " -o " + again + " --reader " + READER_IMAGE);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(ReadText(again), ReadText(DEMO_PATH));
}

// The same document bare: the header first, a data file, and a dump of it
// builds back byte for byte; a copy of the same source dumps to the same
// source (but for the first line, which names the file).
TEST(TexopalToolTest, BuildsABareDocumentAndDumpsItsSource) {
  const std::string source = WriteSource("bare.txo",
                                         ":: Sommaire\n@title Accueil\nvoir [[l'aide->Aide/Help]]\n"
                                         ":: Aide/Help\n@{white}Aide\n");
  const std::string book = Scratch("bare.txp");
  const ToolRun built = Texopal("build --bare " + source + " -o " + book);
  ASSERT_EQ(built.status, 0) << built.err;
  struct stat info {};
  ASSERT_EQ(::stat(book.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  const std::string bare = ReadText(book);
  EXPECT_EQ(bare.substr(0, 36), std::string("TEXOPAL V2.46 - Hypertexte PAGIRANT\0", 36));
  EXPECT_LT(bare.size(), 1000u);

  const std::string dumped = Scratch("bare-dumped.txo");
  ASSERT_EQ(Texopal("dump " + book + " -o " + dumped).status, 0);
  const std::string again = Scratch("again.txp");
  ASSERT_EQ(Texopal("build --bare " + dumped + " -o " + again).status, 0);
  EXPECT_EQ(ReadText(again), bare);

  const std::string copy = Scratch("copy");
  ASSERT_EQ(Texopal("build " + source + " -o " + copy + " --reader " + READER_IMAGE).status, 0);
  const std::string copyDumped = Scratch("copy-dumped.txo");
  ASSERT_EQ(Texopal("dump " + copy + " -o " + copyDumped).status, 0);
  auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
  EXPECT_EQ(body(ReadText(copyDumped)), body(ReadText(dumped)));
}

TEST(TexopalToolTest, ABareDocumentIsNamedAfterItsSourceWithTxp) {
  const std::string dir = Scratch("named");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/livre.txo") << ":: Sommaire\nbonjour\n:: Aide/Help\naide\n";
  const std::string command = "cd " + dir + " && " + TEXOPAL_PATH + " build --bare livre.txo";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/livre.txp"));

  // A source without an extension would be its own book's name.
  std::ofstream(dir + "/livre") << ":: Sommaire\nbonjour\n:: Aide/Help\naide\n";
  const std::string err = Scratch("stderr");
  const std::string again = "cd " + dir + " && " + TEXOPAL_PATH + " build livre 2>" + err;
  const int status = std::system(again.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  EXPECT_EQ(ReadText(err),
            "livre: error: the book would take the source's own name, which has no extension to "
            "drop; give the book's name with -o\n");
  EXPECT_EQ(ReadText(dir + "/livre"), ":: Sommaire\nbonjour\n:: Aide/Help\naide\n");
}

// --- texopal read ------------------------------------------------------------

// A directory of the test's own, for TMPDIR: what texopal leaves there shows.
std::string EmptyDir(const std::string& name) {
  const std::string dir = Scratch(name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

bool Empty(const std::string& dir) {
  return std::filesystem::is_empty(dir);
}

// The guide of the preview: a home page linking a second one, whose text the
// test changes.
std::string PreviewSource(const std::string& second) {
  return "@fill yes\n@sequence source\n@show-title 1 2 black on light-grey\n"
         ":: Sommaire\n@title Accueil\nBonjour : voir [[la suite->Suite]].\n"
         ":: Suite\n@title La suite\n" +
         second +
         "\n"
         ":: Aide/Help\n@title Aide\nL'aide.\n";
}

void Quit(VtermSession& s) {
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForText("Voulez-vous quitter")) << s.ScreenDump();
  s.Send(Text("o"));
}

// Write, see: the source is built and shown at the chapter asked for, and
// each change to it is built again and shown at the chapter on the screen,
// which the user reached by a link; a change with errors says them and the
// reader comes back once the source builds. Quitting the reader ends it all
// and leaves nothing in TMPDIR.
TEST(TexopalReadTest, WatchShowsEachChangeAtTheChapterOnTheScreen) {
  const std::string temporary = EmptyDir("tmp");
  const std::string source = WriteSource("guide.txo", PreviewSource("Version une."));
  SessionOptions options;
  options.environment = {"TMPDIR=" + temporary};
  VtermSession s({TEXOPAL_PATH, "read", "--watch", source, "Sommaire", "--reader", READER_IMAGE},
                 options);
  ASSERT_TRUE(s.WaitForRow(1, " Accueil")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("Bonjour : voir  la suite ."));
  EXPECT_FALSE(Empty(temporary));

  s.Send(Key(KeyName::kEnter));  // the page's one link
  ASSERT_TRUE(s.WaitForRow(1, " La suite")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("Version une."));

  std::ofstream(source, std::ios::binary) << PreviewSource(
      "Version deux, avec une phrase assez "
      "longue pour que le remplissage la "
      "coupe au bord de la fenêtre.");
  ASSERT_TRUE(s.WaitForRow(3, "Version deux")) << s.ScreenDump();
  ASSERT_TRUE(s.WaitForRow(1, " La suite ")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("Version deux, avec une phrase assez longue pour que le remplissage "
                             "la coupe au"));
  EXPECT_EQ(s.Row(4), Inside("bord de la fenêtre."));

  std::ofstream(source, std::ios::binary) << PreviewSource("Voir [[Nulle part]].");
  // Looked for in what was written, as a long path wraps it across rows.
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.Output().find("waiting for a change") != std::string::npos;
  })) << s.ScreenDump();
  EXPECT_NE(s.Output().find("error: this link leads to \"Nulle part\""), std::string::npos);
  EXPECT_FALSE(s.AltScreen());

  std::ofstream(source, std::ios::binary) << PreviewSource("Version trois.");
  ASSERT_TRUE(s.WaitForRow(3, "Version trois.")) << s.ScreenDump();
  ASSERT_TRUE(s.WaitForRow(1, " La suite ")) << s.ScreenDump();

  Quit(s);
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(Empty(temporary));
}

// Without --watch the reader shows the source once, at the chapter; a
// signal that ends texopal ends the reader too and leaves nothing behind.
TEST(TexopalReadTest, ReadsOnceAndASignalLeavesNothing) {
  const std::string temporary = EmptyDir("tmp");
  const std::string source = WriteSource("guide.txo", PreviewSource("Une fois."));
  SessionOptions options;
  options.environment = {"TMPDIR=" + temporary};
  {
    VtermSession s({TEXOPAL_PATH, "read", source, "Suite", "--reader", READER_IMAGE}, options);
    ASSERT_TRUE(s.WaitForRow(3, "Une fois.")) << s.ScreenDump();
    Quit(s);
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_TRUE(Empty(temporary));
  }
  for (const int signal : {SIGTERM, SIGHUP}) {
    VtermSession s({TEXOPAL_PATH, "read", "--watch", source, "--reader", READER_IMAGE}, options);
    ASSERT_TRUE(s.WaitForRow(1, " Accueil")) << s.ScreenDump();
    ::kill(s.Pid(), signal);
    EXPECT_EQ(s.WaitExit(), 128 + signal);
    EXPECT_TRUE(Empty(temporary)) << signal;
    EXPECT_FALSE(s.AltScreen()) << "the reader gave the terminal back";
  }
}

// The socket the reader tells its pages through is texopal's alone: a
// program a page script starts neither sees its variable nor holds it.
TEST(TexopalReadTest, ProgramsAPageStartsSeeNoReport) {
  const std::string dir = EmptyDir("probe");
  const std::string probe = dir + "/probe.sh";
  std::ofstream(probe) << "#!/bin/sh\n"
                       << "echo \"${PAGIRANT_REPORT_FD-unset}\" > " << dir << "/seen\n"
                       << "if [ -e /proc/$$/fd/3 ]; then echo open; else echo closed; fi >> " << dir
                       << "/seen\n";
  std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
  const std::string source =
      WriteSource("probe.txo", ":: Sommaire\n[[Lancer]]\n:: Lancer\n@kind script\n" + probe +
                                   "\n:: Aide/Help\naide\n");
  VtermSession s({TEXOPAL_PATH, "read", "--watch", source, "--reader", READER_IMAGE});
  ASSERT_TRUE(s.WaitForText("Lancer")) << s.ScreenDump();
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitUntil([&] {
    return ReadText(dir + "/seen").find('\n', 6) != std::string::npos;
  })) << s.ScreenDump();
  EXPECT_EQ(ReadText(dir + "/seen"), "unset\nclosed\n");
  ::kill(s.Pid(), SIGTERM);
  EXPECT_EQ(s.WaitExit(), 128 + SIGTERM);
}

// What a web site of a source is made from goes away with it.
TEST(TexopalToolTest, AnExportLeavesNothingInTheTemporaryDirectory) {
  const std::string temporary = EmptyDir("tmp");
  const std::string source = WriteSource("site.txo", PreviewSource("Un site."));
  const ToolRun run = Texopal("html " + source + " -o " + Scratch("site"), "TMPDIR=" + temporary);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(Scratch("site") + "/index.html"));
  EXPECT_TRUE(Empty(temporary));
}

// --- Markdown ------------------------------------------------------------------

// Two files of a project's documentation.
std::string MarkdownFolder() {
  const std::string dir = Scratch("docs");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  WriteSource("docs/README.md",
              "# Mon projet\n\nBienvenue. Lisez le [guide](guide.md#installer).\n\n"
              "## Licence\n\nLibre.\n");
  WriteSource("docs/guide.md",
              "# Guide\n\n## Installer\n\nTapez `make`, puis lisez la "
              "[licence](README.md#licence).\n\nLe mot caché est ici.\n");
  return dir;
}

TEST(TexopalMarkdownTest, ABookFromAFolderFollowsItsLinksAcrossItsFilesAndFinds) {
  const std::string book = Scratch("docs-book");
  const ToolRun built =
      Texopal("build " + MarkdownFolder() + " -o " + book + " --reader " + READER_IMAGE);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "");
  VtermSession s({book});
  // The home page: the book's title, then its chapters, each a link.
  ASSERT_TRUE(Ready(s, "Mon projet", "     1/     7 ₧")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("Mon projet"));
  EXPECT_EQ(s.Row(4), Inside("══════════"));
  EXPECT_EQ(s.Row(6), Inside("•  Mon projet"));
  EXPECT_EQ(s.Row(7), Inside("  •  Licence"));
  EXPECT_EQ(s.Row(8), Inside("•  Guide"));
  EXPECT_EQ(s.Row(9), Inside("  •  Installer"));

  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(Ready(s, "Mon projet", "     1/     4 ₧")) << s.ScreenDump();
  EXPECT_EQ(s.Row(6), Inside("Bienvenue. Lisez le  guide ."));
  // Into the other file, at the chapter of the heading the link names.
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(Ready(s, "Installer", "     1/     6 ₧")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Inside("Installer"));
  EXPECT_EQ(s.Row(4), Inside("─────────"));
  EXPECT_EQ(s.Row(6), Inside("Tapez make, puis lisez la  licence ."));
  EXPECT_EQ(s.Row(8), Inside("Le mot caché est ici."));
  // And back to the first file.
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(Ready(s, "Licence", "     1/     4 ₧")) << s.ScreenDump();
  EXPECT_EQ(s.Row(6), Inside("Libre."));
  s.Send(Key(KeyName::kEsc));
  ASSERT_TRUE(Ready(s, "Installer", "     1/     6 ₧")) << s.ScreenDump();

  // Ctrl-F finds a word without regard to its accent; the match is marked.
  s.Send("\x06");
  ASSERT_TRUE(s.WaitUntil([&] { return Find(s, "Rechercher :").has_value(); })) << s.ScreenDump();
  s.Send("CACHE\r");
  ASSERT_TRUE(s.WaitUntil([&] { return !Find(s, "Rechercher :"); })) << s.ScreenDump();
  EXPECT_EQ(s.Row(8), Inside("Le mot caché est ici."));
  const auto background = [&](int column) {
    const Cell cell = s.CellAt(8, column);
    return std::pair(cell.background, cell.backgroundRgb);
  };
  EXPECT_NE(background(9), background(8));
  EXPECT_EQ(background(9), background(13));
  EXPECT_EQ(background(14), background(8));
}

// Markdown written for people, not for this test: the project's README and
// its guide, each converted, build the same document as the Markdown does.
TEST(TexopalMarkdownTest, TheReadmeAndTheGuideConvertToTheSameBook) {
  for (const std::string source : {README_PATH, GUIDE_PATH}) {
    SCOPED_TRACE(source);
    const std::string notation = Scratch("converted.txo");
    const std::string fromMarkdown = Scratch("md.txp"), fromNotation = Scratch("txo.txp");
    ASSERT_EQ(Texopal("convert " + source + " -o " + notation).status, 0);
    ASSERT_EQ(Texopal("build --bare " + source + " -o " + fromMarkdown).status, 0);
    ASSERT_EQ(Texopal("build --bare " + notation + " -o " + fromNotation).status, 0);
    const std::string built = ReadText(fromMarkdown);
    EXPECT_GT(built.size(), 10000U);
    EXPECT_TRUE(built == ReadText(fromNotation));
  }
}

TEST(TexopalMarkdownTest, ItsNotationBuildsTheSameBookAndBrokenLinksAreSaid) {
  const std::string dir = MarkdownFolder();
  const std::string notation = Scratch("docs.txo");
  ASSERT_EQ(Texopal("convert " + dir + " -o " + notation).status, 0);
  EXPECT_NE(ReadText(notation).find("[[licence->Licence]]"), std::string::npos);
  const std::string fromMarkdown = Scratch("md.txp"), fromNotation = Scratch("txo.txp");
  ASSERT_EQ(Texopal("build --bare " + dir + " -o " + fromMarkdown).status, 0);
  ASSERT_EQ(Texopal("build --bare " + notation + " -o " + fromNotation).status, 0);
  EXPECT_EQ(ReadText(fromMarkdown), ReadText(fromNotation));
  // Without -o, on standard output.
  EXPECT_EQ(Texopal("convert " + dir + "/README.md").out.substr(0, 3), "@c ");

  WriteSource("docs/guide.md", "# Guide\n\nvoir [la suite](README.md#suite)\n\n## Installer\n");
  const ToolRun checked = Texopal("check " + dir);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err,
            dir +
                "/guide.md:3:6: error: this link leads to \"README.md#suite\", and no heading "
                "of README.md has the anchor #suite\n"
                "    3 | voir [la suite](README.md#suite)\n"
                "      |      ^\n"
                "1 error.\n");
}

}  // namespace
}  // namespace e2e
