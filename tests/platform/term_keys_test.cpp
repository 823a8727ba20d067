// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/term_keys.h"

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace platform::term {
namespace {

constexpr std::uint8_t S = kLeftShift;
constexpr std::uint8_t C = kCtrlHeld;
constexpr std::uint8_t A = kAltHeld;

struct KeyCase {
  const char* bytes;
  std::uint16_t word;
  std::uint8_t shift;
};

std::vector<InputEvent> Decode(std::string_view bytes) {
  InputDecoder decoder;
  return decoder.Feed(bytes, 0);
}

InputEvent Key(std::uint16_t word, std::uint8_t shift) {
  InputEvent e;
  e.word = word;
  e.shiftFlags = shift;
  return e;
}

void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::vector<InputEvent> events = Decode(c.bytes);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::kKey);
    EXPECT_EQ(events[0].word, c.word) << std::hex << events[0].word;
    EXPECT_EQ(events[0].shiftFlags, c.shift);
  }
}

TEST(InputDecoder, FunctionKeysAloneAndWithModifiers) {
  ExpectKeys({
      {"\x1bOP", 0x3B00, 0},     {"\x1bOQ", 0x3C00, 0},         {"\x1bOR", 0x3D00, 0},
      {"\x1bOS", 0x3E00, 0},     {"\x1b[11~", 0x3B00, 0},       {"\x1b[15~", 0x3F00, 0},
      {"\x1b[17~", 0x4000, 0},   {"\x1b[21~", 0x4400, 0},       {"\x1b[23~", 0x8500, 0},
      {"\x1b[24~", 0x8600, 0},   {"\x1b[1;2P", 0x5400, S},      {"\x1b[1;5P", 0x5E00, C},
      {"\x1b[1;3P", 0x6800, A},  {"\x1b[1;2S", 0x5700, S},      {"\x1b[15;2~", 0x5800, S},
      {"\x1b[21;2~", 0x5D00, S}, {"\x1b[21;5~", 0x6700, C},     {"\x1b[21;3~", 0x7100, A},
      {"\x1b[23;2~", 0x8700, S}, {"\x1b[24;2~", 0x8800, S},     {"\x1b[23;5~", 0x8900, C},
      {"\x1b[24;5~", 0x8A00, C}, {"\x1b[23;3~", 0x8B00, A},     {"\x1b[24;3~", 0x8C00, A},
      {"\x1b[[A", 0x3B00, 0},    {"\x1b[[E", 0x3F00, 0},        {"\x1bO2P", 0x5400, S},
      {"\x1b[1;9P", 0x6800, A},  {"\x1b[17;7~", 0x6D00, C | A},
  });
}

TEST(InputDecoder, EditingKeysInXtermAndVtForms) {
  ExpectKeys({
      {"\x1b[A", 0x4800, 0},  {"\x1bOA", 0x4800, 0},  {"\x1b[B", 0x5000, 0},
      {"\x1bOB", 0x5000, 0},  {"\x1b[C", 0x4D00, 0},  {"\x1bOC", 0x4D00, 0},
      {"\x1b[D", 0x4B00, 0},  {"\x1bOD", 0x4B00, 0},  {"\x1b[H", 0x4700, 0},
      {"\x1bOH", 0x4700, 0},  {"\x1b[1~", 0x4700, 0}, {"\x1b[7~", 0x4700, 0},
      {"\x1b[F", 0x4F00, 0},  {"\x1bOF", 0x4F00, 0},  {"\x1b[4~", 0x4F00, 0},
      {"\x1b[8~", 0x4F00, 0}, {"\x1b[5~", 0x4900, 0}, {"\x1b[6~", 0x5100, 0},
      {"\x1b[2~", 0x5200, 0}, {"\x1b[3~", 0x5300, 0},
  });
}

TEST(InputDecoder, ModifiedEditingKeys) {
  ExpectKeys({
      // Shift with an arrow keeps the arrow's word; the flag byte tells.
      {"\x1b[1;2A", 0x4800, S},
      {"\x1b[1;2B", 0x5000, S},
      {"\x1b[1;2C", 0x4D00, S},
      {"\x1b[1;2D", 0x4B00, S},
      {"\x1b[1;5C", 0x7400, C},
      {"\x1b[1;5D", 0x7300, C},
      {"\x1b[1;5H", 0x7700, C},
      {"\x1b[1;5F", 0x7500, C},
      {"\x1b[5;5~", 0x8400, C},
      {"\x1b[6;5~", 0x7600, C},
      {"\x1b[1;5A", 0x4800, C},
      {"\x1b[3;2~", 0x5300, S},
      {"\x1bO5D", 0x7300, C},
      {"\x1b[1;6C", 0x7400, S | C},
      {"\x1b[Z", 0x0F00, S},
  });
}

TEST(InputDecoder, RxvtModifiedKeys) {
  ExpectKeys({
      // Arrows: CSI with a lower-case letter for Shift, SS3 for Ctrl.
      {"\x1b[a", 0x4800, S},
      {"\x1b[b", 0x5000, S},
      {"\x1b[c", 0x4D00, S},
      {"\x1b[d", 0x4B00, S},
      {"\x1bOa", 0x4800, C},
      {"\x1bOb", 0x5000, C},
      {"\x1bOc", 0x7400, C},
      {"\x1bOd", 0x7300, C},
      // The other keys: their number ended by $ for Shift, ^ for Ctrl, @ for both.
      {"\x1b[7$", 0x4700, S},
      {"\x1b[8$", 0x4F00, S},
      {"\x1b[5$", 0x4900, S},
      {"\x1b[6$", 0x5100, S},
      {"\x1b[2$", 0x5200, S},
      {"\x1b[3$", 0x5300, S},
      {"\x1b[7^", 0x7700, C},
      {"\x1b[8^", 0x7500, C},
      {"\x1b[5^", 0x8400, C},
      {"\x1b[6^", 0x7600, C},
      {"\x1b[2^", 0x5200, C},
      {"\x1b[3^", 0x5300, C},
      {"\x1b[7@", 0x7700, S | C},
      {"\x1b[6@", 0x7600, S | C},
      {"\x1b[3@", 0x5300, S | C},
      {"\x1b[11^", 0x5E00, C},
      {"\x1b[24$", 0x8800, S},
  });
  // $ ends the key: what is typed next is a key of its own.
  EXPECT_EQ(Decode("\x1b[5$x"), (std::vector<InputEvent>{Key(0x4900, S), Key(0x2D78, 0)}));
}

// A terminal's string, then x typed: only x is a key.
TEST(InputDecoder, TerminalStringsAreSwallowedWhole) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<InputEvent> events;
  };
  const InputEvent x = Key(0x2D78, 0);
  const std::vector<Case> cases = {
      {"DCS to ST", "\x1bP1$r0 q\x1b\\", {x}},
      {"DCS of letters", "\x1bP+r6B75=1B4F41\x1b\\", {x}},
      {"OSC to BEL", "\x1b]11;rgb:0000/0000/0000\x07", {x}},
      {"OSC to ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", {x}},
      {"APC", "\x1b_Gi=31;OK\x1b\\", {x}},
      {"PM", "\x1b^privé\x1b\\", {x}},
      {"empty", "\x1bP\x1b\\", {x}},
      {"cancelled by CAN", "\x1bPabc\x18", {x}},
      {"cancelled by SUB", "\x1b]abc\x1a", {x}},
      {"broken off by a key's sequence", "\x1b]0;t\x1b[A", {Key(0x4800, 0), x}},
      {"one after another", "\x1bPa\x1b\\\x1b]b\x07", {x}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes + "x"), c.events);
  }
}

TEST(InputDecoder, TerminalStringSplitAcrossReads) {
  InputDecoder decoder;
  EXPECT_EQ(decoder.Feed("a\x1bP1$r", 0), (std::vector<InputEvent>{Key(0x1E61, 0)}));
  EXPECT_TRUE(decoder.Feed("0 q\x1b", 1).empty());  // ST cut in two
  EXPECT_EQ(decoder.Feed("\\x", 2), (std::vector<InputEvent>{Key(0x2D78, 0)}));
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(InputDecoder, AStringThatStopsShortEndsAfterItsTimeout) {
  // The second waits for what follows its Esc, which might be ST.
  for (const char* rest : {"def", "def\x1b"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(rest)));
    InputDecoder decoder;
    EXPECT_TRUE(decoder.Feed("\x1bPabc", 0).empty());
    EXPECT_TRUE(decoder.Feed(rest, 10).empty());  // still coming
    ASSERT_TRUE(decoder.Deadline().has_value());
    const std::uint64_t end = *decoder.Deadline();
    EXPECT_GE(end, 10 + InputDecoder::kEscTimeoutNs);
    EXPECT_LE(end, 10 + InputDecoder::kStringTimeoutNs);
    EXPECT_TRUE(decoder.Expire(end - 1).empty());
    EXPECT_TRUE(decoder.Expire(end).empty());
    EXPECT_FALSE(decoder.Deadline().has_value());
    EXPECT_EQ(decoder.Feed("x", end), (std::vector<InputEvent>{Key(0x2D78, 0)}));
  }
}

TEST(InputDecoder, AStringEndsAtItsLengthBound) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1bP", 0).empty());
  EXPECT_TRUE(decoder.Feed("+" + std::string(InputDecoder::kStringLimit, 'q'), 0).empty());
  EXPECT_EQ(decoder.Feed("x", 0), (std::vector<InputEvent>{Key(0x2D78, 0)}));
}

TEST(InputDecoder, PlainBytes) {
  ExpectKeys({
      {"a", 0x1E61, 0},
      {"A", 0x1E41, 0},
      {"1", 0x0231, 0},
      {" ", 0x3920, 0},
      {"\r", 0x1C0D, 0},
      {"\t", 0x0F09, 0},
      {"\x7f", 0x0E08, 0},
      {"\b", 0x0E08, 0},
      {"\x03", 0x2E03, C},
      {"\x01", 0x1E01, C},
      {"\x1a", 0x2C1A, C},
  });
}

TEST(InputDecoder, AltKeysComeAsEscPrefix) {
  ExpectKeys({
      {"\x1b"
       "a",
       0x1E00, A},
      {"\x1bx", 0x2D00, A},
      {"\x1bX", 0x2D00, A},
      {"\x1b"
       "1",
       0x7800, A},
      {"\x1b"
       "0",
       0x8100, A},
  });
}

TEST(InputDecoder, TypedCharactersBeyondAsciiBecomeCp437) {
  ExpectKeys({
      {"\xc3\xa9", 0x0082, 0},      // é
      {"\xc3\xa0", 0x0085, 0},      // à
      {"\xc3\x87", 0x0080, 0},      // Ç
      {"\xe2\x96\x91", 0x00B0, 0},  // ░
  });
}

TEST(InputDecoder, UnknownSequencesLeaveNoKeys) {
  for (const char* bytes :
       {"\x1b[99~", "\x1b[?1;2c", "\x1b[200~", "\x1b[1;5u", "\x1b[M !!", "\x1bOx", "\x1b[ q",
        "\xe2\x82\xac" /* € */, "\x1b[[Z", "\x1b!", "\x1b[99$", "\x1b[1;2$y",
        // Replies in a private form, which would otherwise read as Shift-F3 and Up.
        "\x1b[?12;2R", "\x1b[>1;2A"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_TRUE(Decode(bytes).empty());
  }
}

TEST(InputDecoder, SequencesInARunAndSplitAcrossReads) {
  InputDecoder decoder;
  EXPECT_EQ(decoder.Feed("x\x1b[A\x1b[1;", 0),
            (std::vector<InputEvent>{Key(0x2D78, 0), Key(0x4800, 0)}));
  EXPECT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(decoder.Feed("2B\xc3", 1), (std::vector<InputEvent>{Key(0x5000, S)}));
  EXPECT_EQ(decoder.Feed("\xa9", 2), (std::vector<InputEvent>{Key(0x0082, 0)}));
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(InputDecoder, LoneEscIsSettledAfterItsTimeout) {
  InputDecoder decoder;
  const std::uint64_t t0 = 1'000'000'000;
  EXPECT_TRUE(decoder.Feed("\x1b", t0).empty());
  EXPECT_EQ(decoder.Deadline(), t0 + InputDecoder::kEscTimeoutNs);
  EXPECT_TRUE(decoder.Expire(t0 + InputDecoder::kEscTimeoutNs - 1).empty());
  EXPECT_EQ(decoder.Expire(t0 + InputDecoder::kEscTimeoutNs),
            (std::vector<InputEvent>{Key(0x011B, 0)}));
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(InputDecoder, EscBeforeTheTimeoutStartsASequence) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b", 0).empty());
  EXPECT_EQ(decoder.Feed("[B", 5'000'000), (std::vector<InputEvent>{Key(0x5000, 0)}));
}

TEST(InputDecoder, EscThenEscGivesTheFirstAtOnce) {
  InputDecoder decoder;
  EXPECT_EQ(decoder.Feed("\x1b\x1b", 0), (std::vector<InputEvent>{Key(0x011B, 0)}));
  EXPECT_EQ(decoder.Expire(InputDecoder::kEscTimeoutNs), (std::vector<InputEvent>{Key(0x011B, 0)}));
}

TEST(InputDecoder, ExpiredPrefixes) {
  struct Case {
    const char* bytes;
    std::vector<InputEvent> events;
  };
  const std::vector<Case> cases = {
      {"\x1bO", {Key(0x1800, A)}},  // Alt-Shift-O, not SS3
      {"\x1bP", {Key(0x1900, A)}},  // Alt-Shift-P, not a DCS
      {"\x1b]", {}},
      {"\x1b[", {}},
      {"\x1b[1;", {}},
      {"\xc3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    InputDecoder decoder;
    EXPECT_TRUE(decoder.Feed(c.bytes, 0).empty());
    EXPECT_EQ(decoder.Expire(InputDecoder::kEscTimeoutNs), c.events);
    EXPECT_EQ(decoder.Feed("z", InputDecoder::kEscTimeoutNs),
              (std::vector<InputEvent>{Key(0x2C7A, 0)}));
  }
}

}  // namespace
}  // namespace platform::term
