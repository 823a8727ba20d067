// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Code page 437: the text screen's character set, to and from Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph the screen shows for a code (0 shows as a blank).
char16_t Cp437Glyph(std::uint8_t code);
void AppendGlyphUtf8(std::string& out, std::uint8_t code);
// A character written in UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// The code whose glyph is c, if any; printable ASCII maps to itself.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t c);

// Why bytes are not UTF-8 (kNone: they are).
enum class Utf8Fault : std::uint8_t {
  kNone,
  kOverlong,      // a code written in more bytes than it needs (C0 AF for "/")
  kSurrogate,     // U+D800..U+DFFF, which stand only in UTF-16
  kPastUnicode,   // beyond U+10FFFF
  kTruncated,     // a lead byte without all its continuation bytes
  kContinuation,  // continuation bytes (80h..BFh) with no lead byte before them
  kNeverUtf8,     // F8h..FFh
};

// One character decoded strictly, or the ill-formed bytes and why.
struct Utf8Step {
  char32_t code = 0;       // the character, or the value an overlong or out-of-range form spells
  std::size_t length = 0;  // bytes taken: the character's, or the ill-formed sequence's
  Utf8Fault fault = Utf8Fault::kNone;
  std::size_t announced = 0;  // the bytes its lead byte announces
};
// The character at text[at] (at < text.size()). An ill-formed sequence is a
// lead byte with the continuation bytes that follow it (up to as many as it
// announces), or a run of stray continuation bytes, or one byte F8h..FFh.
Utf8Step DecodeUtf8Step(std::string_view text, std::size_t at);
// What the fault is, in a few words ("an overlong form of U+002F").
std::string Utf8FaultText(const Utf8Step& step);
// Decodes one UTF-8 character at text[at] and moves at past it; an
// ill-formed sequence gives nothing and moves at past its bytes.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at);
// Whole strings; characters without a CP437 glyph become '?'.
std::string Cp437FromUtf8(std::string_view utf8);
std::string Utf8FromCp437(std::string_view cp437);
// A host's UTF-8 text as the screen can show it truly: ASCII as it is
// (controls are the caller's to show), each other character as its CP437
// code, one with no glyph as <U+XXXX> and each byte that is no UTF-8 as
// <XX>, so that no two texts look the same.
std::string Cp437ShowingUtf8(std::string_view utf8);
// A document's CP437 text as the host's names and arguments take it: ASCII
// as it is, every other code as its glyph in UTF-8.
std::string HostTextFromCp437(std::string_view cp437);

}  // namespace platform
