// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The installed bare reader's front door on a real terminal emulator: the
// catalogue of the installed demo and a book of the user's, a book opened
// from it (by Enter or a click), quit and the catalogue back, Esc; --list;
// and with no book at all, the usage on standard error before the screen is
// taken.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "vterm_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The test's own directory (tests run side by side).
fs::path OwnDir() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir =
      fs::path(testing::TempDir()) / (std::string(test->test_suite_name()) + "." + test->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Books installed under /usr/local would join every catalogue here.
bool LocalBooks() {
  return fs::exists("/usr/local/lib/pagirant") || fs::exists("/usr/local/share/pagirant");
}

// A bare book whose home chapter is titled and says text.
std::string WriteBook(const fs::path& file, const std::string& title, const std::string& text) {
  authoring::ChapterEntry home;
  home.name = "Sommaire";
  authoring::Chapter chapter(home);
  chapter.Tag("TIT", title).Text(text).End();  // ASCII: CP437 as it is
  const std::vector<std::uint8_t> bytes = authoring::BuildDocument({chapter}, 0);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

std::string Padded(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (char c : text)
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return text + std::string(width - characters, ' ');
}

// A row of the window: columns 30..55, the marker (or a blank) in column 31,
// the title from column 32, with the window's shadow in columns 56-57.
std::string WindowRow(bool marked, const std::string& title) {
  return std::string(29, ' ') + "│" + (marked ? "►" : " ") + Padded(title, 23) + "│" +
         std::string(25, ' ');
}

// Row 24: the marked book's file (ASCII here), centred; too long for the
// row, it loses its start.
std::string FileRow(const std::string& file) {
  const std::string shown = file.size() > 80 ? "..." + file.substr(file.size() - 77) : file;
  return Padded(std::string((80 - shown.size()) / 2, ' ') + shown, 80);
}

// The catalogue shows once the marked book's file is on row 24.
bool Marked(VtermSession& s, int row, const std::string& file) {
  return s.WaitUntil(
      [&] { return s.Row(row).find("►") != std::string::npos && s.Row(24) == FileRow(file); });
}

class CatalogueE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    if (LocalBooks()) GTEST_SKIP() << "books are installed under /usr/local";
    dir_ = OwnDir();
    options_.unset = {"XDG_DATA_HOME", "PAGIRANT_PATH"};
    options_.environment = {"HOME=" + (dir_ / "home").string(),
                            "PAGIRANT_PATH=" + (dir_ / "livres").string()};
  }

  fs::path dir_;
  SessionOptions options_;
};

TEST_F(CatalogueE2eTest, ABookOpensFromTheCatalogueWhichComesBackWhenItIsQuit) {
  const std::string demo = INSTALLED_PREFIX "/lib/pagirant/pagirant-demo";
  const std::string mine =
      WriteBook(dir_ / "livres" / "carnet.txp", "Mon carnet", "Le carnet de l'utilisateur.");
  VtermSession s({INSTALLED_PREFIX "/bin/pagirant"}, options_);
  ASSERT_TRUE(Marked(s, 6, demo)) << s.ScreenDump();
  EXPECT_EQ(
      s.Row(4), std::string(29, ' ') + "┌" + [] {
        std::string line;
        for (int i = 0; i < 24; ++i)
          line += "─";
        return line;
      }() + "┐" + std::string(25, ' '));
  EXPECT_EQ(s.Row(5), WindowRow(false, "     Bibliothèque"));
  EXPECT_EQ(s.Row(6), WindowRow(true, "Guide de PAGIRANT"));
  EXPECT_EQ(s.Row(7), WindowRow(false, "Mon carnet"));
  EXPECT_EQ(s.Row(8), WindowRow(false, ""));

  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitForRow(3, "Bienvenue dans PAGIRANT")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForText("Voulez-vous quitter")) << s.ScreenDump();
  s.Send(Text("o"));
  ASSERT_TRUE(Marked(s, 6, demo)) << s.ScreenDump();
  EXPECT_TRUE(s.AltScreen());

  s.Send(Key(KeyName::kDown));
  ASSERT_TRUE(Marked(s, 7, mine)) << s.ScreenDump();
  s.Send(Click(50, 21));  // the legend's Enter
  ASSERT_TRUE(s.WaitForText("Le carnet de l'utilisateur.")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForText("Voulez-vous quitter")) << s.ScreenDump();
  s.Send(Text("o"));
  ASSERT_TRUE(Marked(s, 7, mine)) << s.ScreenDump();
  EXPECT_EQ(s.Row(6), WindowRow(false, "Guide de PAGIRANT"));

  s.Send(Key(KeyName::kEsc));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.WaitForText("Merci de votre lecture")) << s.ScreenDump();
}

// What a command prints on its standard output, and its status.
std::pair<std::string, int> Printed(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  for (int c; (c = std::fgetc(pipe)) != EOF;)
    out.push_back(static_cast<char>(c));
  const int status = ::pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(CatalogueE2eTest, ListWritesTheCatalogueAndABooksChapters) {
  const std::string mine = WriteBook(dir_ / "livres" / "carnet.txp", "Mon carnet", "texte");
  const std::string environment = "env -u XDG_DATA_HOME HOME='" + (dir_ / "home").string() +
                                  "' PAGIRANT_PATH='" + (dir_ / "livres").string() + "' ";
  const std::string reader = INSTALLED_PREFIX "/bin/pagirant";
  EXPECT_EQ(Printed(environment + reader + " --list"),
            std::pair(std::string(INSTALLED_PREFIX "/lib/pagirant/pagirant-demo\tGuide de "
                                                   "PAGIRANT\n") +
                          mine + "\tMon carnet\n",
                      0));
  EXPECT_EQ(Printed(environment + reader + " --list '" + mine + "'"),
            std::pair(std::string("Sommaire\n"), 0));
  const auto [chapters, status] =
      Printed(reader + " --list " INSTALLED_PREFIX "/share/pagirant/pagirant-demo.txp");
  EXPECT_EQ(status, 0);
  EXPECT_NE(chapters.find("\nAide/Help\n"), std::string::npos) << chapters;
  EXPECT_NE(chapters.find("\nSommaire\n"), std::string::npos) << chapters;
}

TEST_F(CatalogueE2eTest, WithNoBookTheUsageIsSaidBeforeTheScreenIsTaken) {
  // The reader of the build tree: its prefix holds no book.
  SessionOptions wide = options_;
  wide.columns = 200;
  wide.environment = {"HOME=" + (dir_ / "home").string()};
  VtermSession s({PAGIRANT_PATH}, wide);
  EXPECT_EQ(s.WaitExit(), 2);
  EXPECT_FALSE(s.AltScreen());
  const fs::path prefix = fs::path(PAGIRANT_PATH).parent_path() / PAGIRANT_PREFIX_FROM_BIN;
  const std::vector<std::string> rows = {
      "Usage : pagirant [/NB | /CGA] [--trust] [--chapter NOM] [FICHIER]",
      "Aucun livre n'est installé. Sans FICHIER, pagirant montre les livres",
      "qu'il trouve dans :",
      "  " + (prefix / "lib/pagirant").lexically_normal().string(),
      "  " + (prefix / "share/pagirant").lexically_normal().string(),
      "  /usr/local/lib/pagirant",
      "  /usr/local/share/pagirant",
      "  " + (dir_ / "home/.local/share/pagirant").string(),
      "(PAGIRANT_PATH en ajoute d'autres, séparés par « : » ; le premier livre",
      "d'un nom l'emporte.)",
      "Un livre s'écrit avec texopal : texopal build SOURCE -o LIVRE",
      "(man texopal).",
      "Plus d'aide : pagirant --help, man pagirant.",
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(s.Row(static_cast<int>(i) + 1), Padded(rows[i], 200)) << s.ScreenDump();
  EXPECT_EQ(s.Row(static_cast<int>(rows.size()) + 1), std::string(200, ' '));
}

}  // namespace
}  // namespace e2e
