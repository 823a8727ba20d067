// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// mkpicture's copies: the pictures and stubs it refuses, the record and the file where the stub
// looks, a picture replaced.
#include "authoring/pcx_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pcx_builder.h"
#include "picstub/elf_image.h"
#include "picstub/picture.h"

namespace pcx_copy {
namespace {

using picstub_test::Bytes;
using picstub_test::PcxFile;

// A 2 x 2 picture: the first row is 1, 2 and the second is 3, 3, stored as a run of two. Only the
// red part of colour 1 is not black, and its 252 becomes 63 in the DAC.
PcxFile Valid() {
  PcxFile pcx;
  pcx.xmax = 1;
  pcx.ymax = 1;
  pcx.bytesPerLine = 2;
  pcx.image = {1, 2, 0xC2, 3};
  pcx.palette[3] = 252;
  return pcx;
}

// A file that can't be opened gives an empty vector, not an error.
Bytes FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Stub() {
  return FileBytes(PICSTUB_PATH);
}

TEST(PcxProblem, RefusesWhatTheStubCannotShow) {
  struct Case {
    std::string name;
    void (*damage)(Bytes&);
    std::string problem;
  };
  // The damage is done by fixed offsets into the file of Valid(). The palette mark sits 769 bytes
  // before the end, one for itself and 768 for the colours. Cutting to 128 + 768 bytes leaves one
  // byte too few for header, mark and palette. Setting Xmax to 2 asks for three columns from rows
  // of two bytes. The last case matters because the record has three bytes for the length, at most
  // FFFFFFh.
  const std::vector<Case> cases = {
      {"fine", [](Bytes&) {}, ""},
      {"manufacturer", [](Bytes& f) { f[0] = 0x0B; }, "not a PCX file (no ZSoft mark)"},
      {"version 3", [](Bytes& f) { f[1] = 3; }, "not a version 5 PCX file"},
      {"unencoded", [](Bytes& f) { f[2] = 0; }, "not run-length encoded"},
      {"4 bits", [](Bytes& f) { f[3] = 4; }, "not 8 bits per pixel"},
      {"3 planes", [](Bytes& f) { f[65] = 3; }, "not one colour plane"},
      {"no palette mark", [](Bytes& f) { f[f.size() - 769] = 0; },
       "no 256-colour palette at the end (no 0Ch mark)"},
      {"no room for a palette", [](Bytes& f) { f.resize(128 + 768); },
       "no 256-colour palette at the end (no 0Ch mark)"},
      {"header cut", [](Bytes& f) { f.resize(127); }, "too short for a PCX file"},
      {"Xmax below Xmin", [](Bytes& f) { f[4] = 2; }, "damaged picture size fields"},
      {"Ymax below Ymin", [](Bytes& f) { f[6] = 2; }, "damaged picture size fields"},
      {"rows shorter than the width", [](Bytes& f) { f[8] = 2; }, "damaged picture size fields"},
      {"321 wide",
       [](Bytes& f) {
         // Columns 0 to 320 make 321. The row length grows too, so that the rows are not shorter
         // than the width, which is a different problem.
         PcxFile::PutWord(f, 8, 320);
         PcxFile::PutWord(f, 66, 322);
       },
       "picture larger than the 320 x 200 screen"},
      {"rows padded past column 320 from Xmin",
       [](Bytes& f) {
         // The width is 310 and would fit, but 320 bytes a row from column 10 on reach column 329.
         PcxFile::PutWord(f, 4, 10);
         PcxFile::PutWord(f, 8, 319);
         PcxFile::PutWord(f, 66, 320);
       },
       "picture larger than the 320 x 200 screen"},
      {"201 high", [](Bytes& f) { PcxFile::PutWord(f, 10, 200); },
       "picture larger than the 320 x 200 screen"},
      {"16 MB", [](Bytes& f) { f.insert(f.begin() + 128, std::size_t{1} << 24, 0); },
       "PCX file of 16 MB or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a new file, so no damage carries over to the next.
    Bytes file = Valid().Contents();
    c.damage(file);
    EXPECT_EQ(PcxProblem(file), c.problem);
  }
}

TEST(PictureData, PutsTheRecordAndTheFileWhereTheStubLooks) {
  Bytes pcx = Valid().Contents();
  // The size gives three different length bytes, so a wrong byte order shows. The filler removes
  // nothing the test needs: only the placing is checked, not the picture.
  pcx.resize(0x012345, 7);
  const Bytes data = PictureData(pcx);
  // The record at 265 is seven bytes long and ends at 272, a multiple of 16; 4096 blanks follow,
  // so the PCX file starts at 4368.
  ASSERT_EQ(data.size(), 4368 + pcx.size());
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 265), Bytes(265, 0));
  EXPECT_EQ(Bytes(data.begin() + 265, data.begin() + 272),
            Bytes({'M', 'J', 'W', 0x45, 0x23, 0x01, 0}));
  EXPECT_EQ(Bytes(data.begin() + 272, data.begin() + 4368), Bytes(4096, ' '));
  EXPECT_EQ(Bytes(data.begin() + 4368, data.end()), pcx);
}

TEST(MakeCopy, CarriesTheStubImageAndThePicture) {
  const Bytes stub = Stub();
  ASSERT_EQ(StubProblem(stub), "");
  const Bytes copy = MakeCopy(stub, Valid().Contents());
  // The stub's bytes must come first and unchanged; the picture is only added behind them.
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), copy.begin()));
  // Reads the copy back by way of the ELF image's end and the decoder, so the writing and the
  // reading side must agree on the layout.
  const picstub::Screen screen = picstub::ComposeScreen(picstub::DataBehindImage(copy));
  EXPECT_EQ(Bytes(screen.video.begin(), screen.video.begin() + 3), Bytes({1, 2, 0}));
  // The second row starts 320 bytes on, although the picture is only two pixels wide.
  EXPECT_EQ(Bytes(screen.video.begin() + 320, screen.video.begin() + 323), Bytes({3, 3, 0}));
  EXPECT_EQ(screen.dac[3], 63);
}

TEST(MakeCopy, ReplacesAPictureTheStubCarries) {
  const Bytes stub = Stub();
  PcxFile other = Valid();
  // Four image bytes, as in Valid(), so both copies have the same size and only the contents can
  // tell them apart.
  other.image = {9, 9, 9, 9};
  // The second call gets a stub with a picture behind its image. The result must equal a copy made
  // from the bare stub, so the old picture has to go and nothing may pile up.
  const Bytes again = MakeCopy(MakeCopy(stub, other.Contents()), Valid().Contents());
  EXPECT_EQ(again, MakeCopy(stub, Valid().Contents()));
}

TEST(StubProblem, RefusesWhatIsNotThePictureStub) {
  EXPECT_EQ(StubProblem(Valid().Contents()), "not a 64-bit ELF executable");
  // This test program is an ELF executable too, and links the stub's own code.
  EXPECT_EQ(StubProblem(FileBytes("/proc/self/exe")), "not the picture stub (no picstub mark)");
  EXPECT_EQ(StubProblem(Stub()), "");
}

TEST(ElfSection, FoundByItsWholeNameInsideTheFile) {
  const Bytes stub = Stub();
  const auto mark = picstub::ElfSection(stub, ".picstub_mark");
  ASSERT_TRUE(mark.has_value());
  // The section may be padded after the mark (a sanitizer build does so).
  const std::string text(mark->begin(), mark->end());
  // The text has 21 characters; the 22nd byte compared is its terminating zero, which the explicit
  // length keeps in the string.
  EXPECT_EQ(text.substr(0, 22), std::string("PAGIRANT picture stub", 22));
  // A name that is only the beginning of the section's name must not match, nor one that goes on
  // after it.
  EXPECT_FALSE(picstub::ElfSection(stub, ".picstub").has_value());
  EXPECT_FALSE(picstub::ElfSection(stub, ".picstub_mark2").has_value());
  // Cut before the section header table: no section can be read.
  const Bytes cut(stub.begin(), stub.begin() + static_cast<long>(stub.size() / 2));
  EXPECT_FALSE(picstub::ElfSection(cut, ".picstub_mark").has_value());
}

}  // namespace
}  // namespace pcx_copy
