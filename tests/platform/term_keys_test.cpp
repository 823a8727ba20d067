// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The terminal's bytes decoded into BIOS keys: function and editing keys in every terminal's forms,
// terminal strings swallowed, pastes, Alt keys, CP437 text.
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

constexpr KeyForm kSequence = KeyForm::kSequence;

InputEvent Key(std::uint16_t word, std::uint8_t shift, KeyForm form = KeyForm::kCharacter) {
  InputEvent e;
  e.word = word;
  e.shiftFlags = shift;
  e.form = form;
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
  EXPECT_EQ(Decode("\x1b[5$x"),
            (std::vector<InputEvent>{Key(0x4900, S, kSequence), Key(0x2D78, 0)}));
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
      {"broken off by a key's sequence", "\x1b]0;t\x1b[A", {Key(0x4800, 0, kSequence), x}},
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

InputEvent Pasted(std::uint16_t word) {
  InputEvent e = Key(word, 0);
  e.pasted = true;
  return e;
}

// A bracketed paste: its text comes as pasted characters (CP437, from
// UTF-8) without its control characters (Enter, Tab, Ctrl-C, Esc: what
// follows an Esc is text, no key); the keys before it are keys, and what
// comes in the same read after its end is text of the paste.
TEST(InputDecoder, APastesTextIsMarkedPastedAndItsControlsAreDropped) {
  struct Case {
    const char* bytes;
    std::vector<InputEvent> events;
  };
  const Case cases[] = {
      {"\x1b[200~o\x1b[201~", {Pasted(0x186F)}},
      {"a\x1b[200~ok\r\n\x1b[201~b",
       {Key(0x1E61, 0), Pasted(0x186F), Pasted(0x256B), Pasted(0x3062)}},
      {"\x1b[200~\x1b[Ax\x1bOy\x03\t\x1b[201~",
       {Pasted(0x1A5B), Pasted(0x1E41), Pasted(0x2D78), Pasted(0x184F), Pasted(0x1579)}},
      {"\x1b[200~\xc3\xa9\x1b[201~", {Pasted(0x0082)}},
      {"\x1b[201~o", {Key(0x186F, 0)}},  // an end without a start is nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Decode(c.bytes), c.events);
  }
}

// Pasted text may hold the end of a paste itself (tmux and screen pass it
// on): nothing that comes in the same read after an end is a key, a click or
// an answer; its characters are text of the paste.
TEST(InputDecoder, WhatFollowsAPastesEndInTheSameReadIsPasted) {
  struct Case {
    const char* bytes;
    std::vector<InputEvent> events;
  };
  const Case cases[] = {
      {"\x1b[200~abc\x1b[201~o\x1b[201~", {Pasted(0x1E61), Pasted(0x3062), Pasted(0x2E63),
                                          Pasted(0x186F)}},
      {"\x1b[200~x\x1b[201~\x1bx\r\x1b[A\x03O", {Pasted(0x2D78), Pasted(0x184F)}},
      {"\x1b[200~x\x1b[201~\x1b[<0;32;14M\x1b[<0;32;14mo", {Pasted(0x2D78), Pasted(0x186F)}},
      {"\x1b[200~x\x1b[201~\x1b[200~y\x1b[201~", {Pasted(0x2D78), Pasted(0x1579)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Decode(c.bytes), c.events);
  }
}

TEST(InputDecoder, APasteSplitAcrossReadsAndOneThatNeverEnds) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[20", 0).empty());
  EXPECT_EQ(decoder.Feed("0~ab\x1b[2", 1),
            (std::vector<InputEvent>{Pasted(0x1E61), Pasted(0x3062)}));
  EXPECT_EQ(decoder.Feed("01~c", 2), (std::vector<InputEvent>{Pasted(0x2E63)}));
  EXPECT_EQ(decoder.Feed("d", 3), (std::vector<InputEvent>{Key(0x2064, 0)}));

  // Its end lost, a paste is over once its bytes stop a second.
  EXPECT_EQ(decoder.Feed("\x1b[200~x", 10), (std::vector<InputEvent>{Pasted(0x2D78)}));
  ASSERT_EQ(decoder.Deadline(), 10 + InputDecoder::kPasteTimeoutNs);
  EXPECT_TRUE(decoder.Expire(10 + InputDecoder::kPasteTimeoutNs).empty());
  EXPECT_EQ(decoder.Feed("y", 20 + InputDecoder::kPasteTimeoutNs),
            (std::vector<InputEvent>{Key(0x1579, 0)}));
}

TEST(InputDecoder, AStringEndsAtItsLengthBound) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1bP", 0).empty());
  EXPECT_TRUE(decoder.Feed("+" + std::string(InputDecoder::kStringLimit, 'q'), 0).empty());
  EXPECT_EQ(decoder.Feed("x", 0), (std::vector<InputEvent>{Key(0x2D78, 0)}));
}

// Keys a program left the keyboard reporting in (xterm's modifyOtherKeys,
// the kitty protocol) are the keys they encode: Alt-X, Ctrl-C and the
// letters still work.
TEST(InputDecoder, KeysSentAsTheirCodeWithModifiers) {
  ExpectKeys({
      {"\x1b[27;3;120~", 0x2D00, A},  // Alt-x
      {"\x1b[27;5;99~", 0x2E03, C},   // Ctrl-C
      {"\x1b[27;5;122~", 0x2C1A, C},  // Ctrl-Z
      {"\x1b[27;2;111~", 0x184F, 0},  // Shift-o: O
      {"\x1b[27;1;13~", 0x1C0D, 0},   // Enter
      {"\x1b[120;3u", 0x2D00, A},
      {"\x1b[99;5u", 0x2E03, C},
      {"\x1b[111u", 0x186F, 0},
      {"\x1b[111;1:1u", 0x186F, 0},  // the kitty protocol's event type
      {"\x1b[27u", 0x011B, 0},       // Esc
      {"\x1b[233u", 0x0082, 0},      // é
  });
  for (const char* none : {"\x1b[57399u", "\x1b[?1u", "\x1b[27;5;0~"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(none)));
    EXPECT_TRUE(Decode(none).empty());
  }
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
            (std::vector<InputEvent>{Key(0x2D78, 0), Key(0x4800, 0, kSequence)}));
  EXPECT_TRUE(decoder.Deadline().has_value());
  EXPECT_EQ(decoder.Feed("2B\xc3", 1), (std::vector<InputEvent>{Key(0x5000, S, kSequence)}));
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
  EXPECT_EQ(decoder.Feed("[B", 5'000'000), (std::vector<InputEvent>{Key(0x5000, 0, kSequence)}));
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
      {"\x1bO", {Key(0x1800, A, KeyForm::kEscPrefix)}},  // Alt-Shift-O, not SS3
      {"\x1bP", {Key(0x1900, A, KeyForm::kEscPrefix)}},  // Alt-Shift-P, not a DCS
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

TEST(InputDecoder, TheFormAKeyCameIn) {
  struct Case {
    const char* bytes;
    KeyForm form;
  };
  for (const Case& c :
       {Case{"x", KeyForm::kCharacter}, Case{"\xc3\xa9", KeyForm::kCharacter},
        Case{"\x1b[A", kSequence}, Case{"\x1bOP", kSequence}, Case{"\x1b[Z", kSequence},
        Case{"\x1b[[A", kSequence}, Case{"\x1bx", KeyForm::kEscPrefix}}) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::vector<InputEvent> events = Decode(c.bytes);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].form, c.form);
    EXPECT_FALSE(events[0].asText.has_value());
  }
}

// xterm's default (eightBitInput, no metaSendsEscape) sends Alt with a letter
// as the letter + 80h, in UTF-8: Alt-x as "ø", Alt-i as "é". Taken so, each
// keeps what it types as text where CP437 has it.
TEST(InputDecoder, LettersWithTheEighthBitAreAltKeysWhenAskedFor) {
  const InputEvent e = Key(0x0082, 0);
  struct Case {
    const char* what;
    const char* bytes;
    std::uint16_t word;
    std::uint8_t shift;
    KeyForm form;
    std::optional<std::uint16_t> asText;
  };
  const Case cases[] = {
      {"Alt-x as ø, no CP437 letter", "\xc3\xb8", 0x2D00, A, KeyForm::kEightBit, std::nullopt},
      {"Alt-i as é", "\xc3\xa9", 0x1700, A, KeyForm::kEightBit, e.word},
      {"Alt-Shift-I as É", "\xc3\x89", 0x1700, A, KeyForm::kEightBit, 0x0090},
      {"Alt-p as ð", "\xc3\xb0", 0x1900, A, KeyForm::kEightBit, std::nullopt},
      {"Alt-a as á", "\xc3\xa1", 0x1E00, A, KeyForm::kEightBit, 0x00A0},
      {"Alt-z as ú", "\xc3\xba", 0x2C00, A, KeyForm::kEightBit, 0x00A3},
      // Only letters: à is ` + 80h, ± is 1 + 80h.
      {"à stays a letter", "\xc3\xa0", 0x0085, 0, KeyForm::kCharacter, std::nullopt},
      {"± stays a sign", "\xc2\xb1", 0x00F1, 0, KeyForm::kCharacter, std::nullopt},
      {"€ stays nothing", "\xe2\x82\xac", 0, 0, KeyForm::kCharacter, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputDecoder decoder;
    decoder.DecodeEightBitAlt(true);
    const std::vector<InputEvent> events = decoder.Feed(c.bytes, 0);
    if (c.word == 0) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].word, c.word) << std::hex << events[0].word;
    EXPECT_EQ(events[0].shiftFlags, c.shift);
    EXPECT_EQ(events[0].form, c.form);
    EXPECT_EQ(events[0].asText, c.asText);
  }
  // Not asked for, they are the letters they are.
  EXPECT_EQ(Decode("\xc3\xa9"), (std::vector<InputEvent>{e}));
  EXPECT_TRUE(Decode("\xc3\xb8").empty());
}

// What terminals answer at start, byte for byte (xterm 379, tmux 3.3a,
// libvterm), among keys typed meanwhile: the replies are noted, never keys.
TEST(InputDecoder, RepliesAreTakenApartFromKeys) {
  using Kind = TerminalReply::Kind;
  const auto reply = [](Kind kind, std::string text = {}, int first = 0, int second = 0,
                        bool valid = true) {
    TerminalReply r;
    r.kind = kind;
    r.text = std::move(text);
    r.first = first;
    r.second = second;
    r.valid = valid;
    return r;
  };
  InputDecoder decoder;
  const std::string xterm =
      "\x1bP1$r0;48:2::1:2:3m\x1b\\a\x1bP>|XTerm(379)\x1b\\\x1b[?1036;1$y"
      "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  // In two reads, cut inside a string and inside a sequence.
  EXPECT_EQ(decoder.Feed(xterm.substr(0, 30), 0), (std::vector<InputEvent>{Key(0x1E61, 0)}));
  EXPECT_TRUE(decoder.Feed(xterm.substr(30), 1).empty());
  EXPECT_EQ(decoder.TakeReplies(),
            (std::vector<TerminalReply>{
                reply(Kind::kStatusString, "0;48:2::1:2:3m"), reply(Kind::kVersion, "XTerm(379)"),
                reply(Kind::kModeReport, "", 1036, 1), reply(Kind::kDeviceAttributes)}));
  EXPECT_TRUE(decoder.TakeReplies().empty());

  EXPECT_TRUE(decoder.Feed("\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", 2).empty());
  EXPECT_EQ(decoder.TakeReplies(), (std::vector<TerminalReply>{reply(Kind::kVersion, "tmux 3.3a"),
                                                               reply(Kind::kDeviceAttributes)}));
  EXPECT_TRUE(decoder.Feed("\x1bP0$r\x1b\\\x1b[?1036;0$y", 3).empty());
  EXPECT_EQ(decoder.TakeReplies(),
            (std::vector<TerminalReply>{reply(Kind::kStatusString, "", 0, 0, false),
                                        reply(Kind::kModeReport, "", 1036, 0)}));
  // Strings that answer nothing we ask, and one too long to be an answer.
  EXPECT_TRUE(
      decoder.Feed("\x1bP+r6B75\x1b\\\x1bP>|" + std::string(300, 'v') + "\x1b\\", 4).empty());
  EXPECT_TRUE(decoder.TakeReplies().empty());
}

// xterm sends Ctrl-F3 as CSI 1 ; 5 R, the form of a cursor report: it is one
// only while a query owes one, and each answers its own query.
TEST(InputDecoder, CursorReportsOnlyWhileOneIsOwed) {
  InputDecoder decoder;
  EXPECT_EQ(decoder.Feed("\x1b[1;5R", 0), (std::vector<InputEvent>{Key(0x6000, C, kSequence)}));
  const std::uint32_t first = decoder.ExpectAnswers(true, 1);
  const std::uint32_t second = decoder.ExpectAnswers(true, 1);
  EXPECT_TRUE(decoder.Feed("\x1b[12;7R\x1b[?6c\x1b[13;1R", 2).empty());
  TerminalReply position;
  position.kind = TerminalReply::Kind::kCursorPosition;
  position.first = 12;
  position.second = 7;
  position.query = first;
  TerminalReply attributes;
  attributes.query = first;
  TerminalReply next = position;
  next.first = 13;
  next.second = 1;
  next.query = second;
  EXPECT_EQ(decoder.TakeReplies(), (std::vector<TerminalReply>{position, attributes, next}));
  EXPECT_TRUE(decoder.Feed("\x1b[?6c", 3).empty());
  EXPECT_EQ(decoder.Feed("\x1b[1;5R", 4), (std::vector<InputEvent>{Key(0x6000, C, kSequence)}));
  // A query no answer came to is given up in the end.
  decoder.ExpectAnswers(true, 5);
  EXPECT_TRUE(decoder.Feed("\x1b[1;5R", 6).empty());
  decoder.ExpectAnswers(true, 7);
  EXPECT_EQ(decoder.Feed("\x1b[1;5R", 8 + InputDecoder::kOwedTimeoutNs).size(), 1u);
}

}  // namespace
}  // namespace platform::term
