// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The emulated PC's services: the keyboard's type-ahead, the mouse driver's rules, the timer, DOS
// files, names and the environment, Execute, fixed texts and the scripted host.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/fixed_text.h"
#include "platform/keys.h"
#include "platform/mouse_driver.h"
#include "platform/scripted_host.h"
#include "platform/timer.h"

namespace platform {
namespace {

TEST(Keyboard, TypeAheadHoldsFifteenKeys) {
  ScriptedHost host;
  for (int i = 0; i < 20; ++i)
    bios::StuffKey(KeyWordForCharacter('a'));
  EXPECT_EQ(pc().keyboard.buffer.size(), 15u);
  dos::FlushKeyboard();
  EXPECT_FALSE(bios::PeekKeyWord().has_value());
}

// A key that is Alt-I outside a text field and é inside one (a letter with
// the eighth bit set): the field being open at the time of reading decides.
TEST(Keyboard, KeysThatAreTextAreReadAsTextWhileAFieldIsOpen) {
  ScriptedHost host;
  const TypedKey altI{AltKeyWord('i'), KeyWordForCharacter(0x82), KeyForm::kEightBit};
  bios::StuffKey(altI);
  bios::StuffKey(altI);
  bios::StuffKey(KeyWordForCharacter('a'));
  EXPECT_EQ(bios::PeekKey()->form, KeyForm::kEightBit);
  EXPECT_EQ(bios::ReadKeyWord(), 0x1700);
  EXPECT_FALSE(bios::SetTextEntry(true));
  EXPECT_EQ(bios::PeekKeyWord(), 0x0082);
  EXPECT_EQ(bios::ReadKeyWord(), 0x0082);
  EXPECT_EQ(bios::ReadKeyWord(), 0x1E61);  // other keys read the same either way
  EXPECT_TRUE(bios::SetTextEntry(false));
}

TEST(Keyboard, WordsOfOrdinaryKeys) {
  EXPECT_EQ(KeyWordForCharacter('a'), 0x1E61);
  EXPECT_EQ(KeyWordForCharacter('A'), 0x1E41);
  EXPECT_EQ(KeyWordForCharacter('\r'), 0x1C0D);
  EXPECT_EQ(KeyWordForCharacter(0x1B), 0x011B);
  EXPECT_EQ(KeyWordForCharacter(0x03), 0x2E03);  // Ctrl-C
  EXPECT_EQ(KeyWordForCharacter(0x82), 0x0082);  // é has no key of its own
  EXPECT_EQ(AltKeyWord('x'), 0x2D00);
  EXPECT_EQ(AltKeyWord('1'), 0x7800);
}

TEST(Mouse, DriverStateRules) {
  ScriptedHost host;
  const mouse::ResetResult reset = mouse::Reset();
  EXPECT_EQ(reset.status, 0xFFFF);
  EXPECT_FALSE(mouse::PointerVisible());
  mouse::ShowPointer();
  EXPECT_TRUE(mouse::PointerVisible());
  mouse::ShowPointer();  // the counter never goes above 0
  mouse::HidePointer();
  EXPECT_FALSE(mouse::PointerVisible());
  mouse::ShowPointer();
  EXPECT_TRUE(mouse::PointerVisible());

  mouse::SetHorizontalRange(464, 160);  // swapped bounds are put in order
  mouse::SetVerticalRange(96, 104);
  mouse::SetPosition(700, 13);
  EXPECT_EQ(mouse::Read().x, 464);
  EXPECT_EQ(mouse::Read().y, 96);  // rounded down to a cell
  mouse::SetTextPointer(0, 0xFFFF, 0x7000);
  EXPECT_EQ(mouse::PointerCellWord(0x1F41), 0x6F41);
}

TEST(Mouse, NoDriverAnswersZero) {
  ScriptedHost::Options options;
  options.mouse = false;
  ScriptedHost host(options);
  EXPECT_EQ(mouse::Reset().status, 0);
  EXPECT_FALSE(mouse::PointerVisible());
}

TEST(Timer, TicksFollowTheClock) {
  EXPECT_EQ(timer::TicksAt(0), 0u);
  EXPECT_EQ(timer::TicksAt(1'000'000'000), 18u);  // 18.2 a second
  EXPECT_EQ(timer::TicksAt(3600ull * 1'000'000'000), 65543u);
  for (std::uint32_t t : {1u, 2u, 1000u, 1573040u}) {
    EXPECT_EQ(timer::TicksAt(timer::TickStartNs(t)), t);
    EXPECT_EQ(timer::TicksAt(timer::TickStartNs(t) - 1), t - 1);
  }
}

TEST(Timer, WaitingCostsNoRealTime) {
  ScriptedHost host;
  timer::WaitUntilTick(1000);
  EXPECT_EQ(timer::Ticks(), 1000u);
}

TEST(Dos, EnvironmentBlockAsDosLaysItOut) {
  const auto block = dos::BuildEnvironmentBlock({"PATH=/bin", "A=1"}, "/x/P");
  const std::string expected("PATH=/bin\0A=1\0\0\1\0/x/P\0", 22);
  EXPECT_EQ(std::string(block.begin(), block.end()), expected);
  const auto empty = dos::BuildEnvironmentBlock({}, "P");
  EXPECT_EQ(std::string(empty.begin(), empty.end()), std::string("\0\0\1\0P\0", 6));
}

TEST(Dos, FilesReadWriteSeekAndErrors) {
  ScriptedHost host;
  const std::string path = testing::TempDir() + "/dos_files_test.bin";
  auto created = dos::Create(path);
  ASSERT_TRUE(created.ok());
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(dos::Write(created.value, bytes).value, 5);
  EXPECT_EQ(dos::Seek(created.value, 1, dos::SeekFrom::kStart).value, 1u);
  std::uint8_t back[8] = {};
  EXPECT_EQ(dos::Read(created.value, back).value, 4);
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(dos::Read(created.value, back).value, 0);  // end of file
  EXPECT_EQ(dos::Close(created.value), dos::Error::kNone);
  EXPECT_EQ(dos::Close(created.value), dos::Error::kInvalidHandle);
  EXPECT_EQ(dos::Open(path + ".missing", dos::OpenMode::kRead).error, dos::Error::kFileNotFound);
  EXPECT_EQ(dos::Open(testing::TempDir(), dos::OpenMode::kRead).error, dos::Error::kAccessDenied);
  std::filesystem::remove(path);
}

TEST(Dos, WritingNoBytesCutsTheFileAndDeleteRemovesIt) {
  ScriptedHost host;
  const std::string path = testing::TempDir() + "/dos_cut_test.bin";
  auto created = dos::Create(path);
  ASSERT_TRUE(created.ok());
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(dos::Write(created.value, bytes).value, 5);
  EXPECT_EQ(dos::Seek(created.value, 2, dos::SeekFrom::kStart).value, 2u);
  EXPECT_TRUE(dos::Write(created.value, {}).ok());
  EXPECT_EQ(dos::Seek(created.value, 0, dos::SeekFrom::kEnd).value, 2u);
  static_cast<void>(dos::Close(created.value));
  EXPECT_EQ(std::filesystem::file_size(path), 2u);
  EXPECT_EQ(dos::Delete(path), dos::Error::kNone);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(dos::Delete(path), dos::Error::kFileNotFound);
  EXPECT_EQ(dos::Delete("PRN"), dos::Error::kAccessDenied);  // a device is no file
}

// A tree with mixed-case names: Docs/Notes.txt, Docs/notes.TXT and Docs/Sub/.
class DosNames : public testing::Test {
 protected:
  void SetUp() override {
    // Tests run in parallel: each has a tree of its own.
    root_ = testing::TempDir() + "/dos_names." +
            testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ + "/Docs/Sub");
    std::ofstream(root_ + "/Docs/Notes.txt") << "N";
    std::ofstream(root_ + "/Docs/notes.TXT") << "n";
    std::ofstream(root_ + "/Docs/Lire.txt") << "L";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string root_;
};

TEST_F(DosNames, LettersMatchWithoutRegardToCase) {
  struct Case {
    const char* written;
    const char* host;
  };
  const Case cases[] = {
      {"/Docs/Lire.txt", "/Docs/Lire.txt"},        // exists as written
      {"/DOCS/LIRE.TXT", "/Docs/Lire.txt"},        // every component folded
      {"/docs/sub/", "/Docs/Sub/"},                // a directory, its slash kept
      {"/DOCS/NOTES.TXT", "/Docs/Notes.txt"},      // two matches: the first by name
      {"/Docs/notes.TXT", "/Docs/notes.TXT"},      // an exact match wins
      {"/DOCS/NOUVEAU.TXT", "/Docs/NOUVEAU.TXT"},  // a new file keeps its name
      {"/DOCS/X/LIRE.TXT", "/Docs/X/LIRE.TXT"},    // nothing below a missing directory
      {"/DOCS/LIRE.TXT/A", "/Docs/Lire.txt/A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::HostName(root_ + c.written), root_ + c.host) << c.written;
}

TEST_F(DosNames, FilesOpenAndAreCreatedThroughFoldedNames) {
  ScriptedHost host;
  auto opened = dos::Open(root_ + "/DOCS/LIRE.TXT", dos::OpenMode::kRead);
  ASSERT_TRUE(opened.ok());
  std::uint8_t byte = 0;
  EXPECT_EQ(dos::Read(opened.value, std::span(&byte, 1)).value, 1);
  EXPECT_EQ(byte, 'L');
  static_cast<void>(dos::Close(opened.value));
  auto created = dos::Create(root_ + "/DOCS/SUB/SORTIE.TXT");
  ASSERT_TRUE(created.ok());
  static_cast<void>(dos::Close(created.value));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/Docs/Sub/SORTIE.TXT"));
  EXPECT_EQ(dos::Create(root_ + "/AUTRE/SORTIE.TXT").error, dos::Error::kFileNotFound);
}

TEST(Dos, FullDiskIsAShortWrite) {
  ScriptedHost host;
  auto full = dos::Open("/dev/full", dos::OpenMode::kWrite);
  ASSERT_TRUE(full.ok());
  const std::uint8_t bytes[] = {1, 2, 3};
  const auto written = dos::Write(full.value, bytes);
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(written.value, 0);
  static_cast<void>(dos::Close(full.value));
}

TEST(Dos, ExecuteRunsAChildAroundTheScreen) {
  ScriptedHost host;
  const auto result = dos::Execute("/bin/sh", {"-c", "exit 7"});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value, 7);
  EXPECT_EQ(host.ScreenLeaves(), 1);
  EXPECT_EQ(host.ScreenRetakes(), 1);
  EXPECT_EQ(dos::Execute("/nonexistent/program", {}).error, dos::Error::kFileNotFound);
  EXPECT_EQ(dos::Execute("/nonexistent/dir/program", {}).error, dos::Error::kFileNotFound);
  EXPECT_EQ(dos::Execute("/etc/passwd/program", {}).error, dos::Error::kPathNotFound);
}

TEST(Cp437, RoundTripsAndFallbacks) {
  EXPECT_EQ(Cp437FromUtf8("é┌─┐₧"), "\x82\xDA\xC4\xBF\x9E");
  EXPECT_EQ(Utf8FromCp437("\x82\xDA"), "é┌");
  EXPECT_EQ(Cp437FromUtf8("€"), "?");
  EXPECT_EQ(Cp437FromUtf8("a\xC3"), "a?");  // a cut sequence
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(c))), c) << c;
  }
}

// What the host writes shows as it is: no character reads as another, none
// is lost; and the document's letters reach the host as its own.
TEST(Cp437, HostTextShowsTrulyAndTheDocumentsLettersReachTheHost) {
  const std::pair<std::string, std::string> shown[] = {
      {"T\xC3\xA9l\xC3\xA9"
       "chargements",
       "T\x82l\x82"
       "chargements"},
      {"a\tb\x1b", "a\tb\x1b"},                      // controls: the box shows them
      {"x\xE2\x80\xAEtxt.exe", "x<U+202E>txt.exe"},  // no glyph
      {"\xC2\x9B", "<U+009B>"},                      // a C1 control
      {"\xFF\xC3", "<FF><C3>"},                      // no UTF-8
  };
  for (const auto& [host, cp437] : shown)
    EXPECT_EQ(Cp437ShowingUtf8(host), cp437) << host;
  EXPECT_EQ(HostTextFromCp437("\x82t\x82 a\tb"), "\xC3\xA9t\xC3\xA9 a\tb");
}

// Strict decoding: the well-formed edges of each length, and every kind of
// ill-formed sequence with the bytes it takes.
TEST(Cp437, DecodesUtf8Strictly) {
  struct Case {
    std::string bytes;
    char32_t code;
    std::size_t length;
    Utf8Fault fault;
  };
  const std::vector<Case> cases = {
      {"/", U'/', 1, Utf8Fault::kNone},
      {"\xC2\x80", 0x80, 2, Utf8Fault::kNone},
      {"\xE0\xA0\x80", 0x800, 3, Utf8Fault::kNone},
      {"\xED\x9F\xBF", 0xD7FF, 3, Utf8Fault::kNone},
      {"\xF0\x90\x80\x80", 0x10000, 4, Utf8Fault::kNone},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, Utf8Fault::kNone},
      {"\xC0\xAF", U'/', 2, Utf8Fault::kOverlong},
      {"\xC1\x81", U'A', 2, Utf8Fault::kOverlong},
      {"\xE0\x80\xAF", U'/', 3, Utf8Fault::kOverlong},
      {"\xF0\x8F\xBF\xBF", 0xFFFF, 4, Utf8Fault::kOverlong},
      {"\xED\xA0\x80", 0xD800, 3, Utf8Fault::kSurrogate},
      {"\xED\xBF\xBF", 0xDFFF, 3, Utf8Fault::kSurrogate},
      {"\xF4\x90\x80\x80", 0x110000, 4, Utf8Fault::kPastUnicode},
      {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4, Utf8Fault::kPastUnicode},
      {"\xE2\x82", 0, 2, Utf8Fault::kTruncated},
      {"\xC3 x", 0, 1, Utf8Fault::kTruncated},
      {"\x80\x80!", 0, 2, Utf8Fault::kContinuation},
      {"\xF8\x88\x80\x80\x80", 0, 1, Utf8Fault::kNeverUtf8},
      {"\xFF", 0, 1, Utf8Fault::kNeverUtf8},
  };
  for (const Case& c : cases) {
    const Utf8Step step = DecodeUtf8Step(c.bytes, 0);
    EXPECT_EQ(step.fault, c.fault) << c.bytes;
    EXPECT_EQ(step.length, c.length) << c.bytes;
    if (c.fault == Utf8Fault::kNone || c.code != 0) {
      EXPECT_EQ(step.code, c.code) << c.bytes;
    }
    std::size_t at = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, at).has_value(), c.fault == Utf8Fault::kNone) << c.bytes;
    EXPECT_EQ(at, c.length) << c.bytes;
  }
  EXPECT_EQ(Utf8FaultText(DecodeUtf8Step("\xC0\xAF", 0)),
            "U+002F in 2 bytes where UTF-8 writes it in 1 (an overlong form)");
  EXPECT_EQ(Utf8FaultText(DecodeUtf8Step("\xE2\x82", 0)),
            "a 3-byte sequence cut short after 2 bytes");
}

TEST(FixedText, CutsOnAssignmentAndAppend) {
  FixedText<5> t("abcdefgh");
  EXPECT_EQ(t, "abcde");
  t = "ab";
  t.append("cdefg");
  EXPECT_EQ(t, "abcde");
  t.assign(std::string_view("x\0y", 3));
  EXPECT_EQ(t, "x");  // a text ends at its first NUL
  EXPECT_EQ(t[3], '\0');
  t.set(7, 'z');  // beyond the text: ignored
  EXPECT_EQ(t.size(), 1u);
  FixedText<2> narrow = FixedText<8>("long");
  EXPECT_EQ(narrow, "lo");
}

TEST(ScriptedHost, InputArrivesWhenTheProgramWaits) {
  ScriptedHost host;
  host.Type("ab");
  host.Start([] {
    const std::uint16_t first = bios::ReadKeyWord();
    const std::uint16_t second = bios::ReadKeyWord();
    return (first & 0xFF) == 'a' && (second & 0xFF) == 'b' ? 0 : 1;
  });
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 0);
}

TEST(ScriptedHost, ParksUntilMoreInputIsQueued) {
  ScriptedHost host;
  int keys = 0;
  host.Start([&keys] {
    for (;;) {
      bios::ReadKeyWord();
      ++keys;
    }
    return 0;
  });
  EXPECT_FALSE(host.Ended());
  EXPECT_EQ(keys, 0);
  host.Char('x');
  host.Run();
  EXPECT_EQ(keys, 1);
}

// A paste reaches the type-ahead only while a text field takes it; keys
// typed around it are keys all the same.
TEST(ScriptedHost, APasteIsTypedOnlyWhileATextFieldTakesIt) {
  ScriptedHost host;
  std::string seen;
  host.Start([&seen] {
    for (bool typed : {false, true}) {
      bios::TypePastes(typed);
      while (const std::uint16_t word = bios::ReadKeyWord()) {
        if ((word & 0xFF) == '.') break;
        seen.push_back(static_cast<char>(word & 0xFF));
      }
      seen.push_back('|');
    }
    bios::TypePastes(false);
    return 0;
  });
  host.Char('a');
  host.Paste("oui\r");
  host.Type("b.");
  host.Run();
  host.Char('c');
  host.Paste("oui\r");
  host.Type("d.");
  host.Run();
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(seen, "ab|couid|");
}

TEST(ScriptedHost, TimedEventsFallDueDuringWork) {
  ScriptedHost::Options options;
  options.pumpCostNs = 1'000'000;
  ScriptedHost host(options);
  host.Key(KeyWordForCharacter('k'), 0, 50'000'000);
  int polls = 0;
  host.Start([&polls] {
    while (!bios::PeekKeyWord())
      ++polls;
    return 0;
  });
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(polls, 49);
}

// What a program sees of input that arrives in one read, reading without
// waiting: each mouse read its buttons, each key read its word or nothing,
// each with the flag byte as it was then.
struct Seen {
  std::optional<std::uint16_t> value;
  std::uint8_t shiftFlags;
  bool operator==(const Seen&) const = default;
};

enum class Read { kMouse, kKey };

struct OneReadCase {
  const char* what;
  std::function<void(ScriptedHost&)> input;
  std::vector<Read> reads;
  std::vector<Seen> seen;
};

TEST(ScriptedHost, OneReadReachesTheMachineAsAProgramCanTellItApart) {
  constexpr std::uint8_t S = kLeftShift;
  const std::uint16_t up = ExtendedKeyWord(kScanUp), down = ExtendedKeyWord(kScanDown);
  const std::uint16_t k = KeyWordForCharacter('k');
  const OneReadCase cases[] = {
      {"a click",
       [](ScriptedHost& h) { h.Click(5, 5); },
       {Read::kMouse, Read::kMouse},
       {{1, 0}, {0, 0}}},
      {"two clicks",
       [](ScriptedHost& h) {
         h.InOneRead([&] {
           h.Click(5, 5);
           h.Click(6, 5, 2);
         });
       },
       {Read::kMouse, Read::kMouse, Read::kMouse, Read::kMouse},
       {{1, 0}, {0, 0}, {2, 0}, {0, 0}}},
      {"a Shift-click, then a key",
       [k](ScriptedHost& h) {
         h.InOneRead([&] {
           h.Click(5, 5, 1, S);
           h.Key(k);
         });
       },
       {Read::kMouse, Read::kMouse, Read::kKey},
       {{1, S}, {0, S}, {k, 0}}},
      {"a click no one reads does not hold a key back",
       [k](ScriptedHost& h) {
         h.InOneRead([&] {
           h.Click(5, 5);
           h.Key(k);
         });
       },
       {Read::kKey, Read::kMouse, Read::kMouse},
       {{k, 0}, {1, 0}, {0, 0}}},
      {"Shift-Up, then Down",
       [](ScriptedHost& h) {
         h.InOneRead([&] {
           h.Extended(kScanUp, S);
           h.Extended(kScanDown);
         });
       },
       {Read::kKey, Read::kKey},
       {{up, S}, {down, 0}}},
  };
  for (const OneReadCase& c : cases) {
    ScriptedHost host;
    mouse::Reset();
    c.input(host);
    std::vector<Seen> seen;
    host.Start([&] {
      dos::ReleaseTimeSlice();  // the read arrives
      for (const Read read : c.reads) {
        std::optional<std::uint16_t> value;
        if (read == Read::kMouse) {
          value = mouse::Read().buttons;
        } else if (bios::PeekKeyWord()) {
          value = bios::ReadKeyWord();
        }
        seen.push_back({value, bios::ShiftFlags()});
      }
      return 0;
    });
    EXPECT_TRUE(host.Ended()) << c.what;
    EXPECT_EQ(seen, c.seen) << c.what;
  }
}

// Type-ahead goes whole: the keys the host still holds, and the clicks no
// read has seen, which are not seen later either.
TEST(ScriptedHost, AKeyboardFlushDropsTheTypeAheadTheHostStillHolds) {
  ScriptedHost host;
  mouse::Reset();
  host.InOneRead([&] {
    host.Extended(kScanUp, kLeftShift);
    host.Char('a');  // held: the flag byte still tells Shift for the Up
    host.Click(5, 5);
  });
  host.Char('b');
  std::uint16_t next = 0;
  std::uint16_t buttons = 9;
  host.Start([&] {
    dos::ReleaseTimeSlice();
    dos::FlushKeyboard();
    buttons = mouse::Read().buttons;
    next = bios::ReadKeyWord();
    return 0;
  });
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(next, KeyWordForCharacter('b'));
}

TEST(Mouse, TheWheelsNotchesCountWhileThePointerShowsAndAreTakenByARead) {
  ScriptedHost host;
  mouse::Reset();
  mouse::TurnWheel(1);  // the pointer is hidden: the notch moves nothing
  mouse::ShowPointer();
  mouse::TurnWheel(-2);
  mouse::TurnWheel(1);
  EXPECT_EQ(mouse::Read().wheel, -1);
  EXPECT_EQ(mouse::Read().wheel, 0);
  mouse::TurnWheel(1000);  // a signed byte's worth at most
  EXPECT_EQ(mouse::Read().wheel, 127);
  mouse::TurnWheel(3);
  mouse::SetButtons(1);
  mouse::DropWheel();
  const mouse::Position after = mouse::Read();
  EXPECT_EQ(after.wheel, 0);
  EXPECT_EQ(after.buttons, 1);
}

TEST(ScriptedHost, ExitEndsTheProgram) {
  ScriptedHost host;
  host.Start([]() -> int { dos::Terminate(42); });
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(host.ExitCode(), 42);
}

}  // namespace
}  // namespace platform
