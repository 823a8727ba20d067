// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Printing a chapter: pages, headers and footers, links in braces, files appended to, devices, a
// key that stops it, the destination asked for.
#include "viewer/printing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "authoring/doc_writer.h"
#include "console/fonction.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "lists_print_fixture.h"
#include "platform/dos_devices.h"
#include "platform/keys.h"
#include "test_images.h"
#include "viewer/chapter_screen.h"
#include "viewer/print_boxes.h"

namespace listsprint {
namespace {

namespace fs = std::filesystem;
using authoring::Chapter;
using authoring::ChapterEntry;

constexpr char kEnter = '\r', kEsc = '\x1B';

// What a printout is made of, written out from the page layout.
const std::string kRule(78, '\xC4');
const std::string kCrLf = "\r\n";
// Closes a printout, whether it is complete or stopped by a key: the last page gets this form feed
// instead of a footer.
const std::string kEndUnit = "\x0C\r\n";

// The same values go into the document through Printed() and into the expected text through
// Header() and Footer(), so a test changes a tag in one place for both sides.
struct Tags {
  std::string title = "Manuel de test";
  std::string author = "Equipe PAGIRANT";
  std::string date = "01/02/1993";
  std::string previous = "Avant";
  std::string next = "Apres";
  std::string pageLength;  // tag NBL; empty: none
};

// Label and value share one padded width: 80 cells for the title line, 81 before " Date : " on the
// author line. resize() would also cut a longer value, so titles over 70 characters are expected
// truncated.
std::string Header(const Tags& t) {
  std::string title = " Titre  : " + t.title;
  title.resize(80, ' ');
  std::string author = " Auteur : " + t.author;
  author.resize(81, ' ');
  return title + kCrLf + author + " Date : " + t.date + kCrLf + kRule + kCrLf + kCrLf;
}

// The name takes 20 cells, padded or cut. An empty one becomes "Non-défini" in CP437; its literal
// is split after \x82 because the f that follows would be read as another hex digit.
std::string FooterName(const std::string& name) {
  std::string shown = name.empty() ? std::string(
                                         "Non-d\x82"
                                         "fini")
                                   : name;
  shown.resize(20, ' ');
  return shown;
}

// The page number is right-aligned in six cells, and the form feed belongs to the footer, so a
// page break is written together with the page it closes.
std::string Footer(const Tags& t, int page) {
  char number[16];
  std::snprintf(number, sizeof number, "%6d", page);
  return kCrLf + kRule + kCrLf + "Chp - : " + FooterName(t.previous) +
         " Chp + : " + FooterName(t.next) + "      Page : " + number + kCrLf + "\x0C" + kCrLf;
}

// The units of a whole print: a header on every page, a footer after every
// full page of perPage lines except the last page.
std::vector<std::string> Units(const Tags& t, const std::vector<std::string>& lines,
                               std::size_t perPage) {
  std::vector<std::string> units = {Header(t)};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break is made before a line is added, not after one, so lines that exactly fill their
    // pages leave no trailing footer. With 26 lines and 13 a page, only i = 13 breaks, giving
    // footer 1; i = 26 is not reached.
    if (i > 0 && i % perPage == 0) {
      units.push_back(Footer(t, static_cast<int>(i / perPage)));
      units.push_back(Header(t));
    }
    units.push_back(lines[i] + kCrLf);
  }
  return units;
}

// Takes the first count units only, which lets a test compare a stopped print with each possible
// prefix of the whole one.
std::string Joined(const std::vector<std::string>& units, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += units[i];
  return out;
}

std::string Printout(const Tags& t, const std::vector<std::string>& lines, std::size_t perPage) {
  const std::vector<std::string> units = Units(t, lines, perPage);
  return Joined(units, units.size()) + kEndUnit;
}

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i)
    lines.push_back("Ligne " + std::to_string(i));
  return lines;
}

ChapterEntry Entry(const std::string& name) {
  ChapterEntry e;
  e.name = name;
  return e;
}

// Tags left empty are omitted from the chapter rather than stored empty, which is how the tests
// get a chapter without a neighbour or a page length. The text given to End() is not part of the
// expected printout.
Chapter Printed(const Tags& t, const std::vector<std::string>& lines,
                const ChapterEntry& entry = Entry("Imprimer")) {
  Chapter c(entry);
  c.Tag("TIT", t.title).Tag("AUT", t.author).Tag("DAT", t.date);
  if (!t.previous.empty()) c.Tag("PDT", t.previous);
  if (!t.next.empty()) c.Tag("SVT", t.next);
  if (!t.pageLength.empty()) c.Tag("NBL", t.pageLength);
  for (const std::string& line : lines)
    c.Text(line);
  return c.End("Fin du chapitre");
}

// Binary mode keeps the CR LF pairs as they are. A file that does not exist reads as an empty
// string, which the wait for the spooler's process number relies on.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Where a test's printouts go: a directory of its own.
fs::path TestDirectory() {
  // Emptied before use: prints append to existing files, so a leftover from an earlier run would
  // change the result.
  const fs::path dir = testimages::OwnTempDir() / "printouts";
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The process's current directory, given back at the end of the test.
class InDirectory {
 public:
  // The old directory is stored in the member initialiser, before the body changes it; the
  // destructor needs that order.
  explicit InDirectory(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// PATH holding only one directory, with a spooler script in it or none.
class SpoolerPath {
 public:
  // An empty name leaves bin without a program, so a search of PATH finds no spooler at all. The
  // script needs the execute permission to be started by name.
  SpoolerPath(const fs::path& dir, const std::string& name, const std::string& script) {
    const char* path = std::getenv("PATH");
    if (path != nullptr) before_ = path;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    if (!name.empty()) {
      WriteAll(bin / name, "#!/bin/sh\n" + script + "\n");
      fs::permissions(bin / name, fs::perms::owner_all);
    }
    ::setenv("PATH", bin.c_str(), 1);
  }
  // An unset PATH and an empty one are different states, hence the optional: no stored value means
  // the variable is removed again.
  ~SpoolerPath() {
    if (before_) {
      ::setenv("PATH", before_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> before_;
};

// The largest file this process may write, given back at the end of the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    rlimit limited = before_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }

 private:
  rlimit before_{};
};

// Each test builds a document, prints from it on the scripted host with Print(), then compares the
// file written, the screen and result_. Print() returns when the body has ended or waits for
// input; in the second case the test queues keys and calls Run() to go on.
class Printing : public BoxTest {
 protected:
  // Loads chapter "Imprimer" over the dots and prints it `times` times to
  // destination (empty: the reader is asked); the result is printAborted.
  platform::ScriptedHost& Print(const std::vector<Chapter>& chapters,
                                const std::string& destination, int times = 1, bool mouse = false,
                                bool waitFirst = false, std::uint64_t pumpCostNs = 0) {
    const std::string path = testimages::WriteFile(
        "printing.exe", authoring::AppendDocument(authoring::MzImage(1024), chapters));
    // The captures are copies because the body can still be waiting for a key after Print() has
    // returned, when a destination passed as a temporary string is gone.
    return Open(
        [path, destination, times, waitFirst] {
          Document::OpenDocument(path);
          Document::FindChapter("Imprimer", false, MemvVars::lineStore.chapterRef);
          MemvVars::lineStore.topLine = 1;
          ChapterScreen::OpenChapter(MemvVars::lineStore.chapterRef);
          FillScreen();
          // This wait gives a test time to queue both the key that starts the print and the one
          // that must arrive while it is running.
          if (waitFirst) Fonction::WaitKeyOrClick();
          for (int i = 0; i < times; ++i) {
            // Set before each print, since a destination chosen in the dialog stays in this
            // variable and the next print would not ask.
            MemvVars::printerDestination = destination;
            MEMV::PrintChapter();
          }
          return MemvVars::printAborted;
        },
        mouse, path, pumpCostNs);
  }

  // The one-line error box on row 12, waiting for a key; Enter closes it.
  void ExpectMessageThenClose(std::string_view cp437) {
    ASSERT_FALSE(host_->Ended());
    // CP437 has one byte a cell, so size() counts cells; two more are for the "<┘" mark. "Abandon
    // Utilisateur." has 20, so length is 22, first is 40 - 11 = 29 and the last cell is 50.
    const int length = static_cast<int>(cp437.size()) + 2;
    const int first = 40 - length / 2;
    EXPECT_EQ(Cells(12, first, first + length - 1),
              platform::Utf8FromCp437(std::string(cp437)) + "<┘");
    host_->Char(kEnter);
    host_->Run();
    ASSERT_TRUE(host_->Ended());
    EXPECT_TRUE(result_);
    ExpectRows(ExpectedScreen(), 1, 25);
  }

  fs::path dir_ = TestDirectory();
};

// In CP437, 88h is ê and 8Ah is è. This message belongs to a destination that cannot be opened,
// the next one to a write that fails after the opening succeeded.
constexpr std::string_view kNotReady = "Imprimante non pr\x88te ou nom de fichier incorrect.";
constexpr std::string_view kWriteFailed = "Probl\x8Ame en impression - abandon.";

TEST_F(Printing, PagesHaveHeadersAndFootersByThePageLength) {
  struct Case {
    const char* pageLength;
    int lines;
    std::size_t perPage;
  };
  // A length from 11 to 254 loses three lines of margin and four of header: 20 - 3 - 4 = 13, 11
  // gives 4 and 254 gives 247. Outside that range the page has 63 - 4 = 59 lines of text.
  const Case cases[] = {
      {"", 100, 59},    // no length: 63 lines a page, 4 of them the header
      {"20", 100, 13},  // 17 lines a page
      {"20", 26, 13},   // two full pages: the last ends without a footer
      {"11", 10, 4},    {"254", 300, 247}, {"10", 100, 59},  // out of range: the default
      {"255", 100, 59},
  };
  for (const Case& c : cases) {
    Tags t;
    t.pageLength = c.pageLength;
    // The line count is part of the name because two cases share the length 20; with one name, the
    // second would be appended to the first.
    const fs::path out = dir_ / (std::string("out") + c.pageLength + "-" + std::to_string(c.lines));
    auto& host = Print({Printed(t, Numbered(c.lines))}, out.string());
    ASSERT_TRUE(host.Ended()) << c.pageLength;
    EXPECT_FALSE(result_) << c.pageLength;
    EXPECT_EQ(ReadAll(out), Printout(t, Numbered(c.lines), c.perPage))
        << c.pageLength << " " << c.lines;
    ExpectRows(ExpectedScreen(), 1, 25);
    ExpectCursorBack();
  }
}

// The page break and the footer are spelled out here instead of coming from Units() and Footer(),
// so a mistake in those helpers shows up too. The 41 lines of page 2 do not fill it, hence no
// second footer.
TEST_F(Printing, AHundredLinesMakeTwoPagesOf59And41) {
  const Tags t;
  const fs::path out = dir_ / "cent.txt";
  auto& host = Print({Printed(t, Numbered(100))}, out.string());
  ASSERT_TRUE(host.Ended());
  const std::string printed = ReadAll(out);
  std::string lines59, lines41;
  for (int i = 1; i <= 59; ++i)
    lines59 += "Ligne " + std::to_string(i) + "\r\n";
  for (int i = 60; i <= 100; ++i)
    lines41 += "Ligne " + std::to_string(i) + "\r\n";
  const std::string footer = "\r\n" + kRule + "\r\nChp - : Avant                Chp + : Apres" +
                             "                     Page :      1\r\n\x0C\r\n";
  EXPECT_EQ(printed, Header(t) + lines59 + footer + Header(t) + lines41 + "\x0C\r\n");
  EXPECT_EQ(printed.find("Fin du chapitre"), std::string::npos);  // the end line
}

TEST_F(Printing, WithoutPreviousOrNextChapterTheFooterSaysUndefined) {
  Tags t;
  t.previous.clear();
  t.next.clear();
  t.pageLength = "11";
  const fs::path out = dir_ / "out.txt";
  auto& host = Print({Printed(t, Numbered(9))}, out.string());
  ASSERT_TRUE(host.Ended());
  const std::string printed = ReadAll(out);
  EXPECT_EQ(printed, Printout(t, Numbered(9), 4));
  EXPECT_NE(printed.find("Chp - : Non-d\x82"
                         "fini           Chp + : Non-d\x82"
                         "fini                Page :      2\r\n"),
            std::string::npos);
}

TEST_F(Printing, LinesLoseTheirCodesAndLinksGetBraces) {
  using authoring::Colour;
  using authoring::Run;
  using authoring::Tab;
  struct Case {
    std::string stored, printed;
  };
  // All the cases go into one chapter, one line each, and seven lines stay on a single page. The
  // strings are std::string because a colour code with attribute 00h puts a zero byte inside the
  // text.
  const Case cases[] = {
      {"a" + Colour(0x1F) + "b" + Colour(0x00) + "c", "abc"},  // a 00h attribute ends nothing
      {Colour(0x0D) + "q" + Colour(0x4E), "q"},
      {"x" + Tab() + "y", "x y"},
      {"voir " + authoring::Link("la suite", '[', ']') + " ici", "voir {la suite} ici"},
      {Run(5, '-') + "fin" + Run(3, '='), "-----fin==="},
      {"caf\x82 \xB3\xDB", "caf\x82 \xB3\xDB"},
      {"\x01\x02z\x1F", "  z "},
  };
  std::vector<std::string> stored, printed;
  for (const Case& c : cases) {
    stored.push_back(c.stored);
    printed.push_back(c.printed);
  }
  const Tags t;
  const fs::path out = dir_ / "codes.txt";
  auto& host = Print({Printed(t, stored)}, out.string());
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(ReadAll(out), Printout(t, printed, 59));
}

// Zero means the chapter has no link marks. Neither the square nor the angle brackets may then
// turn into braces.
TEST_F(Printing, LinkCharactersOfZeroChangeNothing) {
  ChapterEntry entry = Entry("Imprimer");
  entry.linkOpen = 0;
  entry.linkClose = 0;
  const Tags t;
  const fs::path out = dir_ / "out.txt";
  auto& host = Print({Printed(t, {"[a] <b>"}, entry)}, out.string());
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(ReadAll(out), Printout(t, {"[a] <b>"}, 59));
}

TEST_F(Printing, PrintingTwiceToAFileAppends) {
  const Tags t;
  const fs::path out = dir_ / "deux.txt";
  WriteAll(out, "avant\r\n");
  auto& host = Print({Printed(t, Numbered(70))}, out.string(), 2);
  ASSERT_TRUE(host.Ended());
  // Each print is complete in itself: the second starts with its own header and numbers its pages
  // from 1 again, after whatever the file held before.
  const std::string once = Printout(t, Numbered(70), 59);
  EXPECT_EQ(ReadAll(out), "avant\r\n" + once + once);
}

// A name such as "P" or "PT1" occurs inside the joined list of devices, so a plain substring
// search would take it for a device. Each file starts with "avant" to show that the print is added
// and replaces nothing.
TEST_F(Printing, OnlyWholeDeviceNamesAreDevicesAnyOtherNameIsAFileAppendedTo) {
  const Tags t;
  const InDirectory here(dir_);
  const std::string printout = Printout(t, Numbered(3), 59);
  // Pieces of "LPT-LPT1-LPT2-COM1-COM2-COM3-COM4", and names beside devices.
  for (const char* name : {"P", "L", "T", "1", "-", "COM", "PT1", "LPT3", "COM5", "PRN.TXT"}) {
    WriteAll(dir_ / name, "avant\r\n");
    auto& host = Print({Printed(t, Numbered(3))}, name);
    ASSERT_TRUE(host.Ended()) << name;
    EXPECT_FALSE(result_) << name;
    EXPECT_EQ(ReadAll(dir_ / name), "avant\r\n" + printout) << name;
  }
}

TEST_F(Printing, AKeyStopsThePrintAfterTheUnitBeingWritten) {
  const Tags t;
  const fs::path out = dir_ / "stop.txt";
  constexpr std::uint64_t kPumpNs = 1'000'000;
  auto& host = Print({Printed(t, Numbered(100))}, out.string(), 1, false, true, kPumpNs);
  host.Char(' ');  // the print starts
  // Each pump costs 1 ms of the host's time and this key is due after 30 of them, while the whole
  // print has 103 units: two headers, one footer and 100 lines.
  host.Key(platform::KeyWordForCharacter('a'), 0, 30 * kPumpNs);
  host.Run();
  ASSERT_FALSE(host.Ended());
  // The progress box under the message.
  ExpectedScreen box;
  box.Frame(14, 8, 5, 64);
  // The text is centred on column 40: it has 39 characters, and 40 - 39 / 2 = 21.
  box.Put(15, 21, "Appuyez sur une touche pour interrompre");
  box.Put(17, 12, "0%");
  // Row 17 is left out of the full comparison because its bar depends on how far the print got
  // before the key; only its first 13 cells are compared, on the line after.
  for (int row : {14, 15, 16, 18})
    EXPECT_EQ(host.Row(row), box.Row(row)) << row;
  EXPECT_EQ(Cells(17, 1, 13), ".......\xE2\x94\x82   0%");
  EXPECT_EQ(host.Attribute(15, 30), 0x0F);
  ExpectMessageThenClose("Abandon Utilisateur.");
  // The key that stopped the print is used up by it and is not left for the reader to act on.
  EXPECT_FALSE(Fonction::KeyPressed());

  const std::vector<std::string> units = Units(t, Numbered(100), 59);
  const std::string printed = ReadAll(out);
  // The exact number of units is not fixed, only that whole units were written and then the
  // closing form feed. A unit cut in the middle matches no k, and the complete print is excluded
  // because k stays below units.size().
  std::optional<std::size_t> written;
  for (std::size_t k = 1; k < units.size(); ++k) {
    if (printed == Joined(units, k) + kEndUnit) written = k;
  }
  ASSERT_TRUE(written.has_value()) << printed.size();
}

TEST_F(Printing, TheDestinationIsAskedForAndEscInTheNameBoxPrintsNothing) {
  const Tags t;
  const InDirectory here(dir_);
  auto& host = Print({Printed(t, Numbered(3))}, "", 1, true);
  ASSERT_FALSE(host.Ended());
  ExpectedScreen dialog;
  dialog.Frame(12, 20, 4, 41);
  dialog.Put(13, 24, "Choix du p\x82riph\x82rique de sortie");
  dialog.Put(14, 24, "   [I]mprimante     [D]isque   ");
  ExpectRows(dialog, 12, 15);
  // A reference, so the checks after the dialog has closed read the current limits. Pixels are
  // eight a cell: the frame spans columns 20 to 60 and rows 12 to 15, so its inside starts at (21
  // - 1) * 8 = 160 and (13 - 1) * 8 = 96, and ends at column 59, 464, and row 14, 104.
  const platform::MouseState& mouse = platform::pc().mouse;
  EXPECT_EQ(mouse.minX, 160);
  EXPECT_EQ(mouse.maxX, 464);
  EXPECT_EQ(mouse.minY, 96);
  EXPECT_EQ(mouse.maxY, 104);

  host.Char('d');
  host.Run();
  ExpectedScreen names = dialog;
  names.Frame(16, 1, 5, 78);
  names.Put(17, 32,
            "Fichier \x85 Cr\x82"
            "er ?");
  ExpectRows(names, 12, 20);
  EXPECT_EQ(host.Attribute(17, 2), 0x00);
  EXPECT_EQ(host.Attribute(17, 32), 0x0F);
  EXPECT_EQ(host.Attribute(19, 3), 0x0F);
  EXPECT_EQ(host.Attribute(19, 76), 0x0F);
  // Choosing the disk stores nothing yet; the destination is set once a name has been confirmed.
  EXPECT_EQ(MemvVars::printerDestination, "");

  host.Type("brouillon");
  host.Char(kEsc);
  host.Run();
  ASSERT_TRUE(host.Ended());
  // Leaving the name box with Esc counts as no print rather than an aborted one, and the text
  // already typed is dropped without creating a file.
  EXPECT_FALSE(result_);
  EXPECT_EQ(MemvVars::printerDestination, "");
  EXPECT_TRUE(fs::is_empty(dir_));
  // Back to the whole screen, 80 by 25 cells of eight pixels.
  EXPECT_EQ(mouse.minX, 0);
  EXPECT_EQ(mouse.maxX, 639);
  EXPECT_EQ(mouse.minY, 0);
  EXPECT_EQ(mouse.maxY, 199);
  ExpectRows(ExpectedScreen(), 1, 25);
}

TEST_F(Printing, ATypedNameIsAFileOfTheCurrentDirectoryInUpperCase) {
  const Tags t;
  const InDirectory here(dir_);
  auto& host = Print({Printed(t, Numbered(3))}, "");
  host.Char('D');
  host.Type("sortie.txt");
  // Home and Del remove the first letter, then p is inserted in front of "ORTIE.TXT". Overwriting
  // instead would give "PRTIE.TXT". The field already shows capitals before Enter.
  host.Extended(platform::kScanHome);
  host.Extended(platform::kScanDel);
  host.Char('p');
  host.Run();
  EXPECT_EQ(Cells(19, 3, 12), "PORTIE.TXT");
  host.Char(kEnter);
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_FALSE(result_);
  EXPECT_EQ(MemvVars::printerDestination, "PORTIE.TXT");
  EXPECT_EQ(ReadAll(dir_ / "PORTIE.TXT"), Printout(t, Numbered(3), 59));
}

TEST_F(Printing, ATypedNameFindsTheFileWhateverTheCaseOfItsLetters) {
  const Tags t;
  const InDirectory here(dir_);
  fs::create_directory(dir_ / "Archives");
  WriteAll(dir_ / "Archives" / "rapport.txt", "avant\r\n");
  auto& host = Print({Printed(t, Numbered(3))}, "");
  host.Char('D');
  host.Type("archives/rapport.txt");
  host.Char(kEnter);
  host.Run();
  ASSERT_TRUE(host.Ended());
  // The variable keeps the name in capitals as typed; the match with the existing directory and
  // file, whatever their case, is made when the file is opened. No second directory may appear
  // beside "Archives".
  EXPECT_EQ(MemvVars::printerDestination, "ARCHIVES/RAPPORT.TXT");
  EXPECT_EQ(ReadAll(dir_ / "Archives" / "rapport.txt"), "avant\r\n" + Printout(t, Numbered(3), 59));
  EXPECT_FALSE(fs::exists(dir_ / "ARCHIVES"));
}

TEST_F(Printing, ADestinationThatCannotBeOpenedIsReported) {
  const Tags t;
  // Two ways for an opening to fail: a path whose directories do not exist, which must not be
  // created, and a path that is itself a directory.
  for (const fs::path& bad : {dir_ / "pas" / "ici" / "OUT.TXT", dir_}) {
    auto& host = Print({Printed(t, Numbered(3))}, bad.string());
    ExpectMessageThenClose(kNotReady);
    EXPECT_FALSE(fs::exists(dir_ / "pas"));
    (void)host;
  }
}

TEST_F(Printing, AFullDiskStopsThePrint) {
  const Tags t;
  // On Linux this device opens normally and refuses each write with "no space left", so the
  // message is the one for a failed write, not the one for a destination that is not ready.
  auto& host = Print({Printed(t, Numbered(3))}, "/dev/full");
  ExpectMessageThenClose(kWriteFailed);
  (void)host;
}

TEST_F(Printing, ThePrinterIsTheSpoolerFedOnItsInput) {
  const Tags t;
  const fs::path spooled = dir_ / "spooled";
  ::setenv("PAGIRANT_SPOOLED", spooled.c_str(), 1);
  // The script names cat by its full path because PATH holds only the test's bin directory. It
  // appends, so the printouts of all four prints collect in one file; the file's name reaches it
  // through the environment.
  const SpoolerPath path(dir_, "lp", "/usr/bin/cat >> \"$PAGIRANT_SPOOLED\"");
  for (const char* device : {"LPT1", "prn:", "lpt"}) {
    auto& host = Print({Printed(t, Numbered(80))}, device);
    ASSERT_TRUE(host.Ended()) << device;
    EXPECT_FALSE(result_) << device;
  }
  // The reader chooses [I]mprimante.
  auto& host = Print({Printed(t, Numbered(2))}, "");
  host.Char('i');
  host.Run();
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(MemvVars::printerDestination, "PRN");
  const std::string once = Printout(t, Numbered(80), 59);
  // Reading this straight after the last print works only if printing waits for the spooler to
  // finish its input.
  EXPECT_EQ(ReadAll(spooled), once + once + once + Printout(t, Numbered(2), 59));
  EXPECT_FALSE(fs::exists(dir_ / "LPT"));
}

// The device dialog answered by key and by mouse: the printer, the name box
// (which Esc closes), or no print; an extended key is no answer even when its
// scan code is a letter of one.
TEST_F(Printing, TheDeviceDialogTakesOnlyItsAnswers) {
  enum class Outcome { kPrinter, kNameBox, kNothing };
  struct Case {
    const char* what;
    std::function<void(platform::ScriptedHost&)> answer;
    Outcome outcome;
  };
  const Case cases[] = {
      {"I", [](auto& h) { h.Char('I'); }, Outcome::kPrinter},
      {"a click on I", [](auto& h) { h.Click(28, 14); }, Outcome::kPrinter},
      {"a click on D", [](auto& h) { h.Click(45, 14); }, Outcome::kNameBox},
      {"a right click", [](auto& h) { h.Click(5, 5, 2); }, Outcome::kNameBox},
      {"a click beside the letters",
       [](auto& h) {
         h.Click(30, 14);
         h.Char(kEsc);
       },
       Outcome::kNothing},
      {"PgUp, whose scan code is an I", [](auto& h) { h.Extended(platform::kScanPgUp); },
       Outcome::kNothing},
      {"F10, whose scan code is a D", [](auto& h) { h.Extended(platform::kScanF1 + 9); },
       Outcome::kNothing},
  };
  const Tags t;
  const InDirectory here(dir_);
  const fs::path spooled = dir_ / "spooled";
  ::setenv("PAGIRANT_SPOOLED", spooled.c_str(), 1);
  const SpoolerPath path(dir_, "lp", "/usr/bin/cat > \"$PAGIRANT_SPOOLED\"");
  for (const Case& c : cases) {
    auto& host = Print({Printed(t, Numbered(2))}, "", 1, true);
    c.answer(host);
    host.Run();
    if (c.outcome == Outcome::kNameBox) {
      ASSERT_FALSE(host.Ended()) << c.what;
      EXPECT_EQ(Cells(17, 32, 48), "Fichier à Créer ?") << c.what;
      host.Char(kEsc);
      host.Run();
    }
    ASSERT_TRUE(host.Ended()) << c.what;
    const bool printer = c.outcome == Outcome::kPrinter;
    EXPECT_EQ(MemvVars::printerDestination, printer ? "PRN" : "") << c.what;
    EXPECT_EQ(fs::exists(spooled), printer) << c.what;
    // Whether this file exists is how a case tells that the printer was used, so it must be gone
    // before the next one.
    fs::remove(spooled);
    // Ends this case's session before the next Print() opens another. The test framework calls
    // TearDown() once more after the last case, so it has to bear being called twice.
    TearDown();
  }
}

TEST_F(Printing, WithoutASpoolerThePrinterIsNotReady) {
  const Tags t;
  // PATH leads to an empty directory, so no spooler program can be started.
  const SpoolerPath path(dir_, "", "");
  auto& host = Print({Printed(t, Numbered(3))}, "PRN");
  ExpectMessageThenClose(kNotReady);
  (void)host;
}

TEST_F(Printing, ASpoolerThatQuitsStopsThePrint) {
  const Tags t;
  // Only lpr exists here, so it has to be found when lp is missing. It reads 100 bytes and ends,
  // while 1000 lines of 202 bytes make about 202,000; the write that meets the closed pipe must
  // come back as an error instead of ending the process.
  const SpoolerPath path(dir_, "lpr", "/usr/bin/head -c 100 > /dev/null");
  // More than a pipe holds, so a write meets the closed pipe.
  auto& host =
      Print({Printed(t, std::vector<std::string>(1000, authoring::Run(200, 'x')))}, "LPT2");
  ExpectMessageThenClose(kWriteFailed);
  (void)host;
}

TEST_F(Printing, AFailedWritePutsTheFileBackAsItWas) {
  const Tags t;
  // Short lines stored, long lines printed: the document stays small.
  const std::vector<std::string> wide(500, authoring::Run(200, 'x'));
  const std::string old(100000, 'a');
  const fs::path kept = dir_ / "plein.txt", created = dir_ / "nouveau.txt";
  WriteAll(kept, old);
  struct Case {
    fs::path destination;
    rlim_t limit;  // the disk fills up part way through the print
  };
  // The 500 lines make about 101,000 bytes, so both prints fail after some 30,000. The limit
  // counts the whole file, hence old.size() is added for the one that exists: it must be cut back
  // to its 100,000 bytes, and the new one removed.
  for (const Case& c : {Case{kept, old.size() + 30000}, Case{created, 30000}}) {
    const FileSizeLimit limit(c.limit);
    auto& host = Print({Printed(t, wide)}, c.destination.string());
    ExpectMessageThenClose(kWriteFailed);
    (void)host;
  }
  EXPECT_EQ(ReadAll(kept), old);
  EXPECT_FALSE(fs::exists(created));
}

// A blocking open of a fifo for writing waits until someone reads from it. The print has to report
// the destination instead of hanging there.
TEST_F(Printing, AFifoWithoutAReaderIsNotReady) {
  const fs::path fifo = dir_ / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto& host = Print({Printed(Tags(), Numbered(3))}, fifo.string());
  ExpectMessageThenClose(kNotReady);
  (void)host;
}

TEST_F(Printing, AFifoWhoseReaderQuitsStopsThePrint) {
  const fs::path fifo = dir_ / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader takes 50 bytes and goes, as head -c 50 does.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The reading end was opened before the print, which needs a reader to open the fifo. Being
  // non-blocking, it would return at once from read() with nothing to take, so poll() first waits
  // up to ten seconds for bytes.
  std::thread head([reader] {
    pollfd input{reader, POLLIN, 0};
    ::poll(&input, 1, 10000);
    std::array<char, 50> taken{};
    (void)!::read(reader, taken.data(), taken.size());
    ::close(reader);
  });
  auto& host = Print({Printed(Tags(), std::vector<std::string>(2000, authoring::Run(200, 'x')))},
                     fifo.string());
  // Joined before the checks: the thread has then closed the reading end, and a std::thread
  // destroyed while still joinable would end the program.
  head.join();
  ExpectMessageThenClose(kWriteFailed);
  (void)host;
}

// The reading end stays open until the end of the test, so writes do not fail, they just find the
// pipe full. A print that blocked in a write would miss the key.
TEST_F(Printing, AKeyStopsAPrintToADestinationThatTakesNoMoreBytes) {
  const fs::path fifo = dir_ / "tube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // and never reads
  ASSERT_GE(reader, 0);
  // exec makes the sleep the spooler process itself, with no shell left waiting around it.
  const SpoolerPath path(dir_, "lp", "exec /bin/sleep 3");  // reads nothing either
  const std::vector<std::string> wide(2000, authoring::Run(200, 'x'));
  for (const std::string& destination : {fifo.string(), std::string("LPT1")}) {
    auto& host = Print({Printed(Tags(), wide)}, destination, 1, false, true);
    host.Char(' ');                 // the print starts
    host.Char('a', 1'000'000'000);  // long after the pipe is full
    host.Run();
    ExpectMessageThenClose("Abandon Utilisateur.");
    EXPECT_FALSE(Fonction::KeyPressed()) << destination;
  }
  ::close(reader);
}

TEST_F(Printing, AKeyStopsTheWaitForASpoolerThatDoesNotEnd) {
  const fs::path pidFile = dir_ / "spooler.pid";
  ::setenv("PAGIRANT_SPOOLER_PID", pidFile.c_str(), 1);
  // exec keeps the process number of the shell, so the number written by echo $$ is still right
  // once the sleep has taken over.
  const SpoolerPath path(dir_, "lp",
                         "echo $$ > \"$PAGIRANT_SPOOLER_PID\"; cat > /dev/null; exec /bin/sleep 5");
  auto& host = Print({Printed(Tags(), Numbered(3))}, "PRN", 1, false, true);
  host.Char(' ');  // the print starts
  host.Char('a', 1'000'000'000);
  host.Run();
  ASSERT_TRUE(host.Ended());
  // In contrast to a key pressed during the printing, one pressed while waiting for the spooler to
  // end aborts nothing and shows no message.
  EXPECT_FALSE(result_);  // the printout went out whole
  // The reader went on at once; the spooler starts in its own time.
  std::string pid;
  // Waits at most 500 times 10 ms, five seconds, for the script to write its number; the file may
  // not exist at first.
  for (int tries = 0; tries < 500 && pid.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid = ReadAll(pidFile);
  }
  ASSERT_FALSE(pid.empty());
  const pid_t spooler = std::stoi(pid);
  // Signal 0 sends nothing and only tells whether the process exists.
  EXPECT_EQ(::kill(spooler, 0), 0);  // still running: the reader did not wait for it
  ::kill(spooler, SIGTERM);
}

TEST(PrinterDevices, DosNamesInAnyCaseWithOrWithoutColon) {
  using platform::dos::DeviceKind;
  struct Case {
    const char* name;
    std::optional<DeviceKind> kind;
    int port;
  };
  // Ports count from 0, so COM4 is port 3, while printers give 0 whatever their number. A name
  // with an extension or a directory in front is not a device, nor is a number outside the list.
  const Case cases[] = {
      {"PRN", DeviceKind::kPrinter, 0},
      {"lpt1", DeviceKind::kPrinter, 0},
      {"LPT2:", DeviceKind::kPrinter, 0},
      {"COM1", DeviceKind::kSerial, 0},
      {"com4:", DeviceKind::kSerial, 3},
      {"lpt:", DeviceKind::kPrinter, 0},
      {"LPT3", std::nullopt, 0},
      {"COM", std::nullopt, 0},
      {"PRN.TXT", std::nullopt, 0},
      {"./PRN", std::nullopt, 0},
      {"", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const auto device = platform::dos::FindDevice(c.name);
    // Stops here on a mismatch, because the checks below read both optionals.
    ASSERT_EQ(device.has_value(), c.kind.has_value()) << c.name;
    if (!device) continue;
    EXPECT_EQ(device->kind, *c.kind) << c.name;
    EXPECT_EQ(device->port, c.port) << c.name;
  }
  EXPECT_EQ(platform::dos::SerialPath(1), "/dev/ttyS1");
}

class ProgressBar : public BoxTest {};

TEST_F(ProgressBar, FillsHalfACellAPercent) {
  struct Case {
    std::uint32_t done, total;
    int cells;
  };
  // A cell is two whole percent, rounded down: 1 of 3 is 33 percent and fills 16 cells, 99 percent
  // fills 49. A total of zero shows an empty bar instead of dividing by it.
  const Case cases[] = {
      {0, 100, 0},   {1, 100, 0},    {2, 100, 1}, {50, 100, 25},
      {99, 100, 49}, {100, 100, 50}, {1, 3, 16},  {5, 0, 0},
  };
  for (const Case& c : cases) {
    auto& host = Open([&c] {
      PrintBoxes::ShowProgressBox("Titre");
      PrintBoxes::ShowProgress(c.done, c.total);
      return true;
    });
    ASSERT_TRUE(host.Ended());
    ExpectedScreen box;
    box.Frame(14, 8, 5, 64);
    box.Put(15, 38, "Titre");
    // The scale takes columns 12 to 67. Its literals are split before each number because digits
    // right after \xFA would be read as part of the escape.
    box.Put(17, 12,
            "0%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
            "25%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
            "50%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
            "75%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
            "100%");
    // The bar overwrites the scale from column 14. Full, it reaches column 63 and covers the 25,
    // 50 and 75 percent marks, leaving "0%" before it and "100%" from column 64.
    box.Put(17, 14, std::string(static_cast<std::size_t>(c.cells), '\xB0'));
    ExpectRows(box, 13, 19);
    for (int column = 9; column <= 70; ++column)
      EXPECT_EQ(host.Attribute(15, column), 0x0F) << column;
    for (int column = 11; column <= 68; ++column)
      EXPECT_EQ(host.Attribute(17, column), 0x0F) << column;
    EXPECT_EQ(host.Attribute(16, 9), 0x70);
  }
}

}  // namespace
}  // namespace listsprint
