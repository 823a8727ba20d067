// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The main module: the switches and the command line, the termination procedures, the start-up
// failures and their boxes, the video mode kept or restored, a document named on the command line.
#include "shell/txpshow.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/memv_vars.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/scripted_host.h"
#include "reader_fixture.h"
#include "screen_rows.h"
#include "shell/error.h"
#include "shell/termination.h"
#include "test_images.h"

namespace TXPSHOW {
namespace {

using shelltest::DamageBox;
using shelltest::ExpectScreen;
using shelltest::Screen;

// Runs the reader's Main on a scripted host. A test writes a program file, starts the reader on it
// and gets control back when the program waits for input; it then compares the screen, sends keys
// or clicks, and lets the program run on to its exit code. The machine, the error vectors and
// MemvVars are shared by the whole process, so a test that starts several readers calls TearDown
// between them. The tests on switches, command lines and termination procedures need no host and
// call those functions directly.
class Reader : public testing::Test {
 protected:
  // Table tests call this at the end of a round and gtest calls it again after the test, so it has
  // to bear running twice in a row; resetting an empty pointer does nothing.
  void TearDown() override {
    host_.reset();
    platform::dos::CloseAll();
  }

  // Returns once Main waits for input or has ended, which is why callers check Ended() before they
  // send a key. The hook runs after the host is built and before Main starts, so a machine setting
  // it makes, such as an old DOS version, is in place when Main first looks.
  platform::ScriptedHost& Start(platform::ScriptedHost::Options options,
                                void (*beforeStart)() = nullptr) {
    // The new host is built before the assignment destroys the old one. Two hosts would exist for
    // a moment if a round did not call TearDown first.
    host_ = std::make_unique<platform::ScriptedHost>(options);
    if (beforeStart) beforeStart();
    host_->Start(Main);
    return *host_;
  }

  static platform::ScriptedHost::Options WithDocument(const std::vector<std::string>& names) {
    platform::ScriptedHost::Options options;
    // The chapters go behind an MZ image in one file, and that file's path is given as the
    // program's own, so the reader finds its document in itself.
    options.programPath = testimages::WriteFile(
        "reader.exe",
        authoring::AppendDocument(authoring::MzImage(3000), testimages::NamedChapters(names)));
    return options;
  }

  // The machine as every way out leaves it.
  static void ExpectRestored(const platform::ScriptedHost& host, std::uint8_t mode) {
    const platform::VideoState& video = platform::pc().video;
    EXPECT_EQ(video.mode, mode);
    // The cursor counts from 0, unlike the rows given to host.Row, so row 24 is the last of the 25
    // and column 0 the left edge.
    EXPECT_EQ(video.cursorRow, 24);
    EXPECT_EQ(video.cursorColumn, 0);
    EXPECT_EQ(video.cursorStart, 6);
    EXPECT_EQ(video.cursorEnd, 7);
    EXPECT_EQ(Error::vectors.ctrlC, nullptr);
    EXPECT_EQ(Error::vectors.ctrlBreak, nullptr);
    EXPECT_EQ(Error::vectors.criticalError, nullptr);
    EXPECT_FALSE(platform::pc().dos.breakChecking);
    // Fails if a document is still held after a non-zero exit code. After exit code 0 the pointer
    // is not checked.
    EXPECT_FALSE(MemvVars::documentFile && host.ExitCode() != 0);
  }

  std::unique_ptr<platform::ScriptedHost> host_;
};

TEST(Switches, OnlyTheFirstArgumentCounts) {
  struct Case {
    std::vector<std::string> arguments;
    bool cgaSnow, monochrome;
  };
  // A switch has to be followed by the end of the argument or by a slash. "/CGA/NB" is cut to
  // "/CGA/N" and still counts as /CGA, while "/CGA12345" becomes "/CGA12" and counts as nothing.
  // Letter case, leading blanks and quotes make no difference, even a quote that is not closed.
  // "/N" and "B" stay two arguments and do not join into a switch.
  const Case cases[] = {
      {{}, false, false},
      {{"/CGA"}, true, false},
      {{"/cga"}, true, false},
      {{"/CgA"}, true, false},
      {{"/CGAX"}, false, false},
      {{"/NB"}, false, true},
      {{"/nb"}, false, true},
      {{"/NB", "/CGA"}, false, true},
      {{"/CGA", "/NB"}, true, false},
      {{"/CGA/NB"}, true, false},
      {{"/NB/CGA"}, false, true},
      {{"\"/NB\""}, false, true},
      {{"'/cga'"}, true, false},
      {{"\"/NB"}, false, true},
      {{"  /NB"}, false, true},
      {{"NB"}, false, false},
      {{"x/NB"}, false, false},
      {{"/N", "B"}, false, false},
      {{"/NB,"}, false, false},
      {{"/CGA12345"}, false, false},
      {{"/NBXXXX"}, false, false},
      {{"/CGA/"}, true, false},
      {{"document", "/NB"}, false, false},
  };
  for (const Case& c : cases) {
    // The arguments are first joined into one DOS command tail, because ReadSwitches works on that
    // text and not on a list.
    const std::string tail = CommandTail(c.arguments);
    const Switches s = ReadSwitches(tail);
    EXPECT_EQ(s.cgaSnow, c.cgaSnow) << tail;
    EXPECT_EQ(s.monochrome, c.monochrome) << tail;
  }
}

// In the first line the two blanks are skipped, the word ends at the next blank, and "/abcdefgh"
// is cut to its first six characters, "/abcde". Quotes keep a blank inside the argument and are
// dropped themselves. A tail of blanks gives an empty argument.
TEST(Switches, TheArgumentIsCutToSixCharacters) {
  EXPECT_EQ(FirstArgument("  /abcdefgh ij"), "/abcde");
  EXPECT_EQ(FirstArgument("\"a b\" c"), "a b");
  EXPECT_EQ(FirstArgument("   "), "");
}

// The procedures take no arguments and return nothing, so the order they run in has to be noted in
// a shared list. A test clears it before use.
std::vector<int> ran;
// Each number makes a function of its own, so procedures that differ just in N can be told apart
// in the list.
template <int N>
void Record() {
  ran.push_back(N);
}

TEST(CommandLine, TheFirstArgumentThatIsNoSwitchNamesTheDocument) {
  struct Case {
    std::vector<std::string> arguments;
    bool monochrome;
    std::string file;
    bool trust;
  };
  // In first place, a slash followed by letters alone is taken for a switch: "/Z" and "/NBX" name
  // no file, while "/NB2", "/NBX.txp" and "/" do, as they hold something else or nothing after the
  // slash. "/NB/livre.txp" begins with a known switch and a second slash, so it turns monochrome
  // on and leaves the file empty.
  const Case cases[] = {
      {{}, false, "", false},
      {{"livre.txp"}, false, "livre.txp", false},
      {{"/NB", "livre.txp"}, true, "livre.txp", false},
      {{"/nb", "--trust", "livre.txp"}, true, "livre.txp", true},
      {{"livre.txp", "--trust"}, false, "livre.txp", true},
      {{"livre.txp", "/NB"}, false, "livre.txp", false},  // a switch counts only first
      {{"/NB", "/CGA"}, true, "", false},                 // a second switch is ignored
      {{"/NB", "/CGA", "livre.txp"}, true, "livre.txp", false},
      {{"/usr/share/pagirant/demo.txp"}, false, "/usr/share/pagirant/demo.txp", false},
      {{"un.txp", "deux.txp"}, false, "un.txp", false},
      {{"--trust"}, false, "", true},
      {{"/NB", "--help", "livre.txp"}, true, "livre.txp", false},  // an option is no file
      {{"-livre.txp", "./-livre.txp"}, false, "./-livre.txp", false},
      {{"/NB/livre.txp"}, true, "", false},  // read as the switch, as /NB/CGA is
      {{"//nb/livre.txp"}, false, "//nb/livre.txp", false},
      // A first argument written as a DOS switch is one this reader does not
      // know, and means nothing; anything else names a file.
      {{"/NBX"}, false, "", false},
      {{"/cgax", "livre.txp"}, false, "livre.txp", false},
      {{"/Z"}, false, "", false},
      {{"/NBX.txp"}, false, "/NBX.txp", false},
      {{"/NBX/livre.txp"}, false, "/NBX/livre.txp", false},
      {{"/NB2"}, false, "/NB2", false},
      {{"/"}, false, "/", false},
      {{"livre.txp", "/NBX"}, false, "livre.txp", false},
      {{"--trust", "/NBX"}, false, "/NBX", true},  // only the first argument is a switch
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(c.arguments);
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(line.switches.monochrome, c.monochrome) << what;
    // No case has /CGA as its first argument, so this flag has to stay off throughout, also where
    // /CGA comes second.
    EXPECT_FALSE(line.switches.cgaSnow) << what;
    EXPECT_EQ(line.file, c.file) << what;
    EXPECT_EQ(line.trust, c.trust) << what;
    EXPECT_FALSE(line.chapter) << what;
    EXPECT_FALSE(line.list) << what;
    EXPECT_EQ(line.problem, "") << what;
  }
}

TEST(CommandLine, ChapterTakesTheNextArgumentAndListIsAnOptionAnywhere) {
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
    std::optional<std::string> chapter;
    bool list;
    bool problem;
  };
  // The argument after --chapter is taken as it stands, so "--trust" or "/CGA" there is a chapter
  // name and not an option or switch. The two failures differ: "--chapter" at the end leaves no
  // chapter at all, while "--chapter=" leaves an empty one, and both set a problem. "--chapters"
  // must not be taken for a longer spelling of --chapter.
  const Case cases[] = {
      {{"--chapter", "Tarifs", "livre.txp"}, "livre.txp", "Tarifs", false, false},
      {{"livre.txp", "--chapter", "Tarifs"}, "livre.txp", "Tarifs", false, false},
      {{"--chapter=Règles du jeu", "livre.txp"}, "livre.txp", "Règles du jeu", false, false},
      // The name is the chapter's, whatever it looks like.
      {{"--chapter", "livre.txp", "autre.txp"}, "autre.txp", "livre.txp", false, false},
      {{"--chapter", "--trust", "livre.txp"}, "livre.txp", "--trust", false, false},
      {{"/NB", "--chapter", "/CGA"}, "", "/CGA", false, false},
      {{"--chapter"}, "", std::nullopt, false, true},
      {{"livre.txp", "--chapter="}, "livre.txp", "", false, true},
      {{"--list"}, "", std::nullopt, true, false},
      {{"/NB", "livre.txp", "--list"}, "livre.txp", std::nullopt, true, false},
      {{"--chapters", "livre.txp"}, "livre.txp", std::nullopt, false, false},  // an unknown option
  };
  for (const Case& c : cases) {
    const CommandLine line = ReadCommandLine(c.arguments);
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(line.file, c.file) << what;
    EXPECT_EQ(line.chapter, c.chapter) << what;
    EXPECT_EQ(line.list, c.list) << what;
    // Compares just whether a problem was reported; its wording is left free.
    EXPECT_EQ(line.problem.empty(), !c.problem) << what;
  }
}

TEST(Termination, TwentyProceduresRunLastAddedFirst) {
  // The table of procedures is shared by the process, so it is emptied first. Entries left from
  // elsewhere would use up places and run with these.
  Termination::Init();
  ran.clear();
  EXPECT_TRUE(Termination::Add(Record<1>));
  EXPECT_TRUE(Termination::Add(Record<2>));
  // Two places are taken, so the count starts at 2 and eighteen more procedures fill the table to
  // twenty.
  for (std::size_t i = 2; i < Termination::kMaxProcedures; ++i)
    EXPECT_TRUE(Termination::Add(Record<3>));
  EXPECT_FALSE(Termination::Add(Record<4>));  // the twenty-first
  Termination::RunAll();
  // An assertion that stops the test, because front(), back() and the index below are undefined on
  // an empty list. The expected order is eighteen 3s, then 2, then 1; the refused 4 must not
  // appear.
  ASSERT_EQ(ran.size(), Termination::kMaxProcedures);
  EXPECT_EQ(ran.front(), 3);
  EXPECT_EQ(ran[ran.size() - 2], 2);
  EXPECT_EQ(ran.back(), 1);
  Termination::RunAll();  // each runs once
  EXPECT_EQ(ran.size(), Termination::kMaxProcedures);
}

// A copy whose document is damaged, or that carries something else behind
// its image: the box says so (a reader with nothing behind it shows the
// catalogue instead).
TEST_F(Reader, ADamagedDocumentShowsTheDamageBoxAndEndsWith102) {
  std::vector<std::uint8_t> foreign = authoring::MzImage(3000);
  // These 200 bytes follow the image where a document would be, but are no document. The second
  // file carries a well-formed one whose version text is changed to "2.47". Both have to lead to
  // the same box and code.
  foreign.resize(foreign.size() + 200, 'x');
  authoring::Damage version;
  version.version = "2.47";
  const std::vector<std::uint8_t> otherVersion = authoring::AppendDocument(
      authoring::MzImage(3000), testimages::NamedChapters({"Sommaire"}), version);
  for (const auto& [name, bytes] :
       {std::pair{"foreign.exe", foreign}, std::pair{"version.exe", otherVersion}}) {
    platform::ScriptedHost::Options options;
    options.programPath = testimages::WriteFile(name, bytes);
    auto& host = Start(options);
    ASSERT_FALSE(host.Ended()) << name;
    ExpectScreen(host, DamageBox());
    host.Key(platform::KeyWordForCharacter('x'));
    host.Run();
    ASSERT_TRUE(host.Ended()) << name;
    EXPECT_EQ(host.ExitCode(), 102) << name;
    EXPECT_EQ(host.ExitNote(), "") << name;
    TearDown();
  }
}

TEST_F(Reader, AnOldDosWithoutPagirantExeEndsWith100) {
  // The options give no program path, which by itself ends with 101, as the next test shows. Code
  // 100 here means that the DOS version is checked before the program file is opened.
  auto& host = Start({}, [] { platform::pc().dos.versionMajor = 2; });
  ASSERT_FALSE(host.Ended());
  Screen box;
  box.Frame(10, 20, 8, 40);
  box.Write(12, 24, "Version de DOS inférieure à la 3.00.");
  box.Write(13, 24, "Pour faire fonctionner correctement");
  box.Write(14, 24, "ce programme avec ce DOS, veuillez");
  box.Write(15, 24, "le renommer en PAGIRANT.EXE.");
  ExpectScreen(host, box);
  host.Click(40, 12);  // a mouse button ends the wait too
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 100);
  ExpectRestored(host, platform::kColourMode);
}

TEST_F(Reader, AProgramFileThatCannotBeOpenedEndsWith101) {
  struct Case {
    std::string path;
    std::string message;
  };
  // The long path shows the limit: " Fichier :" takes 10 cells and the path is cut to 65, which
  // makes 75 and leaves no room for "Non-Trouvé!!!". The frame is then 79 wide and runs from
  // column 1 to 79, just inside the screen.
  const Case cases[] = {
      {"", " Fichier : Non-Trouvé!!!"},
      {"/pas/ici", " Fichier :/pas/ici Non-Trouvé!!!"},
      {std::string(80, 'p'), " Fichier :" + std::string(65, 'p')},  // cut to the box's room
  };
  for (const Case& c : cases) {
    platform::ScriptedHost::Options options;
    options.programPath = c.path;
    auto& host = Start(options);
    ASSERT_FALSE(host.Ended()) << c.path;
    Screen box;
    // Counted in CP437, where "é" is one byte as it is one cell on the screen; in UTF-8 it is two
    // bytes and the frame would come out too wide. For the empty path the length is 24, so the
    // frame starts at column 26 and the text at column 28.
    const int length = static_cast<int>(platform::Cp437FromUtf8(c.message).size());
    box.Frame(11, 40 - (length + 4) / 2, 3, length + 4);
    box.Write(12, 40 - length / 2, c.message);
    ExpectScreen(host, box);
    EXPECT_EQ(host.Attribute(12, 40), 0x7C);
    host.Key(platform::KeyWordForCharacter('\r'));
    host.Run();
    EXPECT_EQ(host.ExitCode(), 101) << c.path;
    TearDown();
  }
}

TEST_F(Reader, AfterTheLookupTheClosingBoxStays) {
  auto& host = Start(WithDocument({"Introduction", "Sommaire"}));
  // Alt-X opens the quit dialog and the "o" queued behind it answers yes, so a single Run takes
  // the reader to its end.
  host.Key(platform::AltKeyWord('x'));  // the reader waits on its first page
  host.Char('o');
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 0);
  EXPECT_TRUE(host.ScreenKept());
  Screen closing;
  closing.Frame(8, 17, 9, 48);
  closing.Write(10, 37, "PAGIRANT");
  closing.Write(11, 25, "Lecteur de documents hypertexte");
  closing.Write(12, 31, "compilés par TEXOPAL");
  closing.Write(14, 22, "Merci de votre lecture, et à bientôt !");
  ExpectScreen(host, closing);
  EXPECT_EQ(host.Attribute(8, 17), 0x7F);
  EXPECT_EQ(host.Attribute(1, 1), 0x0F);
  ExpectRestored(host, platform::kColourMode);
}

TEST_F(Reader, TheVideoModeIsKeptOrSetAndRestored) {
  struct Case {
    std::uint8_t start, during;
  };
  // Modes 7, 2 and 3 have 80 columns and are kept. Modes 1 and 0 have 40, too few for the boxes,
  // so mode 3 is set while the reader runs and the starting mode has to come back at the end.
  const Case cases[] = {{7, 7}, {2, 2}, {3, 3}, {1, 3}, {0, 3}};
  for (const Case& c : cases) {
    auto options = WithDocument({"Introduction"});  // no home chapter: a box waits
    options.startMode = c.start;
    auto& host = Start(options);
    ASSERT_FALSE(host.Ended());
    // The mode is an 8-bit type that would print as a character, so it is made an int for the
    // failure message.
    EXPECT_EQ(platform::pc().video.mode, c.during) << int(c.start);
    host.Key(platform::KeyWordForCharacter('\r'));
    host.Run();
    ASSERT_TRUE(host.Ended());
    EXPECT_EQ(host.ExitCode(), 0);
    ExpectRestored(host, c.start);
    TearDown();
  }
}

TEST_F(Reader, BreakKeysDoNothingAndTheSwitchesAreRead) {
  auto options = WithDocument({"Introduction"});
  options.arguments = {"/nb"};
  auto& host = Start(options);
  ASSERT_FALSE(host.Ended());
  EXPECT_TRUE(MemvVars::monochrome);
  EXPECT_FALSE(MemvVars::cgaSnow);
  EXPECT_NE(Error::vectors.ctrlC, nullptr);
  // Calls the installed handler directly, as DOS would on a device error. It has to answer
  // "ignore" and also leave the code where the program can read it.
  EXPECT_EQ(Error::vectors.criticalError(0x0002), Error::CriticalAnswer::kIgnore);
  EXPECT_EQ(Error::criticalErrorCode, 0x0002);
  // Taken while the box waits for a key. Ctrl-C must leave both the program and this row
  // unchanged, whereas the space sent later closes the box and ends the reader.
  const std::string boxRow = host.Row(12);
  host.Key(platform::KeyWord(0x2E, 0x03));  // Ctrl-C
  host.Run();
  EXPECT_FALSE(host.Ended());
  EXPECT_EQ(host.Row(12), boxRow);
  host.Key(platform::KeyWordForCharacter(' '));
  host.Run();
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 0);
}

// A document of one page whose text says where it comes from.
std::vector<authoring::Chapter> PageSaying(const std::string& text) {
  authoring::ChapterEntry entry;
  // "Sommaire" is the home chapter, which is opened first in a document without an "Introduction",
  // so the text is on the screen as soon as the reader waits.
  entry.name = "Sommaire";
  return {authoring::Chapter(entry).Text(text).End()};
}

// Looks inside one row at a time, so a text that is broken over two rows is not found.
bool Shows(const platform::ScriptedHost& host, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (host.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The reader's own document says "le sien". When another text is on the screen, a file from the
// command line was opened in its place.
class OpenedFile : public Reader {
 protected:
  platform::ScriptedHost& StartWith(const std::vector<std::string>& arguments) {
    platform::ScriptedHost::Options options;
    options.programPath = testimages::WriteFile(
        "reader.exe", authoring::AppendDocument(authoring::MzImage(3000), PageSaying("le sien")));
    options.arguments = arguments;
    return Start(options);
  }
  void QuitWith(platform::ScriptedHost& host, int code) {
    host.Key(platform::AltKeyWord('x'));
    host.Char('o');
    host.Run();
    // A failed assertion leaves this helper but not the test that called it, which goes on with
    // its next line.
    ASSERT_TRUE(host.Ended());
    EXPECT_EQ(host.ExitCode(), code);
  }
};

TEST_F(OpenedFile, ACopyOrABareDocumentIsReadInsteadOfTheReadersOwn) {
  // The image is built with 5000 here and with 3000 for the reader itself, so the place of the
  // document has to be found from the copy and not carried over from the running program.
  const std::string copy = testimages::WriteFile(
      "copie.exe", authoring::AppendDocument(authoring::MzImage(5000), PageSaying("la copie")));
  const std::string bare =
      testimages::WriteFile("livre.txp", authoring::BuildDocument(PageSaying("le livre"), 0));
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
    bool monochrome;
  };
  const Case cases[] = {
      {{}, "le sien", false},
      {{copy}, "la copie", false},
      {{bare}, "le livre", false},
      {{"/NB", bare}, "le livre", true},
      {{bare, "/NB"}, "le livre", false},
  };
  for (const Case& c : cases) {
    auto& host = StartWith(c.arguments);
    const std::string what = testing::PrintToString(c.arguments);
    ASSERT_FALSE(host.Ended()) << what;
    EXPECT_TRUE(Shows(host, c.shown)) << what;
    EXPECT_EQ(MemvVars::monochrome, c.monochrome) << what;
    QuitWith(host, 0);
    TearDown();
  }
}

TEST_F(OpenedFile, ADamagedFileShowsTheDamageBox) {
  std::vector<std::uint8_t> cut = authoring::BuildDocument(PageSaying("le livre"), 0);
  cut[10] = '?';  // the identification text
  const std::string damaged = testimages::WriteFile("abime.txp", cut);
  // An empty file named by the user counts as damaged. It gets the box and code 102, unlike a
  // reader with nothing behind its own image, which shows the catalogue.
  const std::string empty = testimages::WriteFile("vide.txp", {});
  for (const std::string& file : {damaged, empty}) {
    auto& host = StartWith({"/NB", file});
    ASSERT_FALSE(host.Ended()) << file;
    const Screen box = DamageBox();
    ExpectScreen(host, box);
    host.Key(platform::KeyWordForCharacter('x'));
    host.Run();
    ASSERT_TRUE(host.Ended());
    EXPECT_EQ(host.ExitCode(), 102) << file;
    EXPECT_EQ(host.ExitNote(), "") << "the hint is about the reader's own file";
    TearDown();
  }
}

TEST_F(OpenedFile, AFileThatGoesBeforeItIsOpenedIsNamedInTheMissingFileBox) {
  auto& host = StartWith({"/pas/ici.txp"});
  ASSERT_FALSE(host.Ended());
  Screen box;
  const std::string message = " Fichier :/pas/ici.txp Non-Trouvé!!!";
  // The message is 36 cells long, which gives a frame 40 wide from column 20 and text from column
  // 22. It is the same box and exit code as for a program file that cannot be opened.
  const int length = static_cast<int>(platform::Cp437FromUtf8(message).size());
  box.Frame(11, 40 - (length + 4) / 2, 3, length + 4);
  box.Write(12, 40 - length / 2, message);
  ExpectScreen(host, box);
  host.Key(platform::KeyWordForCharacter('\r'));
  host.Run();
  EXPECT_EQ(host.ExitCode(), 101);
}

// The home page is a script whose first line runs a program.
TEST_F(OpenedFile, OnlyADocumentOpenedAsAFileAndNotTrustedAsks) {
  authoring::ChapterEntry entry;
  entry.name = "Sommaire";
  // Kind 'E' makes the chapter a script. Its first line starts a program and its second leads to
  // "Fin", so the text of "Fin" appears only if the script got past the program.
  entry.kind = 'E';
  authoring::ChapterEntry end;
  end.name = "Fin";
  const std::vector<authoring::Chapter> script = {
      authoring::Chapter(entry).Text("/bin/true").Text("BOUTON Fin").End(),
      authoring::Chapter(end).Text("fin du script").End()};
  const std::string bare = testimages::WriteFile("script.txp", authoring::BuildDocument(script, 0));
  platform::ScriptedHost::Options own;
  // The same script also serves as the reader's own document, so the first case differs from the
  // second just in where the script comes from.
  own.programPath = testimages::WriteFile(
      "script.exe", authoring::AppendDocument(authoring::MzImage(3000), script));
  struct Case {
    std::vector<std::string> arguments;
    bool asked;
  };
  const Case cases[] = {
      {{}, false},
      {{bare}, true},
      {{"--trust", bare}, false},
      {{"/CGA", bare, "--trust"}, false},
  };
  for (const Case& c : cases) {
    own.arguments = c.arguments;
    auto& host = Start(own);
    const std::string what = testing::PrintToString(c.arguments);
    ASSERT_FALSE(host.Ended()) << what;
    EXPECT_EQ(Shows(host, "Ce document veut lancer :"), c.asked) << what;
    if (c.asked) {
      EXPECT_TRUE(Shows(host, "/bin/true")) << what;
      host.Char('n');
      host.Run();
    }
    // Unasked, the script went on; refused, it ended there, and as it is the
    // home page, with no page to go back to, the reader asks whether to quit
    // rather than ask again.
    EXPECT_EQ(Shows(host, "fin du script"), !c.asked) << what;
    EXPECT_EQ(Shows(host, "Voulez-vous quitter ?"), c.asked) << what;
    if (c.asked) {
      // The quit dialog is already open after the refusal, so the answer alone ends the reader.
      // QuitWith would press Alt-X first.
      host.Char('o');
      host.Run();
      EXPECT_TRUE(host.Ended()) << what;
    } else {
      QuitWith(host, 0);
    }
    TearDown();
  }
}

}  // namespace
}  // namespace TXPSHOW
