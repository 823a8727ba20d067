// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A document the reader does not trust: every road out (a program line, a
// '*' line, a print into a file, to the printer's spooler or to a serial
// line) goes through one question asked before anything is opened or
// started, and the question shows what will happen: the program's absolute
// path and its arguments, the interpreter and the command's text, the file
// a write reaches after its links. O lets it happen and the script goes on;
// anything else ends the script, Alt-X with the quit dialog; what does not
// fit the box is refused unasked; only an answer given once the box was
// seen counts; a trusted document is never asked
// about, nor is a print the user asks for with Alt-P. Recorders stand in for
// the programs and the spooler, a pseudo-terminal for the serial line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "script/trust.h"
#include "script_fixture.h"

namespace reading {
namespace {

namespace fs = std::filesystem;

// Writes its arguments into this file.
std::string Recorder(const std::string& record) {
  return "#!/bin/sh\nprintf '[%s]' \"$@\" > \"" + record + "\"\n";
}
// A spooler: what it reads goes into "spooled" beside it (with no PATH of
// use: the document's own is given).
constexpr char kSpooler[] = "#!/bin/sh\n/bin/cat >> \"${0%/*}/spooled\"\n";

constexpr char kRunQuestion[] = "Ce document veut lancer :";
constexpr char kWriteQuestion[] =
    "Ce document veut \x82"
    "crire dans :";
constexpr char kInteractive[] = "(interpr\x82teur de commandes interactif)";
constexpr char kSpooled[] =
    "(le chapitre imprim\x82 sur son entr\x82"
    "e)";
const std::string kAnswerRow = BoxText(std::string(19, ' ') + "[O]ui       [N]on");

// The question box over the page: as many text rows as it shows (two at
// least), centred on row 12. Its first row and the rows.
int BoxTop(std::size_t textRows) {
  const int height = static_cast<int>(std::max<std::size_t>(textRows, 2)) + 5;
  return 12 - (height - 1) / 2;
}
std::vector<std::string> QuestionBox(const std::string& question,
                                     const std::vector<std::string>& text) {
  std::vector<std::string> rows = {kBoxTop, BoxText(question)};
  for (const std::string& t : text)
    rows.push_back(BoxText(t));
  if (text.size() < 2) rows.resize(4, BoxText(""));
  rows.push_back(BoxText(""));
  rows.push_back(kAnswerRow);
  rows.push_back(kBoxBottom);
  return rows;
}

// A text on the box's rows of 56 cells; a blank that ends a row shows as a
// dot.
std::vector<std::string> OnRows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < text.size(); at += 56) {
    std::string row = text.substr(at, 56);
    for (std::size_t end = row.size(); end > 0 && row[end - 1] == ' '; --end)
      row[end - 1] = '\xFA';
    rows.push_back(row);
  }
  return rows;
}

std::string Placed(std::string text, const std::string& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
    text.replace(at, 1, dir);
  return text;
}

// A pseudo-terminal for COM1: the reader writes its slave side, the test
// reads what came on the master side.
class SerialLine {
 public:
  SerialLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    path_ = ::ptsname(master_);
    // Raw, so that what is read is what was written; held open so that the
    // line keeps its settings between the reader's opens.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
  }
  ~SerialLine() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  const std::string& path() const { return path_; }
  std::string Received() {
    std::string got;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = ::read(master_, buffer.data(), buffer.size())) > 0)
      got.append(buffer.data(), static_cast<std::size_t>(n));
    return got;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
};

class Untrusted : public Scripts {
 public:
  std::optional<std::string> Contents(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  SerialLine serial_;

 protected:
  void SetUp() override {
    // Short, wherever the tests' own temporary directory is: the rows below
    // show each of its paths on one row of the box.
    dir_ = "/tmp/pagirant-trust-" + std::to_string(::getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/bin");
    dir_ = fs::canonical(dir_).string();  // as the question shows it
    Write("note.sh", Recorder(dir_ + "/record"));
    Write("bin/outil.sh", Recorder(dir_ + "/record"));
    // The command interpreter: records what it would run.
    Write("bin/rec.sh", Recorder(dir_ + "/record"));
    Write("bin/lp", kSpooler);
    saved_ = fs::current_path();
    fs::current_path(dir_);
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    ::setenv("PATH", (dir_ + "/bin").c_str(), 1);  // where the spooler is looked for
    Trust::SetTrusted(false);
  }
  void TearDown() override {
    Scripts::TearDown();
    Trust::SetTrusted(true);
    ::setenv("PATH", savedPath_.c_str(), 1);
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }

  void Write(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << body;
    ::chmod(path.c_str(), 0755);
  }
  platform::ScriptedHost::Options Environment() const {
    platform::ScriptedHost::Options options;
    options.environment = {"PATH=" + dir_ + "/bin", "COMSPEC=" + dir_ + "/bin/rec.sh"};
    options.serialPorts = {serial_.path(), "/nonexistent/1", "/nonexistent/2", "/nonexistent/3"};
    return options;
  }
  // The script runs over the introduction, then writes "suite" and waits.
  platform::ScriptedHost& Run(const std::vector<std::string>& lines) {
    std::vector<std::string> script = lines;
    script.push_back("ECRIT 5 2 30 suite");
    script.push_back("PAUSE");
    return Follow(script, Environment());
  }
  std::vector<std::string> BoxOnScreen(std::size_t textRows) const {
    const int top = BoxTop(textRows);
    return Rows(top, top + static_cast<int>(std::max<std::size_t>(textRows, 2)) + 4);
  }

  // The script ran to its PAUSE: its next line wrote "suite" on row 5 and
  // the box is gone, the page's rows under it as they were.
  void ExpectTheScriptWentOn() {
    EXPECT_EQ(host_->Row(5), PageRow("suite"));
    for (int row = 6; row <= 22; ++row)
      EXPECT_EQ(host_->Row(row), PageRow("")) << "row " << row;
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
  }
  // A refusal: the script asks nothing more and ends, back on the page it
  // was entered from.
  void ExpectTheScriptEnded() {
    EXPECT_NE(host_->Row(5), PageRow("suite"));
    ExpectBackOnTheIntroduction();
    Quit();
  }
  void ExpectTheScriptEnded(bool wentOn) {
    if (wentOn) {
      ExpectTheScriptWentOn();
    } else {
      ExpectTheScriptEnded();
    }
  }

  std::string dir_;
  fs::path saved_;
  std::string savedPath_;
};

// Each road out: what its lines make the question show, and what it does.
struct Road {
  std::string what;
  std::vector<std::string> lines;
  std::string question;
  std::vector<std::string> shown;  // "@" for the test's directory
  // What the road did, as the test reads it back (nothing: nothing done).
  std::function<std::optional<std::string>(Untrusted&)> done;
  std::string expected;  // a part of what it did
};

std::vector<Road> Roads() {
  const auto record = [](Untrusted& t) { return t.Contents("record"); };
  const auto file = [](const std::string& name) {
    return [name](Untrusted& t) { return t.Contents(name); };
  };
  const auto serial = [](Untrusted& t) -> std::optional<std::string> {
    std::string got = t.serial_.Received();
    if (got.empty()) return std::nullopt;
    return got;
  };
  return {
      {"a program in the current directory",
       {"note.sh un \"deux trois\""},
       kRunQuestion,
       {"@/note.sh", "un \"deux trois\""},
       record,
       "[un][deux trois]"},
      {"a program through PATH",
       {"outil.sh -x"},
       kRunQuestion,
       {"@/bin/outil.sh", "-x"},
       record,
       "[-x]"},
      {"a '*' line: the interpreter and the command's text",
       {"* rm -rf victim/long-directory-name/old-cache"},
       kRunQuestion,
       {"@/bin/rec.sh -c", "rm -rf victim/long-directory-name/old-cache"},
       record,
       "[-c][rm -rf victim/long-directory-name/old-cache]"},
      {"a lone '*': an interactive interpreter",
       {"*"},
       kRunQuestion,
       {"@/bin/rec.sh", kInteractive},
       record,
       ""},
      {"'*' and no blank: an interactive interpreter too",
       {"*ls"},
       kRunQuestion,
       {"@/bin/rec.sh", kInteractive},
       record,
       ""},
      {"a print into a file",
       {"DESTPRN rapport.txt", "IMPRIME Cible"},
       kWriteQuestion,
       {"@/RAPPORT.TXT"},
       file("RAPPORT.TXT"),
       "Page cible"},
      {"a print to the printer: its spooler is a program",
       {"DESTPRN lpt1", "IMPRIME Cible"},
       kRunQuestion,
       {"@/bin/lp", kSpooled},
       file("bin/spooled"),
       "Page cible"},
      {"a print to a serial line",
       {"DESTPRN COM1:", "IMPRIME Cible"},
       kWriteQuestion,
       {"*serial"},
       serial,
       "Page cible"},
  };
}

TEST_F(Untrusted, EveryRoadOutIsAskedAndOnlyOAllowsIt) {
  for (const Road& road : Roads()) {
    for (const char answer : {'o', 'n'}) {
      const std::string what = road.what + " answered " + std::string(1, answer);
      auto& host = Run(road.lines);
      std::vector<std::string> shown;
      for (const std::string& s : road.shown)
        shown.push_back(s == "*serial" ? serial_.path() : Placed(s, dir_));
      EXPECT_EQ(BoxOnScreen(shown.size()), QuestionBox(road.question, shown)) << what;
      EXPECT_EQ(road.done(*this), std::nullopt) << what << ": done before the answer";
      host.Char(static_cast<std::uint8_t>(answer));
      host.Run();
      const std::optional<std::string> done = road.done(*this);
      if (answer == 'o') {
        ASSERT_TRUE(done) << what;
        EXPECT_NE(done->find(road.expected), std::string::npos) << what << ": " << *done;
      } else {
        EXPECT_EQ(done, std::nullopt) << what;
      }
      ExpectTheScriptEnded(answer == 'o');
      Scripts::TearDown();
      for (const char* name : {"record", "RAPPORT.TXT", "bin/spooled"})
        fs::remove(dir_ + "/" + name);
    }
  }
}

TEST_F(Untrusted, ATrustedDocumentIsNeverAsked) {
  Trust::SetTrusted(true);
  for (const Road& road : Roads()) {
    Run(road.lines);
    const std::optional<std::string> done = road.done(*this);
    ASSERT_TRUE(done) << road.what;
    EXPECT_NE(done->find(road.expected), std::string::npos) << road.what << ": " << *done;
    ExpectTheScriptWentOn();
    Scripts::TearDown();
    for (const char* name : {"record", "RAPPORT.TXT", "bin/spooled"})
      fs::remove(dir_ + "/" + name);
  }
}

struct Answer {
  std::string what;
  std::function<void(platform::ScriptedHost&)> give;
  bool yes;
};

TEST_F(Untrusted, OnlyOOrAClickOnItSaysYes) {
  const std::vector<Answer> answers = {
      {"O", [](platform::ScriptedHost& h) { h.Char('O'); }, true},
      {"a click on [O]", [](platform::ScriptedHost& h) { h.Click(32, 14); }, true},
      {"N", [](platform::ScriptedHost& h) { h.Char('n'); }, false},
      {"Esc", [](platform::ScriptedHost& h) { h.Char('\x1B'); }, false},
      {"Enter", [](platform::ScriptedHost& h) { h.Char('\r'); }, false},
      {"an extended key whose scan code is O's letter (End)",
       [](platform::ScriptedHost& h) { h.Extended(platform::kScanEnd); }, false},
      {"a right click", [](platform::ScriptedHost& h) { h.Click(40, 12, 2); }, false},
  };
  for (const Answer& a : answers) {
    auto& host = Run({"note.sh un"});
    EXPECT_EQ(host.Attribute(10, 12), 0x7F) << a.what;  // the question
    EXPECT_EQ(host.Attribute(11, 12), 0x70) << a.what;  // the text
    EXPECT_EQ(host.Attribute(14, 44), 0x7F) << a.what;  // N, the default, stands out
    a.give(host);
    host.Run();
    EXPECT_EQ(Contents("record"), a.yes ? std::optional<std::string>("[un]") : std::nullopt)
        << a.what;
    ExpectTheScriptEnded(a.yes);
    Scripts::TearDown();
    fs::remove(dir_ + "/record");
  }
}

// Neither keys typed before the box came nor a paste answer it: a paste that
// starts with "o" is no O typed by the user.
TEST_F(Untrusted, KeysTypedBeforeTheQuestionAndPastesNeverAnswerIt) {
  Read({TextPage("Introduction", kIntroLines),
        ScriptPage({"note.sh un", "ECRIT 5 2 30 suite", "PAUSE"}), TextPage("Sommaire", {"S"})},
       Environment());
  host_->InOneRead([&] {
    host_->Char('\r');  // follows the link: the script asks
    host_->Char('o');   // typed ahead, before the box
  });
  host_->Run();
  EXPECT_EQ(BoxOnScreen(2), QuestionBox(kRunQuestion, {dir_ + "/note.sh", "un"}));
  host_->Paste("oui");
  host_->Run();
  EXPECT_EQ(BoxOnScreen(2), QuestionBox(kRunQuestion, {dir_ + "/note.sh", "un"}));
  EXPECT_EQ(Contents("record"), std::nullopt);
  host_->Char('o');
  host_->Run();
  EXPECT_EQ(Contents("record"), "[un]");
  ExpectTheScriptWentOn();
}

// Finding a program only looks: a word that names a device (the printer, a
// FIFO, a device node) is no program, and nothing is opened or started for
// it, not even the spooler.
TEST_F(Untrusted, AProgramWordThatNamesADeviceOpensNothing) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  const int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(::inotify_add_watch(watch, (dir_ + "/fifo").c_str(), IN_OPEN), 0);
  ASSERT_GE(::inotify_add_watch(watch, serial_.path().c_str(), IN_OPEN), 0);
  for (const std::string& word : {std::string("LPT1"), std::string("prn"), std::string("PRN:"),
                                  dir_ + "/fifo", serial_.path()}) {
    std::vector<std::string> script(6, "");
    script.push_back(word + " un");
    script.push_back("PAUSE");
    Follow(script, Environment());
    EXPECT_EQ(Rows(11, 18),
              ErrorBoxes(SyntaxHeading(7), "Programme Externe non-trouv\x82 !", word + " un"))
        << word;
    EXPECT_EQ(Contents("bin/spooled"), std::nullopt) << word << ": the spooler started";
    std::array<char, 4096> events{};
    EXPECT_LE(::read(watch, events.data(), events.size()), 0) << word << " was opened";
    Type(" ");
    Type(" ");
    Quit();
    Scripts::TearDown();
  }
  ::close(watch);
}

// A document's own directory may ship an "lp" or any program: for a
// document not trusted, PATH's relative directories are not searched.
TEST_F(Untrusted, RelativePathDirectoriesAreNotSearched) {
  fs::create_directories(dir_ + "/ici");
  Write("ici/seul.sh", Recorder(dir_ + "/record"));
  Write("ici/lp", kSpooler);
  fs::remove(dir_ + "/bin/lp");
  ::setenv("PATH", "ici:.", 1);
  for (const bool trusted : {false, true}) {
    Trust::SetTrusted(trusted);
    platform::ScriptedHost::Options options = Environment();
    options.environment[0] = "PATH=ici;.";
    std::vector<std::string> script(6, "");
    script.push_back("seul.sh un");
    script.push_back("DESTPRN PRN");
    script.push_back("IMPRIME Cible");
    script.push_back("PAUSE");
    Follow(script, options);
    if (trusted) {
      EXPECT_EQ(Contents("record"), "[un]");
      EXPECT_NE(Contents("ici/spooled").value_or("").find("Page cible"), std::string::npos);
      Type(" ");
    } else {
      EXPECT_EQ(Rows(11, 18),
                ErrorBoxes(SyntaxHeading(7), "Programme Externe non-trouv\x82 !", "seul.sh un"));
      Type(" ");
      // No spooler either: the printer is not ready, and nothing was asked.
      EXPECT_NE(host_->Row(12).find(Glyphs("Imprimante non pr\x88te")), std::string::npos)
          << testing::PrintToString(host_->Screen());
      Type(" ");
      EXPECT_EQ(Contents("record"), std::nullopt);
      EXPECT_EQ(Contents("ici/spooled"), std::nullopt);
    }
    ExpectBackOnTheIntroduction();
    Quit();
    Scripts::TearDown();
  }
}

// The file a print reaches is shown: links and ".." resolved as the host
// resolves them, not as the name reads.
TEST_F(Untrusted, APrintShowsTheFileItReachesAfterLinks) {
  fs::create_directories(dir_ + "/ailleurs/dedans");
  std::ofstream(dir_ + "/ailleurs/vrai.txt") << "avant\r\n";
  fs::create_symlink(dir_ + "/ailleurs/vrai.txt", dir_ + "/notes.txt");
  fs::create_symlink("ailleurs/absent.txt", dir_ + "/pendant.txt");
  fs::create_symlink(dir_ + "/ailleurs/dedans", dir_ + "/d");
  std::ofstream(dir_ + "/ailleurs/double.txt") << "";
  fs::create_hard_link(dir_ + "/ailleurs/double.txt", dir_ + "/autre-nom.txt");
  struct Case {
    std::string destination, shown, file, note;
  };
  const Case cases[] = {
      {"notes.txt", "@/ailleurs/vrai.txt", "ailleurs/vrai.txt", ""},
      {"pendant.txt", "@/ailleurs/absent.txt", "ailleurs/absent.txt", ""},
      {"d/../sortie.txt", "@/ailleurs/SORTIE.TXT", "ailleurs/SORTIE.TXT", ""},
      {"./sous/../neuf.txt", "@/NEUF.TXT", "NEUF.TXT", ""},
      // A hard link: no name tells where else the file is named.
      {"autre-nom.txt", "@/autre-nom.txt", "ailleurs/double.txt",
       "(ce fichier a aussi d'autres noms)"},
  };
  fs::create_directories(dir_ + "/sous");
  for (const Case& c : cases) {
    auto& host = Run({"DESTPRN " + c.destination, "IMPRIME Cible"});
    std::vector<std::string> shown = {Placed(c.shown, dir_)};
    if (!c.note.empty()) shown.push_back(c.note);
    EXPECT_EQ(BoxOnScreen(shown.size()), QuestionBox(kWriteQuestion, shown)) << c.destination;
    host.Char('o');
    host.Run();
    EXPECT_NE(Contents(c.file).value_or("").find("Page cible"), std::string::npos) << c.destination;
    ExpectTheScriptWentOn();
    Scripts::TearDown();
  }
  EXPECT_TRUE(Contents("ailleurs/vrai.txt")->starts_with("avant\r\n")) << "appended to";
  EXPECT_TRUE(fs::is_symlink(dir_ + "/notes.txt"));
}

// What is written is what was shown: a name that leads elsewhere once the
// user has answered (a link put in its place, a directory swapped for a
// link) is not written at all.
TEST_F(Untrusted, ATargetChangedAfterTheQuestionIsNotWritten) {
  fs::create_directories(dir_ + "/sous");
  fs::create_directories(dir_ + "/autre");
  std::ofstream(dir_ + "/victime.txt") << "intact";
  struct Case {
    std::string what, destination;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"an existing file made a link", "rapport.txt",
       [](const std::string& d) {
         fs::remove(d + "/rapport.txt");
         fs::create_symlink(d + "/victime.txt", d + "/rapport.txt");
       }},
      {"a new file's name made a link", "neuf.txt",
       [](const std::string& d) { fs::create_symlink(d + "/victime.txt", d + "/NEUF.TXT"); }},
      {"its directory swapped for a link", "sous/x.txt",
       [](const std::string& d) {
         fs::rename(d + "/sous", d + "/ancien");
         fs::create_symlink(d + "/autre", d + "/sous");
       }},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ + "/rapport.txt") << "";
    auto& host = Run({"DESTPRN " + c.destination, "IMPRIME Cible"});
    ASSERT_EQ(host.Row(10), BoxText(kWriteQuestion)) << c.what;
    c.change(dir_);
    host.Char('o');
    host.Run();
    EXPECT_NE(host.Row(12).find(Glyphs("Imprimante non pr\x88te")), std::string::npos)
        << c.what << testing::PrintToString(host.Screen());
    EXPECT_EQ(Contents("victime.txt"), "intact") << c.what;
    EXPECT_TRUE(fs::is_empty(dir_ + "/autre")) << c.what;
    Type(" ");  // the failed print: the script does not go on
    ExpectBackOnTheIntroduction();
    Quit();
    Scripts::TearDown();
    fs::remove(dir_ + "/rapport.txt");
    fs::remove(dir_ + "/NEUF.TXT");
  }
}

// The box grows to show everything up to sixteen rows; what is longer is cut
// in its middle with a mark that says how much it hides, the program's path
// and the arguments' end staying in view. A blank that ends a row, and a
// character that shows as one but is none (FFh), show as a red dot, so that
// where one argument ends shows; control characters keep their glyph in red,
// and a line feed (the end of a shell's command) ends its row.
TEST_F(Untrusted, TheBoxShowsEverythingOrMarksWhatItCuts) {
  const std::string a(150, 'a');
  struct Case {
    std::string what, line;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"a long argument on three rows",
       "note.sh " + a,
       {"@/note.sh", a.substr(0, 56), a.substr(56, 56), a.substr(112)}},
      {"a blank that ends a row shows as a dot",
       "note.sh " + std::string(55, 'x') + " y \"a\xFF\x01\xFF\"",  // a run of one FFh
       {"@/note.sh", std::string(55, 'x') + "\xFA", "y \"a\xFA\""}},
      {"arguments with blanks, and empty ones, in quotes",
       "note.sh \"deux mots\" \"\" fin",
       {"@/note.sh", "\"deux mots\" \"\" fin"}},
      {"a command's text as the interpreter gets it",
       "*   echo   \"a  b\"",
       {"@/bin/rec.sh -c", "echo   \"a  b\""}},
      {"a line feed in it ends its row, control characters show red",
       "* echo a\xFF\x01\nrm\x09"
       "b",  // runs of one line feed, then a tab
       {"@/bin/rec.sh -c", "echo a\n",
        "rm\x09"
        "b"}},
  };
  for (const Case& c : cases) {
    auto& host = Run({c.line});
    std::vector<std::string> shown;
    for (const std::string& s : c.shown)
      shown.push_back(Placed(s, dir_));
    EXPECT_EQ(BoxOnScreen(shown.size()), QuestionBox(kRunQuestion, shown)) << c.what;
    for (std::size_t r = 0; r < shown.size(); ++r) {
      for (std::size_t k = 0; k < shown[r].size(); ++k) {
        const int row = BoxTop(shown.size()) + 2 + static_cast<int>(r);
        const int column = 12 + static_cast<int>(k);
        const auto cell = static_cast<unsigned char>(shown[r][k]);
        EXPECT_EQ(host.Attribute(row, column), cell == 0xFA || cell < 0x20 ? 0x7C : 0x70)
            << c.what << " row " << row << " column " << column;
      }
    }
    host.Char('n');
    host.Run();
    ExpectTheScriptEnded();
    Scripts::TearDown();
  }
}

// A program found by a link is shown by that name and by the file that
// runs, which is what runs, under the link's name.
TEST_F(Untrusted, AProgramFoundByALinkShowsTheFileThatRuns) {
  fs::create_symlink(dir_ + "/note.sh", dir_ + "/date");
  auto& host = Run({"date -rf x"});
  std::vector<std::string> shown = OnRows(dir_ + "/date \x1A " + dir_ + "/note.sh");
  shown.push_back("-rf x");
  EXPECT_EQ(BoxOnScreen(shown.size()), QuestionBox(kRunQuestion, shown));
  host.Char('o');
  host.Run();
  EXPECT_EQ(Contents("record"), "[-rf][x]");
  ExpectTheScriptWentOn();
}

// What the box cannot show whole: its answer row says it is refused, and
// no key runs it.
void ExpectRefusedUnasked(platform::ScriptedHost& host, int answerRow) {
  EXPECT_EQ(host.Row(answerRow),
            BoxText(" Trop long pour \x88tre montr\x82 en entier : refus\x82."));
  EXPECT_EQ(host.Attribute(answerRow, 13), 0x7C);
  host.Char('o');
  host.Run();
}

TEST_F(Untrusted, TooLongATextIsCutInItsMiddleWithAMarkAndRefused) {
  // Runs make a tail of 1,000 characters: too many for sixteen rows.
  std::string line = "note.sh debut";
  for (int k = 0; k < 4; ++k)
    line += " \xFF\xF9z";  // 249 z
  line += " fin";
  auto& host = Run({line});
  const int top = BoxTop(16);
  ASSERT_EQ(top, 2);
  EXPECT_EQ(Cells(host, top + 1, 12, 67), Glyphs(std::string(kRunQuestion) + std::string(31, ' ')));
  EXPECT_EQ(Cells(host, top + 2, 12, 67),
            Glyphs(dir_ + "/note.sh" + std::string(56 - dir_.size() - 8, ' ')));
  std::string shown;
  int markRow = 0;
  for (int row = top + 3; row < top + 2 + 16; ++row) {
    std::string cells;
    for (int column = 12; column < 68; ++column) {
      const std::uint8_t c = host.Character(row, column);
      if (host.Attribute(row, column) == 0x7C) markRow = row;
      cells.push_back(static_cast<char>(c));
    }
    shown += cells.substr(0, cells.find_last_not_of(' ') + 1);
  }
  EXPECT_TRUE(shown.starts_with("debut zzz")) << shown;
  EXPECT_TRUE(shown.ends_with("zzz fin")) << shown;
  EXPECT_GT(markRow, 0) << "no mark";
  const std::size_t open = shown.find('\xAE'), close = shown.find('\xAF');
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  const std::string mark = shown.substr(open, close - open + 1);
  const std::size_t hidden = std::stoul(mark.substr(1));
  EXPECT_EQ(mark, "\xAE" + std::to_string(hidden) + " caract\x8Ares cach\x82s\xAF");
  // What shows and what the mark stands for make the whole tail.
  EXPECT_EQ(shown.size() - mark.size() + hidden, std::string("debut").size() + 4 * 250 + 4);
  ExpectRefusedUnasked(host, top + 2 + 16 + 1);
  EXPECT_EQ(Contents("record"), std::nullopt);
  ExpectTheScriptEnded();
}

TEST_F(Untrusted, ALongPathKeepsItsEndAndIsRefused) {
  std::string deep = dir_;
  for (const char c : {'p', 'q', 'r', 's'})
    deep += "/" + std::string(240, c);
  fs::create_directories(deep);
  fs::current_path(deep);
  auto& host = Run({"DESTPRN fin.txt", "IMPRIME Cible"});
  const std::string full = deep + "/FIN.TXT";
  ASSERT_GT(full.size(), 16u * 56);
  std::string shown;
  for (int row = BoxTop(16) + 2; row < BoxTop(16) + 18; ++row) {
    std::string cells;
    for (int column = 12; column < 68; ++column)
      cells.push_back(static_cast<char>(host.Character(row, column)));
    shown += cells.substr(0, cells.find_last_not_of(' ') + 1);
  }
  ASSERT_TRUE(shown.starts_with("\xAE")) << shown;
  const std::size_t close = shown.find('\xAF');
  ASSERT_NE(close, std::string::npos) << shown;
  const std::string end = shown.substr(close + 1);
  EXPECT_TRUE(full.ends_with(end)) << shown;
  EXPECT_EQ(std::stoul(shown.substr(1)) + end.size(), full.size());
  EXPECT_TRUE(shown.ends_with("sss/FIN.TXT")) << shown;
  ExpectRefusedUnasked(host, BoxTop(16) + 2 + 16 + 1);
  EXPECT_FALSE(Contents(full.substr(dir_.size() + 1)));
  ExpectTheScriptEnded();
}

// The question takes only an answer the user gave once he had seen it: not
// the second half of a double-click or of a key pressed twice, not a key
// that came with others or is followed at once by more (a paste the terminal
// did not mark, a bounce), not what keeps coming from before the box (a
// paste into the program before), not a button pressed before it showed.
TEST_F(Untrusted, OnlyAnAnswerGivenOnceTheBoxWasSeenCounts) {
  using Host = platform::ScriptedHost;
  constexpr std::uint64_t kMs = 1'000'000;
  struct Case {
    std::string what;
    std::function<void(Host&)> around;  // queued with the Enter that brings the box
    std::function<void(Host&)> after;   // once the box has been seen
  };
  const Case cases[] = {
      {"a second o 100 ms after the first", [](Host& h) { h.Char('o', 100 * kMs); }, {}},
      {"o 450 ms after the box", [](Host& h) { h.Char('o', 450 * kMs); }, {}},
      {"keys still coming, 200 ms apart",
       [](Host& h) {
         for (int k = 0; k < 10; ++k)
           h.Char('o', 200 * kMs);
       },
       {}},
      {"a click whose press came before the box",
       [](Host& h) {
         h.Mouse(32, 14, 1, 0, 100 * kMs);
         h.Mouse(32, 14, 0, 0, 900 * kMs);
       },
       {}},
      {"two o in one read", {}, [](Host& h) { h.InOneRead([&] { h.Type("oo"); }); }},
      {"o followed 20 ms later by another key",
       {},
       [](Host& h) {
         h.Char('o');
         h.Char('x', 20 * kMs);
       }},
  };
  for (const Case& c : cases) {
    Read({TextPage("Introduction", kIntroLines),
          ScriptPage({"note.sh un", "ECRIT 5 2 30 suite", "PAUSE"}), TextPage("Sommaire", {"S"})},
         Environment());
    host_->Char('\r');
    if (c.around) c.around(*host_);
    host_->Run();
    if (c.after) {
      c.after(*host_);
      host_->Run();
    }
    EXPECT_EQ(BoxOnScreen(2), QuestionBox(kRunQuestion, {dir_ + "/note.sh", "un"})) << c.what;
    EXPECT_EQ(Contents("record"), std::nullopt) << c.what;
    host_->Char('o');  // alone, once the box has shown for a while
    host_->Run();
    EXPECT_EQ(Contents("record"), "[un]") << c.what;
    ExpectTheScriptWentOn();
    Scripts::TearDown();
    fs::remove(dir_ + "/record");
  }
}

// A document cannot keep asking: a refusal ends its script, even one whose
// page enters itself again, and Alt-X in the question asks whether to quit
// (N: back on the page the script was entered from).
TEST_F(Untrusted, ARefusalEndsTheScriptAndAltXAsksToQuit) {
  auto& host = Follow({"note.sh un", "BOUTON Script"}, Environment());
  ASSERT_EQ(host.Row(10), BoxText(kRunQuestion));
  host.Char('n');
  host.Run();
  ExpectBackOnTheIntroduction();
  EXPECT_EQ(Contents("record"), std::nullopt);
  Quit();
  Scripts::TearDown();

  Follow({"note.sh un", "note.sh deux", "ECRIT 5 2 30 suite", "PAUSE"}, Environment());
  ASSERT_EQ(host_->Row(10), BoxText(kRunQuestion));
  Alt('x');
  EXPECT_EQ(Cells(*host_, 13, 24, 54), "     Voulez-vous quitter ?     ")
      << testing::PrintToString(host_->Screen());
  Type("n");
  ExpectBackOnTheIntroduction();
  EXPECT_EQ(Contents("record"), std::nullopt);
  Quit();
}

TEST_F(Untrusted, ThePrintsTheUserAsksForAreNotAsked) {
  // Alt-P: the user chooses the disk and names the file (pasting it); it is
  // written at once.
  Read({TextPage("Introduction", kIntroLines), ScriptPage({"PAUSE"}), TextPage("Sommaire", {"S"})});
  Alt('p');
  Type("d");
  host_->Paste("a-moi.txt");
  Type("\r");
  EXPECT_NE(Contents("A-MOI.TXT").value_or("").find("Voir"), std::string::npos)
      << testing::PrintToString(host_->Screen());
  Quit();
}

// The document's CP437 text reaches the host as UTF-8 (a program's name
// and its arguments), and the host's paths show in the box as the letters
// they are.
TEST_F(Untrusted, AccentedNamesAreTheHostsLetters) {
  Write("bin/\xc3\xa9t\xc3\xa9.sh", Recorder(dir_ + "/record"));
  auto& host = Run({"bin/\x82t\x82.sh r\x82sum\x82"});
  EXPECT_EQ(BoxOnScreen(2),
            QuestionBox(kRunQuestion, {dir_ + "/bin/\x82t\x82.sh", "r\x82sum\x82"}));
  host.Char('o');
  host.Run();
  EXPECT_EQ(Contents("record"), "[r\xc3\xa9sum\xc3\xa9]");
  ExpectTheScriptWentOn();
}

// A name the user gives that leads elsewhere than it says (a link the
// document's archive shipped, "..") is no longer his own choice: the box
// says where the print lands, and only O writes there.
TEST_F(Untrusted, AUserPrintThroughALinkSaysWhereItLands) {
  fs::create_directories(dir_ + "/home");
  Write("home/.bashrc", "# bashrc\n");
  fs::create_symlink("home/.bashrc", dir_ + "/NOTES.TXT");
  struct Case {
    std::string typed;
    char answer;
    bool written;
  };
  const Case cases[] = {
      {"notes.txt", 'n', false}, {"notes.txt", 'o', true}, {"home/../notes.txt", 'n', false}};
  for (const Case& c : cases) {
    Write("home/.bashrc", "# bashrc\n");
    Read({TextPage("Introduction", kIntroLines), ScriptPage({"PAUSE"}),
          TextPage("Sommaire", {"S"})});
    Alt('p');
    Type("d");
    Type(c.typed);
    Type("\r");
    EXPECT_EQ(BoxOnScreen(2), QuestionBox("L'impression \x82"
                                          "crira dans :",
                                          {dir_ + "/home/.bashrc", "(le nom donn\x82 y m\x8Ane)"}))
        << c.typed;
    Type(std::string(1, c.answer));
    EXPECT_EQ(Contents("home/.bashrc").value_or("").find("Voir") != std::string::npos, c.written)
        << c.typed << " " << c.answer;
    Quit();
    Scripts::TearDown();
  }
}

}  // namespace
}  // namespace reading
