// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "shell/txpshow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/memv_vars.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/scripted_host.h"
#include "reader_fixture.h"
#include "shell/error.h"
#include "shell/termination.h"
#include "test_images.h"

namespace TXPSHOW {
namespace {

// An 80 x 25 screen of glyphs, drawn the way the boxes are laid out.
class Screen {
 public:
  Screen() : cells_(25, std::vector<std::string>(80, " ")) {}

  void Frame(int row, int column, int height, int width) {
    for (int r = row; r < row + height; ++r) {
      for (int c = column; c < column + width; ++c) {
        const bool top = r == row, bottom = r == row + height - 1;
        const bool left = c == column, right = c == column + width - 1;
        std::string g = " ";
        if (top || bottom)
          g = left ? (top ? "┌" : "└") : right ? (top ? "┐" : "┘") : "─";
        else if (left || right)
          g = "│";
        Cell(r, c) = g;
      }
    }
  }

  void Write(int row, int column, const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
      std::size_t n = 1;
      while (i + n < utf8.size() && (utf8[i + n] & 0xC0) == 0x80)
        ++n;
      Cell(row, column++) = utf8.substr(i, n);
      i += n;
    }
  }

  std::string Row(int row) const {
    std::string s;
    for (const std::string& g : cells_[static_cast<std::size_t>(row - 1)])
      s += g;
    return s;
  }

 private:
  // 1-based, as on the screen.
  std::string& Cell(int row, int column) {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }

  std::vector<std::vector<std::string>> cells_;
};

void ExpectScreen(const platform::ScriptedHost& host, const Screen& expected) {
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(host.Row(row), expected.Row(row)) << "row " << row;
}

// The damaged-file box, which ends the reader with 102.
Screen DamageBox() {
  Screen box;
  box.Frame(6, 8, 9, 64);
  box.Write(8, 9, "Attention !!!  Ce fichier a été altéré, il ne peut s'exécuter");
  box.Write(9, 9, "correctement.  Une  compression  du  fichier  à  l'aide  d'un");
  box.Write(10, 9, "compacteur  d'exécutables  peut en  être  la cause. Dans tous");
  box.Write(11, 9, "les cas remplacer le présent fichier par sa version originale");
  box.Write(12, 9, "de distribution.");
  return box;
}

class Reader : public testing::Test {
 protected:
  void TearDown() override {
    host_.reset();
    platform::dos::CloseAll();
  }

  platform::ScriptedHost& Start(platform::ScriptedHost::Options options,
                                void (*beforeStart)() = nullptr) {
    host_ = std::make_unique<platform::ScriptedHost>(options);
    if (beforeStart) beforeStart();
    host_->Start(Main);
    return *host_;
  }

  static platform::ScriptedHost::Options WithDocument(const std::vector<std::string>& names) {
    platform::ScriptedHost::Options options;
    options.programPath = testimages::WriteFile(
        "reader.exe",
        authoring::AppendDocument(authoring::MzImage(3000), testimages::NamedChapters(names)));
    return options;
  }

  // The machine as every way out leaves it.
  static void ExpectRestored(const platform::ScriptedHost& host, std::uint8_t mode) {
    const platform::VideoState& video = platform::pc().video;
    EXPECT_EQ(video.mode, mode);
    EXPECT_EQ(video.cursorRow, 24);
    EXPECT_EQ(video.cursorColumn, 0);
    EXPECT_EQ(video.cursorStart, 6);
    EXPECT_EQ(video.cursorEnd, 7);
    EXPECT_EQ(Error::vectors.ctrlC, nullptr);
    EXPECT_EQ(Error::vectors.ctrlBreak, nullptr);
    EXPECT_EQ(Error::vectors.criticalError, nullptr);
    EXPECT_FALSE(platform::pc().dos.breakChecking);
    EXPECT_FALSE(MemvVars::documentFile && host.ExitCode() != 0);
  }

  std::unique_ptr<platform::ScriptedHost> host_;
};

TEST(Switches, OnlyTheFirstArgumentCounts) {
  struct Case {
    std::vector<std::string> arguments;
    bool cgaSnow, monochrome;
  };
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
    const std::string tail = CommandTail(c.arguments);
    const Switches s = ReadSwitches(tail);
    EXPECT_EQ(s.cgaSnow, c.cgaSnow) << tail;
    EXPECT_EQ(s.monochrome, c.monochrome) << tail;
  }
}

TEST(Switches, TheArgumentIsCutToSixCharacters) {
  EXPECT_EQ(FirstArgument("  /abcdefgh ij"), "/abcde");
  EXPECT_EQ(FirstArgument("\"a b\" c"), "a b");
  EXPECT_EQ(FirstArgument("   "), "");
}

std::vector<int> ran;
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
    EXPECT_FALSE(line.switches.cgaSnow) << what;
    EXPECT_EQ(line.file, c.file) << what;
    EXPECT_EQ(line.trust, c.trust) << what;
  }
}

TEST(Termination, TwentyProceduresRunLastAddedFirst) {
  Termination::Init();
  ran.clear();
  EXPECT_TRUE(Termination::Add(Record<1>));
  EXPECT_TRUE(Termination::Add(Record<2>));
  for (std::size_t i = 2; i < Termination::kMaxProcedures; ++i)
    EXPECT_TRUE(Termination::Add(Record<3>));
  EXPECT_FALSE(Termination::Add(Record<4>));  // the twenty-first
  Termination::RunAll();
  ASSERT_EQ(ran.size(), Termination::kMaxProcedures);
  EXPECT_EQ(ran.front(), 3);
  EXPECT_EQ(ran[ran.size() - 2], 2);
  EXPECT_EQ(ran.back(), 1);
  Termination::RunAll();  // each runs once
  EXPECT_EQ(ran.size(), Termination::kMaxProcedures);
}

TEST_F(Reader, WithoutADocumentTheDamageBoxEndsWith102) {
  platform::ScriptedHost::Options options;
  options.programPath = testimages::WriteFile("bare.exe", authoring::MzImage(3000));
  auto& host = Start(options);
  ASSERT_FALSE(host.Ended());  // waiting for a key or a click
  const Screen box = DamageBox();
  ExpectScreen(host, box);
  EXPECT_EQ(host.Attribute(6, 8), 0x7F);
  EXPECT_EQ(host.Attribute(8, 9), 0x70);
  EXPECT_EQ(host.Attribute(14, 71), 0x70);
  EXPECT_EQ(host.Attribute(15, 72), 0x07);  // shadow

  host.Key(platform::KeyWordForCharacter('x'));
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 102);
  EXPECT_FALSE(host.ScreenKept());
  ExpectScreen(host, Screen());
  EXPECT_EQ(host.Attribute(12, 40), 0x00);
  ExpectRestored(host, platform::kColourMode);
  // Once the terminal is given back: what is missing and how to make it.
  EXPECT_EQ(host.ExitNote(), options.programPath +
                                 " : aucun document n'est joint à ce lecteur ; texopal build "
                                 "SOURCE -o COPIE en écrit une copie avec le document d'une "
                                 "source (docs/authoring.md).");
}

TEST_F(Reader, ADamagedDocumentEndsWith102AndNoHint) {
  std::vector<std::uint8_t> damaged = authoring::MzImage(3000);
  damaged.resize(damaged.size() + 200, 'x');
  platform::ScriptedHost::Options options;
  options.programPath = testimages::WriteFile("damaged.exe", damaged);
  auto& host = Start(options);
  ASSERT_FALSE(host.Ended());
  EXPECT_EQ(host.Row(8).substr(0, 30), "       │Attention !!!  Ce fi");
  host.Key(platform::KeyWordForCharacter('x'));
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 102);
  EXPECT_EQ(host.ExitNote(), "");
}

TEST_F(Reader, AnOldDosWithoutPagirantExeEndsWith100) {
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
  const Case cases[] = {{7, 7}, {2, 2}, {3, 3}, {1, 3}, {0, 3}};
  for (const Case& c : cases) {
    auto options = WithDocument({"Introduction"});  // no home chapter: a box waits
    options.startMode = c.start;
    auto& host = Start(options);
    ASSERT_FALSE(host.Ended());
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
  EXPECT_EQ(Error::vectors.criticalError(0x0002), Error::CriticalAnswer::kIgnore);
  EXPECT_EQ(Error::criticalErrorCode, 0x0002);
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
  entry.name = "Sommaire";
  return {authoring::Chapter(entry).Text(text).End()};
}

bool Shows(const platform::ScriptedHost& host, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (host.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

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
    ASSERT_TRUE(host.Ended());
    EXPECT_EQ(host.ExitCode(), code);
  }
};

TEST_F(OpenedFile, ACopyOrABareDocumentIsReadInsteadOfTheReadersOwn) {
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
  entry.kind = 'E';
  authoring::ChapterEntry end;
  end.name = "Fin";
  const std::vector<authoring::Chapter> script = {
      authoring::Chapter(entry).Text("/bin/true").Text("BOUTON Fin").End(),
      authoring::Chapter(end).Text("fin du script").End()};
  const std::string bare = testimages::WriteFile("script.txp", authoring::BuildDocument(script, 0));
  platform::ScriptedHost::Options own;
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
    EXPECT_TRUE(Shows(host, "fin du script")) << what;  // the script went on
    QuitWith(host, 0);
    TearDown();
  }
}

}  // namespace
}  // namespace TXPSHOW
