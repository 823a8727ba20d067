// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The bare reader's front door on the scripted host: the catalogue of the
// books in each directory searched (the first of a name winning, damaged
// files shown as such and not opened), a book read and quit and the
// catalogue back, the usage when there is no book, trust by the owner of a
// book's place, --chapter and --list.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/memv_vars.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/scripted_host.h"
#include "screen_rows.h"
#include "shell/library.h"
#include "shell/start_plan.h"
#include "shell/txpshow.h"
#include "test_images.h"

namespace {

namespace fs = std::filesystem;
using shelltest::ExpectScreen;
using shelltest::Screen;

// A document whose home chapter has a title (none when empty) and one line.
std::vector<authoring::Chapter> Book(const std::string& title, const std::string& text) {
  authoring::ChapterEntry home;
  home.name = "Sommaire";
  authoring::Chapter chapter(home);
  if (!title.empty()) chapter.Tag("TIT", platform::Cp437FromUtf8(title));
  return {chapter.Text(platform::Cp437FromUtf8(text)).End()};
}

std::vector<std::uint8_t> Bare(const std::string& title, const std::string& text = "texte") {
  return authoring::BuildDocument(Book(title, text), 0);
}

std::vector<std::uint8_t> Copy(const std::string& title, const std::string& text = "texte") {
  return authoring::AppendDocument(authoring::MzImage(3000), Book(title, text));
}

// The catalogue's window: the titles from row 6, the marker on markRow, and
// the marked book's file centred on row 24.
Screen CatalogueScreen(const std::vector<std::string>& titles, int markRow,
                       const std::string& file) {
  Screen s;
  s.Frame(4, 30, 19, 26);
  s.Write(5, 32, "     Bibliothèque      ");
  for (std::size_t i = 0; i < titles.size(); ++i)
    s.Write(6 + static_cast<int>(i), 32, titles[i]);
  s.Write(markRow, 31, "►");
  s.Write(21, 34, "[Esc] ▲ ↑ ↓ ▼ [<─┘]");
  // Too long for the row, the file loses its start.
  std::string shown = platform::Cp437FromUtf8(file);
  if (shown.size() > 80) shown = "..." + shown.substr(shown.size() - 77);
  s.Write(24, 1 + (80 - static_cast<int>(shown.size())) / 2, platform::Utf8FromCp437(shown));
  return s;
}

class Catalogue : public testing::Test {
 protected:
  void SetUp() override {
    root_ = testimages::OwnTempDir();
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    reader_ = Put("bin", "reader", authoring::MzImage(3000));  // nothing behind it
    keptLocalPrefix_ = Library::localInstallPrefix;
    Library::localInstallPrefix = Path("local");
  }
  void TearDown() override {
    host_.reset();
    platform::dos::CloseAll();
    Library::localInstallPrefix = keptLocalPrefix_;
  }

  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  std::string Put(const std::string& directory, const std::string& name,
                  const std::vector<std::uint8_t>& bytes) const {
    const fs::path path = root_ / directory / name;
    fs::create_directories(path.parent_path());
    testimages::WriteFile(fs::relative(path, testimages::OwnTempDir()).string(), bytes);
    return path.string();
  }

  std::vector<std::string> Environment() const {
    return {"HOME=" + Path("home"), "PAGIRANT_PATH=" + Path("p1") + "::" + Path("p2")};
  }

  platform::ScriptedHost& Start(const std::vector<std::string>& arguments = {}) {
    platform::ScriptedHost::Options options;
    options.programPath = reader_;
    options.arguments = arguments;
    options.environment = Environment();
    host_ = std::make_unique<platform::ScriptedHost>(options);
    host_->Start(TXPSHOW::Main);
    return *host_;
  }

  void Press(std::uint8_t scan) {
    host_->Extended(scan);
    host_->Run();
  }
  void Type(char c) {
    host_->Char(static_cast<std::uint8_t>(c));
    host_->Run();
  }
  void Quit() {
    host_->Key(platform::AltKeyWord('x'));
    host_->Char('o');
    host_->Run();
  }

  // The book's script asks before it runs its program, or runs it and goes
  // on to its last chapter. A refusal ends the script, which is the home
  // page: the reader asks whether to quit rather than ask again.
  void ExpectAskedOnlyWhen(bool asked, const std::string& what) {
    EXPECT_EQ(Shows("Ce document veut lancer :"), asked) << what;
    if (asked) Type('n');
    EXPECT_FALSE(Shows("Ce document veut lancer :")) << what;
    EXPECT_EQ(Shows("fin du script"), !asked) << what;
    EXPECT_EQ(Shows("Voulez-vous quitter ?"), asked) << what;
    if (asked) Type('n');
  }

  bool Shows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (host_->Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // What --list writes, and its status.
  std::pair<std::string, int> Listed(const std::vector<std::string>& arguments) const {
    const TXPSHOW::CommandLine line = TXPSHOW::ReadCommandLine(arguments);
    Library::Places places = Library::PlacesOf(reader_, [this](std::string_view name) {
      for (const std::string& variable : Environment()) {
        if (variable.starts_with(std::string(name) + "=")) return variable.substr(name.size() + 1);
      }
      return std::string();
    });
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = TXPSHOW::List(line, places, "reader", out, err);
    std::string text;
    for (std::FILE* f : {out, err}) {
      std::rewind(f);
      for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
      std::fclose(f);
    }
    return {text, status};
  }

  fs::path root_;
  std::string reader_;
  std::string keptLocalPrefix_;
  std::unique_ptr<platform::ScriptedHost> host_;
};

TEST_F(Catalogue, EveryDirectorySearchedGivesItsBooksListedByTitle) {
  const std::string alpha = Put("share/pagirant", "alpha.txp", Bare("Alpha"));
  const std::string beta = Put("home/.local/share/pagirant", "beta", Copy("Beta"));
  const std::string delta = Put("local/share/pagirant", "delta.txp", Bare("Delta"));
  const std::string eclair = Put("local/lib/pagirant", "eclair", Copy("Éclair"));
  const std::string gamma = Put("lib/pagirant", "gamma", Copy("Gamma"));
  const std::string untitled = Put("p2", "sans-titre.txp", Bare(""));
  const std::string zeta = Put("p1", "zeta.txp", Bare("Zeta"));
  auto& host = Start();
  ASSERT_FALSE(host.Ended());
  const std::vector<std::string> titles = {"Alpha", "Beta",           "Delta", "Éclair",
                                           "Gamma", "sans-titre.txp", "Zeta"};
  ExpectScreen(host, CatalogueScreen(titles, 6, alpha));
  EXPECT_EQ(host.Attribute(6, 32), 0x70);

  Press(platform::kScanDown);
  ExpectScreen(host, CatalogueScreen(titles, 7, beta));
  Type('e');  // typing goes to the first title that starts so, accents aside
  ExpectScreen(host, CatalogueScreen(titles, 9, eclair));
  host.Wheel(40, 10, 2);
  host.Run();
  ExpectScreen(host, CatalogueScreen(titles, 11, untitled));
  Press(platform::kScanEnd);
  Screen last = CatalogueScreen({"Zeta"}, 6, zeta);
  ExpectScreen(host, last);

  const auto [listed, status] = Listed({"--list"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(listed, alpha + "\tAlpha\n" + beta + "\tBeta\n" + delta + "\tDelta\n" + eclair +
                        "\tÉclair\n" + gamma + "\tGamma\n" + untitled + "\tsans-titre.txp\n" +
                        zeta + "\tZeta\n");
}

TEST_F(Catalogue, TheFirstBookOfANameWinsAndWhatIsNoBookIsNotListed) {
  const std::string first = Put("lib/pagirant", "guide", Copy("Le premier"));
  Put("share/pagirant", "guide.txp", Bare("Le deuxième"));
  Put("p1", "guide.txp", Bare("Le troisième"));
  const std::string other = Put("p2", "autre.txp", Bare("Un autre"));
  // A program with nothing behind it, one with a picture behind it, a
  // source, a hidden file and a directory are no books.
  Put("lib/pagirant", "programme", authoring::MzImage(3000));
  std::vector<std::uint8_t> picture = authoring::MzImage(3000);
  picture.resize(picture.size() + 500, 0x0A);
  Put("lib/pagirant", "image", picture);
  Put("share/pagirant", "guide.txo", {':', ':', ' ', 'S', '\n'});
  Put("p1", ".cache.txp", Bare("Cach\u00e9"));
  fs::create_directories(root_ / "p1" / "dossier.txp");
  auto& host = Start();
  ASSERT_FALSE(host.Ended());
  ExpectScreen(host, CatalogueScreen({"Le premier", "Un autre"}, 6, first));
  EXPECT_EQ(Listed({"--list"}).first, first + "\tLe premier\n" + other + "\tUn autre\n");
}

TEST_F(Catalogue, ADamagedFileIsShownAsSuchAndNotOpened) {
  const std::string good = Put("p1", "bon.txp", Bare("Bon", "le bon livre"));
  authoring::Damage otherVersion;
  otherVersion.version = "2.47";
  const std::string damaged =
      Put("p1", "abime.txp", authoring::BuildDocument(Book("Abîmé", "x"), 0, otherVersion));
  const std::string empty = Put("p1", "vide.txp", {});
  // A copy whose document is of another version.
  const std::string copy =
      Put("p2", "copie",
          authoring::AppendDocument(authoring::MzImage(3000), Book("Copie", "x"), otherVersion));
  auto& host = Start();
  ASSERT_FALSE(host.Ended());
  const std::vector<std::string> titles = {"Bon", "abime.txp", "copie", "vide.txp"};
  ExpectScreen(host, CatalogueScreen(titles, 6, good));
  for (int row = 7; row <= 9; ++row)
    EXPECT_EQ(host.Attribute(row, 32), 0x78) << "dimmed, row " << row;
  Press(platform::kScanDown);
  ExpectScreen(host, CatalogueScreen(titles, 7, damaged + " : document altéré"));

  Type('\r');  // the box says what it means, over an empty screen
  ASSERT_FALSE(host.Ended());
  ExpectScreen(host, shelltest::DamageBox());
  Type(' ');
  ExpectScreen(host, CatalogueScreen(titles, 7, damaged + " : document altéré"));
  Press(platform::kScanDown);
  Press(platform::kScanDown);
  ExpectScreen(host, CatalogueScreen(titles, 9, empty + " : document altéré"));

  EXPECT_EQ(Listed({"--list"}).first, good + "\tBon\n" + damaged + "\t(document altéré)\n" + copy +
                                          "\t(document altéré)\n" + empty +
                                          "\t(document altéré)\n");
}

TEST_F(Catalogue, ABookIsReadAndTheCatalogueComesBackWhenItIsQuit) {
  Put("p1", "un.txp", Bare("Un", "le premier livre"));
  const std::string two = Put("p1", "deux.txp", Bare("Zwei", "le second livre"));
  auto& host = Start({"/NB"});
  ASSERT_FALSE(host.Ended());
  Press(platform::kScanDown);
  Type('\r');
  ASSERT_FALSE(host.Ended());
  EXPECT_TRUE(Shows("le second livre"));
  EXPECT_TRUE(MemvVars::monochrome) << "the switches hold for every book";
  Quit();
  ASSERT_FALSE(host.Ended());
  ExpectScreen(host, CatalogueScreen({"Un", "Zwei"}, 7, two));  // on the book just read
  Press(platform::kScanUp);
  Type('\r');
  EXPECT_TRUE(Shows("le premier livre"));
  Quit();
  Type('\x1b');
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 0);
  EXPECT_TRUE(host.ScreenKept());
  EXPECT_TRUE(Shows("Merci de votre lecture")) << "the closing box";
}

TEST_F(Catalogue, AltXOrARightClickLeavesTheCatalogue) {
  Put("p1", "un.txp", Bare("Un"));
  for (int way = 0; way < 2; ++way) {
    auto& host = Start();
    ASSERT_FALSE(host.Ended());
    if (way == 0) {
      host.Key(platform::AltKeyWord('x'));
    } else {
      host.Click(10, 10, 2);
    }
    host.Run();
    ASSERT_TRUE(host.Ended()) << way;
    EXPECT_EQ(host.ExitCode(), 0);
    TearDown();
  }
}

TEST_F(Catalogue, WithNoBookTheUsageSaysWhereBooksAreLookedForAndTheStatusIs2) {
  // Directories that hold no book.
  Put("lib/pagirant", "image", authoring::MzImage(3000));
  Put("p1", "notes.txt", {'n', '\n'});
  auto& host = Start();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 2);
  EXPECT_FALSE(host.ScreenKept());
  EXPECT_EQ(host.ExitNote(),
            "Usage : reader [/NB | /CGA] [--trust] [--chapter NOM] [FICHIER]\n"
            "Aucun livre n'est installé. Sans FICHIER, reader montre les livres\n"
            "qu'il trouve dans :\n"
            "  " +
                Path("lib/pagirant") +
                "\n"
                "  " +
                Path("share/pagirant") +
                "\n"
                "  " +
                Path("local/lib/pagirant") +
                "\n"
                "  " +
                Path("local/share/pagirant") +
                "\n"
                "  " +
                Path("home/.local/share/pagirant") +
                "\n"
                "  " +
                Path("p1") +
                "\n"
                "  " +
                Path("p2") +
                "\n"
                "(PAGIRANT_PATH en ajoute d'autres, séparés par « : » ; le premier livre\n"
                "d'un nom l'emporte.)\n"
                "Un livre s'écrit avec texopal : texopal build SOURCE -o LIVRE\n"
                "(man texopal).\n"
                "Plus d'aide : reader --help, man pagirant.");
  EXPECT_EQ(Listed({"--list"}), std::pair(std::string(), 0));

  // The installed guide is named when there is one.
  Put("share/doc/pagirant", "authoring.md", {'#', '\n'});
  auto& again = Start();
  ASSERT_TRUE(again.Ended());
  EXPECT_NE(
      again.ExitNote().find("(man texopal, " + Path("share/doc/pagirant/authoring.md") + ")."),
      std::string::npos)
      << again.ExitNote();
}

TEST(BookDirectories, ThePrefixThenLocalThenTheUsersThenPagirantPath) {
  struct Case {
    Library::Places places;
    std::vector<std::string> directories;
  };
  const std::vector<std::string> system = {"/usr/lib/pagirant", "/usr/share/pagirant",
                                           "/usr/local/lib/pagirant", "/usr/local/share/pagirant"};
  auto with = [&system](std::vector<std::string> more) {
    std::vector<std::string> all = system;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {{"/usr/bin/pagirant", "", "/home/u", ""}, with({"/home/u/.local/share/pagirant"})},
      {{"/usr/bin/pagirant", "/x/data", "/home/u", ""}, with({"/x/data/pagirant"})},
      // A relative XDG_DATA_HOME is no place, nor a relative HOME.
      {{"/usr/bin/pagirant", "data", "/home/u", ""}, with({"/home/u/.local/share/pagirant"})},
      {{"/usr/bin/pagirant", "", "", ""}, system},
      {{"/usr/bin/pagirant", "", "maison", ""}, system},
      {{"/usr/bin/pagirant", "", "", ":/a::b/c:"}, with({"/a", "b/c"})},
      {{"/usr/bin/pagirant", "", "", "/a:/usr/share/pagirant:/a"}, with({"/a"})},
      // Installed under /usr/local, its prefix is searched once.
      {{"/usr/local/bin/pagirant", "", "", ""},
       {"/usr/local/lib/pagirant", "/usr/local/share/pagirant"}},
      {{"/opt/p/bin/pagirant", "", "", ""},
       {"/opt/p/lib/pagirant", "/opt/p/share/pagirant", "/usr/local/lib/pagirant",
        "/usr/local/share/pagirant"}},
  };
  for (const Case& c : cases) {
    Library::Places places = c.places;
    places.localPrefix = "/usr/local";
    EXPECT_EQ(Library::BookDirectories(places), c.directories)
        << c.places.programFile << " " << c.places.xdgDataHome << " " << c.places.home << " "
        << c.places.pagirantPath;
  }
}

// A book whose home page is a script that runs a program: the reader asks
// before it runs it unless the book is trusted.
std::vector<std::uint8_t> ScriptBook() {
  authoring::ChapterEntry entry;
  entry.name = "Sommaire";
  entry.kind = 'E';
  authoring::ChapterEntry end;
  end.name = "Fin";
  return authoring::BuildDocument(
      {authoring::Chapter(entry).Text("/bin/true").Text("BOUTON Fin").End(),
       authoring::Chapter(end).Text("fin du script").End()},
      0);
}

// Tests run as root in a tree only root writes in (scripts/test.sh keeps
// their files in the build tree); elsewhere root's own place cannot be made.
bool RootPlaces(const fs::path& root) {
  const fs::path probe = root / "probe";
  testimages::WriteFile(fs::relative(probe, testimages::OwnTempDir()).string(), {0});
  ::chmod(probe.c_str(), 0644);
  const bool rootAlone = ::geteuid() == 0 && Library::OnlyRootWrites(probe.string());
  fs::remove(probe);
  return rootAlone;
}

TEST_F(Catalogue, OnlyABookInAPlaceOnlyRootWritesIsTrusted) {
  if (!RootPlaces(root_)) GTEST_SKIP() << root_ << " is not a place only root writes";
  struct Case {
    std::string directory;
    mode_t directoryMode, fileMode;
    uid_t directoryOwner, fileOwner;
    bool trusted;
  };
  const Case cases[] = {
      {"p1", 0755, 0644, 0, 0, true},
      {"p1", 0775, 0644, 0, 0, false},  // the group may write in the directory
      {"p1", 0757, 0644, 0, 0, false},
      {"p1", 0755, 0664, 0, 0, false},  // the group may write the book
      {"p1", 0755, 0646, 0, 0, false},
      {"p1", 0755, 0644, 1000, 0, false},
      {"p1", 0755, 0644, 0, 1000, false},
      {"p1/sous", 0755, 0644, 0, 0, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "p1");
    const std::string book = Put(c.directory, "script.txp", ScriptBook());
    const fs::path directory = root_ / c.directory;
    ASSERT_EQ(::chmod(directory.c_str(), c.directoryMode), 0);
    ASSERT_EQ(::chmod(book.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chown(directory.c_str(), c.directoryOwner, 0), 0);
    ASSERT_EQ(::chown(book.c_str(), c.fileOwner, 0), 0);
    const std::string what = c.directory + " " + std::to_string(c.directoryMode) + " " +
                             std::to_string(c.fileMode) + " " + std::to_string(c.directoryOwner) +
                             " " + std::to_string(c.fileOwner);
    EXPECT_EQ(Library::OnlyRootWrites(book), c.trusted) << what;

    std::vector<std::string> arguments;
    if (c.directory != "p1") continue;  // the catalogue searches p1, not below it
    auto& host = Start(arguments);
    ASSERT_FALSE(host.Ended()) << what;
    Type('\r');
    ExpectAskedOnlyWhen(!c.trusted, what);
    Quit();
    TearDown();
  }
  // A link is only as safe as the place that holds it and every place it
  // leads through: whoever writes there can point it elsewhere.
  fs::remove_all(root_ / "p1");
  const std::string book = Put("p1", "script.txp", ScriptBook());
  fs::create_directories(root_ / "p2");
  fs::create_directories(root_ / "p3");
  fs::create_symlink(book, root_ / "p2" / "lien.txp");
  fs::create_symlink(root_ / "p3" / "relais", root_ / "p2" / "relayé.txp");
  fs::create_symlink(book, root_ / "p3" / "relais");
  fs::create_directory_symlink(root_ / "p1", root_ / "p2" / "dossier");
  const std::string link = Path("p2/lien.txp"), relayed = Path("p2/relayé.txp"),
                    throughDirectory = Path("p2/dossier/script.txp");
  for (const std::string& name : {link, relayed, throughDirectory})
    EXPECT_TRUE(Library::OnlyRootWrites(name)) << name;
  ASSERT_EQ(::chmod((root_ / "p2").c_str(), 0777), 0);
  for (const std::string& name : {link, relayed, throughDirectory})
    EXPECT_FALSE(Library::OnlyRootWrites(name)) << name;
  ASSERT_EQ(::chmod((root_ / "p2").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((root_ / "p3").c_str(), 0777), 0);  // the link's link's place
  EXPECT_FALSE(Library::OnlyRootWrites(relayed));
  ASSERT_EQ(::lchown(link.c_str(), 1000, 0), 0);  // the link's own owner
  EXPECT_FALSE(Library::OnlyRootWrites(link));
  ASSERT_EQ(::chmod((root_ / "p1").c_str(), 0777), 0);
  EXPECT_FALSE(Library::OnlyRootWrites(throughDirectory));
}

// Owners written on a filesystem the user brings (a stick, a disk image,
// mounted nosuid and nodev as desktops mount them) are its author's word:
// a book there, or reached through such a mount, is not root's. In a mount
// namespace of its own, in a child, where mounting is allowed.
TEST_F(Catalogue, ABookOnAMountTheSystemDoesNotVouchForIsNotTrusted) {
  if (!RootPlaces(root_)) GTEST_SKIP() << root_ << " is not a place only root writes";
  struct Case {
    const char* what;
    unsigned long flags;
    const char* under;  // the book's directory below the mount
    bool trusted;
  };
  const Case cases[] = {
      {"a mount as root makes them", 0, "", true},
      {"nosuid", MS_NOSUID, "", false},
      {"nodev", MS_NODEV, "", false},
      {"a directory below a nosuid mount", MS_NOSUID | MS_NODEV, "livres", false},
  };
  const fs::path stick = root_ / "cle";
  for (const Case& c : cases) {
    fs::create_directories(stick);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", stick.c_str(), "tmpfs", c.flags, "mode=0755") != 0)
        ::_exit(77);  // no mounting here
      const std::string book =
          Put((fs::path("cle") / c.under).string(), "script.txp", ScriptBook());
      ::chmod(book.c_str(), 0644);
      ::_exit(Library::OnlyRootWrites(book) == c.trusted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
  }
}

// Trust follows the file read, not what the name led to when the catalogue
// looked: a link pointed at another book while the list is on the screen
// gets the question.
TEST_F(Catalogue, ALinkPointedElsewhereAfterTheListIsAskedAbout) {
  if (!RootPlaces(root_)) GTEST_SKIP() << root_ << " is not a place only root writes";
  const std::string rootBook = Put("installed", "script.txp", ScriptBook());
  const std::string other = Put("shelf", "autre.txp", ScriptBook());
  ASSERT_EQ(::chmod((root_ / "shelf").c_str(), 0777), 0);
  fs::create_directories(root_ / "p1");
  const fs::path link = root_ / "p1" / "script.txp";
  struct Case {
    std::string swappedTo;
    bool asked;
  };
  for (const Case& c : {Case{rootBook, false}, Case{other, true}}) {
    fs::remove(link);
    fs::create_symlink(rootBook, link);
    auto& host = Start();
    ASSERT_FALSE(host.Ended());
    fs::remove(link);
    fs::create_symlink(c.swappedTo, link);
    Type('\r');
    ExpectAskedOnlyWhen(c.asked, c.swappedTo);
    Quit();
    TearDown();
  }
}

// A file's name may hold any byte but "/" and NUL: --list writes one book a
// line whatever the name, and nothing of it reaches the terminal as a
// control.
TEST_F(Catalogue, ListWritesEveryNameAsOneLineOfText) {
  struct Case {
    std::string name, listed;
  };
  const Case cases[] = {
      {"livre\x1b]2;TITRE\x07\x1b[31mrouge.txp", "livre\\033]2;TITRE\\007\\033[31mrouge.txp"},
      {"a\n..\tfaux\nb.txp", "a\\n..\\tfaux\\nb.txp"},
      {"barre\\oblique.txp", "barre\\\\oblique.txp"},
      {"\xc2\x9b"
       "c1\x7f.txp",
       "\\302\\233c1\\177.txp"},
      {"\x9b"
       "31m.txp",
       "\\23331m.txp"},
      {"\xc3\xa9t\xc3\xa9.txp", "\xc3\xa9t\xc3\xa9.txp"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "p1");
    Put("p1", c.name, Bare("Titre"));
    EXPECT_EQ(Listed({"--list"}), std::pair(Path("p1/") + c.listed + "\tTitre\n", 0)) << c.listed;
  }
}

// A document's file is a host path alone: a name DOS gives a device (the
// printer, a serial line, the console) is a file's name here, read as the
// document it holds, by the reader and by --list; no device is opened and
// no spooler started, even with one in the current directory.
TEST_F(Catalogue, AFileNamedAsADeviceIsThatFile) {
  const fs::path saved = fs::current_path();
  fs::current_path(root_);
  const std::string spooled = Path("spooled");
  Put("bin", "lp", {});
  { std::ofstream(Path("bin/lp")) << "#!/bin/sh\ncat > " << spooled << "\n"; }
  ASSERT_EQ(::chmod(Path("bin/lp").c_str(), 0755), 0);
  const std::string keptPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", ("bin:" + keptPath).c_str(), 1);
  for (const std::string name : {"prn", "PRN", "lpt1", "LPT2:", "com1", "aux", "con", "nul"}) {
    Put("", name, Bare("Livre " + name, "texte de " + name));
    EXPECT_EQ(Listed({"--list", name}), std::pair(std::string("Sommaire\n"), 0)) << name;
    std::vector<std::string> arguments = {name};
    Start(arguments);
    EXPECT_TRUE(Shows("texte de " + name)) << name;
    Quit();
    TearDown();
    fs::remove(Path(name));
  }
  EXPECT_FALSE(fs::exists(spooled));
  ::setenv("PATH", keptPath.c_str(), 1);
  fs::current_path(saved);
}

// A book root vouches for runs its programs unasked, so it finds them only
// by an absolute name or in PATH's absolute directories: never in the
// directory the user happens to be in, nor in PATH's relative ones.
TEST_F(Catalogue, ARootBookRunsNothingOfTheCurrentDirectory) {
  if (!RootPlaces(root_)) GTEST_SKIP() << root_ << " is not a place only root writes";
  const fs::path saved = fs::current_path();
  fs::create_directories(root_ / "here" / "rel");
  fs::current_path(root_ / "here");
  const std::string ran = Path("ran");
  for (const std::string program : {"here/date", "here/rel/date"}) {
    std::ofstream(Path(program)) << "#!/bin/sh\necho " << program << " >> " << ran << "\n";
    ASSERT_EQ(::chmod(Path(program).c_str(), 0755), 0);
  }
  const std::string keptPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", ("rel:" + keptPath).c_str(), 1);
  for (const std::string line : {"date", "./date", "rel/date"}) {
    authoring::ChapterEntry entry;
    entry.name = "Sommaire";
    entry.kind = 'E';
    authoring::ChapterEntry end;
    end.name = "Fin";
    Put("p1", "horloge.txp",
        authoring::BuildDocument({authoring::Chapter(entry).Text(line).Text("BOUTON Fin").End(),
                                  authoring::Chapter(end).Text("fin du script").End()},
                                 0));
    Start();
    Type('\r');
    EXPECT_FALSE(Shows("Ce document veut lancer :")) << line;
    Quit();
    TearDown();
  }
  EXPECT_FALSE(fs::exists(ran)) << "ran from the current directory";
  ::setenv("PATH", keptPath.c_str(), 1);
  fs::current_path(saved);
}

// --chapter on a file, and on the bare reader that has no file to read.
class StartChapter : public Catalogue {};

std::vector<std::uint8_t> ChapteredBook() {
  std::vector<authoring::Chapter> chapters;
  for (const char* name : {"Sommaire", "Introduction", "Tarifs", "R\x8Agles du jeu"}) {
    authoring::ChapterEntry entry;
    entry.name = name;
    chapters.push_back(authoring::Chapter(entry).Text(std::string("page ") + name).End());
  }
  return authoring::BuildDocument(chapters, 0);
}

TEST_F(StartChapter, TheReaderStartsAtTheChapterNamed) {
  const std::string file = Put("livres", "livre.txp", ChapteredBook());
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
  };
  const Case cases[] = {
      {{file}, "page Introduction"},
      {{"--chapter", "Tarifs", file}, "page Tarifs"},
      {{file, "--chapter=Sommaire"}, "page Sommaire"},
      {{"--chapter", "Règles du jeu", file}, "page Règles du jeu"},  // typed in UTF-8
      {{"--chapter", "Tarifs     ", file}, "page Tarifs"},           // names are blank-padded
  };
  for (const Case& c : cases) {
    const std::string what = testing::PrintToString(c.arguments);
    auto& host = Start(c.arguments);
    ASSERT_FALSE(host.Ended()) << what;
    EXPECT_TRUE(Shows(c.shown)) << what;
    host.Key(platform::KeyWordForCharacter('\x1b'));  // back: the history is empty
    host.Run();
    EXPECT_TRUE(Shows("page Sommaire")) << what;
    Quit();
    EXPECT_EQ(host.ExitCode(), 0) << what;
    TearDown();
  }
}

TEST_F(StartChapter, AnUnknownChapterOrNoFileIsOneLineAndNoScreen) {
  const std::string file = Put("livres", "livre.txp", ChapteredBook());
  Put("p1", "un.txp", Bare("Un"));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string line;
  };
  const Case cases[] = {
      {{"--chapter", "Nulle", file},
       1,
       "reader : " + file + " : aucun chapitre ne s'appelle « Nulle »."},
      {{"--chapter", "tarifs", file},
       1,
       "reader : " + file + " : aucun chapitre ne s'appelle « tarifs »."},
      {{file, "--chapter"},
       2,
       "reader : --chapter demande le nom d'un chapitre ; reader --help en dit plus."},
      {{"--chapter", "Tarifs"},
       2,
       "reader : --chapter NOM va avec un FICHIER : reader --chapter NOM FICHIER."},
  };
  for (const Case& c : cases) {
    const std::string what = testing::PrintToString(c.arguments);
    auto& host = Start(c.arguments);
    ASSERT_TRUE(host.Ended()) << what;
    EXPECT_EQ(host.ExitCode(), c.status) << what;
    EXPECT_EQ(host.ExitNote(), c.line) << what;
    EXPECT_EQ(host.Repaints() + host.ScreenLeaves(), 0) << what;
    TearDown();
  }
}

TEST_F(StartChapter, ListWithAFileWritesItsChapterNames) {
  const std::string file = Put("livres", "livre.txp", ChapteredBook());
  const std::string cut = Put("livres", "coupe.txp", {'T', 'E', 'X'});
  EXPECT_EQ(Listed({"--list", file}),
            std::pair(std::string("Introduction\nRègles du jeu\nSommaire\nTarifs\n"), 0));
  EXPECT_EQ(Listed({cut, "--list"}),
            std::pair("reader : " + cut + " : aucun document lisible.\n", 1));
}

}  // namespace
