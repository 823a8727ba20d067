// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The terminal's input bytes into BIOS key words and mouse events: a pure
// decoder (bytes in, events out), with the time given so that a lone Esc can
// be told from the start of a sequence.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/term_event.h"
#include "platform/term_mouse.h"

namespace platform::term {

// What the terminal answers to a query: never a key.
struct TerminalReply {
  enum class Kind : std::uint8_t {
    kDeviceAttributes,  // CSI ? ... c
    kStatusString,      // DECRQSS: DCS 1 $ r text ST, or DCS 0 $ r ST for a request it refuses
    kVersion,           // XTVERSION: DCS > | text ST
    kModeReport,        // DECRQM: CSI ? mode ; value $ y
    kCursorPosition,    // CSI row ; column R, taken so only while one is owed
  };
  Kind kind = Kind::kDeviceAttributes;
  std::string text;   // a status string (empty when refused) or a version
  int first = 0;      // the mode, or the 1-based row
  int second = 0;     // its value, or the 1-based column
  bool valid = true;  // a status string: the request was understood
  // The query a position or the device attributes answer (ExpectAnswers's
  // number); 0 for attributes nothing asked for.
  std::uint32_t query = 0;

  bool operator==(const TerminalReply&) const = default;
};

class InputDecoder {
 public:
  // A lone Esc, or a sequence cut short, is settled this long after it came.
  static constexpr std::uint64_t kEscTimeoutNs = 30'000'000;
  // A terminal's string (a reply) ends at ST or BEL; one that stops coming
  // this long, or runs this long, is over, and what follows is input again.
  static constexpr std::uint64_t kStringTimeoutNs = 200'000'000;
  static constexpr std::size_t kStringLimit = 4096;
  // A paste (bracketed: CSI 200 ~ to CSI 201 ~) whose bytes stop coming this
  // long is over: keys are keys again.
  static constexpr std::uint64_t kPasteTimeoutNs = 1'000'000'000;

  // Takes bytes that arrived at nowNs; returns the events they complete.
  std::vector<InputEvent> Feed(std::string_view bytes, std::uint64_t nowNs);
  // Settles what is pending once its timeout has passed at nowNs.
  std::vector<InputEvent> Expire(std::uint64_t nowNs);
  // When Expire will settle what is pending; nothing when nothing is.
  std::optional<std::uint64_t> Deadline() const;

  // The terminal's replies among the bytes fed so far, in order; taking them
  // empties the list.
  std::vector<TerminalReply> TakeReplies() { return std::exchange(replies_, {}); }
  // Notes a query just sent whose answers end with the device attributes;
  // withPosition, the cursor's position comes before them. Terminals answer
  // in order, so each reply is matched to its query even when it comes late:
  // CSI row ; column R is a position only while one is owed, never a key
  // (xterm sends Ctrl-F3 as CSI 1 ; 5 R). Returns the number the query's
  // replies carry. A query owed for longer than kOwedTimeoutNs is given up.
  std::uint32_t ExpectAnswers(bool withPosition, std::uint64_t nowNs);
  static constexpr std::uint64_t kOwedTimeoutNs = 5'000'000'000;
  // Whether a query sent is still owed its answers.
  bool Owes() const { return !owed_.empty(); }
  // Whether the terminal has ever answered the device attributes: one that
  // has answers every query, sooner or later.
  bool HasAnswered() const { return answered_; }
  // While on, a letter + 80h (in UTF-8) is Alt with that letter: the form
  // xterm sends Alt keys in when it was not asked for an Esc prefix.
  void DecodeEightBitAlt(bool on) { eightBitAlt_ = on; }

 private:
  // Decodes the unit at the start of in into out; returns its length, or 0
  // when it is not complete yet.
  std::size_t DecodeOne(std::string_view in, std::vector<InputEvent>& out);
  std::size_t DecodeEscape(std::string_view in, std::vector<InputEvent>& out);
  std::size_t DecodeCsi(std::string_view in, std::vector<InputEvent>& out);
  std::size_t DecodeSs3(std::string_view in, std::vector<InputEvent>& out);
  std::size_t DecodeUtf8(std::string_view in, std::vector<InputEvent>& out) const;
  // Inside a string: drops its bytes up to its end, which it takes too; a
  // device control string short enough to be a reply is kept for EndString.
  std::size_t SkipString(std::string_view in, std::vector<InputEvent>& out);
  void EndString();
  // Inside a paste: its printable characters, marked pasted, up to its end;
  // control characters (Enter and Esc among them) are no part of it.
  std::size_t DecodePasted(std::string_view in, std::vector<InputEvent>& out);
  // The events from from on are text of a paste: its characters, marked
  // pasted; anything else goes.
  static void AsPasted(std::vector<InputEvent>& events, std::size_t from);
  // A reply among CSI sequences; false when the sequence is no reply.
  bool TakeCsiReply(std::string_view params, std::string_view intermediates, char final);

  std::string pending_;
  std::uint64_t pendingSinceNs_ = 0;
  bool inString_ = false;  // nothing of a string is kept, so any length costs nothing
  std::size_t stringLength_ = 0;
  std::uint64_t stringSinceNs_ = 0;
  bool inControlString_ = false;  // the string is a DCS
  std::string controlString_;     // a DCS's first bytes, for replies
  std::vector<TerminalReply> replies_;
  // Queries sent and not answered yet, oldest first; at most kMostOwed.
  struct Owed {
    std::uint32_t query;
    bool position;  // the cursor's position is still to come
    std::uint64_t sinceNs;
  };
  static constexpr std::size_t kMostOwed = 16;
  void ForgetOldQueries(std::uint64_t nowNs);
  std::deque<Owed> owed_;
  std::uint32_t lastQuery_ = 0;
  bool answered_ = false;
  bool eightBitAlt_ = false;
  bool inPaste_ = false;
  std::uint64_t pasteSinceNs_ = 0;
  MouseDecoder mouse_;
};

}  // namespace platform::term
