// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A document named on the reader's command line, on a real terminal emulator:
// a copy of another program is read and never run, a file that cannot be
// read is said in one line before the screen is taken, and the installed
// reader shows the installed bare demo, asking before its script page starts
// the picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "reader_copy.h"
#include "vterm_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// text and blanks up to width characters (UTF-8, so counted by their first
// bytes).
std::string Padded(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (char c : text)
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return text + std::string(width - characters, ' ');
}

void QuitReader(VtermSession& s) {
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForText("Voulez-vous quitter")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(DocumentFileE2eTest, ACopyOfAnotherProgramIsReadAndNeverRun) {
  const std::string dir = OwnDir();
  const std::string marker = dir + "/ran";
  const std::string copy =
      ReaderCopy(MARKER_IMAGE, {CountedPage("Sommaire", {"Le document de la copie"}),
                                CountedPage("Introduction", {"Le document de la copie"})});
  SessionOptions options;
  options.environment = {"PAGIRANT_MARKER=" + marker};
  {
    // Run, the copy's image leaves its mark.
    VtermSession run({copy}, options);
    EXPECT_EQ(run.WaitExit(), 0);
    ASSERT_TRUE(fs::exists(marker)) << "the image does not leave a mark when it runs";
    fs::remove(marker);
  }
  VtermSession s({PAGIRANT_PATH, copy}, options);
  ASSERT_TRUE(s.WaitForRow(3, "Le document de la copie")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Framed("Le document de la copie"));
  QuitReader(s);
  EXPECT_FALSE(fs::exists(marker)) << "the reader ran the file it was given";
}

TEST(DocumentFileE2eTest, AFileThatCannotBeReadIsSaidBeforeTheScreenIsTaken) {
  const std::string dir = OwnDir();
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const Case cases[] = {
      {{dir + "/absent.txp"}, "pagirant : " + dir + "/absent.txp : fichier introuvable."},
      {{"/NB", dir + "/absent.txp"}, "pagirant : " + dir + "/absent.txp : fichier introuvable."},
      {{dir}, "pagirant : " + dir + " : c'est un répertoire, pas un document."},
      // A FIFO nobody writes to would hold the reader for ever.
      {{dir + "/fifo.txp"}, "pagirant : " + dir + "/fifo.txp : pas un fichier ordinaire."},
      {{"/dev/zero"}, "pagirant : /dev/zero : pas un fichier ordinaire."},
      // Written as a switch, but with a dot: a file.
      {{"/NBX.txp"}, "pagirant : /NBX.txp : fichier introuvable."},
  };
  ASSERT_EQ(::mkfifo((dir + "/fifo.txp").c_str(), 0600), 0);
  for (const Case& c : cases) {
    std::vector<std::string> argv = {PAGIRANT_PATH};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Wide enough for the whole line on one row.
    SessionOptions wide;
    wide.columns = 200;
    VtermSession s(argv, wide);
    EXPECT_EQ(s.WaitExit(), 1) << c.line;
    EXPECT_FALSE(s.AltScreen()) << c.line;
    EXPECT_EQ(s.Row(1), Padded(c.line, 200)) << s.ScreenDump();
    EXPECT_EQ(s.Row(2), std::string(200, ' ')) << "one line";
  }
}

TEST(DocumentFileE2eTest, AFirstArgumentWrittenAsASwitchItDoesNotKnowIsNoFile) {
  const std::string copy =
      ReaderCopy(PAGIRANT_PATH, {CountedPage("Sommaire", {"Le document de la copie"})});
  for (const std::string argument : {"/NBX", "/cgax", "/Z"}) {
    VtermSession s({copy, argument});
    ASSERT_TRUE(s.WaitForRow(3, "Le document de la copie")) << argument << s.ScreenDump();
    EXPECT_EQ(s.Row(3), Framed("Le document de la copie")) << argument;
    QuitReader(s);
  }
}

TEST(DocumentFileE2eTest, TheInstalledReaderShowsTheBareDemoAndAsksBeforeItsPicture) {
  const std::string prefix = INSTALLED_PREFIX;
  const std::string demo = INSTALLED_DATA "/pagirant-demo.txp";
  const std::string copy = INSTALLED_BOOKS "/pagirant-demo";
  ASSERT_TRUE(fs::exists(demo));
  EXPECT_LT(fs::file_size(demo) * 50, fs::file_size(copy)) << "a bare document is small";
  VtermSession s({prefix + "/bin/pagirant", demo});
  ASSERT_TRUE(s.WaitForRow(3, "Bienvenue dans PAGIRANT")) << s.ScreenDump();
  EXPECT_EQ(s.Row(3), Framed("  Bienvenue dans PAGIRANT"));

  s.Send(Key(KeyName::kEnter));  // the Sommaire: its links one a row from row 5
  ASSERT_TRUE(s.WaitForRow(3, "  Sommaire")) << s.ScreenDump();
  // Tab by Tab, each once the screen has settled (the reader empties the
  // keyboard after each action), down to the ninth link, the script page.
  constexpr std::chrono::milliseconds kSettled{500};
  for (int tab = 0; tab < 8; ++tab) {
    s.WaitStable(kSettled);
    s.Send(Key(KeyName::kTab));
  }
  s.WaitStable(kSettled);
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitForText("Une touche ou un clic pour la voir")) << s.ScreenDump();
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitForText("Ce document veut lancer :")) << s.ScreenDump();
  const std::string picture = INSTALLED_BOOKS "/pagirant-demo-picture";
  // The box's rows, columns 10..69, over the script's own frame.
  auto boxRow = [](const std::string& text) {
    return std::string(9, ' ') + "│ " + Padded(text, 56) + " │" + std::string(11, ' ');
  };
  EXPECT_EQ(s.Row(10), boxRow("Ce document veut lancer :")) << s.ScreenDump();
  EXPECT_EQ(s.Row(11), boxRow(picture.substr(0, 56))) << s.ScreenDump();
  EXPECT_EQ(s.Row(14), boxRow(std::string(19, ' ') + "[O]ui       [N]on")) << s.ScreenDump();
  // Refused once the box has been seen: the script ends without the picture.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  s.Send(Text("n"));
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenDump().find("veut lancer") == std::string::npos; }))
      << s.ScreenDump();
  EXPECT_EQ(s.ScreenDump().find("Fin du dessin"), std::string::npos) << s.ScreenDump();
  ASSERT_TRUE(s.WaitForRow(3, "  Sommaire")) << s.ScreenDump();
  QuitReader(s);
}

}  // namespace
}  // namespace e2e
