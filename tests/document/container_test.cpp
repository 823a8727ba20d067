// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The container: the identification text, damaged images, ELF image ends, and the program's own
// path from the environment (under DOS 2 too).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/container.h"
#include "document/convert.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "platform/machine.h"
#include "reader_fixture.h"
#include "test_images.h"

namespace {

using authoring::Chapter;
using authoring::ChapterEntry;
using authoring::Damage;
using testimages::ReaderTest;

// Exit code expected when OpenDocument refuses what a file holds; a file that can't be opened at
// all ends with Document::kProgramNotFound instead.
constexpr int kDamaged = 102;

std::vector<Chapter> OneChapter() {
  ChapterEntry entry;
  entry.name = "Sommaire";
  Chapter c(entry);
  c.Text("Bonjour").End();
  return {c};
}

struct IdentCase {
  const char* what;
  std::vector<std::uint8_t> image;
  Damage damage;
  bool accepted;
};

std::vector<IdentCase> IdentCases() {
  Damage version;
  version.version = "2.45";
  Damage byte35;
  byte35.byte35 = 'X';
  Damage garbage;
  garbage.bytes36to38 = {'a', 0xFF, 7};
  Damage cut;
  // cutTo counts from the start of the file: 1000 bytes of image, then the first 30 bytes of the
  // identification text.
  cut.cutTo = 1000 + 30;
  // The section table ends at 0x600 + 4 * 64 = 0x700, past the last segment's end at 0x500, so the
  // document is expected at 0x700.
  const auto elf = testimages::Elf64Image(0x600, 4, {{0, 0x200}, {0x400, 0x100}}, 0x700);
  return {
      {"image of 1000 bytes", authoring::MzImage(1000), {}, true},
      {"image of whole pages (lastPageBytes 0)", authoring::MzImage(1024), {}, true},
      {"byte 35 not NUL", authoring::MzImage(1000), byte35, false},
      {"garbage in bytes 36 to 38", authoring::MzImage(1000), garbage, true},
      {"other format version", authoring::MzImage(1000), version, false},
      {"file cut inside the identification text", authoring::MzImage(1000), cut, false},
      {"ELF image", elf, {}, true},
  };
}

// 80 bytes hold the 64-byte ELF64 header and 16 more, too few for one 56-byte program header,
// although the header still announces a segment.
std::vector<std::uint8_t> ProgramHeadersCutOff() {
  auto image = testimages::Elf64Image(0x100, 1, {{0x10, 0x10}}, 0x200);
  image.resize(80);
  return image;
}

class Identification : public ReaderTest {};

TEST_F(Identification, AcceptsOnlyTheExactText) {
  for (const IdentCase& c : IdentCases()) {
    const auto file = authoring::AppendDocument(c.image, OneChapter(), c.damage);
    const std::string path = testimages::WriteFile("ident.exe", file);
    std::uint32_t start = 0, end = 0;
    // WithProgram gets the same path that the body opens. The positions are copied out inside the
    // body, while the document is open.
    auto& host = Run(WithProgram(path), [&] {
      Document::OpenDocument(path);
      start = MemvVars::directoryStart;
      end = MemvVars::directoryEnd;
    });
    ASSERT_TRUE(host.Ended()) << c.what;
    EXPECT_EQ(host.ExitCode(), c.accepted ? 0 : kDamaged) << c.what;
    if (c.accepted) {
      // The directory begins right after the image and the document's header. OneChapter gives it
      // a single entry, so its end lies one kEntrySize further on.
      const auto imageLength = static_cast<std::uint32_t>(authoring::ImageLength(c.image));
      EXPECT_EQ(start, imageLength + DocFormat::kHeaderSize) << c.what;
      EXPECT_EQ(end, start + DocFormat::kEntrySize) << c.what;
    }
    // Each pass needs a fresh machine, so the fixture is torn down by hand here. GoogleTest calls
    // TearDown once more after the test, so it must bear being called twice in a row.
    TearDown();
  }
}

TEST_F(Identification, DamagedImagesFail) {
  std::vector<std::uint8_t> longer =
      authoring::AppendDocument(authoring::MzImage(1000), OneChapter());
  // Bytes 4 and 5 of an MZ header count 512-byte pages, low byte first. 1000 bytes take 2 pages;
  // writing 200 here moves the computed image end far past the real end of the file.
  longer[4] = 200;  // the header now claims 100 KiB; the document is not there
  // The files run from empty, through an image alone and plain text, to broken headers. In the
  // first ELF image 0xFFFFFFFFFFFF0000 + 0xFFFF * 64 wraps in 64 bits to 0x3EFFC0, so the sum must
  // not be taken for a usable end.
  const std::vector<std::vector<std::uint8_t>> files = {
      {},
      authoring::MzImage(1000),  // no document behind the image
      std::vector<std::uint8_t>(3000, 'x'),
      longer,
      testimages::Elf64Image(0xFFFFFFFFFFFF0000, 0xFFFF, {}, 0x100),
      ProgramHeadersCutOff(),
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = testimages::WriteFile("damaged.exe", files[i]);
    auto& host = Run(WithProgram(path), [&] { Document::OpenDocument(path); });
    ASSERT_TRUE(host.Ended()) << i;
    EXPECT_EQ(host.ExitCode(), kDamaged) << i;
    TearDown();
  }
}

TEST_F(Identification, AFileThatCannotBeOpenedEndsWith101) {
  // The file was there when it was looked for, and is gone when it is opened.
  const std::string path = (testimages::OwnTempDir() / "parti.exe").string();
  // Removing a file that does not exist is no error for std::filesystem::remove, so this clears a
  // leftover without needing one.
  std::filesystem::remove(path);
  auto& host = Run(WithProgram(path), [&] { Document::OpenDocument(path); });
  ASSERT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), Document::kProgramNotFound);
  EXPECT_FALSE(MemvVars::documentFile.has_value());
}

TEST_F(Identification, ElfImageEndsAtItsFurthestPart) {
  struct ElfCase {
    std::uint64_t shoff;
    std::uint16_t shnum;
    std::vector<testimages::Segment> segments;
    std::uint64_t end;
  };
  // The end is the larger of the section table's end and the furthest segment end. First case:
  // 0x14C0 against 0x1300; second: 0x8C0 against 0x1300; third: the one segment, 0 + 0x180.
  const ElfCase cases[] = {
      {0x1400, 3, {{0, 0x200}, {0x1000, 0x300}}, 0x1400 + 3 * 64},  // section table last
      {0x800, 3, {{0, 0x200}, {0x1000, 0x300}}, 0x1300},            // a segment last
      {0, 0, {{0, 0x180}}, 0x180},                                  // no section table
  };
  for (const ElfCase& c : cases) {
    const auto image = testimages::Elf64Image(c.shoff, c.shnum, c.segments, c.end);
    // The writer's own measure is checked first, because AppendDocument's result is what the
    // reader is then tested against.
    EXPECT_EQ(authoring::ImageLength(image), c.end);
    const std::string path =
        testimages::WriteFile("elf.exe", authoring::AppendDocument(image, OneChapter()));
    std::uint32_t start = 0;
    auto& host = Run(WithProgram(path), [&] {
      Document::OpenDocument(path);
      start = MemvVars::directoryStart;
    });
    EXPECT_EQ(host.ExitCode(), 0);
    EXPECT_EQ(start, c.end + DocFormat::kHeaderSize);
    TearDown();
  }
}

class Locating : public ReaderTest {};

TEST_F(Locating, TakesThePathFromTheEnvironment) {
  // Deeper than DOS's 65 characters.
  const std::string deep = std::string(120, 'd') + "/" + std::string(100, 'e') + "/lecteur";
  // A bare image is enough here, since the body locates the program file but does not open it as a
  // document.
  const std::string path = testimages::WriteFile(deep, authoring::MzImage(600));
  auto options = WithProgram(path);
  // In a DOS environment block the program path follows the variables, so the lookup has to step
  // over both strings to reach it.
  options.environment = {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin"};
  std::string found;
  auto& host = Run(options, [&] {
    Document::LocateProgramFile();
    found = MemvVars::programPath.str();
  });
  EXPECT_EQ(host.ExitCode(), 0);
  EXPECT_EQ(found, path);
}

TEST_F(Locating, FailsWithoutAPathOrAFile) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> environment;
  };
  // The first block ends before the double NUL that closes the variables, so there is no place to
  // take a path from. The third is well formed, but its path leads to no file.
  const Case cases[] = {
      {"no double NUL", {'A', '=', '1', 0, 'B', '=', '2'}},
      {"empty block", {}},
      {"path of a missing file", platform::dos::BuildEnvironmentBlock({"A=1"}, "/pas/de/fichier")},
  };
  for (const Case& c : cases) {
    auto& host = Run(
        {}, [] { Document::LocateProgramFile(); },
        [&] { platform::pc().dos.environment = c.environment; });
    EXPECT_EQ(host.ExitCode(), Document::kProgramNotFound) << c.what;
    TearDown();
  }
}

TEST_F(Locating, UnderDos2OnlyTheCurrentDirectoryCounts) {
  // The current directory belongs to the whole process, so it is kept here and put back on the
  // last line for the tests that follow.
  const std::filesystem::path here = std::filesystem::current_path();
  const std::filesystem::path dir = testimages::OwnTempDir() / "dos2";
  std::filesystem::create_directories(dir);
  // A copy left by an earlier run would make the first half find a program where it must fail.
  std::filesystem::remove(dir / "PAGIRANT.EXE");
  std::filesystem::current_path(dir);
  auto dos2 = [] { platform::pc().dos.versionMajor = 2; };
  auto& without = Run(
      {}, [] { Document::LocateProgramFile(); }, dos2);
  EXPECT_EQ(without.ExitCode(), Document::kOldDos);
  TearDown();

  testimages::WriteFile("dos2/PAGIRANT.EXE", authoring::MzImage(600));
  std::string found;
  auto& with = Run(
      {},
      [&] {
        Document::LocateProgramFile();
        found = MemvVars::programPath.str();
      },
      dos2);
  EXPECT_EQ(with.ExitCode(), 0);
  // DOS gives the program's path in the environment from version 3 on; under version 2 the bare
  // file name is the result, with no directory.
  EXPECT_EQ(found, "PAGIRANT.EXE");
  std::filesystem::current_path(here);
}

TEST_F(Locating, ReadWordIsLittleEndianAndZeroPastTheEnd) {
  const std::string path = testimages::WriteFile("words.bin", {0x34, 0x12, 0xCD});
  // The preset 0xFFFF shows that the zero high byte of the second word comes from ReadWord and not
  // from the variable's old value.
  std::uint16_t first = 0, second = 0xFFFF;
  Run({}, [&] {
    const auto file = platform::dos::Open(path, platform::dos::OpenMode::kRead).value;
    Convert::ReadWord(file, first);
    Convert::ReadWord(file, second);
  });
  EXPECT_EQ(first, 0x1234);
  EXPECT_EQ(second, 0x00CD);
}

}  // namespace
